// Calendars read back by programs nobody here wrote, as their users run them: ical.js (the
// engine of a widely used desktop calendar) with its recurrence iterator, and python icalendar
// with recurring_ical_events. Both print every event, to-do and journal entry and every
// occurrence in a window, the overrides of a series applied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Morwick::ical_test {

struct ReadOccurrence {
  std::string uid;
  std::int64_t start = 0;  // Unix seconds; a date as its midnight UTC
  std::int64_t end = 0;
  bool date = false;
  std::string summary;
  std::string location;
};

// Texts as the reader gives them, with a tab as "\t" and a line break as "\n".
struct ReadEvent {
  std::string uid;
  std::string recurrenceId;  // "-" for none
  std::string summary;
  std::string description;
};

// A to-do or journal entry, its values in their iCalendar form ("20240731", "20240513T220000Z"),
// texts unescaped; empty for what it does not have.
struct ReadItem {
  std::string kind;  // "vtodo" or "vjournal"
  std::string uid;
  std::string summary;
  std::string description;
  std::string start;
  std::string due;
  std::string status;
  std::string percent;
  std::string completed;
  std::string priority;
  std::string categories;  // comma-separated
  std::string alarms;      // the alarms' triggers, comma-separated
};

struct ReaderAnswer {
  // The reader took the file, and every component of it, without complaint.
  bool readable = false;
  // Some text came back with a replacement character: bytes that were no UTF-8.
  bool damagedText = false;
  std::string output;
  std::vector<ReadEvent> events;
  std::vector<ReadOccurrence> occurrences;
  std::vector<ReadItem> items;
};

bool HaveIcalJs();
bool HavePythonIcalendar();
// The occurrences between `from` and `to` (Unix seconds) as each reader gives them.
ReaderAnswer ReadWithIcalJs(const std::filesystem::path& file, std::int64_t from, std::int64_t to);
ReaderAnswer ReadWithPythonIcalendar(const std::filesystem::path& file, std::int64_t from, std::int64_t to);
// The same for calendar text in memory.
ReaderAnswer ReadTextWithIcalJs(const std::string& ics, std::int64_t from, std::int64_t to);
ReaderAnswer ReadTextWithPythonIcalendar(const std::string& ics, std::int64_t from, std::int64_t to);

// "ical.js 2.2.1, python icalendar 4.0.3, recurring_ical_events 2.0.1", for test logs.
std::string ReaderVersions();

}  // namespace Morwick::ical_test
