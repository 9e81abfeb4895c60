// What the writer produces, read back by a strict reader (Python's email with policy.default):
// no defect in any part or header, the structure as written, embedded messages at every depth
// as messages of their own, attachments byte for byte. The clock runs: boundaries are whatever
// a real run gives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_fixture_testutil.h"
#include "writers/mime/mime_strict_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace Morwick::mime_test {
namespace {

using ::testing::IsEmpty;

// The low half of a MAPI tag is the type of its value: 001E an 8-bit string, set with SetString8
// below, 001F a UTF-16 string, 0040 a time.
constexpr ULONG kTransportHeadersTag = 0x007D001E;
constexpr ULONG kSentRepName = 0x0042001F;
constexpr ULONG kSentRepEmail = 0x0065001F;
constexpr ULONG kSentRepAddrType = 0x0064001F;
constexpr ULONG kMessageId = 0x1035001F;
constexpr ULONG kCreationTime = 0x30070040;

// Copies by range, so zero bytes inside the data are kept.
std::string Str(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using Attached = std::pair<int, std::string>;  // the depth of its message, its bytes

// One message and what must come back from it. The shape is written as StrictShape prints it, with
// the children of a multipart in square brackets and the message inside a message/rfc822 part in
// braces. The attachments may stand in any order, as the test sorts them.
struct StrictCase {
  const char* name;
  std::function<void(memory::Message&)> build;
  const char* shape;
  std::vector<Attached> attachments;
  const char* subject;
};

// Found by gtest through the argument's namespace; without it a failing case would be printed as a
// dump of the struct's bytes.
void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }

// A message of each level carries a file of its own, so that a part that lands in the wrong
// message shows.
void AddLevels(memory::Message& top, int levels) {
  memory::Message* level = &top;
  for (int depth = 1; depth <= levels; ++depth) {
    // The pointer moves into the message just made, so each round nests one level deeper instead
    // of adding a sibling.
    level = &level->AddAttachment().Embedded();
    // The digit is made by adding the depth to '0', which works for up to nine levels; depth 3
    // gives "Level 3".
    const std::u16string subject = u"Level " + std::u16string(1, static_cast<char16_t>(u'0' + depth));
    level->Set(PR_SUBJECT_W, subject).Set(kSentRepName, u"Ann").Set(kSentRepEmail, u"ann@example.com");
    SetBody(*level, u"From level " + subject + u"\r\n");
    // Size and content both depend on the depth, so no two levels carry the same file: level 1 has
    // 101 bytes, level 4 has 104.
    AddFile(*level, u"level.bin", u"", BinaryBytes(100 + depth, static_cast<unsigned>(depth)));
  }
}

// The expected counterpart of AddLevels. Both build the bytes with the same expression and must be
// changed together.
std::vector<Attached> LevelFiles(int levels) {
  std::vector<Attached> files;
  for (int depth = 1; depth <= levels; ++depth)
    files.emplace_back(depth, Str(BinaryBytes(100 + depth, static_cast<unsigned>(depth))));
  return files;
}

// The order matters: the test of the decoded names at the end picks the last case by its index, 5.
// A case inserted before it shifts that index.
const StrictCase kCases[] = {
    {"FourEmbeddedLevels",
     [](memory::Message& m) {
       // The top message gets a body but no file, so its multipart/mixed holds the text and the
       // embedded message only, while each inner level also has its octet-stream.
       SetBody(m, u"Forwarded four times");
       AddLevels(m, 4);
     },
     "multipart/mixed[multipart/alternative[text/plain],message/rfc822{multipart/mixed[multipart/alternative["
     "text/plain],application/octet-stream,message/rfc822{multipart/mixed[multipart/alternative[text/plain],"
     "application/octet-stream,message/rfc822{multipart/mixed[multipart/alternative[text/plain],"
     "application/octet-stream,message/rfc822{multipart/mixed[multipart/alternative[text/plain],"
     "application/octet-stream]}]}]}]}]",
     LevelFiles(4), "Outer"},
    {"InlineImageAndFile",
     [](memory::Message& m) {
       SetBody(m, u"See the picture");
       SetHtml(m, "<p><img src=\"cid:logo@x\"></p>");
       // The image goes into multipart/related next to the body rather than beside the PDF, yet it
       // is expected among the attachments, at depth 0 like the PDF.
       AddInlineImage(m, u"logo@x", BinaryBytes(300, 7)).Set(PR_ATTACH_LONG_FILENAME_W, u"logo.png");
       AddFile(m, u"report.pdf", u"application/pdf", BinaryBytes(2000, 8));
     },
     "multipart/mixed[multipart/related[multipart/alternative[text/plain,text/html],image/png],application/pdf]",
     {{0, Str(BinaryBytes(300, 7))}, {0, Str(BinaryBytes(2000, 8))}}, "Outer"},
    {"InlineImageOnly",
     [](memory::Message& m) {
       // With HTML alone the alternative has a single child, and with no ordinary file there is no
       // multipart/mixed around the related part.
       SetHtml(m, "<img src=\"cid:a\">");
       AddInlineImage(m, u"a", BinaryBytes(64, 3));
     },
     "multipart/related[multipart/alternative[text/html],image/png]", {{0, Str(BinaryBytes(64, 3))}}, "Outer"},
    // In an mbox file the envelope line would start a message of its own.
    {"StoredHeadersWithAnEnvelopeLine",
     [](memory::Message& m) {
       // The stored subject is expected to win over "Outer", while the stored content type must
       // not survive: the shape is that of the parts really written, not the old boundary's.
       m.SetString8(kTransportHeadersTag,
                    "From ann@example.com Tue Mar  5 10:20:30 2013\r\nReceived: from mx.example.com\r\n\tby mail\r\n"
                    "From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Stored\r\n"
                    "Date: Tue, 05 Mar 2013 10:20:30 +0000\r\nMessage-ID: <01cc$@razzaq@xp.local>\r\n"
                    "MIME-Version: 1.0\r\ncontent-type: multipart/mixed;\r\n\tboundary=\"old\"\r\n\r\n--old\r\n",
                    1252);
       SetBody(m, u"Body");
       AddFile(m, u"x.bin", u"", BinaryBytes(99));
     },
     "multipart/mixed[multipart/alternative[text/plain],application/octet-stream]", {{0, Str(BinaryBytes(99))}},
     "Stored"},
    {"JunkStoredHeaders",
     [](memory::Message& m) {
       // Nothing in here is a usable header, so the subject is expected to come from the message's
       // own property, "Outer".
       m.SetString8(kTransportHeadersTag, "\x01\x02\x03garbage\x7f\xfe\r\nno header here\r\n", 1252);
       SetBody(m, u"Body");
     },
     "multipart/alternative[text/plain]", {}, "Outer"},
    // A name without an address, an id with two at signs, a file name outside ASCII, no date.
    {"DraftOfAnExchangeSender",
     [](memory::Message& m) {
       m.Set(kSentRepName, u"Cyndy Foulkrod").Set(kSentRepEmail, u"/o=Org/cn=cyndy").Set(kSentRepAddrType, u"EX");
       m.Set(kMessageId, u"<000001cc306d$76f41d20$64dc5760$@razzaq@xp.local>");
       // The only date this message gets; the last test expects it back in the Date header.
       m.Set(kCreationTime, FileTimeOf(2012, 1, 2, 3, 4, 5));
       m.AddRecipient(1, u"Bob \"B\" Lee", u"/o=Org/cn=bob", u"EX");
       SetBody(m, u"Draft");
       // Escaped as in AppendFileNameParameter, this name takes 107 characters: 53 stay as they
       // are, 11 blanks take 33, the dash 9 and the two umlauts 12. With 60 to a piece it falls
       // into two numbered pieces, which the reader has to join again.
       AddFile(m, u"Bericht Q1 \u2014 \u00dcbersicht f\u00fcr das lange Jahr 2024 und alles danach.txt", u"text/plain",
               BytesOf("report"))
           .Set(PR_DISPLAY_NAME_W, u"Bericht \u00dc");
     },
     "multipart/mixed[multipart/alternative[text/plain],text/plain]", {{0, "report"}}, "Outer"},
};

// The second parameter chooses the style: true for mbox, false for a single message.
class StrictReadBack : public ::testing::TestWithParam<std::tuple<StrictCase, bool>> {
 protected:
  void SetUp() override {
    // Checked in SetUp, so that the test body does not run when the reader is missing.
    if (!HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  }
  // A fixed zone keeps the written dates from depending on the machine that runs the test.
  Morwick::platform::testing::ScopedMachineZone _zone{"Europe/Berlin"};
  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Mailbox");
};

// Brings the parts read into the same form as the expected list: depth and bytes, sorted. Body
// texts drop out because their disposition is not "attachment".
std::vector<Attached> AttachedParts(const StrictMessage& message) {
  std::vector<Attached> found;
  for (const StrictPart& part : message.parts)
    if (part.leaf && part.disposition == "attachment") found.emplace_back(part.depth, part.data);
  std::sort(found.begin(), found.end());
  return found;
}

TEST_P(StrictReadBack, IsWholeAndWithoutDefects) {
  const auto& [c, mbox] = GetParam();
  // The subject is set before the case builds on the message, so every case starts from "Outer".
  memory::Message& message = _store->Root().AddMessage().Set(PR_SUBJECT_W, u"Outer");
  c.build(message);
  const Written written = WriteWithWriter(message.Open().get(), mbox);
  ASSERT_EQ(written.hr, S_OK);
  std::optional<StrictMessage> parsed;
  if (mbox) {
    const auto messages = StrictReadMbox(written.text);
    ASSERT_TRUE(messages);
    // A line in the text that the reader takes for an envelope line would split the mail and give
    // two messages here.
    ASSERT_EQ(messages->size(), 1u) << written.text;
    parsed = messages->front();
  } else {
    parsed = StrictReadMessage(written.text);
  }
  ASSERT_TRUE(parsed);
  EXPECT_THAT(parsed->defects, IsEmpty()) << written.text;
  EXPECT_EQ(StrictShape(*parsed), c.shape) << written.text;
  std::vector<Attached> expected = c.attachments;
  // The parameter is const and shared, so a copy is sorted.
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(AttachedParts(*parsed) == expected) << "attachments differ from the store's data";
  EXPECT_EQ(parsed->subject, c.subject);
  EXPECT_NE(parsed->from, "");
  EXPECT_NE(parsed->date, "");
}

// Each of the six cases runs in both styles, which makes twelve tests. The case name becomes part
// of the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, StrictReadBack, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Mbox" : "Eml");
                         });

// The names come back as they were; the Exchange ones each with an address of their own.
TEST(StrictReadBackHeaders, NamesAndFileNamesDecodeToTheSourceTexts) {
  if (!HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  Morwick::platform::testing::ScopedMachineZone zone{"UTC"};
  auto store = memory::Store::Create(u"Mailbox");
  // No "Outer" here: this test looks at the sender, the date and the file name, not at the
  // subject.
  memory::Message& message = store->Root().AddMessage();
  kCases[5].build(message);
  const auto parsed = StrictReadMessage(WriteWithWriter(message.Open().get(), false).text);
  ASSERT_TRUE(parsed);
  // The stored address is an Exchange path without an at sign, so one is expected that is made
  // from the display name, its words joined by a dot, in a domain that cannot exist.
  EXPECT_EQ(parsed->from, "Cyndy Foulkrod <Cyndy.Foulkrod@unknown.invalid>");
  // The creation time set by the case; with the zone at UTC its clock time, 03:04:05, comes back
  // unchanged.
  EXPECT_EQ(parsed->date, "Mon, 02 Jan 2012 03:04:05 -0000");
  // Looked up by its content, since the file name is what is being tested.
  const auto file = std::find_if(parsed->parts.begin(), parsed->parts.end(),
                                 [](const StrictPart& part) { return part.data == "report"; });
  ASSERT_NE(file, parsed->parts.end());
  EXPECT_EQ(file->fileName, Utf8(u"Bericht Q1 \u2014 \u00dcbersicht f\u00fcr das lange Jahr 2024 und alles danach.txt"));
}

}  // namespace
}  // namespace Morwick::mime_test
