// The sample store's mail as a strict reader sees it: written by the mail writer in both
// styles and read back by Python's email package without one defect, attachments and embedded
// messages whole.
#include <gtest/gtest.h>

#include "mapi/mapi_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_testutil.h"
#include "writers/mime/mime_store_walk_testutil.h"
#include "writers/mime/mime_strict_testutil.h"

namespace Morwick::pstgen::testing {
namespace {

class PstgenSampleMail : public Morwick::testing::MapiTest {};

TEST_F(PstgenSampleMail, ReadsBackWithoutDefects) {
  if (!Morwick::mime_test::HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  const auto dir = ScratchFolder("strict");
  const auto store = dir / "sample.pst";
  ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(store), dir / "pstgen.log"), 0)
      << ReadAll(dir / "pstgen.log");
  Morwick::mime_test::StoreWalkCounts counts;
  ASSERT_EQ(Morwick::mime_test::WalkStoreStrictly(store, counts), Morwick::mime_test::StoreWalk::kWalked);
  EXPECT_GE(counts.messages, 5u);
  EXPECT_GE(counts.attachments, 1u);
  std::filesystem::remove_all(dir);
}

#ifdef BRACKWATER_PATH
// What a run writes of the sample, calendar references included, in both mail formats.
TEST(PstgenSampleMailFiles, HaveNoDefectForAStrictReader) {
  if (!Morwick::mime_test::HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  const auto dir = ScratchFolder("strict_files");
  const auto store = dir / "sample.pst";
  ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(store), dir / "pstgen.log"), 0);
  for (const std::string format : {"mbox", "eml"}) {
    ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " export -q --format " + format + " -o " +
                             Quoted(dir / "out" / format) + " " + Quoted(store),
                         dir / "export.log"),
              0)
        << ReadAll(dir / "export.log");
  }
  const auto read = Morwick::mime_test::StrictReadMailFilesBelow((dir / "out").string());
  ASSERT_TRUE(read);
  EXPECT_GE(read->messages, 10u);
  for (const std::string& defect : read->defects) ADD_FAILURE() << defect;
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace Morwick::pstgen::testing
