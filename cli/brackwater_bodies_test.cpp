// Every plain-text body of the sample stores, as libpff reads it, is the text of one exported
// mail as Python's email package reads it: nothing cut, nothing garbled by a charset, nothing
// appended from the stale bytes some stores keep behind a text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/child_process_testutil.h"
#include "platform/testing/pypff_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::RunChild;

constexpr const char* kPython = Morwick::testing::kDebianPython;

using Morwick::testing::HavePypff;

TEST(BrackwaterBodies, EveryPlainBodyLibpffReadsIsTheTextOfAnExportedMail) {
  if (!HavePypff()) TESSALY_SKIP_OR_FAIL() << "python3-pypff is not installed";
  const fs::path samples = fs::path(TESSALY_TESTDATA_DIR);
  const char* stores[] = {"pst/outlook-mixed.pst", "pst/single-mail.pst", "pst/embedded-messages.pst",
                          "pst/mixed-contacts-calendar.pst", "ost/exchange-cache-small.ost"};
  const fs::path out = fs::path(::testing::TempDir()) / "brackwater_bodies";
  for (const char* store : stores) {
    SCOPED_TRACE(store);
    if (!fs::exists(samples / store)) TESSALY_SKIP_OR_FAIL() << "no sample " << samples / store;
    fs::remove_all(out);
    const ChildRun run = RunChild({"export", "-q", (samples / store).string(), "-o", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string check = std::string(kPython) + " " + TESSALY_SOURCE_DIR + "/cli/testdata/plain_bodies_match.py '" +
                              (samples / store).string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << "the lines above name the bodies not exported";
  }
  fs::remove_all(out);
}

}  // namespace
}  // namespace brackwater
