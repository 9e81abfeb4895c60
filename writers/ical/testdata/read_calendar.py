"""Reads an iCalendar file with python icalendar and recurring_ical_events as their users do
and prints what it got, in the form of tools/readers/ical_occurrences.mjs:
  EVENT <tab> uid <tab> recurrence-id or "-" <tab> summary <tab> description   for every VEVENT
  OCC <tab> uid <tab> start <tab> end <tab> date|time <tab> summary <tab> location
  ITEM <tab> vtodo|vjournal <tab> uid <tab> summary <tab> description <tab> dtstart <tab> due <tab>
       status <tab> percent <tab> completed <tab> priority <tab> categories <tab> alarm triggers
for every to-do and journal entry, values in their iCalendar form, and for every occurrence
(of events, to-dos and journal entries) between the window's start and end (Unix seconds; a date as its
midnight UTC). Exits 1 when the file is refused or a component holds errors, 2 when a text
holds a replacement character.
Usage: read_calendar.py FILE WINDOW_START WINDOW_END"""
import calendar
import datetime
import sys

import icalendar
import recurring_ical_events


def seconds(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None:
            return int(calendar.timegm(value.timetuple()))
        return int(value.timestamp())
    return int(calendar.timegm(value.timetuple()))


def plain(value):
    """Tabs and line breaks would end a field or a line of the answer."""
    return ("" if value is None else str(value)).replace("\t", "\\t").replace("\n", "\\n")


def ical_text(value):
    return "" if value is None else plain(value.to_ical().decode() if hasattr(value, "to_ical") else value)


def categories(item):
    found = item.get("CATEGORIES")
    found = found if isinstance(found, list) else [] if found is None else [found]
    return plain(",".join(str(c) for each in found for c in each.cats))


def main():
    path, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, "rb") as f:
        data = f.read()
    try:
        cal = icalendar.Calendar.from_ical(data)
    except Exception as e:  # what a program shows as "cannot import"
        print("ERROR", e)
        return 1
    status = 0
    for component in cal.walk():
        if component.errors:
            print("ERROR", component.name, component.errors)
            status = 1
        for name, value in component.items():
            if "\ufffd" in str(value):
                status = max(status, 2)
    for event in cal.walk("VEVENT"):
        rid = event.get("RECURRENCE-ID")
        print("\t".join(["EVENT", plain(event.get("UID")), rid.to_ical().decode() if rid else "-",
                         plain(event.get("SUMMARY")), plain(event.get("DESCRIPTION"))]))
    for item in [c for c in cal.walk() if c.name in ("VTODO", "VJOURNAL")]:
        print("\t".join(["ITEM", item.name.lower()] + [plain(item.get(name)) for name in ("UID", "SUMMARY", "DESCRIPTION")]
                        + [ical_text(item.get(name)) for name in ("DTSTART", "DUE", "STATUS", "PERCENT-COMPLETE",
                                                                  "COMPLETED", "PRIORITY")]
                        + [categories(item), ",".join(ical_text(a.get("TRIGGER")) for a in item.walk("VALARM"))]))
    window = (datetime.datetime.fromtimestamp(start, datetime.timezone.utc),
              datetime.datetime.fromtimestamp(end, datetime.timezone.utc))
    kinds = ["VEVENT", "VTODO", "VJOURNAL"]
    for occurrence in recurring_ical_events.of(cal, components=kinds).between(*window):
        begin = occurrence["DTSTART"].dt
        finish = occurrence["DTEND"].dt if "DTEND" in occurrence else begin
        kind = "time" if isinstance(begin, datetime.datetime) else "date"
        print("\t".join(["OCC", plain(occurrence.get("UID")), str(seconds(begin)), str(seconds(finish)), kind,
                         plain(occurrence.get("SUMMARY")), plain(occurrence.get("LOCATION"))]))
    return status


if __name__ == "__main__":
    sys.exit(main())
