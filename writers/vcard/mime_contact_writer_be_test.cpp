#include "writers/vcard/mime_contact_writer_be.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/mapi/mapi_guids.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::vcard_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class WideContactWriterTest : public ContactStoreTest {
 protected:
  std::string WriteBytes(memory::Message& contact, TargetContactFormat format = kTargetContactFormatStandard,
                         const char16_t* uid = nullptr) {
    MIMEContactWriterBE writer(format);
    std::ostringstream out;
    EXPECT_EQ(writer.WriteContact(out, contact.Open().get(), uid), S_OK);
    return out.str();
  }
  // The card after its byte-order mark, as UTF-8 text with its line ends kept.
  std::string Write(memory::Message& contact, TargetContactFormat format = kTargetContactFormatStandard,
                    const char16_t* uid = nullptr) {
    const std::string bytes = WriteBytes(contact, format, uid);
    EXPECT_THAT(bytes, StartsWith("\xFE\xFF"));
    return Utf8(FromUtf16BE(bytes.substr(2)));
  }
};

// Every line ends with CR LF as UTF-16BE units (a CR alone ends no line for any reader), and
// the card ends with its line end. Two octets a unit: a line holds 37 units, a continuation
// line its blank and 36 more.
TEST_F(WideContactWriterTest, ByteOrderMarkAndUtf16BigEndianText) {
  memory::Message& contact = NewContact().Set(kSubject, u"Zoë");
  const std::string bytes = WriteBytes(contact, kTargetContactFormatStandard, u"MOSSVAL9-TRQ9-PST9-ENG9-999999999999");
  EXPECT_EQ(bytes, "\xFE\xFF" + ToUtf16BE(u"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:MOSSVAL9-TRQ9-PST9-ENG9-999999999"
                                            u"\r\n 999\r\nFN:Zoë\r\nEND:VCARD\r\n"));
  EXPECT_THAT(Write(contact), ::testing::MatchesRegex("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:[0-9A-F-]{33}\r\n [0-9A-F]{3}"
                                                      "\r\nFN:Zoë\r\nEND:VCARD\r\n"));
}

// A second card in the same stream (a merged file) has no byte-order mark of its own: in the
// middle of a file it reads as a zero-width space in front of BEGIN:VCARD.
TEST_F(WideContactWriterTest, OneByteOrderMarkAtTheStartOfTheStream) {
  memory::Message& contact = NewContact().Set(kSubject, u"A");
  MIMEContactWriterBE writer(kTargetContactFormatStandard);
  std::ostringstream out;
  writer.WriteContact(out, contact.Open().get(), u"1");
  writer.WriteContact(out, contact.Open().get(), u"2");
  const std::string card = ToUtf16BE(u"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:1\r\nFN:A\r\nEND:VCARD\r\n");
  std::string second = card;
  second[second.find(ToUtf16BE(u"UID:1")) + 9] = '2';
  EXPECT_EQ(out.str(), "\xFE\xFF" + card + second);
}

TEST_F(WideContactWriterTest, LinesOfTheWideCard) {
  memory::Message& contact = NewContact()
                                 .Set(kSurname, u"Smith")
                                 .Set(kGivenName, u"Ann")
                                 .Set(kMiddleName, u"Beth")
                                 .Set(kPrefix, u"Dr.")
                                 .Set(kGeneration, u"Jr.")
                                 .Set(kNickname, u"Annie")
                                 .Set(kHomeCity, u"Town; North")
                                 .Set(kOtherStreet, u"Lane 1")
                                 .Set(kCompany, u"Acme, Inc.")
                                 .Set(kBirthday, FileTimeOf(1980, 12, 31))
                                 .Set(kPrimaryPhone, u"1")
                                 .Set(kHomePhone, u"2")
                                 .Set(kHome2Phone, u"3")
                                 .Set(kCompanyMainPhone, u"4")
                                 .Set(kHomeFax, u"5");
  contact.SetNamed(PSETID_Address, kWorkCity, PT_UNICODE, u"City");
  SetAddressText(contact, kOtherAddressLabel, u"Lane 1\r\nTown");
  contact.SetNamed(PSETID_Address, kPostalAddressId, PT_LONG, 3);
  contact.SetNamed(PSETID_Address, kEmail1AddressType, PT_UNICODE, u"smtp");
  contact.SetNamed(PSETID_Address, kEmail1Address, PT_UNICODE, u"ann@x.org");
  contact.SetNamed(PSETID_Address, kEmail2AddressType, PT_UNICODE, u"EX");
  SetAddressText(contact, 0x8094, u"Ann (ann@corp.example)");
  SetKeywords(contact, {u"A", u"B,C"});
  const std::vector<std::string> lines = SplitLines(Unfolded(Write(contact)));
  EXPECT_THAT(lines, Contains("N:Smith;Ann;Beth;Dr.;Jr."));
  EXPECT_THAT(lines, Contains("NICKNAME:Annie"));
  EXPECT_THAT(lines, Contains("ADR;TYPE=HOME:;;;Town\\; North;;;"));
  EXPECT_THAT(lines, Contains("ADR;TYPE=WORK:;;;City;;;"));
  EXPECT_THAT(lines, Contains("ADR;TYPE=OTHER;TYPE=PREF:;;Lane 1;;;;"));
  EXPECT_THAT(lines, Contains("LABEL;TYPE=OTHER;TYPE=PREF:Lane 1\\nTown"));
  EXPECT_THAT(lines, Contains("ORG:Acme\\, Inc.;"));
  EXPECT_THAT(lines, Contains("BDAY:1980-12-31"));
  EXPECT_THAT(lines, Contains("TEL;TYPE=PREF:1"));
  EXPECT_THAT(lines, Contains("TEL;TYPE=HOME,PREF:2"));
  EXPECT_THAT(lines, Contains("TEL;TYPE=HOME:3"));
  EXPECT_THAT(lines, Contains("tel;TYPE=WORK,PREF:4"));
  EXPECT_THAT(lines, Contains("TEL;TYPE=FAX,HOME:5"));
  EXPECT_THAT(lines, Contains("EMAIL;TYPE=INTERNET:ann@x.org"));
  EXPECT_THAT(lines, Contains("EMAIL;TYPE=INTERNET:Ann (ann@corp.example)"));
  EXPECT_THAT(lines, Contains("CATEGORIES:A,B\\,C"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("charset"))));
}

TEST_F(WideContactWriterTest, XLinesForEveryTargetAndOnlyNoteOnlyEntriesInTheNote) {
  for (const TargetContactFormat format : {kTargetContactFormatStandard, kTargetContactFormatEntourage}) {
    memory::Message& contact = NewContact()
                                   .Set(kHobbies, u"Go")
                                   .Set(kAssistant, u"Al")
                                   .Set(kGender, short{1})
                                   .Set(kAnniversary, FileTimeOf(2002, 2, 2))
                                   .Set(kSpouse, u"Di")
                                   .Set(kChildren, std::vector<std::u16string>{u"Ed", u"Flo"})
                                   .Set(kManager, u"Gil")
                                   .Set(kAccount, u"1")
                                   .Set(kCustomerId, u"2");
    EXPECT_THAT(Write(contact, format),
                HasSubstr("\r\nX-INTERESTS:Go\r\nX-ASSISTANT:Al\r\nX-GENDER:Female"
                          "\r\nX-ANNIVERSARY:2002-02-02\r\nX-SPOUSE:Di\r\nX-CHILD:Ed\r\nX-CHILD:Flo"
                          "\r\nX-MANAGER:Gil\r\nNOTE:Account : 1\\nCustomer ID : 2\r\nEND:VCARD\r\n"))
        << format;
  }
}

TEST_F(WideContactWriterTest, NoteWithBodyAndNoNoteWithoutEither) {
  memory::Message& bare = NewContact().Set(kSubject, u"X");
  EXPECT_THAT(Write(bare), Not(HasSubstr("NOTE")));
  memory::Message& body = NewContact().SetStream(kBody, memory::TextSource(u"Line 1\r\nLine; 2"));
  // A semicolon stays bare in a text value: ical.js would show the backslash of an escaped one.
  EXPECT_THAT(Write(body), HasSubstr("\r\nNOTE:Line 1\\nLine; 2\r\nEND:VCARD\r\n"));
}

TEST_F(WideContactWriterTest, CertificatesAndPhotosInWideText) {
  Bytes certificate(12 + 13 + 20, 0);
  certificate[12] = 0xFF;
  memory::Message& contact = NewContact().Set(kCertificate, std::vector<Bytes>{Bytes(44, 1), certificate});
  AddPhoto(contact, u".bmp", BytesOf("BM"));
  AddPhoto(contact, u".gif", BytesOf("GIF89a"));
  AddPhoto(contact, u".gif", BytesOf("GIF"));
  EXPECT_THAT(Write(contact),
              HasSubstr("\r\nKEY;ENCODING=b;TYPE=X509:/wAAAAAAAAAA\r\n AAAAAA==\r\nPHOTO;ENCODING=b;TYPE=BMP:Qk0="
                        "\r\nPHOTO;ENCODING=b;TYPE=GIF:R0lGODlh\r\nPHOTO;ENCODING=b;TYPE=JPEG:R0lG\r\nEND:VCARD\r\n"));
}

// Both readers read the UTF-16 file as it is, its note, list and folded lines included.
TEST_F(WideContactWriterTest, ReadsBackInBothReaders) {
  if (!HaveVobject()) TESSALY_SKIP_OR_FAIL() << "/usr/bin/python3 with vobject is not installed";
  if (!HaveIcalJs()) TESSALY_SKIP_OR_FAIL() << "ical.js is not installed under tools/readers (tools/setup.sh)";
  memory::Message& contact = NewContact()
                                 .Set(kSubject, u"Ann Smith")
                                 .Set(kSurname, u"Smith")
                                 .Set(kGivenName, u"Ann")
                                 .Set(kHomeStreet, u"Main St, 5")
                                 .Set(kAccount, u"Acc")
                                 .SetStream(kBody, memory::TextSource(std::u16string(200, u'x') + u"\r\nEnd"));
  SetKeywords(contact, {u"One", u"Two"});
  const std::string bytes = WriteBytes(contact);
  EXPECT_LE(LongestLine(bytes, std::string("\0\r\0\n", 4)), 75u);
  for (const ReaderAnswer& answer : {ReadWithVobject(bytes, "utf-16"), ReadWithIcalJs(bytes, "utf-16")}) {
    ASSERT_TRUE(answer.readable) << answer.output;
    ASSERT_EQ(answer.cards.size(), 1u);
    const std::vector<std::string>& lines = answer.cards.front();
    EXPECT_THAT(lines, Contains(::testing::StartsWith("n=Smith|Ann|")));
    EXPECT_THAT(lines, Contains(::testing::StartsWith("adr;type=home=||Main St, 5|")));
    EXPECT_THAT(lines, Contains("categories=One|Two"));
    EXPECT_THAT(lines, Contains("note=Account : Acc\\n" + std::string(200, 'x') + "\\nEnd"));
  }
}

}  // namespace
}  // namespace Morwick::vcard_test
