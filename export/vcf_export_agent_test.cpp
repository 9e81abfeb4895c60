// Contact folders exported through the agent, as a host runs it: the three layouts, with
// either writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "export/export_testutil.h"
#include "resources/package_parts.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> Below(const fs::path& root, const std::string& prefix) {
  std::vector<std::string> files;
  for (const std::string& name : FilesBelow(root))
    if (name.rfind(prefix, 0) == 0) files.push_back(name);
  return files;
}

class VcfAgentExport : public ExportTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    settings.WriteBEContacts = GetParam();
    store = memory::Store::Create(u"Personal Folders");
    auto& contacts = store->Root().AddFolder(u"Contacts", u"IPF.Contact");
    store->Root().AddFolder(u"Empty", u"IPF.Contact");
    auto& team = store->Root().AddFolder(u"Team", u"IPF.Contact");
    for (const char16_t* name : {u"Ann", u"Bob"}) Add(contacts, name);
    for (const char16_t* name : {u"Cid", u"Dee", u"Eve"}) Add(team, name);
    opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
    Select({&opened->Folder(u"Contacts"), &opened->Folder(u"Empty"), &opened->Folder(u"Team")});
  }
  void TearDown() override {
    opened.reset();
    ExportTest::TearDown();
  }

  static void Add(memory::Folder& folder, const char16_t* name) {
    folder.AddMessage()
        .Set(PR_SUBJECT_W, name)
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Contact")
        .Set(vcard_test::kSurname, name)
        .Set(vcard_test::kGender, short{1});
  }

  // The card's text in UTF-8, whichever writer made it.
  // The card's text, unfolded.
  std::string Card(const fs::path& path) const {
    const std::string bytes = ReadFile(path);
    if (!GetParam()) return vcard_test::Unfolded(bytes);
    EXPECT_EQ(bytes.substr(0, 2), "\xFE\xFF") << path;
    return vcard_test::Unfolded(vcard_test::Utf8(vcard_test::FromUtf16BE(bytes.substr(2))));
  }
  const char* UidLine() const { return "\r\nUID:"; }
  const char* FemaleLine() const { return GetParam() ? "\r\nX-GENDER:Female" : "\r\nX-gender:Female"; }

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<OpenedStore> opened;
};

TEST_P(VcfAgentExport, EntouragePackageHoldsOneItemPerContact) {
  settings.ExportPacking = ExportPackingType::kMSEntourageArchive;
  settings.MergeContacts = true;
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_FALSE(settings.MergeContacts);
  std::vector<std::string> expected;
  for (const char letter : std::string("ABCDE")) {
    expected.push_back(std::string("Contacts/._OUTLOOKEXPORTEDADR0000000") + letter);
    expected.push_back(std::string("Contacts/OUTLOOKEXPORTEDADR0000000") + letter);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Below(Out(), "Contacts/"), expected);
  const auto companion = Resources::PackagePartBytes(Resources::PackagePart::kContactCompanion);
  EXPECT_EQ(ReadFile(Out() / "Contacts/._OUTLOOKEXPORTEDADR0000000C"),
            std::string(reinterpret_cast<const char*>(companion.data()), companion.size()));
  const std::string third = Card(Out() / "Contacts/OUTLOOKEXPORTEDADR0000000C");
  EXPECT_THAT(third, HasSubstr(std::string(UidLine()) + "2OSSVAL9-2RQ9-2ST9-2NG9-999999999992"));
  EXPECT_THAT(third, HasSubstr("Cid"));
  EXPECT_THAT(third, HasSubstr(FemaleLine()));
  EXPECT_THAT(Log(), HasSubstr("Converted Items Count : 3\r\nSaved in : " + (Out() / "Contacts").string()));
  EXPECT_EQ(presenter.itemLabels.back(), "Overall : Items [ 5 / 5 ]");

  // Item numbers start again with every run.
  fs::remove_all(Out() / "Contacts");
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(Below(Out(), "Contacts/"), expected);
}

TEST_P(VcfAgentExport, MergedFilePerFolderInTheFolderTree) {
  settings.MergeContacts = true;
  settings.PreserveFolderHierarchy = true;
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  const std::string base = "archive.pst/Personal Folders/";
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{base + "Contacts/Contacts.vcf", base + "Empty/Contacts.vcf",
                                                         base + "Team/Contacts.vcf"}));
  // One byte-order mark opens the wide file; every card and the blank line after it end with
  // line ends in the file's own encoding.
  const std::string team = ReadFile(Out() / (base + "Team/Contacts.vcf"));
  EXPECT_EQ(Count(team, "\xFE\xFF"), GetParam() ? 1 : 0);
  EXPECT_EQ(Count(team, GetParam() ? std::string("\0B\0E\0G\0I\0N\0:", 12) : "begin:vcard"), 3);
  EXPECT_EQ(team.substr(team.size() - (GetParam() ? 8 : 4)),
            GetParam() ? std::string("\0\r\0\n\0\r\0\n", 8) : "\r\n\r\n");
  EXPECT_EQ(ReadFile(Out() / (base + "Empty/Contacts.vcf")), "");
  // Outside the package every card still has a UID, made from the contact's entry identifier.
  const std::string unfolded = GetParam() ? vcard_test::Unfolded(vcard_test::Utf8(vcard_test::FromUtf16BE(team.substr(2))))
                                          : vcard_test::Unfolded(team);
  EXPECT_EQ(Count(unfolded, "\r\nUID:"), 3);
  EXPECT_THAT(unfolded, Not(HasSubstr("OSSVAL9")));
}

TEST_P(VcfAgentExport, OneFilePerContactNamedAfterIt) {
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(FilesBelow(Out()),
            (std::vector<std::string>{"Ann_1.vcf", "Bob_2.vcf", "Cid_1.vcf", "Dee_2.vcf", "Eve_3.vcf"}));
  const std::string card = Card(Out() / "Dee_2.vcf");
  EXPECT_THAT(card, HasSubstr("Dee"));
  EXPECT_THAT(card, HasSubstr("\r\nUID:"));
  EXPECT_THAT(card, Not(HasSubstr("OSSVAL9")));
  // Not the Entourage target: the 8-bit card keeps the gender in its note.
  if (!GetParam()) {
    EXPECT_THAT(card, HasSubstr("Gender : Female"));
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, VcfAgentExport, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wide" : "EightBit"; });

}  // namespace
}  // namespace Morwick::testing
