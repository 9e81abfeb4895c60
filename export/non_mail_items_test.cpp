// Contacts, distribution lists and appointments kept in a mail folder go out as cards and
// events beside the folder's mail, read back by vobject, libical and GMime; nothing of them is
// written as an empty mail or dropped.
#include "export/non_mail_items.h"

#include <gtest/gtest.h>

#include "export/export_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/ical/calendar_testutil.h"
#include "writers/vcard/vcard_testutil.h"

#if defined(TESSALY_HAVE_LIBICAL)
#include <libical/ical.h>
#endif

namespace Morwick::testing {
namespace {

struct ClassCase {
  const char16_t* messageClass;
  ItemClass expected;
};

TEST(ItemClassOf, ClassesAndTheirDerivedClassesWithoutRegardToCase) {
  const ClassCase cases[] = {
      {u"IPM.Contact", ItemClass::kCard},
      {u"ipm.contact", ItemClass::kCard},
      {u"IPM.Contact.Custom Form", ItemClass::kCard},
      {u"IPM.DistList", ItemClass::kCard},
      {u"IPM.Appointment", ItemClass::kEvent},
      {u"IPM.Appointment.Occurrence", ItemClass::kEvent},
      // Meeting requests and responses are mail, with the event only attached.
      {u"IPM.Schedule.Meeting.Request", ItemClass::kMail},
      {u"IPM.ContactX", ItemClass::kMail},
      {u"IPM.Contac", ItemClass::kMail},
      {u"IPM.Note", ItemClass::kMail},
      {u"", ItemClass::kMail},
  };
  for (const ClassCase& c : cases) EXPECT_EQ(ItemClassOf(c.messageClass), c.expected) << Utf8(c.messageClass);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two mails, a contact, a distribution list and an appointment, all in one IPF.Note folder.
class NonMailItemsTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    store = memory::Store::Create(u"Mailbox");
    inbox = &store->Root().AddFolder(u"Inbox", u"IPF.Note");
    AddMail(u"first mail", true);
    inbox->AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Contact")
        .Set(PR_SUBJECT_W, u"Ann Smith")
        .Set(PR_DISPLAY_NAME_W, u"Ann Smith")
        .Set(vcard_test::kGivenName, u"Ann")
        .Set(vcard_test::kSurname, u"Smith")
        .Set(PR_MESSAGE_FLAGS, MSGFLAG_READ);
    inbox->AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.DistList")
        .Set(PR_SUBJECT_W, u"Team list")
        .Set(PR_DISPLAY_NAME_W, u"Team list")
        .Set(PR_MESSAGE_FLAGS, MSGFLAG_READ);
    appointment = &inbox->AddMessage()
                       .Set(PR_MESSAGE_CLASS_W, u"IPM.Appointment")
                       .Set(PR_SUBJECT_W, u"Planning")
                       .Set(PR_SENDER_NAME_W, u"Ann")
                       .Set(PR_MESSAGE_FLAGS, MSGFLAG_READ)
                       .SetNamed(PSETID_Appointment, 0x820D, PT_SYSTIME, ical_test::FileTimeOf(2026, 5, 4, 9, 0))
                       .SetNamed(PSETID_Appointment, 0x820E, PT_SYSTIME, ical_test::FileTimeOf(2026, 5, 4, 10, 0));
    AddMail(u"second mail", false);
  }
  void TearDown() override {
    opened.reset();
    ExportTest::TearDown();
  }

  void AddMail(const char16_t* subject, bool read) {
    inbox->AddMessage()
        .Set(PR_MESSAGE_CLASS_W, u"IPM.Note")
        .Set(PR_SUBJECT_W, subject)
        .Set(PR_SENDER_NAME_W, u"Bob")
        .Set(PR_MESSAGE_FLAGS, read ? MSGFLAG_READ : 0u)
        .Set(PR_BODY_W, u"Hello.");
  }
  void SelectInbox() {
    opened = OpenedStore::ThroughPST(u"C:\\Data\\mailbox.ost", store);
    Select({&opened->Folder(u"Inbox")});
  }
  // Items written, from the last overall label "Overall : Items [ n / total ]".
  std::int64_t ItemsWritten() const {
    const std::string& label = presenter.itemLabels.back();
    return std::stoll(label.substr(label.find('[') + 2));
  }

  std::shared_ptr<memory::Store> store;
  memory::Folder* inbox = nullptr;
  memory::Message* appointment = nullptr;
  std::unique_ptr<OpenedStore> opened;
};

// vobject reads both cards with their names.
void ExpectCards(const fs::path& path) {
  const std::string text = ReadFile(path);
  ASSERT_EQ(Count(text, "begin:vcard"), 2) << text;
  if (!vcard_test::HaveVobject()) TESSALY_SKIP_OR_FAIL() << "python3-vobject is not installed";
  const vcard_test::VobjectAnswer answer = vcard_test::ReadWithVobject(text);
  ASSERT_TRUE(answer.readable) << answer.output;
  ASSERT_EQ(answer.cards.size(), 2u) << answer.output;
  EXPECT_NE(std::find(answer.cards[0].begin(), answer.cards[0].end(), "fn=Ann Smith"), answer.cards[0].end())
      << answer.output;
  EXPECT_NE(std::find(answer.cards[1].begin(), answer.cards[1].end(), "fn=Team list"), answer.cards[1].end())
      << answer.output;
}

// libical reads one calendar with the one event.
void ExpectOneEvent(const fs::path& path, const std::string& referenceLocation) {
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << text;
  std::string unfolded;
  for (const std::string& line : ical_test::UnfoldedLines(text)) unfolded += line;
  EXPECT_NE(unfolded.find("saved in " + referenceLocation + " with subject CalRef ID #"), std::string::npos) << text;
#if defined(TESSALY_HAVE_LIBICAL)
  icalcomponent* root = icalparser_parse_string(text.c_str());
  ASSERT_NE(root, nullptr) << text;
  EXPECT_EQ(icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT), 1) << text;
  icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
  ASSERT_NE(event, nullptr);
  EXPECT_STREQ(icalcomponent_get_summary(event), "Planning");
  icalcomponent_free(root);
#else
  TESSALY_SKIP_OR_FAIL() << "libical is not installed";
#endif
}

TEST_F(NonMailItemsTest, MboxFolderGetsItsCardsAndEventsBesideItsMail) {
  SelectInbox();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Inbox.ics", "Inbox.mbox", "Inbox.vcf"}));
  // Every item of the folder counts as written, the cards and the event too.
  EXPECT_EQ(ItemsWritten(), 5);
  EXPECT_NE(Log().find("Contacts in this mail folder : 2, saved in : " + (Out() / "Inbox.vcf").string() + "\r\n"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Calendar events in this mail folder : 1, saved in : " + (Out() / "Inbox.ics").string()),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Converted Items Count : 5\r\n"), std::string::npos) << Log();
  // The mails, and the event's reference mail among them; no empty mail for the cards.
  const std::string mbox = ReadFile(Out() / "Inbox.mbox");
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 3);
  EXPECT_EQ(Count(mbox, "Ann Smith"), 0);
#ifdef TESSALY_HAVE_GMIME
  const std::vector<std::string> subjects = GMimeSubjects(Out() / "Inbox.mbox", true);
  ASSERT_EQ(subjects.size(), 3u);
  EXPECT_EQ(subjects[0], "first mail");
  EXPECT_EQ(subjects[1].rfind("CalRef ID #", 0), 0u) << subjects[1];
  EXPECT_NE(subjects[1].find(" - Planning"), std::string::npos) << subjects[1];
  EXPECT_EQ(subjects[2], "second mail");
#endif
  ExpectOneEvent(Out() / "Inbox.ics", "Inbox.mbox");
  ExpectCards(Out() / "Inbox.vcf");
}

TEST_F(NonMailItemsTest, EmlFolderGetsItsCardsEventsAndTheEventsReferenceFile) {
  settings.MailFormat = MailFormatType::kExportFormatEML;
  SelectInbox();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  const std::vector<std::string> files = FilesBelow(Out());
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].rfind("CalRef ID #", 0), 0u) << files[0];
  EXPECT_NE(files[0].find(" - Planning.eml"), std::string::npos) << files[0];
  EXPECT_EQ((std::vector<std::string>(files.begin() + 1, files.end())),
            (std::vector<std::string>{"Inbox.ics", "Inbox.vcf", "first mail_1.eml", "second mail_2.eml"}));
  EXPECT_EQ(ItemsWritten(), 5);
#ifdef TESSALY_HAVE_GMIME
  const std::vector<std::string> reference = GMimeSubjects(Out() / files[0], false);
  ASSERT_EQ(reference.size(), 1u);
  EXPECT_NE(reference[0].find(" - Planning"), std::string::npos) << reference[0];
#endif
  ExpectOneEvent(Out() / "Inbox.ics", fs::path(Out()).filename().string() + " Folder");
  ExpectCards(Out() / "Inbox.vcf");
}

TEST_F(NonMailItemsTest, ReadAndUnreadMailKeepTheCardsBesideBothFiles) {
  settings.ReadUnreadSeparated = true;
  SelectInbox();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Inbox.ics", "Inbox.vcf", "Read Mails/Read Mails.mbox",
                                                         "Unread Mails/Unread Mails.mbox"}));
  // The event was read: its reference mail is with the read mail.
  EXPECT_EQ(CountMboxMessages(Out() / "Read Mails/Read Mails.mbox"), 2);
  EXPECT_EQ(CountMboxMessages(Out() / "Unread Mails/Unread Mails.mbox"), 1);
  ExpectOneEvent(Out() / "Inbox.ics", "Read Mails.mbox");
}

TEST_F(NonMailItemsTest, AnEventWhoseValuesCannotBeReadIsWrittenAsMailAndSaidSo) {
  appointment->Faults().FailCall("GetIDsFromNames", MAPI_E_NO_SUPPORT);
  SelectInbox();
  ASSERT_EQ(Run(), ExportResult::Completed) << Log();
  EXPECT_EQ(FilesBelow(Out()), (std::vector<std::string>{"Inbox.ics", "Inbox.mbox", "Inbox.vcf"}));
  EXPECT_EQ(ItemsWritten(), 5);
  EXPECT_EQ(CountMboxMessages(Out() / "Inbox.mbox"), 3);
  EXPECT_NE(Log().find("Calendar events in this mail folder whose calendar values could not be read, saved as "
                       "mail : 1"),
            std::string::npos)
      << Log();
#ifdef TESSALY_HAVE_GMIME
  EXPECT_EQ(GMimeSubjects(Out() / "Inbox.mbox", true),
            (std::vector<std::string>{"first mail", "Planning", "second mail"}));
#endif
}

TEST_F(NonMailItemsTest, ACardFileThatCannotBeOpenedFailsTheFolder) {
  fs::create_directories(Out() / "Inbox.vcf");
  SelectInbox();
  EXPECT_EQ(Run(), ExportResult::Failed);
  EXPECT_NE(Log().find(kFailMessage), std::string::npos) << Log();
  // The mail before the contact was written; nothing after it was counted as written.
  EXPECT_EQ(ItemsWritten(), 1);
}

}  // namespace
}  // namespace Morwick::testing
