// Our property and table contexts against libpff's reading of the same sample stores.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/providers/pst/ltp/pst_libpff_compare_testutil.h"
#include "platform/providers/pst/ndb/pst_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

#ifdef TESSALY_HAVE_LIBPFF
namespace Morwick::platform::pst {
namespace {

TEST(PstLtpDifferential, EveryFolderMessageRecipientAndAttachmentMatchesLibpff) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  for (const auto& path : files) {
    // Names the store in failures raised inside the comparison, which mostly give node ids alone.
    SCOPED_TRACE(path.filename().string());
    const LibpffTally tally = CompareStoreWithLibpff(path);
    // No mismatches would also be the result of a walk that compared nothing, so a floor is set:
    // 50 compared values fail, 51 pass.
    EXPECT_GT(tally.compared, 50u);
    EXPECT_EQ(tally.mismatches, 0u);
    // Prints the differences put down to libpff, which do not fail the test and would otherwise go
    // unseen.
    std::printf("%s: %zu values equal, %zu multi-values libpff reads empty, %zu cleared cells libpff reads as zeros, %zu embedded messages, %zu items libpff cannot open\n",
                path.filename().c_str(), tally.compared, tally.libpffEmptyMultiValues, tally.libpffClearedCells,
                tally.embedded, tally.libpffUnreadable);
  }
}

}  // namespace
}  // namespace Morwick::platform::pst
#endif
