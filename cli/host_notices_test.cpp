#include "cli/host_notices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/win32_shell.h"

namespace brackwater {
namespace {

class RecordingLogger : public Morwick::ILogger {
 public:
  void WriteLog(const std::u16string& text) override { texts.push_back(text); }
  std::vector<std::u16string> texts;
};

class HostNotices : public ::testing::Test {
 protected:
  void TearDown() override { StopLibraryNotices(); }
};

// During an export the library's words belong in the log, not on a console of its own.
TEST_F(HostNotices, GoToTheLogWhileAnExportRunsAndToStandardErrorOtherwise) {
  std::ostringstream err;
  RecordingLogger logger;
  RouteLibraryNotices(err);
  ::testing::internal::CaptureStdout();
  {
    ExportNotices notices(logger);
    OutputDebugStringW(u"Error in some tags.");
    MessageBoxW(nullptr, u"Insufficient encoding buffer for output.", u"ERROR", MB_OK);
  }
  OutputDebugStringW(u"Error");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(logger.texts,
            (std::vector<std::u16string>{u"Error in some tags.\r\n", u"ERROR: Insufficient encoding buffer for output.\r\n"}));
  EXPECT_EQ(err.str(), "brackwater: Error\n");
}

}  // namespace
}  // namespace brackwater
