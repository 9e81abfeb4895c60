// The report of a batch run reads as the report of one run over all its inputs.
#include <gtest/gtest.h>

#include "cli/host_jobs_report.h"

namespace brackwater {
namespace {

const std::string kDashes(100, '-');

// Builds a small report with one folder section. A blank line followed by dashes occurs three
// times in it, so a join that cut at the first of them instead of the last would lose the section.
std::string Report(const std::string& folder, const std::string& end, int items) {
  return kDashes + "\r\nConverting content from PST File.\r\n" + kDashes + "\r\n\r\n" + kDashes + "\r\nFolder : " + folder +
         " [1]\r\n\r\n" + kDashes + "item entries\r\n" + "\r\n\r\n" + kDashes + "\r\n" + end +
         "\r\nTotal number of items converted : " + std::to_string(items) + "\r\n" + kDashes;
}

// What must stay of a report once its closing block is cut off, worked out here without the code
// under test.
std::string Sections(const std::string& report) { return report.substr(0, report.rfind("\r\n\r\n" + kDashes)); }

// The whole text is compared, so a stray line break between two sections fails as well. The
// inputs' own totals of 3 and 40 must give way to the 43 passed in.
TEST(JoinReports, SectionsInOrderThenOneClosingBlockWithTheRunsTotal) {
  const std::string a = Report("A\\Inbox", "Conversion completed successfully.", 3);
  const std::string b = Report("B\\Inbox", "Conversion completed successfully.", 40);
  EXPECT_EQ(JoinReports({{a, 0}, {b, 0}}, 43),
            Sections(a) + Sections(b) + "\r\n\r\n" + kDashes +
                "\r\nConversion completed successfully.\r\nTotal number of items converted : 43\r\n" + kDashes);
}

// The cancelled report comes first in one case and the failed one sits in the middle in the other,
// so severity has to decide and not position.
TEST(JoinReports, TheWorstInputsClosingTellsHowTheRunEnded) {
  const std::string done = Report("A", "Conversion completed successfully.", 3);
  const std::string cancelled = Report("B", "Operation cancelled.", 1);
  const std::string failed = Report("C", "Conversion failed.", 0);
  for (const auto& [reports, end] : std::vector<std::pair<std::vector<WorkerReport>, std::string>>{
           {{{cancelled, 2}, {done, 0}, {failed, 1}}, "Operation cancelled."},
           {{{done, 0}, {failed, 1}, {done, 0}}, "Conversion failed."},
       }) {
    const std::string joined = JoinReports(reports, 7);
    EXPECT_NE(joined.find("\r\n" + end + "\r\nTotal number of items converted : 7\r\n" + kDashes), std::string::npos) << joined;
    // The first and the last match being the same means that just one total is left.
    EXPECT_EQ(joined.find("Total number of items converted : "), joined.rfind("Total number of items converted : "));
  }
  // Without reports there is no closing block to borrow, so the text stays empty.
  EXPECT_EQ(JoinReports({}, 0), "");
}

// Whichever input comes last, a completed run tells every item its inputs could not read.
TEST(JoinReports, ACompletedRunTellsTheLossesOfEveryInput) {
  const std::string whole = Report("A", "Conversion completed successfully.", 3);
  const std::string oneLost = Report("B", "Conversion completed, but 1 item could not be read.", 2);
  const std::string twelveLost = Report("C", "Conversion completed, but 12 items could not be read.", 5);
  const std::string failed = Report("D", "Conversion failed.", 0);
  struct Case {
    const char* name;
    std::vector<WorkerReport> reports;
    std::string end;
  };
  // In the first case the kept closing comes from the input without losses and must be rewritten,
  // with the singular "item". In the second it says 1 and must become 12 + 1 = 13. In the last the
  // failure's closing stays and the lost item goes unmentioned.
  const std::vector<Case> cases = {
      {"losses first, a whole input last", {{oneLost, 0}, {whole, 0}}, "Conversion completed, but 1 item could not be read."},
      {"losses in two inputs", {{twelveLost, 0}, {whole, 0}, {oneLost, 0}}, "Conversion completed, but 13 items could not be read."},
      {"none", {{whole, 0}, {whole, 0}}, "Conversion completed successfully."},
      {"a failure wins", {{oneLost, 0}, {failed, 1}}, "Conversion failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string joined = JoinReports(c.reports, 9);
    EXPECT_NE(joined.find("\r\n" + c.end + "\r\nTotal number of items converted : 9\r\n" + kDashes), std::string::npos) << joined;
    // This also holds in the failure case, where the phrase is absent and both searches return
    // npos.
    EXPECT_EQ(joined.find("Conversion completed"), joined.rfind("Conversion completed")) << joined;
  }
}

TEST(JoinReports, ACancelledRunIsToldCancelledWhenEveryStartedFileFinished) {
  const std::string done = Report("A", "Conversion completed successfully.", 3);
  // The outcome has two lines, so the test fails if only the first of them is replaced.
  const std::string failed = Report("B", "Conversion failed.\r\nThe folder could not be written.", 0);
  for (const std::vector<WorkerReport>& reports : {std::vector<WorkerReport>{{done, 0}}, {{done, 0}, {failed, 1}}}) {
    const std::string joined = JoinReports(reports, 3, true);
    EXPECT_TRUE(joined.ends_with("\r\n\r\n" + kDashes + "\r\nOperation cancelled.\r\nTotal number of items converted : 3\r\n" +
                                 kDashes))
        << joined;
  }
}

}  // namespace
}  // namespace brackwater
