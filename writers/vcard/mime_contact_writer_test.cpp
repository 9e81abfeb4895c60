#include "writers/vcard/mime_contact_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/mapi/mapi_guids.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/win32/win32_hooks_testutil.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::vcard_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class ContactWriterTest : public ContactStoreTest {
 protected:
  std::string Write(memory::Message& contact, TargetContactFormat format = kTargetContactFormatStandard,
                    bool forceUnicode = false, const char16_t* uid = nullptr) {
    MIMEContactWriter writer(format, forceUnicode);
    std::ostringstream out;
    EXPECT_EQ(writer.WriteContact(out, contact.Open().get(), uid), S_OK);
    return out.str();
  }

  // The card read back by vobject, which must accept it, and by ical.js when it is there.
  std::vector<std::string> Read(const std::string& card, const char* encoding = "utf-8") {
    if (::Morwick::testing::ReaderPresent(HaveIcalJs(), "ical.js (tools/setup.sh)")) ReadByIcalJs(card, encoding);
    return ReadBy(ReadWithVobject(card, encoding), card);
  }
  std::vector<std::string> ReadByIcalJs(const std::string& card, const char* encoding = "utf-8") {
    return ReadBy(ReadWithIcalJs(card, encoding), card);
  }

 private:
  static std::vector<std::string> ReadBy(const ReaderAnswer& answer, const std::string& card) {
    EXPECT_TRUE(answer.readable) << answer.output << "\n" << card;
    EXPECT_EQ(answer.cards.size(), 1u) << answer.output;
    return answer.cards.empty() ? std::vector<std::string>{} : answer.cards.front();
  }
};

#define SKIP_WITHOUT_VOBJECT() \
  if (!HaveVobject()) TESSALY_SKIP_OR_FAIL() << "/usr/bin/python3 with vobject is not installed"
#define SKIP_WITHOUT_READERS()                                                              \
  if (!HaveVobject()) TESSALY_SKIP_OR_FAIL() << "/usr/bin/python3 with vobject is not installed"; \
  if (!HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed under tools/readers (tools/setup.sh)"

TEST_F(ContactWriterTest, FullContactReadsBackInBothReaders) {
  SKIP_WITHOUT_READERS();
  memory::Message& contact = NewContact()
                                 .Set(kSubject, u"Ann Smith, PhD")
                                 .Set(kSurname, u"Smith")
                                 .Set(kGivenName, u"Ann")
                                 .Set(kMiddleName, u"B.")
                                 .Set(kPrefix, u"Dr.")
                                 .Set(kGeneration, u"Jr.")
                                 .Set(kNickname, u"Annie")
                                 .Set(kCompany, u"Acme, Inc.")
                                 .Set(kDepartment, u"R&D")
                                 .Set(kTitle, u"Chief\\Engineer")
                                 .Set(kProfession, u"Chemist")
                                 .Set(kHomePoBox, u"PO 7")
                                 .Set(kHomeStreet, u"1 Elm St\r\nFlat 2")
                                 .Set(kHomeCity, u"Zürich")
                                 .Set(kHomeState, u"ZH")
                                 .Set(kHomePostalCode, u"8001")
                                 .Set(kHomeCountry, u"Switzerland")
                                 .Set(kBirthday, FileTimeOf(1970, 4, 5))
                                 .Set(kPrimaryPhone, u"+41 1")
                                 .Set(kMobilePhone, u"+41 2")
                                 .Set(kCompanyMainPhone, u"+41 3")
                                 .Set(kPersonalHomePage, u"http://ann.example/")
                                 .Set(kCustomerId, u"C-17");
  contact.SetNamed(PSETID_Address, kEmail1Address, PT_UNICODE, u"ann@example.com");
  contact.SetNamed(PSETID_Address, kWorkStreet, PT_UNICODE, u"2 Oak Rd");
  contact.SetNamed(PSETID_Address, kWorkCity, PT_UNICODE, u"Basel");
  contact.SetNamed(PSETID_Address, kPostalAddressId, PT_LONG, 1);
  SetKeywords(contact, {u"Friends", u"Work, old"});
  contact.Set(kBody, u"First line\r\nSecond: ünïcode");

  const std::string card = Write(contact);
  EXPECT_LE(LongestLine(card), 75u) << card;
  const std::vector<std::string> lines = Read(card);
  EXPECT_THAT(lines, Contains(::testing::MatchesRegex("uid=[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
  EXPECT_THAT(lines, Contains("n=Smith|Ann|B.|Dr.|Jr."));
  EXPECT_THAT(lines, Contains("fn=Ann Smith, PhD"));
  EXPECT_THAT(lines, Contains("nickname=Annie"));
  EXPECT_THAT(lines, Contains("adr;type=home,pref=PO 7||1 Elm St\\nFlat 2|Zürich|ZH|8001|Switzerland"));
  EXPECT_THAT(lines, Contains("adr;type=work=||2 Oak Rd|Basel|||"));
  EXPECT_THAT(lines, Contains("org=Acme, Inc.|R&D"));
  EXPECT_THAT(lines, Contains("title=Chief\\Engineer"));
  EXPECT_THAT(lines, Contains("role=Chemist"));
  EXPECT_THAT(lines, Contains("bday=1970-04-05"));
  EXPECT_THAT(lines, Contains("tel;type=pref=+41 1"));
  EXPECT_THAT(lines, Contains("tel;type=cell=+41 2"));
  EXPECT_THAT(lines, Contains("tel;type=pref,work=+41 3"));
  EXPECT_THAT(lines, Contains("url;type=home=http://ann.example/"));
  EXPECT_THAT(lines, Contains("email;type=internet=ann@example.com"));
  EXPECT_THAT(lines, Contains("categories=Friends|Work, old"));
  EXPECT_THAT(lines, Contains("note=Customer ID : C-17\\nFirst line\\nSecond: ünïcode"));
  const std::vector<std::string> icalJs = ReadByIcalJs(card);
  EXPECT_THAT(icalJs, Contains("categories=Friends|Work, old"));
  EXPECT_THAT(icalJs, Contains("note=Customer ID : C-17\\nFirst line\\nSecond: ünïcode"));
  EXPECT_THAT(icalJs, Contains("adr;type=home,pref=PO 7||1 Elm St\\nFlat 2|Zürich|ZH|8001|Switzerland"));
  EXPECT_THAT(icalJs, Contains("bday=1970-04-05"));
}

// Every card has a UID, which address books need to tell cards apart: the caller's, or one made
// from the contact's entry identifier, the same on every export and another for every contact.
// The card ends with its line end.
TEST_F(ContactWriterTest, CardFrameAndUid) {
  memory::Message& contact = NewContact().Set(kSubject, u"Bob");
  const std::string card = Write(contact);
  EXPECT_THAT(card, ::testing::MatchesRegex("begin:vcard\r\nversion:3.0\r\nUID:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                            "[0-9A-F]{4}-[0-9A-F]{12}\r\nfn;charset=utf-8:Bob\r\nend:vcard\r\n"));
  EXPECT_EQ(Write(contact), card);
  EXPECT_NE(Write(NewContact().Set(kSubject, u"Bob")), card);
  EXPECT_EQ(Write(contact, kTargetContactFormatStandard, false, u"MOSSVAL9-TRQ9-PST9-ENG9-999999999999"),
            "begin:vcard\r\nversion:3.0\r\nUID:MOSSVAL9-TRQ9-PST9-ENG9-999999999999\r\nfn;charset=utf-8:Bob\r\n"
            "end:vcard\r\n");
  // Longer than the 63 characters a fixed buffer would hold: nothing is cut, the line folds.
  const std::u16string longUid(100, u'7');
  EXPECT_THAT(Unfolded(Write(contact, kTargetContactFormatStandard, false, longUid.c_str())),
              HasSubstr("\r\nUID:" + std::string(100, '7') + "\r\n"));
}

struct NameCase {
  std::vector<std::pair<ULONG, std::u16string>> parts;
  std::string expected;  // empty: no n line
};

TEST_F(ContactWriterTest, NameLineKeepsFourSeparators) {
  const NameCase cases[] = {
      {{{kSurname, u"Doe"}}, "\r\nn;charset=utf-8:Doe;;;;\r\n"},
      {{{kGivenName, u"Jo"}, {kGeneration, u"III"}}, "\r\nn;charset=utf-8:;Jo;;;III\r\n"},
      {{{kMiddleName, u"a,b;c"}}, "\r\nn;charset=utf-8:;;a\\,b\\;c;;\r\n"},
      {{}, ""},
      {{{kSurname, u""}}, ""},
  };
  for (const NameCase& c : cases) {
    memory::Message& contact = NewContact();
    for (const auto& [tag, text] : c.parts) contact.Set(tag, text);
    const std::string card = Write(contact);
    if (c.expected.empty())
      EXPECT_THAT(card, Not(HasSubstr("\r\nn;"))) << card;
    else
      EXPECT_THAT(card, HasSubstr(c.expected));
  }
}

TEST_F(ContactWriterTest, PreferredAddressFollowsPostalAddressId) {
  struct Case {
    std::optional<LONG> id;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1,
       {"adr;charset=utf-8;type=home;type=pref:", "label;charset=utf-8;type=home;type=pref:",
        "adr;charset=utf-8;type=work:", "label;charset=utf-8;type=work:", "adr;type=postal;charset=utf-8:",
        "label;type=postal;charset=utf-8:"}},
      {2,
       {"adr;charset=utf-8;type=home:", "label;charset=utf-8;type=home:", "adr;charset=utf-8;type=work;type=pref:",
        "label;charset=utf-8;type=work;type=pref:", "adr;type=postal;charset=utf-8:",
        "label;type=postal;charset=utf-8:"}},
      {3,
       {"adr;charset=utf-8;type=home:", "label;charset=utf-8;type=home:", "adr;charset=utf-8;type=work:",
        "label;charset=utf-8;type=work:", "adr;type=postal;charset=utf-8;type=pref:",
        "label;type=postal;charset=utf-8;type=pref:"}},
      {0,
       {"adr;charset=utf-8;type=home:", "label;charset=utf-8;type=home:", "adr;charset=utf-8;type=work:",
        "label;charset=utf-8;type=work:", "adr;type=postal;charset=utf-8:", "label;type=postal;charset=utf-8:"}},
      {7,
       {"adr;charset=utf-8;type=home:", "label;charset=utf-8;type=home:", "adr;charset=utf-8;type=work:",
        "label;charset=utf-8;type=work:", "adr;type=postal;charset=utf-8:", "label;type=postal;charset=utf-8:"}},
      {std::nullopt,
       {"adr;charset=utf-8;type=home:", "label;charset=utf-8;type=home:", "adr;charset=utf-8;type=work:",
        "label;charset=utf-8;type=work:", "adr;type=postal;charset=utf-8:", "label;type=postal;charset=utf-8:"}},
  };
  for (const Case& c : cases) {
    memory::Message& contact = NewContact().Set(kHomeCity, u"H").Set(kOtherCity, u"O");
    contact.SetNamed(PSETID_Address, kWorkCity, PT_UNICODE, u"W");
    SetAddressText(contact, kHomeAddressLabel, u"HL");
    SetAddressText(contact, kWorkAddressLabel, u"WL");
    SetAddressText(contact, kOtherAddressLabel, u"OL");
    if (c.id) contact.SetNamed(PSETID_Address, kPostalAddressId, PT_LONG, *c.id);
    const std::vector<std::string> lines = SplitLines(Write(contact));
    const std::vector<std::string> values = {";;;H;;;", "HL", ";;;W;;;", "WL", ";;;O;;;", "OL"};
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_THAT(lines, Contains(c.expected[i] + values[i])) << "PidLidPostalAddressId " << c.id.value_or(-1);
  }
}

TEST_F(ContactWriterTest, AddressComponentsAndShortLabels) {
  memory::Message& contact = NewContact().Set(kHomePoBox, u"Box 9").Set(kHomeStreet, u"Main St");
  SetAddressText(contact, kHomeAddressLabel, u"Abc");
  const std::vector<std::string> lines = SplitLines(Write(contact));
  // The extended-address component between box and street stays empty.
  EXPECT_THAT(lines, Contains("adr;charset=utf-8;type=home:Box 9;;Main St;;;;"));
  EXPECT_THAT(lines, Contains("label;charset=utf-8;type=home:Abc"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("type=work"))));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("org;"))));
}

// A semicolon inside a component would shift every component after it.
TEST_F(ContactWriterTest, SemicolonsStayInsideTheirComponent) {
  memory::Message& contact = NewContact()
                                 .Set(kInternetCpid, 1252)
                                 .Set(kHomeStreet, u"Apt 5; Bldg C")
                                 .Set(kHomeCity, u"Köln")
                                 .Set(kCompany, u"A;B")
                                 .Set(kSurname, u";");
  const std::string card = Write(contact);
  EXPECT_THAT(card, HasSubstr("\r\nadr;charset=windows-1252;type=home:;;Apt 5\\; Bldg C;K\xF6ln;;;\r\n"));
  EXPECT_THAT(card, HasSubstr("\r\norg;charset=windows-1252:A\\;B;\r\n"));
  EXPECT_THAT(card, HasSubstr("\r\nn;charset=windows-1252:\\;;;;;\r\n"));
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    const std::vector<std::string> lines = Read(card, "cp1252");
    EXPECT_THAT(lines, Contains("adr;type=home=||Apt 5; Bldg C|Köln|||"));
    EXPECT_THAT(lines, Contains("n=;||||"));
  }
}

TEST_F(ContactWriterTest, EmailAddressesAndTheirFallbacks) {
  struct Case {
    const char* what;
    std::optional<std::u16string> addressType;
    std::optional<std::u16string> fallback;
    std::string expected;  // empty: no e-mail line
  };
  const Case cases[] = {
      {"no address type", std::nullopt, std::nullopt, "email;type=internet;charset=utf-8:a@x.org"},
      {"SMTP", u"SMTP", u"Fallback (f@y.org)", "email;type=internet;charset=utf-8:a@x.org"},
      {"lower-case smtp is another type here", u"smtp", u"f@y.org", "email;type=internet;charset=utf-8:f@y.org"},
      {"Exchange with an address in the display text", u"EX", u"Ann, Sales (ann@y.org)",
       "email;type=internet;charset=utf-8:Ann\\, Sales (ann@y.org)"},
      {"Exchange without an address in the display text", u"EX", u"Ann at Sales", ""},
      {"Exchange with a full stop only before the at sign", u"EX", u"a.b@host", ""},
      {"Exchange without display text", u"EX", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    memory::Message& contact = NewContact();
    contact.SetNamed(PSETID_Address, kEmail1Address, PT_UNICODE, u"a@x.org");
    if (c.addressType) contact.SetNamed(PSETID_Address, kEmail1AddressType, PT_UNICODE, c.addressType->c_str());
    if (c.fallback) SetAddressText(contact, kEmail1OriginalDisplayName, c.fallback->c_str());
    const std::vector<std::string> lines = SplitLines(Write(contact));
    if (c.expected.empty())
      EXPECT_THAT(lines, Not(Contains(HasSubstr("email")))) << c.what;
    else
      EXPECT_THAT(lines, Contains(c.expected)) << c.what;
  }
}

TEST_F(ContactWriterTest, ThreeAddressesInOrder) {
  memory::Message& contact = NewContact();
  contact.SetNamed(PSETID_Address, kEmail3Address, PT_UNICODE, u"c@x.org");
  contact.SetNamed(PSETID_Address, kEmail1Address, PT_UNICODE, u"a@x.org");
  contact.SetNamed(PSETID_Address, kEmail2Address, PT_UNICODE, u"b@x.org");
  contact.SetNamed(PSETID_Address, kEmail2AddressType, PT_UNICODE, u"SMTP");
  EXPECT_THAT(Write(contact), HasSubstr("\r\nemail;type=internet;charset=utf-8:a@x.org"
                                        "\r\nemail;type=internet;charset=utf-8:b@x.org"
                                        "\r\nemail;type=internet;charset=utf-8:c@x.org\r\n"));
}

// A list of keywords, each escaped, in the card's charset: readers give back every keyword.
TEST_F(ContactWriterTest, CategoriesAreAListOfEscapedKeywords) {
  memory::Message& contact = NewContact().Set(kInternetCpid, 1252);
  SetKeywords(contact, {u"Red", u"Grün; dark", u"Blue,Navy"});
  const std::string card = Write(contact);
  EXPECT_THAT(card, HasSubstr("\r\ncategories;charset=windows-1252:Red,Gr\xFCn; dark,Blue\\,Navy\r\nend:vcard"));
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    EXPECT_THAT(Read(card, "cp1252"), Contains("categories=Red|Grün; dark|Blue,Navy"));
  }
  if (::Morwick::testing::ReaderPresent(HaveIcalJs(), "ical.js (tools/setup.sh)")) {
    EXPECT_THAT(ReadByIcalJs(card, "windows-1252"), Contains("categories=Red|Grün; dark|Blue,Navy"));
  }

  memory::Message& empty = NewContact();
  SetKeywords(empty, {});
  EXPECT_THAT(Write(empty), Not(HasSubstr("categories")));
}

TEST_F(ContactWriterTest, FailedNameLookupLeavesOutNamedLines) {
  memory::Message& contact = NewContact().Set(kSubject, u"Kept");
  contact.SetNamed(PSETID_Address, kEmail1Address, PT_UNICODE, u"a@x.org");
  SetKeywords(contact, {u"K"});
  SetAddressText(contact, kHomeAddressLabel, u"Label");
  contact.Faults().FailCall("GetIDsFromNames", MAPI_E_CALL_FAILED);
  const std::string card = Write(contact);
  EXPECT_THAT(card, HasSubstr("fn;charset=utf-8:Kept"));
  EXPECT_THAT(card, Not(HasSubstr("email")));
  EXPECT_THAT(card, Not(HasSubstr("categories")));
  EXPECT_THAT(card, Not(HasSubstr("label")));
}

// A store that never used some of the names answers them as errors; the rest still count.
TEST_F(ContactWriterTest, NamesUnknownToTheStoreLeaveOutOnlyTheirOwnLines) {
  memory::Message& contact = NewContact();
  contact.SetNamed(PSETID_Address, kEmail1Address, PT_UNICODE, u"a@x.org");
  ASSERT_EQ(_store->FindNamedId(PSETID_Common, kBillingLid), 0u);
  EXPECT_THAT(Write(contact), HasSubstr("\r\nemail;type=internet;charset=utf-8:a@x.org\r\n"));
}

class ExtendedValuesTest : public ContactWriterTest {
 protected:
  memory::Message& Extended(short gender) {
    memory::Message& contact = NewContact()
                                   .Set(kHobbies, u"Chess, Go")
                                   .Set(kAssistant, u"Carl")
                                   .Set(kGender, gender)
                                   .Set(kAnniversary, FileTimeOf(2001, 6, 30))
                                   .Set(kSpouse, u"Dana")
                                   .Set(kChildren, std::vector<std::u16string>{u"Eve", u"Finn"})
                                   .Set(kManager, u"Gus")
                                   .Set(kAccount, u"A1")
                                   .Set(kTtyTdd, u"555");
    contact.SetNamed(PSETID_Common, kBillingLid, PT_UNICODE, u"Hourly");
    return contact;
  }
};

TEST_F(ExtendedValuesTest, EntourageTargetWritesXLines) {
  const std::string card = Write(Extended(1), kTargetContactFormatEntourage);
  EXPECT_THAT(card, HasSubstr("\r\nX-interests;charset=utf-8:Chess\\, Go"
                              "\r\nX-assistant;charset=utf-8:Carl"
                              "\r\nX-gender:Female"
                              "\r\nX-anniversary:2001-06-30"
                              "\r\nX-spouse;charset=utf-8:Dana"
                              "\r\nX-child;charset=utf-8:Eve"
                              "\r\nX-child;charset=utf-8:Finn"
                              "\r\nX-manager;charset=utf-8:Gus"
                              "\r\nnote;charset=utf-8:Account : A1\\nBilling Information : Hourly\\nTTY/TDD Phon"
                              "\r\n e : 555\r\nend:vcard\r\n"));
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    const std::vector<std::string> lines = Read(card);
    EXPECT_THAT(lines, Contains("x-child=Eve"));
    EXPECT_THAT(lines, Contains("x-interests=Chess, Go"));
  }
}

TEST_F(ExtendedValuesTest, OtherTargetsKeepThemInTheNote) {
  const std::string card = Write(Extended(1), kTargetContactFormatStandard);
  EXPECT_THAT(card, Not(HasSubstr("X-")));
  EXPECT_THAT(Unfolded(card),
              HasSubstr("\r\nnote;charset=utf-8:"
                        "Hobbies : Chess\\, Go\\nAssistant : Carl\\nGender : Female\\n"
                        "Anniversary : 2001-06-30\\nSpouse Name : Dana\\nChildren : Eve\\, Finn\\n"
                        "Manager : Gus\\nAccount : A1\\nBilling Information : Hourly\\n"
                        "TTY/TDD Phone : 555\r\nend:vcard\r\n"));
  EXPECT_LE(LongestLine(card), 75u);
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    EXPECT_THAT(Read(card), Contains("note=Hobbies : Chess, Go\\nAssistant : Carl\\nGender : Female\\n"
                                     "Anniversary : 2001-06-30\\nSpouse Name : Dana\\nChildren : Eve, Finn\\n"
                                     "Manager : Gus\\nAccount : A1\\nBilling Information : Hourly\\n"
                                     "TTY/TDD Phone : 555"));
  }
}

// 1 is female and 2 male; 0 means the user never said, and saying "Male" would invent it.
TEST_F(ExtendedValuesTest, GenderOnlyWhenKnown) {
  struct Case {
    short value;
    bool femaleLine;
    const char* noteEntry;
  };
  const Case cases[] = {
      {1, true, "Gender : Female"}, {2, false, "Gender : Male"}, {0, false, nullptr}, {5, false, nullptr}};
  for (const Case& c : cases) {
    memory::Message& contact = NewContact().Set(kGender, c.value).Set(kSpouse, u"S");
    const std::string entourage = Write(contact, kTargetContactFormatEntourage);
    EXPECT_EQ(entourage.find("X-gender") != std::string::npos, c.femaleLine) << c.value;
    const std::string standard = Write(contact, kTargetContactFormatStandard);
    if (c.noteEntry != nullptr)
      EXPECT_THAT(standard, HasSubstr(c.noteEntry)) << c.value;
    else
      EXPECT_THAT(standard, Not(HasSubstr("Gender"))) << c.value;
  }
}

TEST_F(ContactWriterTest, SpouseAndChildrenNoteEntries) {
  memory::Message& contact =
      NewContact().Set(kSpouse, u"Sam").Set(kChildren, std::vector<std::u16string>{u"Ann", u"Ben"});
  EXPECT_THAT(Write(contact), HasSubstr("\r\nnote;charset=utf-8:Spouse Name : Sam\\nChildren : Ann\\, Ben\r\nend:vcard"));
  memory::Message& noChildren = NewContact().Set(kChildren, std::vector<std::u16string>{});
  EXPECT_THAT(Write(noChildren), HasSubstr("\r\nnote;charset=utf-8:Children : \r\nend:vcard"));
}

TEST_F(ContactWriterTest, NoteLineOnlyWithFieldsOrBody) {
  memory::Message& bare = NewContact().Set(kSubject, u"X");
  EXPECT_THAT(Write(bare), Not(HasSubstr("note")));
  memory::Message& emptyBody = NewContact().Set(kSubject, u"X").SetStream(kBody, memory::TextSource(u""));
  EXPECT_THAT(Write(emptyBody), HasSubstr("\r\nnote;charset=utf-8:\r\nend:vcard"));
  memory::Message& body = NewContact().SetStream(kBody, memory::TextSource(u"Hi=there"));
  EXPECT_THAT(Write(body), HasSubstr("\r\nnote;charset=utf-8:Hi=there\r\nend:vcard"));
}

TEST_F(ContactWriterTest, CertificatesWithoutHeaderAndTrailer) {
  Bytes longer(12 + 33 + 20);
  for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<BYTE>(i);
  const Bytes shortest(44, 0xAB);
  const Bytes justLonger(45, 0x41);
  memory::Message& contact = NewContact().Set(kCertificate, std::vector<Bytes>{shortest, longer, justLonger});
  const std::string card = Write(contact);
  // Bytes 12 to 44 of the first, 13 bytes of the last; the 44-byte value is skipped.
  EXPECT_THAT(card, HasSubstr("\r\nkey;ENCODING=b;type=x509:DA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKiss\r\n"
                              "key;ENCODING=b;type=x509:QUFBQUFBQUFBQUFBQQ==\r\nend:vcard\r\n"));
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    EXPECT_THAT(Read(card), Contains("key;type=x509=bytes:33:0c0d0e0f10111213"));
  }
}

// Readers show a PNG typed as JPEG as a broken image: the type comes from the photo's bytes,
// and from the extension only for bytes of no known image type.
TEST_F(ContactWriterTest, PhotoTypedByItsBytes) {
  struct Case {
    std::u16string extension;
    std::string bytes;
    const char* type;
  };
  const Case cases[] = {
      {u".png", "\xFF\xD8\xFF\xE0 photo bytes", "jpeg"}, {u".jpg", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR", "png"},
      {u"", "GIF89a\x01\0\x01\0", "gif"},              {u"", "GIF87a\x01\0\x01\0", "gif"},
      {u".jpg", "BM\x36\0\0\0", "bmp"},                  {u".bmp", "no image", "bmp"},
      {u".BMP", "no image", "jpeg"},                      {u"", "no image", "jpeg"},
  };
  for (const Case& c : cases) {
    memory::Message& contact = NewContact();
    contact.AddAttachment(u"other.txt", BytesOf("not the photo"));
    AddPhoto(contact, c.extension, BytesOf(c.bytes));
    const std::string card = Write(contact);
    EXPECT_THAT(card, HasSubstr(std::string("\r\nphoto;ENCODING=b;type=") + c.type + ":")) << c.bytes;
    EXPECT_EQ(card.find("photo;"), card.rfind("photo;")) << "one photo line";
  }
  memory::Message& contact = NewContact();
  AddPhoto(contact, u".jpg", BytesOf("\xFF\xD8\xFF\xE0 photo bytes"));
  EXPECT_THAT(Write(contact), HasSubstr("\r\nphoto;ENCODING=b;type=jpeg:/9j/4CBwaG90byBieXRlcw==\r\nend:vcard\r\n"));
}

// The Base64 text folds like any other value, within 75 octets.
TEST_F(ContactWriterTest, LongPhotoReadsBackWhole) {
  SKIP_WITHOUT_READERS();
  Bytes photo(57 * 300 + 10);
  for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<BYTE>(i * 7);
  memory::Message& contact = NewContact().Set(kSubject, u"P");
  AddPhoto(contact, u".jpg", photo);
  const std::string card = Write(contact);
  EXPECT_LE(LongestLine(card), 75u);
  EXPECT_THAT(Read(card), Contains("photo;type=jpeg=bytes:17110:00070e151c232a31"));
  EXPECT_THAT(ReadByIcalJs(card), Contains("photo;type=jpeg=bytes:17110:00070e151c232a31"));
}

// An empty PHOTO value reads as a broken image: a photo that cannot be read has no line.
TEST_F(ContactWriterTest, NoPhotoLineWhenTheAttachmentWontOpen) {
  memory::Message& contact = NewContact();
  AddPhoto(contact, u".jpg", BytesOf("abc")).Faults().FailCall("Open", MAPI_E_NOT_FOUND);
  MIMEContactWriter writer(kTargetContactFormatStandard, false);
  std::ostringstream out;
  writer.WriteContact(out, contact.Open().get(), nullptr);
  EXPECT_THAT(out.str(), Not(HasSubstr("photo")));
  EXPECT_EQ(writer.PhotosLeftOut(), 1u);
  memory::Message& noTable = NewContact();
  AddPhoto(noTable, u".jpg", BytesOf("abc"));
  noTable.AttachmentTableFaults().FailCall("Open", MAPI_E_NO_ACCESS);
  noTable.Faults().FailCall("GetAttachmentTable", MAPI_E_NO_ACCESS);
  EXPECT_THAT(Write(noTable), Not(HasSubstr("photo")));
}

TEST_F(ContactWriterTest, CodePageOfTheContactOrForcedUtf8) {
  memory::Message& contact = NewContact().Set(kInternetCpid, 1252).Set(kSurname, u"Müller").Set(kCustomerId, u"é");
  contact.SetNamed(PSETID_Address, kWorkCity, PT_UNICODE, u"Köln");
  const std::string cp1252 = Write(contact, kTargetContactFormatStandard, false);
  EXPECT_THAT(cp1252, HasSubstr("\r\nn;charset=windows-1252:M\xFCller;;;;\r\n"));
  EXPECT_THAT(cp1252, HasSubstr("\r\nadr;charset=windows-1252;type=work:;;;K\xF6ln;;;\r\n"));
  EXPECT_THAT(cp1252, HasSubstr("\r\nnote;charset=windows-1252:Customer ID : \xE9\r\n"));
  EXPECT_THAT(cp1252, Not(HasSubstr("utf-8")));
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    EXPECT_THAT(Read(cp1252, "cp1252"), Contains("n=Müller||||"));
  }

  const std::string forced = Write(contact, kTargetContactFormatStandard, true);
  EXPECT_THAT(forced, HasSubstr("\r\nn;charset=utf-8:M\xC3\xBCller;;;;\r\n"));
  EXPECT_THAT(forced, Not(HasSubstr("windows-1252")));
}

// A code page without a charset name, or one whose text is not ASCII at heart, would leave the
// card without a charset or unreadable: such contacts are written in UTF-8.
TEST_F(ContactWriterTest, UnusableCodePagesFallBackToUtf8) {
  for (const LONG codePage : {4711, 1200, 1201, 37}) {
    memory::Message& contact = NewContact().Set(kInternetCpid, codePage).Set(kSurname, u"Ölund");
    EXPECT_THAT(Write(contact), HasSubstr("\r\nn;charset=utf-8:\xC3\x96lund;;;;\r\n")) << codePage;
  }
}

TEST_F(ContactWriterTest, ChildNamesInTheContactsCodePage) {
  memory::Message& contact =
      NewContact().Set(kInternetCpid, 1252).Set(kChildren, std::vector<std::u16string>{u"Zoë", u"Jörg"});
  const std::string entourage = Write(contact, kTargetContactFormatEntourage);
  EXPECT_THAT(entourage, HasSubstr("\r\nX-child;charset=windows-1252:Zo\xEB\r\nX-child;charset=windows-1252:J\xF6rg"));
  EXPECT_THAT(Write(contact), HasSubstr("Children : Zo\xEB\\, J\xF6rg\r\n"));
}

TEST_F(ContactWriterTest, PhoneAndWebLinesInOrder) {
  memory::Message& contact = NewContact()
                                 .Set(kBusinessPhone, u"6")
                                 .Set(kHomeFax, u"5")
                                 .Set(kHome2Phone, u"3")
                                 .Set(kHomePhone, u"2")
                                 .Set(kPrimaryPhone, u"1")
                                 .Set(kCompanyMainPhone, u"4")
                                 .Set(kPersonalHomePage, u"7")
                                 .Set(kRadioPhone, u"radio")
                                 .Set(kTelex, u"telex");
  EXPECT_THAT(Write(contact), HasSubstr("\r\ntel;type=pref;charset=utf-8:1\r\ntel;type=home;charset=utf-8:2"
                                        "\r\ntel;type=home;charset=utf-8:3\r\ntel;type=fax,home;charset=utf-8:5"
                                        "\r\ntel;type=work,pref;charset=utf-8:4\r\ntel;type=work;charset=utf-8:6"
                                        "\r\nurl;type=home;charset=utf-8:7\r\nnote;charset=utf-8:"
                                        "Radio Telephone Number : radio\\nTelex Number : telex\r\nend:vcard"));
}


// Outlook keeps a birthday as the instant of its midnight in the user's zone, and beside it the
// day itself. The card holds the day the user entered, not the UTC date of that instant.
TEST_F(ContactWriterTest, BirthdaysOnTheDayTheUserEntered) {
  constexpr LONG kBirthdayLocal = 0x80DE;
  constexpr LONG kAnniversaryLocal = 0x80DF;
  struct Case {
    const char* what;
    const char* machineZone;
    FILETIME stored;
    std::optional<FILETIME> localDay;
  };
  const Case cases[] = {
      {"entered in Tokyo, read there", "Asia/Tokyo", FileTimeOf(1985, 6, 14, 15), std::nullopt},
      {"entered in New York, read there", "America/New_York", FileTimeOf(1985, 6, 15, 4), std::nullopt},
      {"entered in Tokyo, read in London", "Europe/London", FileTimeOf(1985, 6, 14, 15), std::nullopt},
      {"midnight UTC, read in Los Angeles", "America/Los_Angeles", FileTimeOf(1985, 6, 15, 0), std::nullopt},
      {"the day kept beside the instant", "Pacific/Kiritimati", FileTimeOf(1985, 6, 1, 0), FileTimeOf(1985, 6, 15, 0)},
  };
  for (const Case& c : cases) {
    const Morwick::platform::testing::ScopedMachineZone zone(c.machineZone);
    memory::Message& contact = NewContact().Set(kBirthday, c.stored).Set(kAnniversary, c.stored);
    if (c.localDay) {
      contact.SetNamed(PSETID_Address, kBirthdayLocal, PT_SYSTIME, *c.localDay);
      contact.SetNamed(PSETID_Address, kAnniversaryLocal, PT_SYSTIME, *c.localDay);
    }
    EXPECT_THAT(Write(contact), HasSubstr("\r\nbday:1985-06-15\r\n")) << c.what;
    EXPECT_THAT(Write(contact, kTargetContactFormatEntourage), HasSubstr("\r\nX-anniversary:1985-06-15\r\n"))
        << c.what;
    EXPECT_THAT(Write(contact), HasSubstr("Anniversary : 1985-06-15")) << c.what;
  }
}

// A text the contact's code page has no form for sends the whole card to UTF-8, body included:
// question marks would lose the text, and a card of two charsets reads wrong everywhere.
TEST_F(ContactWriterTest, TextOutsideTheCodePageWritesTheCardInUtf8) {
  memory::Message& city = NewContact().Set(kInternetCpid, 1252).Set(kSurname, u"Müller").Set(kHomeCity, u"Łódź");
  const std::string card = Write(city);
  EXPECT_THAT(card, HasSubstr("\r\nn;charset=utf-8:M\xC3\xBCller;;;;\r\n"));
  EXPECT_THAT(card, HasSubstr("\r\nadr;charset=utf-8;type=home:;;;\xC5\x81\xC3\xB3" "d\xC5\xBA;;;\r\n"));
  EXPECT_THAT(card, Not(HasSubstr("windows-1252")));

  memory::Message& body =
      NewContact().Set(kInternetCpid, 1252).Set(kSurname, u"Müller").SetStream(kBody, memory::TextSource(u"Tschüß ☺"));
  EXPECT_THAT(Write(body), HasSubstr("\r\nnote;charset=utf-8:Tsch\xC3\xBC\xC3\x9F \xE2\x98\xBA\r\n"));

  memory::Message& fits = NewContact().Set(kInternetCpid, 1252).Set(kSurname, u"Müller");
  EXPECT_THAT(Write(fits), HasSubstr("\r\nn;charset=windows-1252:M\xFCller;;;;\r\n"));
}

// No line passes 75 octets of the card's own encoding, and no fold cuts a character: in UTF-8
// not between the bytes of "é", in Shift_JIS not between the bytes of a double-byte character,
// in ISO-2022-JP every line is back in ASCII at its end.
TEST_F(ContactWriterTest, LinesFoldAt75OctetsBetweenCharacters) {
  struct Case {
    LONG codePage;
    const char* pythonCodec;
  };
  const Case cases[] = {{65001, "utf-8"}, {932, "shift_jis"}, {50220, "iso2022_jp"}, {1252, "cp1252"}};
  for (const Case& c : cases) {
    std::u16string note;
    std::u16string title;
    for (int i = 0; i < 40; ++i) {
      note += c.codePage == 1252 ? u"caf\u00E9, " : u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8;\u00E9";
      title += c.codePage == 1252 ? u"\u00E9" : u"\u8868";
    }
    if (c.codePage == 932 || c.codePage == 50220) note.erase(std::remove(note.begin(), note.end(), u'\u00E9'), note.end());
    memory::Message& contact = NewContact().Set(kInternetCpid, c.codePage).Set(kTitle, u"x" + title).Set(kCustomerId, note);
    const std::string card = Write(contact);
    if (c.codePage != 65001) {
      EXPECT_THAT(card, Not(HasSubstr("charset=utf-8"))) << c.pythonCodec;
    }
    EXPECT_LE(LongestLine(card), 75u) << c.pythonCodec;
    for (const std::string& line : SplitLines(card)) {
      const std::u16string decoded = c.codePage == 65001 ? FromUtf8(line) : std::u16string();
      if (c.codePage == 65001) {
        EXPECT_EQ(decoded.find(u'\uFFFD'), std::u16string::npos) << line;
      }
      if (c.codePage == 50220 && line.find('\x1B') != std::string::npos) {
        EXPECT_EQ(line.substr(line.rfind('\x1B'), 3), "\x1B(B") << line;
      }
    }
    if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
      const std::vector<std::string> lines = Read(card, c.pythonCodec);
      EXPECT_THAT(lines, Contains("title=" + Utf8(u"x" + title))) << c.pythonCodec;
      EXPECT_THAT(lines, Contains("note=Customer ID : " + Utf8(note))) << c.pythonCodec;
    }
  }
}

// A personal distribution list becomes a group card that address books read as a group, its
// members' addresses also in the note; members of another address type stay in the note only.
TEST_F(ContactWriterTest, DistributionListIsAGroupCard) {
  const auto oneOff = [](std::u16string name, std::u16string type, std::u16string address) {
    Bytes id = {0, 0, 0, 0, 0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02, 0, 0, 0x01, 0x80};
    for (const std::u16string* text : {&name, &type, &address}) {
      for (const char16_t unit : *text) {
        id.push_back(static_cast<BYTE>(unit & 0xFF));
        id.push_back(static_cast<BYTE>(unit >> 8));
      }
      id.push_back(0);
      id.push_back(0);
    }
    return id;
  };
  Bytes ansi = {0, 0, 0, 0, 0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02, 0, 0, 0x01, 0x00};
  for (const char* text : {"J\xF6rg", "SMTP", "joerg@example.de"}) {
    ansi.insert(ansi.end(), text, text + std::strlen(text));
    ansi.push_back(0);
  }
  Bytes cut = oneOff(u"Cut", u"SMTP", u"cut@example.org");
  cut.resize(cut.size() - 6);
  memory::Message& list = _contacts.AddMessage().Set(0x001A001F, u"IPM.DistList").Set(kSubject, u"Team, core");
  list.SetNamed(PSETID_Address, 0x8054, PT_MV_BINARY,
                std::vector<Bytes>{oneOff(u"Ann Lee", u"SMTP", u"ann@example.org"), ansi,
                                   oneOff(u"Bob", u"EX", u"/o=Org/cn=bob"), cut});
  const std::string card = Write(list);
  EXPECT_THAT(card, HasSubstr("\r\nfn;charset=utf-8:Team\\, core\r\n"));
  EXPECT_THAT(card, HasSubstr("\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"
                              "X-ADDRESSBOOKSERVER-MEMBER:mailto:ann@example.org\r\n"
                              "X-ADDRESSBOOKSERVER-MEMBER:mailto:joerg@example.de\r\n"));
  EXPECT_THAT(card, Not(HasSubstr("mailto:/o=")));
  if (::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) {
    const std::vector<std::string> lines = Read(card);
    EXPECT_THAT(lines, Contains("x-addressbookserver-kind=group"));
    EXPECT_THAT(lines, Contains("x-addressbookserver-member=mailto:ann@example.org"));
    EXPECT_THAT(lines, Contains("note=Member : Ann Lee <ann@example.org>\\nMember : Jörg <joerg@example.de>\\n"
                                "Member : Bob\\nMembers not readable : 1"));
  }
  if (::Morwick::testing::ReaderPresent(HaveIcalJs(), "ical.js (tools/setup.sh)")) {
    EXPECT_THAT(ReadByIcalJs(card), Contains("x-addressbookserver-member=mailto:joerg@example.de"));
  }
  memory::Message& contact = NewContact().Set(kSubject, u"Not a list");
  contact.SetNamed(PSETID_Address, 0x8054, PT_MV_BINARY, std::vector<Bytes>{oneOff(u"A", u"SMTP", u"a@b.org")});
  EXPECT_THAT(Write(contact), Not(HasSubstr("X-ADDRESSBOOKSERVER")));
}

}  // namespace
}  // namespace Morwick::vcard_test
