#include "cli/host_summary_json.h"

#include <cstdio>

#include "cli/host_text.h"

namespace brackwater {
namespace {

constexpr int kSchemaVersion = 1;

std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string CountsFields(const ItemCounts& counts) {
  return "\"mails\": " + std::to_string(counts.mails) + ", \"contacts\": " + std::to_string(counts.contacts) +
         ", \"events\": " + std::to_string(counts.events) + ", \"tasks\": " + std::to_string(counts.tasks) +
         ", \"journal_entries\": " + std::to_string(counts.journal) + ", \"notes\": " + std::to_string(counts.notes) +
         ", \"skipped\": " + std::to_string(counts.skipped) +
         ", \"lost\": " + std::to_string(counts.lost);
}

std::string InputJson(const InputSummary& input) {
  std::string errors;
  for (const std::string& error : input.errors) errors += (errors.empty() ? "" : ", ") + JsonString(error);
  return "    {\"path\": " + JsonString(input.path) + ", \"state\": " + JsonString(input.state) + ",\n     " +
         CountsFields(input.counts) + ",\n     \"errors\": [" + errors + "],\n     \"output_folder\": " +
         (input.outputFolder ? JsonString(*input.outputFolder) : "null") + ", \"seconds\": " + Seconds(input.seconds) +
         ", \"cpu_seconds\": " + Seconds(input.cpuSeconds) + ", \"peak_memory_kib\": " +
         std::to_string(input.peakMemoryKiB) + "}";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  // Plain text is kept in UTF-16 runs so that surrogate pairs go back to UTF-8 together.
  std::u16string run;
  const auto escape = [&out, &run](const char* text) {
    out += Utf8FromUtf16(run);
    run.clear();
    out += text;
  };
  for (const char16_t unit : Utf16FromUtf8(text)) {
    if (unit == u'"') escape("\\\"");
    else if (unit == u'\\') escape("\\\\");
    else if (unit == u'\n') escape("\\n");
    else if (unit == u'\r') escape("\\r");
    else if (unit == u'\t') escape("\\t");
    else if (unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029) {
      // JSON allows the last three raw; JavaScript source before 2019 does not.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(unit));
      escape(code);
    } else {
      run += unit;
    }
  }
  escape("\"");
  return out;
}

std::string SummaryJson(const RunSummary& summary) {
  ItemCounts totals;
  for (const InputSummary& input : summary.inputs) totals += input.counts;
  std::string inputs;
  for (const InputSummary& input : summary.inputs) inputs += (inputs.empty() ? "\n" : ",\n") + InputJson(input);
  const std::string shard = summary.shard ? JsonString(std::to_string(summary.shard->index) + "/" +
                                                       std::to_string(summary.shard->count))
                                          : "null";
  return "{\n  \"brackwater_summary\": " + std::to_string(kSchemaVersion) +
         ",\n  \"output_folder\": " + JsonString(summary.outputFolder) + ",\n  \"result\": " + JsonString(summary.result) +
         ",\n  \"exit_status\": " + std::to_string(summary.exitStatus) + ",\n  \"seconds\": " + Seconds(summary.seconds) +
         ",\n  \"shard\": " + shard + ",\n  \"totals\": {" + CountsFields(totals) + "},\n  \"inputs\": [" + inputs +
         (inputs.empty() ? "]" : "\n  ]") + "\n}\n";
}

}  // namespace brackwater
