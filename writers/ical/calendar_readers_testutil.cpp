/*
 * Runs outside calendar readers as shell commands and turns what they print into a ReaderAnswer.
 * Calendar text in memory first goes to a temporary file; the command's output and exit status
 * then pass through Run to Parse, which splits tab-separated records into events, items and
 * occurrences. Callers ask the Have functions first, since the Read functions start a reader
 * without checking that it is installed.
 */
#include "writers/ical/calendar_readers_testutil.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/testing/command_output_testutil.h"

namespace Morwick::ical_test {

namespace fs = std::filesystem;

namespace {

// Debian's own interpreter, which has the Debian reader packages.
constexpr const char* kPython = "/usr/bin/python3";

fs::path SourcePath(const char* relative) { return fs::path(TESSALY_SOURCE_DIR) / relative; }
fs::path IcalJsScript() { return SourcePath("tools/readers/ical_occurrences.mjs"); }
fs::path PythonScript() { return SourcePath("writers/ical/testdata/read_calendar.py"); }

// For the shell: in single quotes, a path with spaces stays one argument.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::pair<std::string, int> Run(const std::string& command) {
  Morwick::testing::CommandOutput result = Morwick::testing::RunCapturingOutput(command);
  return {std::move(result.output), result.status};
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  // getline yields nothing after a final tab, so an empty last field is added by hand. Without it
  // an occurrence with no location would have six fields, not seven, and Parse would drop it.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

ReaderAnswer Parse(std::pair<std::string, int> run) {
  ReaderAnswer answer;
  answer.output = std::move(run.first);
  // Status 2 means the file was read but some text was damaged, so it counts as readable too. Any
  // other status but 0 is a failure, and `output` then holds what the reader said.
  answer.readable = run.second == 0 || run.second == 2;
  answer.damagedText = run.second == 2;
  std::stringstream lines(answer.output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    // The first field names the kind of record. Lines of another kind or with too few fields are
    // passed over, so messages mixed into the output do no harm and the indexes stay in range.
    if (f.size() >= 5 && f[0] == "EVENT") answer.events.push_back({f[1], f[2], f[3], f[4]});
    if (f.size() >= 13 && f[0] == "ITEM")
      answer.items.push_back({f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]});
    if (f.size() >= 7 && f[0] == "OCC") {
      answer.occurrences.push_back({f[1], std::stoll(f[2]), std::stoll(f[3]), f[4] == "date", f[5], f[6]});
    }
  }
  return answer;
}

std::string Window(std::int64_t from, std::int64_t to) { return " " + std::to_string(from) + " " + std::to_string(to); }

fs::path TempFile() {
  // The process id keeps test programs running side by side apart, the counter the calls within
  // one.
  static std::atomic<int> counter{0};
  return fs::temp_directory_path() /
         ("tessaly_ics_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".ics");
}

template <class Read>
ReaderAnswer ReadText(const std::string& ics, std::int64_t from, std::int64_t to, Read read) {
  const fs::path file = TempFile();
  {
    // Binary, so that the CR LF line ends reach the reader unchanged. The inner block closes the
    // stream, which puts the whole text in the file before the reader opens it.
    std::ofstream out(file, std::ios::binary);
    out << ics;
  }
  ReaderAnswer answer = read(file, from, to);
  fs::remove(file);
  return answer;
}

}  // namespace

bool HaveIcalJs() {
  // Asked once per process and remembered, as each question starts a shell. Both Node and the
  // installed package are needed.
  static const bool have = Run("command -v node >/dev/null 2>&1").second == 0 &&
                           fs::exists(SourcePath("tools/readers/node_modules/ical.js/package.json"));
  return have;
}

bool HavePythonIcalendar() {
  // The imports are really tried, because an interpreter alone does not mean that the packages are
  // there.
  static const bool have =
      fs::exists(kPython) &&
      Run(std::string(kPython) + " -c 'import icalendar, recurring_ical_events' 2>/dev/null").second == 0;
  return have;
}

ReaderAnswer ReadWithIcalJs(const fs::path& file, std::int64_t from, std::int64_t to) {
  // Error output is merged in, so a failed assertion that prints `output` shows the reader's
  // complaint.
  return Parse(Run("node " + Quoted(IcalJsScript()) + " " + Quoted(file) + Window(from, to) + " 2>&1"));
}

ReaderAnswer ReadWithPythonIcalendar(const fs::path& file, std::int64_t from, std::int64_t to) {
  return Parse(Run(std::string(kPython) + " " + Quoted(PythonScript()) + " " + Quoted(file) + Window(from, to) + " 2>&1"));
}

ReaderAnswer ReadTextWithIcalJs(const std::string& ics, std::int64_t from, std::int64_t to) {
  return ReadText(ics, from, to, ReadWithIcalJs);
}

ReaderAnswer ReadTextWithPythonIcalendar(const std::string& ics, std::int64_t from, std::int64_t to) {
  return ReadText(ics, from, to, ReadWithPythonIcalendar);
}

std::string ReaderVersions() {
  std::string versions;
  if (HaveIcalJs()) {
    std::ifstream manifest(SourcePath("tools/readers/node_modules/ical.js/package.json"));
    std::stringstream text;
    text << manifest.rdbuf();
    const std::string json = text.str();
    // Takes the quoted string after the colon that follows the key: "version": "2.2.1" gives
    // 2.2.1.
    const std::size_t key = json.find("\"version\"");
    const std::size_t open = json.find('"', json.find(':', key) + 1);
    if (key != std::string::npos && open != std::string::npos) {
      versions += "ical.js " + json.substr(open + 1, json.find('"', open + 1) - open - 1) + ", ";
    }
  }
  if (HavePythonIcalendar()) {
    versions += Run(std::string(kPython) +
                    " -c 'import icalendar, importlib.metadata as m; print(\"python icalendar\", icalendar.__version__ + "
                    "\", recurring_ical_events\", m.version(\"recurring_ical_events\"))' 2>/dev/null")
                    .first;
  }
  return versions;
}

}  // namespace Morwick::ical_test
