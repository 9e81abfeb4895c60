// The contacts of real store files exported with both writers, and every card read back whole
// by vobject and by ical.js in their default modes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "export/export_testutil.h"
#include "export/folder_export_run.h"
#include "export/folder_formats.h"
#include "mapi/container_class.h"
#include "mapi/store_file_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::testing {
namespace {

// "pst/..." or "ost/..." below the samples folder.
fs::path SamplePath(const std::string& name) {
  return fs::path(TESSALY_TESTDATA_DIR) / (name.find('/') == std::string::npos ? "pst/" + name : name);
}

struct SampleCase {
  const char* file;
  bool wide;
};

class VcfSampleExport : public ExportTest, public ::testing::WithParamInterface<SampleCase> {
 protected:
  void TearDown() override {
    file.reset();
    ExportTest::TearDown();
  }

  // Every contact folder of the file, exported merged into one Contacts.vcf; gives the number
  // of contacts the folders list.
  std::int64_t ExportContactFolders(const fs::path& path) {
    file.reset();
    file = StoreFile::Open(path);
    // A store this build cannot open yet is told apart from a store without contacts.
    if (!file) return -1;
    std::int64_t contacts = 0;
    RunNumbers numbers;
    for (MAPIFolder* folder : file->Folders()) {
      if (folder->DefaultItemType() != ContainerClass::Contact) continue;
      contacts += folder->ContentCount;
      FolderExportRun run{.settings = settings,
                          .numbers = numbers,
                          .folderDirectory = [](const fs::path& base) { return base; },
                          .fileStreamFailMessage = u"FAILED\r\n"};
      EXPECT_EQ(ExportFolderAs(FolderFormat::kContacts, run, *folder, presenter, logger), ExportResult::Completed)
          << Log();
    }
    return contacts;
  }

  std::unique_ptr<StoreFile> file;
};

std::string SampleName(const ::testing::TestParamInfo<SampleCase>& info) {
  std::string name = std::string(info.param.file) + (info.param.wide ? "_wide" : "_8bit");
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The fields a card of the file holds, as the writer put them (unfolded), so that the readers'
// answers can be held against them: every field written comes back.
std::vector<std::string> WrittenNames(std::string text) {
  text = vcard_test::Unfolded(std::move(text));
  std::vector<std::string> names;
  for (const std::string& line : vcard_test::SplitLines(text)) {
    const std::size_t end = line.find_first_of(";:");
    if (end == std::string::npos || end == 0) continue;
    std::string name = line.substr(0, end);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "begin" && name != "end") names.push_back(name);
  }
  return names;
}

std::vector<std::string> ReadNames(const vcard_test::ReaderAnswer& answer) {
  std::vector<std::string> names;
  for (const auto& card : answer.cards)
    for (const std::string& line : card) names.push_back(line.substr(0, line.find_first_of(";=")));
  return names;
}

TEST_P(VcfSampleExport, EveryContactReadsBack) {
  const fs::path path = SamplePath(GetParam().file);
  if (!fs::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  if (!vcard_test::HaveVobject()) TESSALY_SKIP_OR_FAIL() << "/usr/bin/python3 with vobject is not installed";
  if (!vcard_test::HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed under tools/readers";
  settings.MergeContacts = true;
  settings.WriteBEContacts = GetParam().wide;
  // The contacts' own code pages, so that an 8-bit card is in the charset it names.
  settings.ForceUnicodeInVCF = false;
  const std::int64_t contacts = ExportContactFolders(path);
  if (contacts < 0) TESSALY_SKIP_OR_FAIL() << path << " does not open";
  ASSERT_GT(contacts, 0);
  const std::string bytes = ReadFile(Out() / "Contacts.vcf");
  const std::string lineEnd = GetParam().wide ? std::string("\0\r\0\n", 4) : "\r\n";
  EXPECT_LE(vcard_test::LongestLine(bytes, lineEnd), 75u);
  const std::string text = GetParam().wide ? vcard_test::Utf8(vcard_test::FromUtf16BE(bytes.substr(2))) : bytes;
  const std::vector<std::string> written = WrittenNames(text);
  const char* encoding = GetParam().wide ? "utf-16" : "utf-8";
  std::vector<std::vector<std::string>> values[2];
  for (const bool icalJs : {false, true}) {
    const vcard_test::ReaderAnswer answer =
        icalJs ? vcard_test::ReadWithIcalJs(bytes, encoding) : vcard_test::ReadWithVobject(bytes, encoding);
    values[icalJs] = vcard_test::WithoutTrailingEmptyComponents(answer.cards);
    ASSERT_TRUE(answer.readable) << answer.output;
    ASSERT_EQ(static_cast<std::int64_t>(answer.cards.size()), contacts) << answer.output;
    for (const std::vector<std::string>& card : answer.cards) {
      EXPECT_THAT(card, ::testing::Contains(::testing::StartsWith("fn="))) << answer.output;
      EXPECT_THAT(card, ::testing::Contains(::testing::StartsWith("uid="))) << answer.output;
    }
    // Nothing written is lost or split into lines of their own.
    EXPECT_EQ(ReadNames(answer), written) << answer.output;
  }
  // Two readers nobody here wrote give every value back alike: no escape left standing, no
  // character of another charset.
  EXPECT_EQ(values[0], values[1]);
}

// The names of the Japanese contact, stored in code page 932 or in UTF-16, come out whole in
// UTF-8, in the contact's own charset (ISO-2022-JP) and in the wide card.
class VcfJapaneseExport : public VcfSampleExport {};

TEST_P(VcfJapaneseExport, NamesComeOutWhole) {
  const fs::path path = SamplePath(GetParam().file);
  if (!fs::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  if (!vcard_test::HaveVobject()) TESSALY_SKIP_OR_FAIL() << "/usr/bin/python3 with vobject is not installed";
  settings.MergeContacts = true;
  settings.WriteBEContacts = GetParam().wide;
  settings.ForceUnicodeInVCF = !GetParam().wide;
  ASSERT_EQ(ExportContactFolders(path), 1);
  const std::string bytes = ReadFile(Out() / "Contacts.vcf");
  const vcard_test::VobjectAnswer answer = vcard_test::ReadWithVobject(bytes, GetParam().wide ? "utf-16" : "utf-8");
  ASSERT_TRUE(answer.readable) << answer.output;
  ASSERT_EQ(answer.cards.size(), 1u);
  EXPECT_THAT(answer.cards[0], ::testing::Contains("n=イグザンプル|コム|ドット|Mr.|殿"));
  EXPECT_THAT(answer.cards[0], ::testing::Contains("adr;type=pref,work=||Somewhere|Osaka|Osaka|544-0001|日本"));
  EXPECT_THAT(answer.cards[0], ::testing::Contains("email;type=internet=test@example.com"));

  if (GetParam().wide) return;
  fs::remove(Out() / "Contacts.vcf");
  settings.ForceUnicodeInVCF = false;
  ASSERT_EQ(ExportContactFolders(path), 1);
  const std::string own = ReadFile(Out() / "Contacts.vcf");
  EXPECT_NE(own.find("\r\nn;charset=iso-2022-jp:"), std::string::npos) << own;
  const vcard_test::VobjectAnswer decoded = vcard_test::ReadWithVobject(own, "iso2022_jp");
  ASSERT_TRUE(decoded.readable) << decoded.output;
  ASSERT_EQ(decoded.cards.size(), 1u);
  EXPECT_THAT(decoded.cards[0], ::testing::Contains("n=イグザンプル|コム|ドット|Mr.|殿"));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, VcfSampleExport,
    // The samples that hold contacts; the cache-file sample holds mail only.
    ::testing::Values(SampleCase{"outlook-mixed.pst", false}, SampleCase{"outlook-mixed.pst", true},
                      SampleCase{"mixed-contacts-calendar.pst", false}, SampleCase{"mixed-contacts-calendar.pst", true},
                      SampleCase{"ansi-japanese-contact.pst", false}, SampleCase{"ansi-japanese-contact.pst", true},
                      SampleCase{"unicode-japanese-contact.pst", false},
                      SampleCase{"unicode-japanese-contact.pst", true}),
    SampleName);

INSTANTIATE_TEST_SUITE_P(Samples, VcfJapaneseExport,
                         ::testing::Values(SampleCase{"ansi-japanese-contact.pst", false},
                                           SampleCase{"ansi-japanese-contact.pst", true},
                                           SampleCase{"unicode-japanese-contact.pst", false},
                                           SampleCase{"unicode-japanese-contact.pst", true}),
                         SampleName);

}  // namespace
}  // namespace Morwick::testing
