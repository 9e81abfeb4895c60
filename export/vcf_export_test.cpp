#include "export/vcf_export.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "export/export_testutil.h"
#include "export/file_names.h"
#include "export/folder_hierarchy.h"
#include "export/vcf_export_uid.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "resources/package_parts.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string PartBytes(Resources::PackagePart part) {
  const auto bytes = Resources::PackagePartBytes(part);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::u16string Stamped(std::uint32_t number) {
  std::u16string uid = detail::kContactUidTemplate;
  detail::StampContactUid(uid, number);
  return uid;
}

TEST(ContactUidTest, StampsTheDigitsOverTheTemplate) {
  EXPECT_EQ(Stamped(0), u"0OSSVAL9-0RQ9-0ST9-0NG9-999999999990");
  EXPECT_EQ(Stamped(12), u"12SSVAL9-12Q9-12T9-12G9-999999999912");
  EXPECT_EQ(Stamped(12345), u"12345AL9-1234-1234-1234-999999912345");
  EXPECT_EQ(Stamped(9999999), u"99999999-9999-9999-9999-999999999999");
}

// The exporter stamps one buffer over and over within a folder.
TEST(ContactUidTest, StampingAgainGivesWhatAFreshTemplateGives) {
  std::u16string uid = detail::kContactUidTemplate;
  for (std::uint32_t number = 0; number <= 20000; ++number) {
    detail::StampContactUid(uid, number);
    ASSERT_EQ(uid, Stamped(number)) << number;
  }
}

class VcfExportTest : public FolderExportTest {
 protected:
  void SetUp() override {
    FolderExportTest::SetUp();
    contacts = &store->Root().AddFolder(u"Contacts", u"IPF.Contact");
  }

  memory::Message& AddContact(memory::Folder& folder, const char16_t* name) {
    return folder.AddMessage()
        .Set(PR_SUBJECT_W, name)
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Contact")
        .Set(vcard_test::kSurname, name);
  }
  void Entourage() { settings.ExportPacking = ExportPackingType::kMSEntourageArchive; }

  ExportResult Export(MAPIFolder& folder) { return ExportAs(FolderFormat::kContacts, folder); }

  memory::Folder* contacts = nullptr;
  std::uint32_t& contactSuffix = numbers.contactSuffix;
};

TEST_F(VcfExportTest, MergedFileHoldsEveryContact) {
  settings.MergeContacts = true;
  AddContact(*contacts, u"Ann");
  AddContact(*contacts, u"Bob");
  AddContact(*contacts, u"Cid");
  ASSERT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"Contacts.vcf"});
  const std::string merged = ReadFile(Out() / "Contacts.vcf");
  EXPECT_EQ(Count(merged, "begin:vcard\r\n"), 3);
  EXPECT_EQ(Count(merged, "\r\nend:vcard\r\n\r\n"), 3);
  EXPECT_EQ(merged.substr(merged.size() - 15), "\r\nend:vcard\r\n\r\n");
  EXPECT_EQ(Count(merged, "\r\nUID:"), 3);
  for (const bool icalJs : {false, true}) {
    if (!(icalJs ? ::Morwick::testing::ReaderPresent(vcard_test::HaveIcalJs(), "ical.js (tools/setup.sh)")
                 : ::Morwick::testing::ReaderPresent(vcard_test::HaveVobject(), "python3-vobject")))
      continue;
    const vcard_test::ReaderAnswer answer =
        icalJs ? vcard_test::ReadWithIcalJs(merged) : vcard_test::ReadWithVobject(merged);
    ASSERT_TRUE(answer.readable) << answer.output;
    ASSERT_EQ(answer.cards.size(), 3u);
    EXPECT_THAT(answer.cards[2], ::testing::Contains("fn=Cid"));
  }
  EXPECT_EQ(counted, 3);
  EXPECT_THAT(Log(), HasSubstr("Converted Items Count : 3\r\nSaved in : " + Out().string() + "\r\n\r\n"));
  EXPECT_EQ(report, "\r\nContact : Name : Ann\r\nContact : Name : Bob\r\nContact : Name : Cid");
  ASSERT_EQ(presenter.messages.size(), 3u);
  EXPECT_EQ(presenter.messages[1], "\r\n\t\t\t\tContact\r\nName : Bob");
  EXPECT_EQ(presenter.currentLabels[2], "Converting : Contacts [ 3 / 3 ] ");
}

TEST_F(VcfExportTest, OneFilePerContactNamedAfterIt) {
  AddContact(*contacts, u"Ann");
  AddContact(*contacts, u"Ann");
  AddContact(*contacts, u"Bob: the \"builder\"");
  ASSERT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Ann_1.vcf", "Ann_2.vcf", "Bob_ the _builder__3.vcf"}));
  const std::string card = ReadFile(Out() / "Ann_2.vcf");
  EXPECT_EQ(card.rfind("begin:vcard\r\nversion:3.0\r\nUID:", 0), 0u) << card;
  EXPECT_THAT(card, HasSubstr("\r\nn;charset=utf-8:Ann;;;;\r\n"));
  EXPECT_EQ(card.substr(card.size() - 13), "\r\nend:vcard\r\n");
}

TEST_F(VcfExportTest, NameThatCannotBeOpenedFallsBackWithTheSameIndex) {
  settings.CompromisedFileName = u"..\\Unnamed/x";
  AddContact(*contacts, u"Ann");
  AddContact(*contacts, u"Bob");
  fs::create_directory(Out() / "Bob_2.vcf");
  ASSERT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Completed);
  // The host's fallback stays a name inside the output folder.
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{".._Unnamed_x_2.vcf", "Ann_1.vcf"}));
}

TEST_F(VcfExportTest, PreservedHierarchy) {
  settings.PreserveFolderHierarchy = true;
  AddContact(*contacts, u"Ann");
  ASSERT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Completed);
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"archive.pst/Personal Folders/Contacts/Ann_1.vcf"});
}

TEST_F(VcfExportTest, EntouragePackageNamesContactsAcrossFolders) {
  Entourage();
  settings.MergeContacts = true;
  auto& empty = store->Root().AddFolder(u"Empty", u"IPF.Contact");
  auto& team = store->Root().AddFolder(u"Team", u"IPF.Contact");
  AddContact(*contacts, u"Ann").Set(vcard_test::kGender, short{1});
  AddContact(*contacts, u"Bob");
  AddContact(team, u"Cid");
  AddContact(team, u"Dee");
  AddContact(team, u"Eve");
  (void)empty;
  for (const char16_t* folder : {u"Contacts", u"Empty", u"Team"})
    ASSERT_EQ(Export(Open().Folder(folder)), ExportResult::Completed);
  EXPECT_FALSE(settings.MergeContacts);
  EXPECT_EQ(contactSuffix, 5u);
  std::vector<std::string> expected;
  for (const char letter : std::string("ABCDE")) {
    const std::string name = std::string("OUTLOOKEXPORTEDADR0000000") + letter;
    expected.push_back("Contacts/" + name);
    expected.push_back("Contacts/._" + name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(Out()), expected);
  for (const char letter : std::string("ABCDE"))
    EXPECT_EQ(ReadFile(Out() / "Contacts" / (std::string("._OUTLOOKEXPORTEDADR0000000") + letter)),
              PartBytes(Resources::PackagePart::kContactCompanion));
  const std::string first = ReadFile(Out() / "Contacts/OUTLOOKEXPORTEDADR0000000A");
  EXPECT_THAT(first, HasSubstr("\r\nUID:0OSSVAL9-0RQ9-0ST9-0NG9-999999999990\r\n"));
  EXPECT_THAT(first, HasSubstr("\r\nX-gender:Female"));
  // The third folder's contacts go on with the run's numbers.
  EXPECT_THAT(ReadFile(Out() / "Contacts/OUTLOOKEXPORTEDADR0000000E"),
              HasSubstr("\r\nUID:4OSSVAL9-4RQ9-4ST9-4NG9-999999999994\r\nn;charset=utf-8:Eve;;;;"));
}

// A merged file of wide cards is UTF-16BE throughout: one byte-order mark at its start, and the
// blank line between two cards as UTF-16BE units. Single bytes there would read as U+0D0A and
// leave every card after the first unreadable.
TEST_F(VcfExportTest, WideCardsWithSeparatorsInTheirOwnEncoding) {
  settings.MergeContacts = true;
  settings.WriteBEContacts = true;
  settings.ForceUnicodeInVCF = false;
  AddContact(*contacts, u"Ann").Set(vcard_test::kInternetCpid, 1252);
  AddContact(*contacts, u"Bob");
  ASSERT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Completed);
  const std::string merged = ReadFile(Out() / "Contacts.vcf");
  ASSERT_EQ(merged.substr(0, 2), "\xFE\xFF");
  EXPECT_EQ(merged.find("\xFE\xFF", 2), std::string::npos);
  EXPECT_EQ(merged.size() % 2, 0u);
  const std::u16string text = vcard_test::FromUtf16BE(merged.substr(2));
  EXPECT_EQ(Count(vcard_test::Utf8(text), "\r\nEND:VCARD\r\n\r\nBEGIN:VCARD\r\n"), 1);
  EXPECT_EQ(vcard_test::Utf8(text.substr(text.size() - 13)), "END:VCARD\r\n\r\n");
  for (const bool icalJs : {false, true}) {
    if (!(icalJs ? ::Morwick::testing::ReaderPresent(vcard_test::HaveIcalJs(), "ical.js (tools/setup.sh)")
                 : ::Morwick::testing::ReaderPresent(vcard_test::HaveVobject(), "python3-vobject")))
      continue;
    const vcard_test::ReaderAnswer answer =
        icalJs ? vcard_test::ReadWithIcalJs(merged, "utf-16") : vcard_test::ReadWithVobject(merged, "utf-16");
    ASSERT_TRUE(answer.readable) << answer.output;
    ASSERT_EQ(answer.cards.size(), 2u) << answer.output;
    EXPECT_THAT(answer.cards[1], ::testing::Contains("fn=Bob"));
  }
}

TEST_F(VcfExportTest, CancelStopsAfterTheContactInHand) {
  AddContact(*contacts, u"Ann");
  AddContact(*contacts, u"Bob");
  cancelAfter = 1;
  EXPECT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Canceled);
  EXPECT_EQ(FilesBelow(Out()), std::vector<std::string>{"Ann_1.vcf"});
  EXPECT_THAT(Log(), HasSubstr("Converted Items Count : 1\r\n"));
}

TEST_F(VcfExportTest, FileThatCannotGrowFailsTheFolder) {
  settings.MergeContacts = true;
  AddContact(*contacts, u"Ann").SetStream(PR_BODY_W, memory::TextSource(std::u16string(64 * 1024, u'x')));
  AddContact(*contacts, u"Bob");
  MAPIFolder& folder = Open().Folder(u"Contacts");
  const int code = InChildWithFileSizeLimit(16 * 1024, [&] {
    const ExportResult result = Export(folder);
    const bool logged = Log().find("FAILED\r\n") != std::string::npos;
    return result == ExportResult::Failed && logged && counted == 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// A merged file that cannot be opened fails the folder, an empty one too, as MBOX and ICS do:
// an empty folder must not pass for a folder exported.
TEST_F(VcfExportTest, MergedFileThatCannotBeOpenedFailsEvenAnEmptyFolder) {
  settings.MergeContacts = true;
  fs::create_directories(Out() / "Contacts.vcf");
  EXPECT_EQ(Export(Open().Folder(u"Contacts")), ExportResult::Failed);
  EXPECT_EQ(Log().substr(Log().size() - 8), "FAILED\r\n");
}

// A photo the contact announces and that cannot be read: the card is written without it (or
// with what of it could be read), the log and the report name the contact, and the folder's
// count of lost items has it.
TEST_F(VcfExportTest, APhotoThatCannotBeReadIsCountedAndTold) {
  struct Case {
    const char* name;
    std::function<void(memory::Message& contact, memory::Attachment& photo)> damage;
    std::uint32_t lost;
  };
  const Case cases[] = {
      {"sound", [](memory::Message&, memory::Attachment&) {}, 0},
      {"the attachment does not open",
       [](memory::Message& contact, memory::Attachment&) { contact.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA); },
       1},
      {"its data does not open",
       [](memory::Message&, memory::Attachment& photo) { photo.Faults().FailCall("OpenProperty", MAPI_E_CORRUPT_DATA); },
       1},
      {"its data fails part way",
       [](memory::Message&, memory::Attachment& photo) {
         photo.SetData(Bytes(20000, 0xFF));
         photo.StreamFaults(PR_ATTACH_DATA_BIN).FailCall("Read", MAPI_E_CORRUPT_DATA, -1, 1);
       },
       1},
  };
  for (const bool wide : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wide ? " (UTF-16BE)" : ""));
      settings.WriteBEContacts = wide;
      const std::string name = std::string(c.name) + (wide ? " wide" : "");
      const std::u16string folderName(name.begin(), name.end());
      memory::Folder& folder = store->Root().AddFolder(folderName, u"IPF.Contact");
      memory::Message& contact = AddContact(folder, u"Ann");
      memory::Attachment& photo = vcard_test::AddPhoto(contact, u".jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0});
      c.damage(contact, photo);
      AddContact(folder, u"Bob");
      logger.calls.clear();
      report.clear();
      opened.reset();
      ASSERT_EQ(Export(Open().Folder(folderName)), ExportResult::Completed);
      EXPECT_EQ(nestedItemsLost, c.lost);
      const bool told = c.lost > 0;
      EXPECT_EQ(Log().find("Converted without its photo, which could not be read : Ann\r\n") != std::string::npos, told)
          << Log();
      EXPECT_EQ(report.find("\r\nContact : Name : Ann\r\nConverted without its photo, which could not be read.") !=
                    std::string::npos,
                told)
          << report;
      EXPECT_EQ(Log().find("could not be read : Bob"), std::string::npos) << Log();
    }
  }
}

}  // namespace
}  // namespace Morwick::testing
