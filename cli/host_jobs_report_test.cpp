// The report of a batch run reads as the report of one run over all its inputs.
#include <gtest/gtest.h>

#include "cli/host_jobs_report.h"

namespace brackwater {
namespace {

const std::string kDashes(100, '-');

std::string Report(const std::string& folder, const std::string& end, int items) {
  return kDashes + "\r\nConverting content from PST File.\r\n" + kDashes + "\r\n\r\n" + kDashes + "\r\nFolder : " + folder +
         " [1]\r\n\r\n" + kDashes + "item entries\r\n" + "\r\n\r\n" + kDashes + "\r\n" + end +
         "\r\nTotal number of items converted : " + std::to_string(items) + "\r\n" + kDashes;
}

std::string Sections(const std::string& report) { return report.substr(0, report.rfind("\r\n\r\n" + kDashes)); }

TEST(JoinReports, SectionsInOrderThenOneClosingBlockWithTheRunsTotal) {
  const std::string a = Report("A\\Inbox", "Conversion completed successfully.", 3);
  const std::string b = Report("B\\Inbox", "Conversion completed successfully.", 40);
  EXPECT_EQ(JoinReports({{a, 0}, {b, 0}}, 43),
            Sections(a) + Sections(b) + "\r\n\r\n" + kDashes +
                "\r\nConversion completed successfully.\r\nTotal number of items converted : 43\r\n" + kDashes);
}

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
    EXPECT_EQ(joined.find("Total number of items converted : "), joined.rfind("Total number of items converted : "));
  }
  EXPECT_EQ(JoinReports({}, 0), "");
}

TEST(JoinReports, ACancelledRunIsToldCancelledWhenEveryStartedFileFinished) {
  const std::string done = Report("A", "Conversion completed successfully.", 3);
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
