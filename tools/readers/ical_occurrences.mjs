// Reads an iCalendar file with ical.js as a calendar program does and prints what it got:
//   EVENT <tab> uid <tab> recurrence-id or "-" <tab> summary <tab> description   for every VEVENT
//   OCC <tab> uid <tab> start <tab> end <tab> date|time <tab> summary <tab> location
//   ITEM <tab> vtodo|vjournal <tab> uid <tab> summary <tab> description <tab> dtstart <tab> due <tab>
//        status <tab> percent <tab> completed <tab> priority <tab> categories <tab> alarm triggers
// for every to-do and journal entry, values in their iCalendar form, and for every occurrence
// of every series (to-dos and journal entries through ical.js's recurrence expansion) from its iterator, overrides applied, with start and
// end as Unix seconds (a date as its midnight UTC), up to the window's end.
// Usage: node ical_occurrences.mjs FILE WINDOW_START WINDOW_END
// Exits 1 when ical.js refuses the file, 2 when a text holds a replacement character.
import fs from "node:fs";
import ICAL from "ical.js";

// A value in its iCalendar form, whatever type ical.js gave it.
function icalText(property) {
  if (!property) return "";
  const value = property.getFirstValue();
  return value !== null && typeof value === "object" && value.toICALString ? value.toICALString() : String(value);
}

function writeItem(item, out, plain, seconds, to) {
  const first = (name) => item.getFirstProperty(name);
  const categories = item.getAllProperties("categories").flatMap((p) => p.getValues());
  const triggers = item.getAllSubcomponents("valarm").map((a) => icalText(a.getFirstProperty("trigger")));
  const uid = item.getFirstPropertyValue("uid");
  const summary = plain(item.getFirstPropertyValue("summary"));
  out.push(["ITEM", item.name, uid, summary, plain(item.getFirstPropertyValue("description")),
            ...["dtstart", "due", "status", "percent-complete", "completed", "priority"].map((n) => plain(icalText(first(n)))),
            plain(categories.join(",")), plain(triggers.join(","))].join("\t"));
  const dtstart = item.getFirstPropertyValue("dtstart");
  if (!dtstart) return;
  const expansion = new ICAL.RecurExpansion({ component: item, dtstart });
  for (let next = expansion.next(), n = 0; next && n < 5000; next = expansion.next(), ++n) {
    const start = seconds(next);
    if (start > to) break;
    out.push(["OCC", uid, start, start, next.isDate ? "date" : "time", summary, ""].join("\t"));
  }
}

function main() {
  const [file, fromText, toText] = process.argv.slice(2);
  const from = Number(fromText);
  const to = Number(toText);
  const text = fs.readFileSync(file, "utf8");
  let root;
  try {
    root = new ICAL.Component(ICAL.parse(text));
  } catch (e) {
    process.stdout.write(`ERROR ${e.message}\n`);
    return 1;
  }
  const out = [];
  let damaged = false;
  // Tabs and line breaks would end a field or a line of the answer.
  const plain = (value) =>
    (value === null || value === undefined ? "" : String(value)).replace(/\t/g, "\\t").replace(/\n/g, "\\n");
  const seconds = (time) => (time.isDate ? Date.UTC(time.year, time.month - 1, time.day) / 1000 : time.toUnixTime());

  const calendars = root.name === "vcalendar" ? [root] : [];
  for (const calendar of calendars) {
    const events = calendar.getAllSubcomponents("vevent");
    const items = calendar.getAllSubcomponents("vtodo").concat(calendar.getAllSubcomponents("vjournal"));
    for (const vevent of events.concat(items)) {
      for (const property of vevent.getAllProperties()) {
        for (const value of property.getValues()) {
          if (typeof value === "string" && value.includes("\uFFFD")) damaged = true;
        }
      }
    }
    const overrides = events.filter((e) => e.hasProperty("recurrence-id"));
    for (const vevent of events) {
      const event = new ICAL.Event(vevent);
      const rid = event.recurrenceId ? event.recurrenceId.toString() : "-";
      out.push(["EVENT", event.uid, rid, plain(event.summary), plain(event.description)].join("\t"));
      if (event.isRecurrenceException()) continue;
      for (const o of overrides) {
        if (o.getFirstPropertyValue("uid") === event.uid) event.relateException(o);
      }
      const iterator = event.iterator();
      for (let next = iterator.next(), n = 0; next && n < 5000; next = iterator.next(), ++n) {
        const details = event.getOccurrenceDetails(next);
        const start = seconds(details.startDate);
        if (start > to) break;
        if (seconds(details.endDate) < from) continue;
        out.push(["OCC", event.uid, start, seconds(details.endDate), details.startDate.isDate ? "date" : "time",
                  plain(details.item.summary), plain(details.item.location)].join("\t"));
      }
    }
  }
  for (const calendar of calendars) {
    const items = calendar.getAllSubcomponents("vtodo").concat(calendar.getAllSubcomponents("vjournal"));
    for (const item of items) writeItem(item, out, plain, seconds, to);
  }
  if (calendars.length === 0) {
    process.stdout.write("ERROR no VCALENDAR\n");
    return 1;
  }
  process.stdout.write(out.join("\n") + "\n");
  return damaged ? 2 : 0;
}

// Setting the code rather than exiting lets a pipe take the whole output first.
process.exitCode = main();
