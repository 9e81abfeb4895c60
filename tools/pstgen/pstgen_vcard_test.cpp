// The contacts of pstgen's sample as brackwater writes them, read back whole by vobject and
// ical.js in their default modes: every card, its photo and certificate, its UID, in every
// layout of the command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_testutil.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::pstgen::testing {
namespace {

using ::testing::Contains;
using ::testing::StartsWith;

#ifdef BRACKWATER_PATH
TEST(PstgenSample, EveryContactReadsWholeInVobjectAndIcalJs) {
  namespace vcard = Morwick::vcard_test;
  if (!vcard::HaveVobject()) TESSALY_SKIP_OR_FAIL() << "/usr/bin/python3 with vobject is not installed";
  if (!vcard::HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed under tools/readers";
  const auto dir = ScratchFolder("vcards");
  const auto store = dir / "sample.pst";
  ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(store), dir / "pstgen.log"), 0);
  struct Layout {
    const char* option;
    const char* encoding;
  };
  for (const Layout& layout : {Layout{"", "utf-8"}, Layout{"--codepage-vcards", "utf-8"}, Layout{"--utf16-vcards", "utf-16"}}) {
    SCOPED_TRACE(layout.option);
    const auto out = dir / (std::string("out") + layout.option);
    ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " export -q --merge-contacts " + layout.option + " -o " +
                             Quoted(out) + " " + Quoted(store),
                         dir / "export.log"),
              0)
        << ReadAll(dir / "export.log");
    const std::string bytes = ReadAll(out / "sample.pst/Tessaly sample/Contacts/Contacts.vcf");
    ASSERT_FALSE(bytes.empty());
    std::vector<std::vector<std::string>> values[2];
    for (const bool icalJs : {false, true}) {
      const vcard::ReaderAnswer answer =
          icalJs ? vcard::ReadWithIcalJs(bytes, layout.encoding) : vcard::ReadWithVobject(bytes, layout.encoding);
      values[icalJs] = vcard::WithoutTrailingEmptyComponents(answer.cards);
      ASSERT_TRUE(answer.readable) << answer.output;
      ASSERT_EQ(answer.cards.size(), 4u) << answer.output;
      std::set<std::string> uids;
      for (const auto& card : answer.cards)
        for (const std::string& line : card)
          if (line.rfind("uid=", 0) == 0) uids.insert(line);
      EXPECT_EQ(uids.size(), 4u) << answer.output;
      EXPECT_THAT(answer.cards[0], Contains("fn=J\xC3\xB6rg M\xC3\xBCller"));
      EXPECT_THAT(answer.cards[0], Contains("email;type=internet=joerg.mueller@example.de"));
      // The photo the store keeps as ContactPicture.jpg, flagged on the attachment only.
      EXPECT_THAT(answer.cards[0], Contains("photo;type=jpeg=bytes:278:ffd8ffe000104a46"));
      EXPECT_THAT(answer.cards[0], Contains(StartsWith("key;type=x509=bytes:")));
      EXPECT_THAT(answer.cards[2], Contains("fn=\xE4\xBC\x9F \xE6\x9D\x8E"));  // 伟 李
      EXPECT_THAT(answer.cards[2], Contains(StartsWith("photo;type=jpeg=bytes:278:")));
      EXPECT_THAT(answer.cards[1], ::testing::Not(Contains(StartsWith("photo"))));
    }
    EXPECT_EQ(values[0], values[1]);
  }
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace Morwick::pstgen::testing
