/*
 * Pins down, mostly byte for byte, what MIMEMailWriter produces for messages built in memory. A
 * test fills a message through NewMessage and the fixture's helpers, opens it, has it written and
 * compares the text, or the block that HeaderBlock cuts from it. The flag given to WriteWithWriter
 * picks the form: true expects LF line ends, a "From - " separator line and ">From" quoting, false
 * expects CRLF and neither of the others. Tests that need several messages from one writer, a
 * stream of their own or the counts of what was left out build the writer themselves. Where a
 * message has no date, the expected text shows 5 March 2013, 10:20:30.
 */
#include "writers/mime/mime_mail_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "writers/mime/mime_fixture_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace Morwick::mime_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The low 16 bits of a MAPI tag are the property's type: 0x001F is a Unicode string, 0x001E an
// 8-bit string and 0x0003 a 32-bit integer. The value set must fit that type, which is why the
// transport headers go in through SetString8 with a code page.
constexpr ULONG kContentLocationTag = 0x3713001F;
constexpr ULONG kAttachmentFlagsTag = 0x7FFD0003;
constexpr ULONG kTransportHeadersTag = 0x007D001E;
constexpr ULONG kReplyAddressesTag = 0x3FFC001F;
constexpr ULONG kReturnPathTag = 0x1046001F;
constexpr ULONG kSmtpAddressTag = 0x39FE001F;

// Puts the boundary number in place of each {N}. The search restarts at the beginning after a
// replacement, so it ends only as long as the number does not itself contain "{N}". The result
// suits the first message of a writer, because the next message gets the next number.
std::string WithNumber(std::string text) {
  for (std::size_t at; (at = text.find("{N}")) != std::string::npos;) text.replace(at, 3, kFirstBoundaryNumber);
  return text;
}

// The header block alone: everything before the multipart header.
std::string HeaderBlock(const std::string& written) { return written.substr(0, written.find("Content-Type: multipart/")); }

class MailWriterBytes : public MailWriterTest {};

// The smallest complete mbox message, compared as a whole so that a stray or missing line end
// shows up. 0x0042, 0x0065 and 0x0064 give the name, address and address type behind the From
// line. The delivery time feeds both the separator and the Date line, as no submit time is set.
TEST_F(MailWriterBytes, MboxMessageWithTextOnly) {
  auto& message = NewMessage()
                      .Set(PR_MESSAGE_DELIVERY_TIME, FileTimeOf(2013, 3, 5, 14, 3, 7))
                      .Set(PR_SUBJECT_W, u"Hi")
                      .Set(0x0042001F, u"Ann Lee")
                      .Set(0x0065001F, u"ann@example.com")
                      .Set(0x0064001F, u"SMTP");
  message.AddRecipient(1, u"Bob", u"bob@example.com");
  // The second line starts with "From ", which an mbox reader would take for the start of another
  // message, so the writer has to put ">" before it.
  SetBody(message, u"Hello\r\nFrom here\r\n");

  const Written written = WriteWithWriter(message.Open().get(), true);
  EXPECT_EQ(written.hr, S_OK);
  // The boundary parameter begins with four hyphens and the delimiter lines with six, since MIME
  // puts two more before the boundary. The body keeps its own last line end, gets one more after
  // it, and the closing delimiter brings another in front.
  EXPECT_EQ(written.text, WithNumber("From - Tue Mar 05 14:03:07 2013\n"
                                     "From: \"Ann Lee\" <ann@example.com>\n"
                                     "To: \"Bob\" <bob@example.com>\n"
                                     "Date: Tue, 05 Mar 2013 14:03:07 -0000\n"
                                     "Subject: Hi\n"
                                     "MIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)\n"
                                     "Content-Type: multipart/alternative;\n"
                                     " boundary=\"----=_NEXTPART_ALTERNATE_{N}\"\n"
                                     "\n"
                                     "This is a multi-part message in MIME 1.0 format\n"
                                     "\n"
                                     "------=_NEXTPART_ALTERNATE_{N}\n"
                                     "Content-Type: text/plain;charset=\"utf-8\"\n"
                                     "Content-Transfer-Encoding: 8bit\n"
                                     "\n"
                                     "Hello\n>From here\n"
                                     "\n"
                                     "\n------=_NEXTPART_ALTERNATE_{N}--\n\n\n"));
}

// The full nesting: mixed holds related and the file, related holds alternative and the image, and
// alternative holds the text and HTML forms. The file is added before the image but comes out
// after it, because the related part has to be finished before the mixed one goes on.
TEST_F(MailWriterBytes, EmlMessageWithInlineImageAndFile) {
  // Code page 28591 is ISO-8859-1, so both text parts name that charset and the "é" is expected as
  // the single byte 0xE9 rather than as two bytes of UTF-8.
  auto& message = NewMessage().Set(PR_SUBJECT_W, u"Photos").Set(PR_INTERNET_CPID, 28591);
  SetBody(message, u"Caf\u00e9");
  SetHtml(message, "<p>x</p>");
  AddFile(message, u"doc.pdf", u"application/pdf", BytesOf("abc")).Set(PR_DISPLAY_NAME_W, u"doc.pdf");
  // 57 bytes are 456 bits, or 76 Base64 characters of 6 bits. With all bits set each character is
  // "/", the last of the alphabet, so the image is exactly one full line.
  AddInlineImage(message, u"img1@x", Bytes(57, 0xFF)).Set(PR_ATTACH_LONG_FILENAME_W, u"a.png");

  const Written written = WriteWithWriter(message.Open().get(), false);
  EXPECT_EQ(written.hr, S_OK);
  // With no sender and no date set, From falls back to a placeholder address and Date to the
  // clock. The number of line ends after Base64 data depends on the last line: four follow the
  // image's full line, which brings its own, and three follow the short "YWJj".
  EXPECT_EQ(written.text,
            WithNumber("From: unknown@unknown.invalid\r\n"
                       "Date: Tue, 05 Mar 2013 10:20:30 -0000\r\n"
                       "Subject: Photos\r\n"
                       "MIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)\r\n"
                       "Content-Type: multipart/mixed;\r\n"
                       " boundary=\"----=_NEXTPART_MIXED_{N}\"\r\n"
                       "\r\n"
                       "This is a multi-part message in MIME 1.0 format\r\n"
                       "\r\n"
                       "------=_NEXTPART_MIXED_{N}\r\n"
                       "Content-Type: multipart/related;\r\n"
                       " boundary=\"----=_NEXTPART_RELATED_{N}\"\r\n"
                       "\r\n"
                       "------=_NEXTPART_RELATED_{N}\r\n"
                       "Content-Type: multipart/alternative;\r\n"
                       " boundary=\"----=_NEXTPART_ALTERNATE_{N}\"\r\n"
                       "Content-Disposition: inline;\r\n"
                       "\r\n------=_NEXTPART_ALTERNATE_{N}\r\n"
                       "Content-Type: text/plain;charset=\"iso-8859-1\"\r\n"
                       "Content-Transfer-Encoding: 8bit\r\n"
                       "\r\n"
                       "Caf\xE9\r\n"
                       "\r\n------=_NEXTPART_ALTERNATE_{N}\r\n"
                       "Content-Type: text/html;charset=\"iso-8859-1\"\r\n"
                       "Content-Transfer-Encoding: 8bit\r\n"
                       "\r\n"
                       "<p>x</p>\r\n"
                       "\r\n------=_NEXTPART_ALTERNATE_{N}--\r\n\r\n"
                       "\r\n------=_NEXTPART_RELATED_{N}\r\n"
                       "Content-Type: image/png;\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment;\r\n"
                       " filename=\"a.png\"\r\n"
                       "Content-ID: <img1@x>\r\n\r\n" +
                       std::string(76, '/') +
                       "\r\n"
                       "\r\n\r\n"
                       "\r\n------=_NEXTPART_RELATED_{N}--\r\n\r\n"
                       "\r\n------=_NEXTPART_MIXED_{N}\r\n"
                       "Content-Type: application/pdf;\r\n"
                       " name=\"doc.pdf\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment;\r\n"
                       " filename=\"doc.pdf\"\r\n"
                       "\r\n\r\n"
                       "YWJj\r\n\r\n"
                       "\r\n------=_NEXTPART_MIXED_{N}--\r\n\r\n\r\n"));
}

// The EML form passes the body through as it is: the bare LF, the CRLF and the bare CR all
// survive, and "From b" gets no ">". Only the CRLF after the last character is added.
TEST_F(MailWriterBytes, EmlBodyKeepsItsOwnLineEndsAndFromLines) {
  auto& message = NewMessage();
  SetBody(message, u"a\nFrom b\r\nc\rd");
  const Written written = WriteWithWriter(message.Open().get(), false);
  EXPECT_THAT(written.text, HasSubstr("\r\n\r\na\nFrom b\r\nc\rd\r\n"));
}

// The mbox rules hold for HTML as well: CRLF becomes LF, a line starting with "From " is quoted
// even inside markup, and the lone CR at the end does not reach the output.
TEST_F(MailWriterBytes, MboxHtmlIsFilteredAndEndsWithOneLineEnd) {
  auto& message = NewMessage();
  SetHtml(message, "<p>\r\nFrom x</p>\r");
  const Written written = WriteWithWriter(message.Open().get(), true);
  // The HTML part follows an empty first part, and carries no charset without PR_INTERNET_CPID.
  EXPECT_THAT(written.text, HasSubstr(WithNumber("------=_NEXTPART_ALTERNATE_{N}\n\n------=_NEXTPART_ALTERNATE_{N}\n"
                                                 "Content-Type: text/html\nContent-Transfer-Encoding: 8bit\n\n"
                                                 "<p>\n>From x</p>\n\n")));
}

TEST_F(MailWriterBytes, SeparatorUsesTheClockWithoutDeliveryTime) {
  auto& message = NewMessage();
  EXPECT_THAT(WriteWithWriter(message.Open().get(), true).text, StartsWith("From - Tue Mar 05 10:20:30 2013\n"));
}

// 23:30 UTC on 1 July is 01:30 on 2 July in Berlin, two hours ahead in summer, so the weekday and
// the day change along with the hour. The zone object has to stay alive until the message is
// written.
TEST_F(MailWriterBytes, SeparatorDateIsLocalTime) {
  Morwick::platform::testing::ScopedMachineZone berlin("Europe/Berlin");
  auto& message = NewMessage().Set(PR_MESSAGE_DELIVERY_TIME, FileTimeOf(2013, 7, 1, 23, 30, 0));
  EXPECT_THAT(WriteWithWriter(message.Open().get(), true).text, StartsWith("From - Tue Jul 02 01:30:00 2013\n"));
}

// Both messages must go through the same writer, as the number belongs to it and rises by one per
// message. Messages in one mbox file thus get different boundaries, while the nested parts of a
// single message share a number.
TEST_F(MailWriterBytes, TwoMessagesOfOneWriterHaveConsecutiveBoundaryNumbers) {
  auto& first = NewMessage();
  auto& second = NewMessage();
  std::ostringstream out;
  MIMEMailWriter writer(true, true);
  writer.WriteMail(out, first.Open().get());
  writer.WriteMail(out, second.Open().get());
  EXPECT_THAT(out.str(), HasSubstr("boundary=\"----=_NEXTPART_ALTERNATE_169090561\""));
  EXPECT_THAT(out.str(), HasSubstr("boundary=\"----=_NEXTPART_ALTERNATE_169090562\""));
}

// 57 is the number of bytes that fills a Base64 line, the edge between one line and two. Zero
// bytes encode as "A", so the expected data is 76 of them. The empty MIME type given here falls
// back to application/octet-stream.
TEST_F(MailWriterBytes, AttachmentOf57BytesIsOneFullLine) {
  auto& message = NewMessage();
  AddFile(message, u"x.bin", u"", Bytes(57, 0));
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  EXPECT_THAT(text, HasSubstr("Content-Type: application/octet-stream;\n"));
  EXPECT_THAT(text, HasSubstr(" filename=\"x.bin\"\n\n\n" + std::string(76, 'A') + "\n\n\n"));
}

TEST_F(MailWriterBytes, Base64LinesAreAt76Characters) {
  auto& message = NewMessage();
  AddFile(message, u"big.bin", u"application/octet-stream", BinaryBytes(20000));
  const std::string text = WriteWithWriter(message.Open().get(), false).text;
  // 24 is the length of the text searched for: 18 characters up to the closing quote and three
  // CRLF pairs. The position is therefore the first character of the Base64 data.
  const std::size_t start = text.find("filename=\"big.bin\"\r\n\r\n\r\n") + 24;
  std::istringstream lines(text.substr(start));
  std::string line;
  std::size_t full = 0;
  while (std::getline(lines, line) && line.size() == 77) ++full;  // 76 and the CR
  // 20000 / 57 gives 350 full lines, which cover 19950 bytes.
  EXPECT_EQ(full, 20000 / 57);
  // The loop stops with the first line that is not full still in "line". It holds the remaining 50
  // bytes: (50 + 2) / 3 is 17 groups of 4 characters, 68 in all, and the CR that getline leaves
  // makes 69.
  EXPECT_EQ(line.size(), (20000 % 57 + 2) / 3 * 4 + 1);
}

// The header block from properties.

TEST_F(MailWriterBytes, HeaderBlockInItsOrder) {
  // The properties are set in another order than the lines come out, so the order is the writer's
  // own. Reply names are split at ";" and addresses at "," and then paired by position: Ann and
  // Bob get theirs, and Cy, with no third address, is dropped. Assistant has an "EX" address and
  // no SMTP one, so the name is put before the placeholder domain.
  auto& message = NewMessage()
                      .Set(kReturnPathTag, u"bounce@example.com")
                      .Set(0x0042001F, u"Ann")
                      .Set(0x0065001F, u"ann@example.com")
                      .Set(0x0064001F, u"SMTP")
                      .Set(PR_SENDER_NAME_W, u"Assistant")
                      .Set(0x0C1F001F, u"/o=Org/cn=asst")
                      .Set(0x0C1E001F, u"EX")
                      .Set(0x0050001F, u"Ann;Bob;Cy")
                      .Set(kReplyAddressesTag, u"a@x.org,b@x.org")
                      .Set(PR_CLIENT_SUBMIT_TIME, FileTimeOf(2013, 3, 5, 14, 3, 7))
                      .Set(PR_SUBJECT_W, u"Plan")
                      .Set(0x1035001F, u"<m1@example.com>")
                      .Set(0x00260003, 0)
                      .Set(0x00170003, 1)
                      .Set(0x1042001F, u"<m0@example.com>")
                      .Set(0x1039001F, u"<r1@example.com> <m0@example.com>");
  // Recipient type 1 goes to To, 2 to Cc and 3 to Bcc, type 4 is skipped, and a recipient without
  // a type counts as To. Within a line the order of adding is kept. The nameless "EX" recipient
  // shows its SMTP address as name and address alike, while Fay, who has none, gets the
  // placeholder domain.
  message.AddRecipient(2, u"Carol", u"carol@example.com");
  message.AddRecipient(1, u"Dan", u"dan@example.com");
  message.AddRecipient(1, u"", u"/o=Org/cn=eve", u"EX").Set(kSmtpAddressTag, u"eve@example.com");
  message.AddRecipient(1, u"Fay", u"/o=Org/cn=fay", u"EX");
  message.AddRecipient(3, u"Gil", u"gil@example.com");
  message.AddRecipient(4, u"Skipped", u"skip@example.com");
  message.AddRecipient().Set(PR_DISPLAY_NAME_W, u"NoType");

  // Comparing the whole block for equality also catches an extra line, which a substring check
  // would miss. HeaderBlock stops at the multipart Content-Type line; were that line absent, it
  // would return the entire text and the comparison would fail.
  EXPECT_EQ(HeaderBlock(WriteWithWriter(message.Open().get(), false).text),
            "Return-Path: <bounce@example.com>\r\n"
            "From: \"Ann\" <ann@example.com>\r\n"
            "Sender: \"Assistant\" <Assistant@unknown.invalid>\r\n"
            "To: \"Dan\" <dan@example.com>,\r\n"
            " \"eve@example.com\" <eve@example.com>,\r\n"
            " \"Fay\" <Fay@unknown.invalid>,\r\n"
            " \"NoType\" <NoType@unknown.invalid>\r\n"
            "Cc: \"Carol\" <carol@example.com>\r\n"
            "Bcc: \"Gil\" <gil@example.com>\r\n"
            "Reply-To: \"Ann\" <a@x.org>,\r\n \"Bob\" <b@x.org>\r\n"
            "Date: Tue, 05 Mar 2013 14:03:07 -0000\r\n"
            "Subject: Plan\r\n"
            "Message-ID: <m1@example.com>\r\n"
            "Priority: normal\r\nX-Priority: 3 (Normal)\r\n"
            "Importance: Normal\r\n"
            "In-Reply-To: <m0@example.com>\r\n"
            "References: <r1@example.com> <m0@example.com>\r\n"
            "MIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)\r\n");
}

// A Sender line tells the reader something only if it differs from From. Neither has an address
// here, so the name alone makes them equal, and it also supplies the part before
// "@unknown.invalid".
TEST_F(MailWriterBytes, EqualSenderAndRepresentingGiveNoSenderLine) {
  auto& message = NewMessage().Set(0x0042001F, u"Ann").Set(PR_SENDER_NAME_W, u"Ann");
  const std::string head = HeaderBlock(WriteWithWriter(message.Open().get(), true).text);
  EXPECT_THAT(head, HasSubstr("From: \"Ann\" <Ann@unknown.invalid>\n"));
  EXPECT_THAT(head, Not(HasSubstr("Sender:")));
}

TEST_F(MailWriterBytes, RecipientWithoutNameQuotesItsAddress) {
  auto& message = NewMessage();
  message.AddRecipient().Set(PR_EMAIL_ADDRESS_W, u"zed@example.com");
  EXPECT_THAT(HeaderBlock(WriteWithWriter(message.Open().get(), true).text),
              HasSubstr("To: \"zed@example.com\" <zed@example.com>\n"));
}

// One property value and the exact header lines it has to produce.
struct PriorityCase {
  ULONG tag;
  LONG value;
  const char* lines;
};

// 0x0026 controls Priority and X-Priority together, 0x0017 controls Importance alone. The values 7
// and 5 lie outside the known ones and must come out as normal instead of dropping the line or
// failing the mail.
TEST_F(MailWriterBytes, PriorityAndImportanceMapping) {
  const PriorityCase cases[] = {
      {0x00260003, -1, "Priority: nourgent\nX-Priority: 5 (Low)\n"},
      {0x00260003, 1, "Priority: urgent\nX-Priority: 1 (High)\n"},
      {0x00260003, 7, "Priority: normal\nX-Priority: 3 (Normal)\n"},
      {0x00170003, 0, "Importance: Low\n"},
      {0x00170003, 2, "Importance: High\n"},
      {0x00170003, 5, "Importance: Normal\n"},
  };
  for (const PriorityCase& c : cases) {
    // A new message per case keeps a property set for one case from adding lines to the next.
    auto& message = NewMessage().Set(c.tag, c.value);
    EXPECT_THAT(HeaderBlock(WriteWithWriter(message.Open().get(), true).text), HasSubstr(c.lines)) << c.value;
  }
}

// The offset comes from the message's own date, not from the current one: with the clock in March,
// 12:00 UTC in July is still written as 14:00 +0200, and 12:00 UTC in January as 13:00 +0100.
TEST_F(MailWriterBytes, DateCarriesTheOffsetInForceThen) {
  Morwick::platform::testing::ScopedMachineZone berlin("Europe/Berlin");
  auto& winter = NewMessage().Set(PR_CLIENT_SUBMIT_TIME, FileTimeOf(2013, 1, 15, 12, 0, 0));
  auto& summer = NewMessage().Set(PR_CLIENT_SUBMIT_TIME, FileTimeOf(2013, 7, 15, 12, 0, 0));
  EXPECT_THAT(WriteWithWriter(winter.Open().get(), true).text, HasSubstr("Date: Tue, 15 Jan 2013 13:00:00 +0100\n"));
  EXPECT_THAT(WriteWithWriter(summer.Open().get(), true).text, HasSubstr("Date: Mon, 15 Jul 2013 14:00:00 +0200\n"));
}

TEST_F(MailWriterBytes, NonAsciiSubjectIsOneEncodedWordHoweverLong) {
  const std::u16string subject = u"\u00e9" + std::u16string(300, u'x');
  auto& message = NewMessage().Set(PR_SUBJECT_W, subject);
  const std::string head = HeaderBlock(WriteWithWriter(message.Open().get(), true).text);
  const std::size_t start = head.find("Subject: =?utf-8?B?");
  ASSERT_NE(start, std::string::npos) << head;
  // "Subject: " has 9 characters and "=?utf-8?B?" has 10, so the encoded text starts 19 after the
  // match. The search then finds the first character outside the Base64 alphabet. A fold or a
  // second encoded word would end the run before 404.
  const std::size_t words = start + 19;
  // 302 bytes of UTF-8 are 404 Base64 characters, all on the one line.
  EXPECT_EQ(head.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", words), words + 404);
  EXPECT_EQ(head.substr(words + 404, 3), "?=\n");
}

// 300 characters of prefix and 400 of subject guard against a fixed-size buffer cutting the line.
// Being plain ASCII, they are written without an encoded word and without folding.
TEST_F(MailWriterBytes, LongPrefixAndSubjectAreWrittenWhole) {
  const std::u16string prefix(300, u'p');
  const std::u16string subject(400, u's');
  auto& message = NewMessage().Set(PR_SUBJECT_W, subject);
  const Written written = WriteWithWriter(message.Open().get(), true, prefix.c_str());
  EXPECT_THAT(written.text, HasSubstr("Subject: " + Utf8(prefix + subject) + "\n"));
}

// Stored transport headers.

TEST_F(MailWriterBytes, TransportHeadersReplaceTheHeaderBlock) {
  // Stored headers win over properties, with three changes. The envelope line is dropped, the
  // stored MIME-Version is replaced in its place by the writer's, and the stored Content-Type goes
  // together with its continuation line, because it described a body that is not written here. The
  // new Content-Type closes the block, after X-Last. The folded Received line stays folded, with
  // LF for CRLF.
  auto& message = NewMessage()
                      .Set(PR_SUBJECT_W, u"From properties")
                      .SetString8(kTransportHeadersTag,
                                  "From ann@example.com Tue Mar  5 10:20:30 2013\r\n"
                                  "Received: by mx\r\n\tfor x\r\nSubject: Stored\r\nMIME-Version: 1.0\r\n"
                                  "From: ann@example.com\r\nDate: Tue, 05 Mar 2013 10:20:30 +0000\r\n"
                                  "Content-Type: text/plain;\r\n\tcharset=us-ascii\r\nX-Last: 1\r\n\r\n",
                                  1252);
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  EXPECT_THAT(text, HasSubstr("From - Tue Mar 05 10:20:30 2013\n"
                              "Received: by mx\n\tfor x\nSubject: Stored\n"
                              "MIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)\n"
                              "From: ann@example.com\nDate: Tue, 05 Mar 2013 10:20:30 +0000\n"
                              "X-Last: 1\nContent-Type: multipart/alternative;\n"));
  // The envelope line would start a second message in an mbox file.
  EXPECT_THAT(text, Not(HasSubstr("From ann@example.com")));
  EXPECT_THAT(text, Not(HasSubstr("From properties")));
}

// Stored headers have no room for the prefix: copied as they are, they would give "Subject:
// Stored" and lose "Appointment: ". A prefix therefore makes the writer ignore them and join
// prefix and subject property.
TEST_F(MailWriterBytes, SubjectPrefixBuildsTheBlockFromPropertiesAnyway) {
  auto& message = NewMessage()
                      .Set(PR_SUBJECT_W, u"Review")
                      .SetString8(kTransportHeadersTag, "Subject: Stored\r\n", 1252);
  const std::string text = WriteWithWriter(message.Open().get(), false, u"Appointment: ").text;
  EXPECT_THAT(text, HasSubstr("Subject: Appointment: Review\r\n"));
  EXPECT_THAT(text, Not(HasSubstr("Stored")));
}

// Results and failures.

TEST_F(MailWriterBytes, NullMessageFailsAndWritesNothing) {
  std::ostringstream out;
  MIMEMailWriter writer(true, true);
  EXPECT_EQ(writer.WriteMail(out, nullptr), E_FAIL);
  EXPECT_EQ(out.str(), "");
}

// The store's own error does not reach the caller: MAPI_E_CALL_FAILED comes back as E_FAIL, so
// callers cannot tell the causes apart by the result.
TEST_F(MailWriterBytes, UnreadableMessageFailsAndWritesNothing) {
  auto& message = NewMessage();
  message.Faults().FailCall("GetProps", MAPI_E_CALL_FAILED);
  const Written written = WriteWithWriter(message.Open().get(), true);
  EXPECT_EQ(written.hr, E_FAIL);
  EXPECT_EQ(written.text, "");
}

// Not even the separator line is left behind: an mbox file keeps splitting into whole messages.
TEST_F(MailWriterBytes, UnreadableHeaderPropertiesFailBeforeTheSeparator) {
  auto& message = NewMessage();
  // The two extra numbers aim the fault at a particular GetProps call instead of the plain failure
  // above. The result must be the same, which requires the header properties to be read before the
  // first byte goes out.
  message.Faults().FailCall("GetProps", MAPI_E_CALL_FAILED, 1, 1);
  const Written written = WriteWithWriter(message.Open().get(), true);
  EXPECT_EQ(written.hr, E_FAIL);
  EXPECT_EQ(written.text, "");
}

// Damaged stored headers would leave the mail without Subject, From or Date for any reader.
TEST_F(MailWriterBytes, StoredHeadersThatAreNoHeaderBlockGiveWayToTheProperties) {
  // The stored text has control bytes in its first line and no colon in either line, so nothing in
  // it can be taken for a header field. From, Date and Subject then have to come from the
  // properties.
  auto& message = NewMessage()
                      .Set(PR_SUBJECT_W, u"From properties")
                      .Set(0x0042001F, u"Ann")
                      .Set(0x0065001F, u"ann@example.com")
                      .SetString8(kTransportHeadersTag, "\x01\x02junk\x7f\r\nSubject stored\r\n", 1252);
  const std::string text = WriteWithWriter(message.Open().get(), false).text;
  EXPECT_THAT(text, StartsWith("From: \"Ann\" <ann@example.com>\r\nDate: "));
  EXPECT_THAT(text, HasSubstr("Subject: From properties\r\n"));
  EXPECT_THAT(text, Not(HasSubstr("junk")));
}

// Every mail has From and Date (RFC 5322): a draft is dated when it was made or last changed.
TEST_F(MailWriterBytes, DraftIsDatedByItsCreationOrLastChange) {
  // The first message has both times and must use 0x30070040, the creation time; the second has
  // just the last change. The third has neither and takes the clock's time, so the Date line is
  // there in each case.
  auto& created = NewMessage()
                      .Set(0x30070040, FileTimeOf(2012, 1, 2, 3, 4, 5))
                      .Set(0x30080040, FileTimeOf(2012, 6, 7, 8, 9, 10));
  auto& changed = NewMessage().Set(0x30080040, FileTimeOf(2012, 6, 7, 8, 9, 10));
  auto& timeless = NewMessage();
  EXPECT_THAT(HeaderBlock(WriteWithWriter(created.Open().get(), true).text),
              HasSubstr("Date: Mon, 02 Jan 2012 03:04:05 -0000\n"));
  EXPECT_THAT(HeaderBlock(WriteWithWriter(changed.Open().get(), true).text),
              HasSubstr("Date: Thu, 07 Jun 2012 08:09:10 -0000\n"));
  EXPECT_THAT(HeaderBlock(WriteWithWriter(timeless.Open().get(), true).text),
              HasSubstr("From: unknown@unknown.invalid\nDate: Tue, 05 Mar 2013 10:20:30 -0000\n"));
}

// An Exchange sender is written with the SMTP address the store keeps beside the X.500 one.
TEST_F(MailWriterBytes, ExchangeSendersTakeTheirSmtpAddresses) {
  // Both addresses are of type "EX", useless outside the organisation. 0x5D02001F holds the SMTP
  // address for the From person and 0x5D01001F the one for the Sender. Without them the name and
  // the placeholder domain would be used, as in the header order test.
  auto& message = NewMessage()
                      .Set(0x0042001F, u"Ann")
                      .Set(0x0065001F, u"/o=Org/cn=ann")
                      .Set(0x0064001F, u"EX")
                      .Set(0x5D02001F, u"ann@example.com")
                      .Set(PR_SENDER_NAME_W, u"Assistant")
                      .Set(0x0C1F001F, u"/o=Org/cn=asst")
                      .Set(0x0C1E001F, u"EX")
                      .Set(0x5D01001F, u"asst@example.com");
  const std::string head = HeaderBlock(WriteWithWriter(message.Open().get(), false).text);
  EXPECT_THAT(head, StartsWith("From: \"Ann\" <ann@example.com>\r\nSender: \"Assistant\" <asst@example.com>\r\n"));
}

// Without the mail it was sent for, the sender is the From line.
TEST_F(MailWriterBytes, SenderAloneIsTheFromLine) {
  // With no represented person set, the sender moves up into From. A Sender line would then repeat
  // the same person, so it is left out.
  auto& message = NewMessage().Set(PR_SENDER_NAME_W, u"Bob").Set(0x0C1F001F, u"bob@example.com");
  const std::string head = HeaderBlock(WriteWithWriter(message.Open().get(), false).text);
  EXPECT_THAT(head, StartsWith("From: \"Bob\" <bob@example.com>\r\n"));
  EXPECT_THAT(head, Not(HasSubstr("Sender:")));
}

// An id may have one "@" between its two halves. The text after the first "@" goes into square
// brackets, which makes the second "@" part of a domain literal. The three headers must get the
// same treatment, or a reply's references would no longer match the id of the mail they point to.
// The well-formed <a@b> stays untouched.
TEST_F(MailWriterBytes, IdsAreWrittenValidAndAlike) {
  auto& message = NewMessage()
                      .Set(0x1035001F, u"<01cc$@razzaq@xp.local>")
                      .Set(0x1042001F, u"<00cc$@razzaq@xp.local>")
                      .Set(0x1039001F, u"<a@b> <00cc$@razzaq@xp.local>");
  const std::string head = HeaderBlock(WriteWithWriter(message.Open().get(), true).text);
  EXPECT_THAT(head, HasSubstr("Message-ID: <01cc$@[razzaq@xp.local]>\n"));
  EXPECT_THAT(head, HasSubstr("In-Reply-To: <00cc$@[razzaq@xp.local]>\n"));
  EXPECT_THAT(head, HasSubstr("References: <a@b> <00cc$@[razzaq@xp.local]>\n"));
}

// Losing the recipients is not fatal: the result is still S_OK and the other headers are written.
// The message does have a recipient, so the missing To line comes from the failed table read and
// not from an empty table.
TEST_F(MailWriterBytes, UnreadableRecipientTableLeavesOutTheRecipients) {
  auto& message = NewMessage().Set(PR_SUBJECT_W, u"x");
  message.AddRecipient(1, u"Bob", u"bob@example.com");
  message.RecipientTableFaults().FailCall("QueryRows", MAPI_E_CALL_FAILED);
  const Written written = WriteWithWriter(message.Open().get(), true);
  EXPECT_EQ(written.hr, S_OK);
  EXPECT_THAT(written.text, Not(HasSubstr("To:")));
  EXPECT_THAT(written.text, HasSubstr("Subject: x\n"));
}

// No empty part stands in for it: the message's parts close as they would without it, and the
// writer counts it for its caller.
TEST_F(MailWriterBytes, AttachmentThatCannotBeOpenedIsLeftOutAndCounted) {
  auto& message = NewMessage();
  AddFile(message, u"a.bin", u"", BytesOf("a"));
  message.Faults().FailCall("OpenAttach", MAPI_E_NOT_FOUND);
  MIMEMailWriter writer(true, true);
  std::ostringstream out;
  // WriteMessage returns S_OK although an attachment is missing, so the loss can be learned only
  // from PartsLeftOut, and the writer has to outlive the call for that.
  ASSERT_EQ(writer.WriteMessage(out, message.Open().get(), nullptr), S_OK);
  const std::string text = out.str();
  EXPECT_THAT(text, Not(HasSubstr(WithNumber("\n------=_NEXTPART_MIXED_{N}\n\n------=_NEXTPART_MIXED_{N}--\n"))));
  // The listed attachment still made the message multipart/mixed, so that part must be closed
  // right after the alternative one.
  EXPECT_THAT(text, HasSubstr(WithNumber("\n------=_NEXTPART_ALTERNATE_{N}--\n\n\n------=_NEXTPART_MIXED_{N}--\n")));
  EXPECT_EQ(writer.PartsLeftOut().attachments, 1u);
}

// The object's storage is the file the user keeps; no empty part stands in for it.
TEST_F(MailWriterBytes, OleAttachmentIsWrittenAsAFile) {
  // With no name set, the file name falls back to "ole-object.bin". The 7 bytes of "storage"
  // encode to 12 characters, the last two of them padding.
  auto& message = NewMessage();
  message.AddAttachment().SetOle(memory::BytesSource(BytesOf("storage")));
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  EXPECT_THAT(text, Not(HasSubstr(WithNumber("\n------=_NEXTPART_MIXED_{N}\n\n------=_NEXTPART_MIXED_{N}--\n"))));
  EXPECT_THAT(text, HasSubstr(WithNumber("\n------=_NEXTPART_MIXED_{N}\nContent-Type: application/octet-stream;\n"
                                         "Content-Transfer-Encoding: base64\nContent-Disposition: attachment;\n"
                                         " filename=\"ole-object.bin\"\n\n\nc3RvcmFnZQ==\n\n\n")));
}

TEST_F(MailWriterBytes, IgnoredAttachmentIsNeitherWrittenNorCounted) {
  auto& message = NewMessage();
  // The value 0x2 in the attachment flags marks the attachment as one to skip, even though its
  // data could be read.
  AddFile(message, u"hidden.bin", u"", BytesOf("h")).Set(kAttachmentFlagsTag, 0x2);
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  EXPECT_THAT(text, HasSubstr("Content-Type: multipart/alternative;\n"));
  EXPECT_THAT(text, Not(HasSubstr("hidden.bin")));
}

// An attachment with a location counts as part of the HTML page even without a Content-ID, so the
// message gets a related part. The location follows the file name as the last header of the part.
TEST_F(MailWriterBytes, ContentLocationMakesAnAttachmentRelated) {
  auto& message = NewMessage();
  AddFile(message, u"logo.gif", u"image/gif", BytesOf("GIF")).Set(kContentLocationTag, u"http://x.org/logo.gif");
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  EXPECT_THAT(text, HasSubstr("Content-Type: multipart/related;\n"));
  EXPECT_THAT(text, HasSubstr(" filename=\"logo.gif\"\nContent-Location: http://x.org/logo.gif\n\n\n"));
}

// The related part that the header opened is closed even though no attachment section comes.
TEST_F(MailWriterBytes, NoHasAttachClosesTheRelatedPartBeforeTheMixedOne) {
  auto& message = NewMessage();
  AddFile(message, u"a.pdf", u"application/pdf", BytesOf("a"));
  AddInlineImage(message, u"img", BytesOf("b"));
  // The table still holds a file and an image, so both the mixed and the related part are opened,
  // yet this flag keeps the attachments from being written. The parts then have to close from the
  // inside out.
  message.Set(PR_HASATTACH, false);
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  EXPECT_THAT(text, HasSubstr(WithNumber("------=_NEXTPART_ALTERNATE_{N}--\n\n"
                                         "\n------=_NEXTPART_RELATED_{N}--\n\n"
                                         "\n------=_NEXTPART_MIXED_{N}--\n\n\n")));
  EXPECT_THAT(text, Not(HasSubstr("a.pdf")));
}

// Without the table's order an inline image may come after a file; it then goes into the
// mixed part rather than after the closed related part, where readers would not see it.
TEST_F(MailWriterBytes, UnsortedAttachmentsStayInsideOpenParts) {
  auto& message = NewMessage();
  AddInlineImage(message, u"img1", BytesOf("1"));
  AddFile(message, u"a.pdf", u"application/pdf", BytesOf("a"));
  AddInlineImage(message, u"img2", BytesOf("2"));
  // Without sorting, the attachments arrive as added: image, file, image. The file ends the
  // related part, so the second image finds it closed already.
  message.AttachmentTableFaults().FailCall("SortTable", MAPI_E_NO_SUPPORT);
  const std::string text = WriteWithWriter(message.Open().get(), true).text;
  const std::size_t closed = text.find(WithNumber("------=_NEXTPART_RELATED_{N}--"));
  ASSERT_NE(closed, std::string::npos);
  // The closing delimiter has "--" before its line end and does not match this search, so a hit
  // would mean a part written into the related section after its end.
  EXPECT_EQ(text.find(WithNumber("------=_NEXTPART_RELATED_{N}\n"), closed), std::string::npos);
  EXPECT_THAT(text.substr(closed), HasSubstr("Content-ID: <img2>"));
}

// The exporters' form: a file stream opened in binary mode, appended to and left open.
TEST_F(MailWriterBytes, AppendsToTheCallersFileStream) {
  auto& message = NewMessage().Set(PR_SUBJECT_W, u"File");
  SetBody(message, u"a\r\nb");
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tessaly_mime_writer_test.mbox";
  // Binary mode matters on Windows, where text mode would turn each LF into CRLF and spoil the
  // check for CR below. Truncating clears what an interrupted run may have left under this fixed
  // name.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "before\n";
  MIMEMailWriter writer(true, true);
  EXPECT_EQ(writer.WriteMail(file, message.Open().get()), S_OK);
  EXPECT_TRUE(file.is_open());
  // Closing flushes the buffered text; reading the file back before that could miss its end.
  file.close();
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  EXPECT_THAT(written, StartsWith("before\nFrom - Tue Mar 05 10:20:30 2013\n"));
  EXPECT_THAT(written, HasSubstr("\n\na\nb\n"));
  EXPECT_EQ(written.find('\r'), std::string::npos);
}

// Embedded messages nest writers; a store that nests them without end must not exhaust the
// stack. The messages beyond the limit are left out, the rest is written whole.
TEST_F(MailWriterBytes, EmbeddingStopsAtItsDepthLimit) {
  auto& message = NewMessage();
  memory::Message* level = &message;
  // Each pass adds one attachment to the current message and steps into it, giving a single chain
  // 40 deep with the body text at its far end.
  for (int i = 0; i < 40; ++i) level = &level->AddAttachment().Embedded();
  SetBody(*level, u"deepest");
  const Written written = WriteWithWriter(message.Open().get(), true);
  EXPECT_EQ(written.hr, S_OK);
  std::size_t embedded = 0;
  for (std::size_t at = 0; (at = written.text.find("Content-Type: message/rfc822", at)) != std::string::npos; ++at)
    ++embedded;
  // Of the 40 embedded messages 32 are written. The text sits on level 40, so it must be missing.
  EXPECT_EQ(embedded, 32u);
  EXPECT_THAT(written.text, Not(HasSubstr("deepest")));
  // The structure is checked only when the parser returns a result. The outer message must still
  // have its two parts, the body and the first embedded message.
  if (const auto parsed = GMimeParseMessage(written.text)) {
    EXPECT_THAT(parsed->body.children, ::testing::SizeIs(2));
  }
}

// What the depth limit leaves out is told to the writer's caller, which counts it as lost:
// each chain cut once, what nested writers cut added up, and every message a writer wrote.
TEST_F(MailWriterBytes, EmbeddedMessagesLeftOutAreCountedForTheCaller) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> messages;  // per message, the depth of each chain of embedded messages
    std::uint32_t leftOut;
  };
  const Case cases[] = {
      {"at the limit", {{32}}, 0},
      {"one past it", {{33}}, 1},
      {"far past it", {{40}}, 1},
      {"two chains past it", {{40, 35}}, 2},
      {"two messages", {{40}, {33, 2, 50}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MIMEMailWriter writer(true, true);
    std::ostringstream out;
    for (const std::vector<int>& chains : c.messages) {
      auto& message = NewMessage();
      for (const int depth : chains) {
        // Starting again from the outer message makes the chains siblings, each with its own
        // depth, instead of one longer chain.
        memory::Message* level = &message;
        for (int i = 0; i < depth; ++i) level = &level->AddAttachment().Embedded();
      }
      EXPECT_EQ(writer.WriteMessage(out, message.Open().get(), nullptr), S_OK);
    }
    // The count is read after the last message because it adds up over the writer's life; it is
    // not reset between messages.
    EXPECT_EQ(writer.EmbeddedLeftOut(), c.leftOut);
  }
}

}  // namespace
}  // namespace Morwick::mime_test
