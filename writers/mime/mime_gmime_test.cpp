// What the writer produces, read back by GMime: the structure of every layout, attachments
// byte for byte, headers decoded to the texts they came from, mbox files split back into their
// messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_fixture_testutil.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_testutil.h"

namespace Morwick::mime_test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::SizeIs;

// GMime's parsed content is a std::string, so the source bytes are turned into one for comparison;
// the copy takes the whole range, and zero bytes inside binary data count like the others.
std::string Str(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Parses one message in the style it was written: an mbox file must hold exactly one.
std::optional<ParsedMessage> ReadBack(const std::string& text, bool mboxFormat) {
  // An EML text is a single message, so there is no count to check here.
  if (!mboxFormat) return GMimeParseMessage(text);
  auto messages = GMimeParseMbox(text);
  // A failed parse and a wrong count end up in the same branch; the failed parse is reported as 0
  // messages. ADD_FAILURE marks the test failed but lets it run on, so the empty result is what
  // stops the callers, through their ASSERT_TRUE.
  if (!messages || messages->size() != 1) {
    ADD_FAILURE() << "mbox holds " << (messages ? messages->size() : 0) << " messages";
    return std::nullopt;
  }
  // The vector is local and holds just this message, so it can be moved out instead of copied.
  return std::move(messages->front());
}

// Depth first, a part before its children, so the first match in document order wins. The pointer
// leads into the tree passed in and lasts only as long as the ParsedMessage that owns it. Only
// `children` is followed, not `embedded`: a file inside an embedded message has to be searched for
// from that message's own body.
const MimePart* FindByFileName(const MimePart& part, const std::string& fileName) {
  if (part.fileName == fileName) return &part;
  for (const MimePart& child : part.children)
    if (const MimePart* found = FindByFileName(child, fileName)) return found;
  return nullptr;
}

// Only leaves match, and the first in document order is taken. The body section is written before
// the attachments, so "text/plain" gives the message's body even when a text file is attached too.
// Like FindByFileName, it does not go into embedded messages.
const MimePart* FindByType(const MimePart& part, const std::string& mimeType) {
  if (part.mimeType == mimeType && part.children.empty()) return &part;
  for (const MimePart& child : part.children)
    if (const MimePart* found = FindByType(child, mimeType)) return found;
  return nullptr;
}

// The parameter is the style, true for mbox and false for EML, so each test of this fixture states
// its expectation for both.
class GMimeReadBack : public MailWriterTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The check sits in SetUp, which runs before each test body, so the tests of this fixture
    // don't repeat it. GMimeLayouts and GMimeMbox have no SetUp here and check in the test itself.
    if (!HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
  }
  bool Mbox() const { return GetParam(); }
  // The line end after a body text belongs to the part: only the one before the delimiter
  // belongs to the delimiter.
  std::string LineEnd() const { return Mbox() ? "\n" : "\r\n"; }
  // Writes the message and parses the result in the fixture's style. A bad result code is recorded
  // but the text is parsed all the same, so the test reports both. The raw text is kept in _text
  // before parsing, for failure messages and for checks the parsed tree can't answer; the next
  // call replaces it.
  std::optional<ParsedMessage> Write(memory::Message& message, const char16_t* prefix = nullptr) {
    const Written written = WriteWithWriter(message.Open().get(), Mbox(), prefix);
    EXPECT_EQ(written.hr, S_OK);
    _text = written.text;
    return ReadBack(written.text, Mbox());
  }
  std::string _text;
};

// GoogleTest puts this behind the test's name, where only letters, digits and underscores may
// stand.
std::string StyleName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mbox" : "Eml"; }

// One message layout: `build` fills a fresh message, and `shape` is the tree expected from
// Shape(). Square brackets hold a multipart's children in order; braces hold the body of the
// message inside a message/rfc822 part.
struct Layout {
  const char* name;
  std::function<void(memory::Message&)> build;
  const char* shape;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// Layout would show up as a dump of its bytes.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

// No shape depends on the style, so one table serves both. The alternative part is there in each
// layout, even with a single body, and text/plain is expected even where only HTML or no body at
// all was set.
const Layout kLayouts[] = {
    {"TextOnly", [](memory::Message& m) { SetBody(m, u"Hello\r\nFrom here"); }, "multipart/alternative[text/plain]"},
    {"HtmlOnly", [](memory::Message& m) { SetHtml(m, "<p>Hi</p>"); },
     "multipart/alternative[text/plain,text/html]"},
    {"TextAndHtml",
     [](memory::Message& m) {
       SetBody(m, u"Hi");
       SetHtml(m, "<p>Hi</p>");
     },
     "multipart/alternative[text/plain,text/html]"},
    {"InlineImagesOnly",
     [](memory::Message& m) {
       SetBody(m, u"Hi");
       SetHtml(m, "<img src=\"cid:a\"><img src=\"cid:b\">");
       AddInlineImage(m, u"a", BinaryBytes(100, 1));
       AddInlineImage(m, u"b", BinaryBytes(200, 2));
     },
     "multipart/related[multipart/alternative[text/plain,text/html],image/png,image/png]"},
    {"FilesOnly",
     [](memory::Message& m) {
       SetBody(m, u"Hi");
       AddFile(m, u"a.pdf", u"application/pdf", BinaryBytes(1000));
       // No MIME type is given, and the part is expected as application/octet-stream.
       AddFile(m, u"b.bin", u"", BinaryBytes(10));
     },
     "multipart/mixed[multipart/alternative[text/plain],application/pdf,application/octet-stream]"},
    {"ImagesAndFiles",
     [](memory::Message& m) {
       SetBody(m, u"Hi");
       SetHtml(m, "<img src=\"cid:a\">");
       // The file is added before the image, yet the shape has the image first: inline images go
       // into the related part with the bodies, and files follow in the mixed part, whatever their
       // order in the message.
       AddFile(m, u"a.pdf", u"application/pdf", BinaryBytes(1000));
       AddInlineImage(m, u"a", BinaryBytes(100));
     },
     "multipart/mixed[multipart/related[multipart/alternative[text/plain,text/html],image/png],application/pdf]"},
    {"EmbeddedMessage",
     [](memory::Message& m) {
       SetBody(m, u"Forwarded");
       memory::Message& inner = m.AddAttachment().Embedded();
       inner.Set(PR_SUBJECT_W, u"Inner");
       SetBody(inner, u"From the inside");
       AddFile(inner, u"c.pdf", u"application/pdf", BinaryBytes(300));
     },
     "multipart/mixed[multipart/alternative[text/plain],message/rfc822{multipart/mixed[multipart/alternative["
     "text/plain],application/pdf]}]"},
    // The related part opened in the header is closed before the mixed closing delimiter.
    {"NoHasAttachWithImagesAndFiles",
     [](memory::Message& m) {
       SetBody(m, u"Hi");
       AddFile(m, u"a.pdf", u"application/pdf", BinaryBytes(10));
       AddInlineImage(m, u"a", BinaryBytes(10));
       // With this property false, WriteMessageAfter skips the attachment section, although the
       // multipart header has already opened mixed and related for the attachments found. The
       // shape therefore has both containers but neither the image nor the file.
       m.Set(PR_HASATTACH, false);
     },
     "multipart/mixed[multipart/related[multipart/alternative[text/plain]]]"},
    {"NoHasAttachWithFiles",
     [](memory::Message& m) {
       SetBody(m, u"Hi");
       AddFile(m, u"a.pdf", u"application/pdf", BinaryBytes(10));
       m.Set(PR_HASATTACH, false);
     },
     "multipart/mixed[multipart/alternative[text/plain]]"},
    {"NoBodyAtAll", [](memory::Message&) {}, "multipart/alternative[text/plain]"},
};

class GMimeLayouts : public MailWriterTest, public ::testing::WithParamInterface<std::tuple<Layout, bool>> {};

TEST_P(GMimeLayouts, HaveTheirStructure) {
  if (!HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
  const auto& [layout, mbox] = GetParam();
  memory::Message& message = NewMessage().Set(PR_SUBJECT_W, u"Layout");
  layout.build(message);
  // The same message object is not reused: each combination of layout and style builds its own, so
  // nothing carries over from one write to the next.
  const Written written = WriteWithWriter(message.Open().get(), mbox);
  const auto parsed = ReadBack(written.text, mbox);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(Shape(parsed->body), layout.shape) << written.text;
  EXPECT_EQ(parsed->subject, "Layout");
}

// Each of the ten layouts is crossed with both styles, which makes twenty tests.
INSTANTIATE_TEST_SUITE_P(All, GMimeLayouts, ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as TextOnlyMbox and TextOnlyEml. Names must be
                           // unique within the suite, so two layouts must not share one.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Mbox" : "Eml");
                         });

TEST_P(GMimeReadBack, AttachmentsAreByteIdentical) {
  memory::Message& message = NewMessage();
  SetBody(message, u"Files");
  // These sizes sit at the edges of base64. 1 and 2 bytes leave an incomplete group of three and
  // need padding; 57 bytes make 76 characters, the longest encoded line MIME allows, with 56 and
  // 58 on either side; 5700 and 11400 are 100 and 200 such full lines, and 5701 is one byte over.
  const std::size_t sizes[] = {1, 2, 56, 57, 58, 5700, 5701, 11400, 100003};
  for (std::size_t size : sizes) {
    const std::string name = "f" + std::to_string(size) + ".bin";
    // The name is plain ASCII, so widening it character by character is correct. The size is also
    // passed as the second argument of BinaryBytes, and the check below must use the same pair to
    // get the same bytes again.
    AddFile(message, std::u16string(name.begin(), name.end()), u"", BinaryBytes(size, static_cast<unsigned>(size)));
  }
  // The long file name is set so that FindByFileName can find the image; the content id is checked
  // separately.
  AddInlineImage(message, u"img", BinaryBytes(4096, 9)).Set(PR_ATTACH_LONG_FILENAME_W, u"img.png");
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  for (std::size_t size : sizes) {
    const std::string name = "f" + std::to_string(size) + ".bin";
    const MimePart* part = FindByFileName(parsed->body, name);
    ASSERT_NE(part, nullptr) << name;
    EXPECT_EQ(part->content, Str(BinaryBytes(size, static_cast<unsigned>(size)))) << name;
  }
  const MimePart* image = FindByFileName(parsed->body, "img.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->contentId, "img");
  EXPECT_EQ(image->content, Str(BinaryBytes(4096, 9)));
}

TEST_P(GMimeReadBack, HeadersDecodeToTheSourceTexts) {
  // The names are picked for what headers make difficult: characters outside ASCII need encoding,
  // while quotes and the backslash need escaping. The two reply addresses come from parallel
  // lists, names separated by a semicolon and addresses by a comma, and are expected back paired
  // by position.
  memory::Message& message = NewMessage()
                                 .Set(PR_SUBJECT_W, u"R\u00e9union \u2013 \u65e5\u672c")
                                 .Set(0x0042001F, u"J\u00fcrgen M\u00fcller")
                                 .Set(0x0065001F, u"jm@example.com")
                                 .Set(0x0064001F, u"SMTP")
                                 .Set(PR_SENDER_NAME_W, u"Ann \"Nan\" Lee")
                                 .Set(0x0C1F001F, u"ann@example.com")
                                 .Set(0x0050001F, u"Bob;Cy")
                                 .Set(0x3FFC001F, u"bob@example.com,cy@example.com")
                                 .Set(0x1035001F, u"<id.1@example.com>");
  // The first argument picks the header line: as the expectations below show, 1 ends up in To, 2
  // in Cc and 3 in Bcc. The three To recipients must also keep their order.
  message.AddRecipient(1, u"To One", u"one@example.com");
  message.AddRecipient(1, u"\u00c5sa", u"asa@example.com");
  message.AddRecipient(1, u"Back\\slash", u"three@example.com");
  message.AddRecipient(2, u"Cee", u"cee@example.com");
  message.AddRecipient(3, u"Bee", u"bee@example.com");
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->subject, Utf8(u"R\u00e9union \u2013 \u65e5\u672c"));
  // Compares name and address together, so a right address under a wrong name still fails.
  const auto is = [](std::string name, std::string address) {
    return ::testing::AllOf(Field(&Mailbox::name, name), Field(&Mailbox::address, address));
  };
  EXPECT_THAT(parsed->from, ElementsAre(is(Utf8(u"J\u00fcrgen M\u00fcller"), "jm@example.com")));
  EXPECT_THAT(parsed->sender, ElementsAre(is("Ann \"Nan\" Lee", "ann@example.com")));
  EXPECT_THAT(parsed->to, ElementsAre(is("To One", "one@example.com"), is(Utf8(u"\u00c5sa"), "asa@example.com"),
                                      is("Back\\slash", "three@example.com")));
  EXPECT_THAT(parsed->cc, ElementsAre(is("Cee", "cee@example.com")));
  EXPECT_THAT(parsed->bcc, ElementsAre(is("Bee", "bee@example.com")));
  EXPECT_THAT(parsed->replyTo, ElementsAre(is("Bob", "bob@example.com"), is("Cy", "cy@example.com")));
  // The property holds the id in angle brackets; the parsed value comes without them.
  EXPECT_EQ(parsed->messageId, "id.1@example.com");
  EXPECT_THAT(parsed->mimeVersion, ::testing::StartsWith("1.0"));
}

TEST_P(GMimeReadBack, FileNamesDecodeToTheSourceTexts) {
  memory::Message& message = NewMessage();
  AddFile(message, u"Pr\u00e9sentation 2013.pdf", u"application/pdf", BytesOf("pdf"))
      .Set(PR_DISPLAY_NAME_W, u"Pr\u00e9sentation 2013.pdf");
  // Unescaped, the quotes in this name would end a quoted parameter early and cut the name short.
  AddFile(message, u"say \"hi\".txt", u"text/plain", BytesOf("hi"));
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  const MimePart* pdf = FindByFileName(parsed->body, Utf8(u"Pr\u00e9sentation 2013.pdf"));
  ASSERT_NE(pdf, nullptr) << _text;
  // `name` is a field apart from the `fileName` the search went by, so both are shown to decode.
  EXPECT_EQ(pdf->name, Utf8(u"Pr\u00e9sentation 2013.pdf"));
  EXPECT_EQ(pdf->content, "pdf");
  const MimePart* quoted = FindByFileName(parsed->body, "say \"hi\".txt");
  ASSERT_NE(quoted, nullptr) << _text;
  EXPECT_EQ(quoted->content, "hi");
}

TEST_P(GMimeReadBack, BodiesCarryTheirTextAndCharset) {
  memory::Message& message = NewMessage().Set(PR_INTERNET_CPID, 1252);
  SetBody(message, u"Caf\u00e9 \u20ac5\r\nFrom Paris\r\n");
  // The HTML is handed over as bytes already in the message's code page, and the same byte E9 is
  // expected back.
  SetHtml(message, "<p>Caf\xE9</p>");
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  const MimePart* text = FindByType(parsed->body, "text/plain");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->charset, "windows-1252");
  // In mbox style CR LF becomes LF and the line starting with "From " gets a ">"; EML leaves both
  // alone. The second line end at the close is the one the writer adds after a body that already
  // ends in one. The literal is split after \x80 because the hex escape would otherwise swallow
  // the digit 5.
  EXPECT_EQ(text->content, Mbox() ? "Caf\xE9 \x80" "5\n>From Paris\n\n" : "Caf\xE9 \x80" "5\r\nFrom Paris\r\n\r\n");
  const MimePart* html = FindByType(parsed->body, "text/html");
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(html->charset, "windows-1252");
  EXPECT_EQ(html->content, std::string("<p>Caf\xE9</p>") + LineEnd());
}

// UTF-16 in an 8bit part would not be text to any reader, and a text with characters its
// charset lacks would come out with question marks: such bodies go out as UTF-8, the rest keep
// their message's charset.
TEST_P(GMimeReadBack, BodyItsCharsetCannotHoldIsWrittenInUtf8) {
  struct Case {
    std::uint32_t codePage;
    std::u16string body;
    std::string charset;
    std::string content;
  };
  // The first three rows must switch to UTF-8, the last two must not. An en dash has no place in
  // US-ASCII. In the third row ISO-8859-1 has the é but not the curly quotes, and that is enough
  // to move the whole body to UTF-8.
  const Case cases[] = {
      {1200, u"Caf\u00e9", "utf-8", Utf8(u"Caf\u00e9")},
      {20127, u"Product \u2013 price", "utf-8", Utf8(u"Product \u2013 price")},
      {28591, u"\u201cquoted\u201d caf\u00e9", "utf-8", Utf8(u"\u201cquoted\u201d caf\u00e9")},
      {20127, u"plain ASCII", "us-ascii", "plain ASCII"},
      {28591, u"caf\u00e9", "iso-8859-1", "caf\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    memory::Message& message = NewMessage().Set(PR_INTERNET_CPID, static_cast<std::int32_t>(c.codePage));
    SetBody(message, c.body);
    const auto parsed = Write(message);
    ASSERT_TRUE(parsed);
    const MimePart* text = FindByType(parsed->body, "text/plain");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->charset, c.charset);
    EXPECT_EQ(text->content, c.content + LineEnd());
  }
}

TEST_P(GMimeReadBack, LongBodyComesBackWhole) {
  std::u16string body;
  // Each line mixes characters of one, two, three and four UTF-8 bytes, the last a surrogate pair
  // in UTF-16, so a body converted or written in pieces would show a character cut at a seam. A
  // line is 14 UTF-16 units, or 19 bytes: 70,000 units and 95,000 bytes in all.
  for (int i = 0; i < 5000; ++i) body += u"Line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" \u00e9\u6771 \U0001F600\r\n";
  memory::Message& message = NewMessage();
  SetBody(message, body);
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  std::u16string expected = body;
  // Line ends are the only difference to allow for: no line starts with "From ", so nothing is
  // quoted.
  if (Mbox())
    for (std::size_t at; (at = expected.find(u"\r\n")) != std::u16string::npos;) expected.replace(at, 2, u"\n");
  const MimePart* text = FindByType(parsed->body, "text/plain");
  ASSERT_NE(text, nullptr);
  // Not printed on failure: the text is long.
  EXPECT_TRUE(text->content == Utf8(expected) + LineEnd());
}

TEST_P(GMimeReadBack, EmbeddedMessageIsAWholeMessage) {
  memory::Message& message = NewMessage().Set(PR_SUBJECT_W, u"Outer");
  memory::Message& inner = message.AddAttachment().Embedded();
  inner.Set(PR_SUBJECT_W, u"Inner \u00e9").Set(0x0042001F, u"Ann").Set(0x0065001F, u"ann@example.com");
  SetBody(inner, u"From inside\r\n");
  AddFile(inner, u"in.bin", u"", BinaryBytes(777));
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  ASSERT_THAT(parsed->body.children, SizeIs(2));
  // Child 0 is the outer message's alternative part, child 1 the attachment.
  const MimePart& part = parsed->body.children[1];
  ASSERT_THAT(part.embedded, SizeIs(1));
  const ParsedMessage& embedded = part.embedded.front();
  EXPECT_EQ(embedded.subject, Utf8(u"Inner \u00e9"));
  EXPECT_THAT(embedded.from, ElementsAre(Field(&Mailbox::address, "ann@example.com")));
  // The search starts from the embedded message's body, since one from the outer body would not
  // reach it.
  const MimePart* file = FindByFileName(embedded.body, "in.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->content, Str(BinaryBytes(777)));
  const MimePart* text = FindByType(embedded.body, "text/plain");
  ASSERT_NE(text, nullptr);
  // Quoting applies inside the embedded message as well; its lines stand in the same mbox file,
  // where a bare "From " could pass for a separator.
  EXPECT_EQ(text->content, Mbox() ? ">From inside\n\n" : "From inside\r\n\r\n");
  // One separator line only: the embedded message has none of its own.
  if (Mbox()) {
    // The outer separator is the very first line and has no newline before it, so this search can
    // only hit a second one.
    EXPECT_EQ(_text.find("\nFrom - "), std::string::npos);
  }
}

// Stored headers whose body describing lines are taken out still give a readable message.
TEST_P(GMimeReadBack, MessageWithStoredHeaders) {
  // The stored block carries its own folded Content-Type with an old boundary, and even the start
  // of a body. If these stayed, they would compete with the multipart header the writer appends.
  // Write passes no subject prefix here, which is what lets WriteMessageAfter keep stored headers.
  memory::Message& message = NewMessage().SetString8(
      0x007D001E,
      "Received: from mx.example.com\r\n\tby mail\r\nFrom: Ann <ann@example.com>\r\nTo: bob@example.com\r\n"
      "Subject: Stored =?utf-8?B?w6k=?=\r\nDate: Tue, 05 Mar 2013 10:20:30 +0000\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed;\r\n"
      "\tboundary=\"old\"\r\n\r\n--old\r\n",
      1252);
  SetBody(message, u"Body");
  AddFile(message, u"x.bin", u"", BinaryBytes(99));
  const auto parsed = Write(message);
  ASSERT_TRUE(parsed);
  // The test sets no subject property, so this text comes from the stored Subject line.
  EXPECT_EQ(parsed->subject, Utf8(u"Stored \u00e9"));
  EXPECT_EQ(Shape(parsed->body), "multipart/mixed[multipart/alternative[text/plain],application/octet-stream]");
  const MimePart* file = FindByFileName(parsed->body, "x.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->content, Str(BinaryBytes(99)));
}

INSTANTIATE_TEST_SUITE_P(Styles, GMimeReadBack, ::testing::Bool(), StyleName);

class GMimeMbox : public MailWriterTest {};

TEST_F(GMimeMbox, FileSplitsBackIntoItsMessages) {
  if (!HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
  std::ostringstream out;
  // One writer serves all four messages, as in a real mbox file: each message takes a new boundary
  // number and begins with its own separator line.
  MIMEMailWriter writer(true, true);
  const char16_t* subjects[] = {u"One", u"Two", u"Three", u"Four"};
  for (const char16_t* subject : subjects) {
    memory::Message& message = NewMessage().Set(PR_SUBJECT_W, subject);
    // Covers "From " at the start of the body, after a blank line, already quoted, and as the last
    // line with nothing behind it.
    SetBody(message, u"From me\r\n\r\nFrom you\r\n>From them\r\nFrom ");
    SetHtml(message, "From <b>here</b>\r\nFrom there");
    // The embedded message must add no separator line, or the file would split into more than four
    // messages.
    memory::Message& inner = message.AddAttachment().Embedded();
    inner.Set(PR_SUBJECT_W, u"Inner");
    SetBody(inner, u"From inner\r\n");
    writer.WriteMail(out, message.Open().get());
  }
  const auto messages = GMimeParseMbox(out.str());
  ASSERT_TRUE(messages);
  // A "From " line left unquoted could be taken for a separator and raise this count.
  ASSERT_THAT(*messages, SizeIs(4));
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*messages)[i].subject, Utf8(subjects[i]));
    const MimePart* text = FindByType((*messages)[i].body, "text/plain");
    ASSERT_NE(text, nullptr);
    // Each such line gains exactly one ">", so ">From them" becomes ">>From them" and stays
    // distinct from a line that had none. The quoting is still in the parsed content, and the
    // final line end is the writer's own.
    EXPECT_EQ(text->content, ">From me\n\n>From you\n>>From them\n>From \n");
  }
}

}  // namespace
}  // namespace Morwick::mime_test
