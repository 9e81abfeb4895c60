/*
 * Cuts each worker's report at its closing block, strings the remaining sections together and ends
 * them with a single block. JoinReports takes that block from the worst report, writes the run's
 * total into it and, where one worker's outcome would not be true of the whole run, replaces the
 * outcome too. The edits go by the fixed wording of the reports, and a block without the expected
 * text is left as it is.
 */
#include "cli/host_jobs_report.h"

#include <cctype>
#include <string_view>

namespace brackwater {
namespace {

const std::string kClosingStart = "\r\n\r\n" + std::string(100, '-');
constexpr std::string_view kTotalLabel = "Total number of items converted : ";

std::size_t ClosingAt(const std::string& report) {
  // Searched from the end, because a section can also begin with a blank line and dashes. A report
  // without a closing block counts as sections throughout.
  const std::size_t at = report.rfind(kClosingStart);
  return at == std::string::npos ? report.size() : at;
}

std::string WithTotal(std::string closing, std::uint64_t items) {
  const std::size_t label = closing.find(kTotalLabel);
  if (label == std::string::npos) return closing;
  const std::size_t digits = label + kTotalLabel.size();
  std::size_t end = digits;
  while (end < closing.size() && std::isdigit(static_cast<unsigned char>(closing[end]))) ++end;
  return closing.replace(digits, end - digits, std::to_string(items));
}

// The closing block with its outcome lines (between the dash line and the total) replaced.
std::string WithOutcome(std::string closing, std::string_view outcome) {
  // The search starts past the block's leading blank line and dashes, so `first` is the line break
  // that ends the dash line.
  const std::size_t first = closing.find("\r\n", kClosingStart.size());
  const std::size_t label = closing.find(kTotalLabel);
  if (first == std::string::npos || label == std::string::npos || label < first + 2) return closing;
  return closing.replace(first + 2, label - first - 2, std::string(outcome) + "\r\n");
}

constexpr std::string_view kLossesStart = "\r\nConversion completed, but ";

// The items a completed report's closing block says could not be read; 0 when it says none.
std::uint64_t LostIn(std::string_view closing) {
  const std::size_t at = closing.find(kLossesStart);
  if (at == std::string_view::npos) return 0;
  std::uint64_t lost = 0;
  // For "12 items" this gives 1, then 1 * 10 + 2 = 12, and stops at the space.
  for (std::size_t i = at + kLossesStart.size(); i < closing.size() && std::isdigit(static_cast<unsigned char>(closing[i])); ++i)
    lost = lost * 10 + static_cast<std::uint64_t>(closing[i] - '0');
  return lost;
}

std::string LossesOutcome(std::uint64_t lost) {
  return "Conversion completed, but " + std::to_string(lost) + (lost == 1 ? " item" : " items") + " could not be read.";
}

}  // namespace

std::string JoinReports(const std::vector<WorkerReport>& reports, std::uint64_t itemsConverted, bool runCancelled) {
  std::string joined;
  const WorkerReport* worst = nullptr;
  // Every completed input's losses: the run completed with them all, whichever closing is kept.
  std::uint64_t lost = 0;
  for (const WorkerReport& report : reports) {
    const std::size_t closingAt = ClosingAt(report.text);
    joined.append(report.text, 0, closingAt);
    if (report.severity == 0) lost += LostIn(std::string_view(report.text).substr(closingAt));
    // On a tie the later report wins: severities 0, 1, 1 keep the third report's closing.
    if (worst == nullptr || report.severity >= worst->severity) worst = &report;
  }
  if (worst == nullptr) return joined;
  std::string closing = WithTotal(worst->text.substr(ClosingAt(worst->text)), itemsConverted);
  // A worker that was itself cancelled has severity 2 and keeps its own outcome text.
  if (runCancelled && worst->severity < 2)
    closing = WithOutcome(std::move(closing), "Operation cancelled.");
  else if (worst->severity == 0 && lost > 0)
    closing = WithOutcome(std::move(closing), LossesOutcome(lost));
  joined += closing;
  return joined;
}

}  // namespace brackwater
