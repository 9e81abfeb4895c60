// Attachments that are not plain files by value: OLE objects, whose storage is written as a file
// the user can open, and files attached by reference, whose part says where the file was kept.
// Neither leaves a part empty, and what cannot be read is counted.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi_codes.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/memory/stream_source.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_fixture_testutil.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_strict_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace Morwick::mime_test {
namespace {

using AttachMethodsTest = MailWriterTest;

constexpr ULONG kLongPathTag = PROP_TAG(PT_UNICODE, 0x370D);   // PR_ATTACH_LONG_PATHNAME_W
constexpr ULONG kShortPathTag = PROP_TAG(PT_UNICODE, 0x3708);  // PR_ATTACH_PATHNAME_W
constexpr const char* kStorage = "\xD0\xCF\x11\xE0 storage";

// What a reader finds of the one attachment: the part that names the file and what it holds.
struct Expected {
  std::string contentType;  // of the part that names the file
  std::string fileName;
  std::string data;
  std::string referencePath;  // the external body's name, "" for a part that holds the data
};

struct MethodCase {
  const char* name;
  std::function<void(memory::Attachment&)> make;
  Expected expected;
  std::uint32_t attachmentsLost = 0;
};

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

memory::Attachment& Reference(memory::Attachment& a, ULONG method) {
  return a.Set(PR_ATTACH_METHOD, static_cast<LONG>(method));
}

std::vector<MethodCase> Cases() {
  return {
      {"OLE object with a long name",
       [](memory::Attachment& a) {
         a.SetOle(memory::BytesSource(BytesOf(kStorage))).Set(PR_ATTACH_LONG_FILENAME_W, u"Budget chart.xls");
         a.Set(PR_DISPLAY_NAME_W, u"Budget chart");
       },
       {"application/octet-stream", "Budget chart.xls", kStorage, ""}},
      {"OLE object with a type and a short name only",
       [](memory::Attachment& a) {
         a.SetOle(memory::BytesSource(BytesOf(kStorage))).Set(PR_ATTACH_FILENAME_W, u"CHART~1.XLS");
         a.Set(PR_ATTACH_MIME_TAG_W, u"application/vnd.ms-excel");
       },
       {"application/vnd.ms-excel", "CHART~1.XLS", kStorage, ""}},
      {"OLE object without a name",
       [](memory::Attachment& a) { a.SetOle(memory::BytesSource(BinaryBytes(9000))); },
       {"application/octet-stream", "ole-object.bin", Text(BinaryBytes(9000)), ""}},
      // An OLE 1 object keeps its bytes as binary data.
      {"OLE 1 object",
       [](memory::Attachment& a) {
         a.Set(PR_ATTACH_METHOD, static_cast<LONG>(ATTACH_OLE)).SetData(BytesOf("ole1 stream"));
         a.Set(PR_ATTACH_LONG_FILENAME_W, u"old.doc");
       },
       {"application/octet-stream", "old.doc", "ole1 stream", ""}},
      {"OLE object without data",
       [](memory::Attachment& a) {
         a.Set(PR_ATTACH_METHOD, static_cast<LONG>(ATTACH_OLE)).Set(PR_ATTACH_LONG_FILENAME_W, u"gone.doc");
       },
       {"application/octet-stream", "gone.doc", "", ""}, 1},
      {"OLE object whose storage does not open",
       [](memory::Attachment& a) {
         a.SetOle(memory::BytesSource(BytesOf(kStorage))).Set(PR_ATTACH_LONG_FILENAME_W, u"broken.doc");
         a.Faults().FailCall("OpenProperty", MAPI_E_CORRUPT_DATA);
       },
       {"application/octet-stream", "broken.doc", "", ""}, 1},
      {"by reference",
       [](memory::Attachment& a) {
         Reference(a, ATTACH_BY_REFERENCE).Set(kLongPathTag, u"C:\\Users\\Ann\\Plan \"final\".docx");
         a.Set(PR_ATTACH_LONG_FILENAME_W, u"Plan \"final\".docx");
         a.Set(PR_ATTACH_MIME_TAG_W, u"application/msword");
       },
       {"application/msword", "Plan \"final\".docx", "", "C:\\Users\\Ann\\Plan \"final\".docx"}},
      {"by reference, resolved",
       [](memory::Attachment& a) {
         Reference(a, ATTACH_BY_REF_RESOLVE).Set(kLongPathTag, u"\\\\server\\share\\report.pdf");
       },
       {"application/octet-stream", "report.pdf", "", "\\\\server\\share\\report.pdf"}},
      {"by reference only, short path, a name beyond ASCII",
       [](memory::Attachment& a) {
         Reference(a, ATTACH_BY_REF_ONLY).Set(kShortPathTag, u"D:\\Daten\\Bericht f\u00FCr M\u00E4rz.txt");
       },
       {"application/octet-stream", "Bericht f\xC3\xBCr M\xC3\xA4rz.txt", "",
        "D:\\Daten\\Bericht f\xC3\xBCr M\xC3\xA4rz.txt"}},
      // A file a web service keeps: its address is the external body's.
      {"by web reference",
       [](memory::Attachment& a) {
         Reference(a, 7).Set(kLongPathTag, u"https://files.example.com/d/Q3%20plan.pptx");
         a.Set(PR_ATTACH_LONG_FILENAME_W, u"Q3 plan.pptx");
       },
       {"application/octet-stream", "Q3 plan.pptx", "", "https://files.example.com/d/Q3%20plan.pptx"}},
      // Nothing says where the file was: only its name is left, and the file is lost.
      {"by reference without a path",
       [](memory::Attachment& a) {
         Reference(a, ATTACH_BY_REFERENCE).Set(PR_ATTACH_LONG_FILENAME_W, u"nowhere.txt");
       },
       {"application/octet-stream", "nowhere.txt", "", ""}, 1},
      {"by reference without a path, with the data after all",
       [](memory::Attachment& a) {
         Reference(a, ATTACH_BY_REF_RESOLVE).SetData(BytesOf("resolved")).Set(PR_ATTACH_LONG_FILENAME_W, u"r.txt");
       },
       {"application/octet-stream", "r.txt", "resolved", ""}},
      // A method this writer does not know, or none: the data is still the user's.
      {"no method",
       [](memory::Attachment& a) {
         a.Set(PR_ATTACH_LONG_FILENAME_W, u"plain.txt").SetDataStream(memory::BytesSource(BytesOf("plain")));
         a.Remove(PR_ATTACH_METHOD);
       },
       {"application/octet-stream", "plain.txt", "plain", ""}},
      {"unknown method",
       [](memory::Attachment& a) { a.Set(PR_ATTACH_METHOD, LONG{9}).SetData(BytesOf("nine")).Set(PR_ATTACH_FILENAME_W, u"NINE.TXT"); },
       {"application/octet-stream", "NINE.TXT", "nine", ""}},
      {"method none without data",
       [](memory::Attachment& a) {
         a.Set(PR_ATTACH_METHOD, static_cast<LONG>(ATTACH_NO_ATTACHMENT)).Set(PR_ATTACH_LONG_FILENAME_W, u"new.txt");
       },
       {"application/octet-stream", "new.txt", "", ""}, 1},
  };
}

void Fill(memory::Message& message, const MethodCase& c) {
  message.Set(PR_SUBJECT_W, u"methods").Set(PR_MESSAGE_CLASS_W, u"IPM.Note");
  SetBody(message, u"The body.\r\n");
  AddFile(message, u"before.txt", u"text/plain", BytesOf("before.txt"));
  c.make(message.AddAttachment());
  AddFile(message, u"after.txt", u"text/plain", BytesOf("after.txt"));
}

// The leaf parts with a file name, in order, as the strict reader finds them.
std::vector<StrictPart> Files(const StrictMessage& parsed) {
  std::vector<StrictPart> files;
  for (const StrictPart& part : parsed.parts)
    if (part.leaf && !part.fileName.empty()) files.push_back(part);
  return files;
}

TEST_F(AttachMethodsTest, EveryMethodGivesAPartThatAStrictReaderOpens) {
  if (!HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  for (const MethodCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (const bool mbox : {true, false}) {
      SCOPED_TRACE(mbox ? "mbox" : "eml");
      memory::Message& message = NewMessage();
      Fill(message, c);
      MIMEMailWriter writer(mbox, mbox);
      std::ostringstream out;
      ASSERT_EQ(writer.WriteMessage(out, message.Open().get(), nullptr), S_OK);
      EXPECT_EQ(writer.PartsLeftOut().attachments, c.attachmentsLost);
      std::optional<StrictMessage> parsed;
      if (mbox) {
        const auto read = StrictReadMbox(out.str());
        ASSERT_TRUE(read && read->size() == 1) << out.str();
        parsed = read->front();
      } else {
        parsed = StrictReadMessage(out.str());
        ASSERT_TRUE(parsed) << out.str();
      }
      for (const std::string& defect : parsed->defects) ADD_FAILURE() << defect << "\n" << out.str();
      const std::vector<StrictPart> files = Files(*parsed);
      ASSERT_EQ(files.size(), 3u) << out.str();
      EXPECT_EQ(files[0].fileName, "before.txt");
      EXPECT_EQ(files[2].fileName, "after.txt");
      const StrictPart& file = files[1];
      EXPECT_EQ(file.contentType, c.expected.contentType);
      EXPECT_EQ(file.fileName, c.expected.fileName);
      EXPECT_EQ(file.disposition, "attachment");
      EXPECT_TRUE(file.data == c.expected.data) << file.data.size() << " bytes";
      std::size_t external = 0;
      for (const StrictPart& part : parsed->parts) external += part.contentType == "message/external-body" ? 1 : 0;
      EXPECT_EQ(external, c.expected.referencePath.empty() ? 0u : 1u) << StrictShape(*parsed);
    }
  }
}

// The path a reference names, as the external body's own header gives it, and the same mail in
// the lenient reader.
TEST_F(AttachMethodsTest, AReferenceNamesItsPathAndGMimeReadsTheMail) {
  if (!HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
  for (const MethodCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    memory::Message& message = NewMessage();
    Fill(message, c);
    const Written written = WriteWithWriter(message.Open().get(), false);
    ASSERT_EQ(written.hr, S_OK);
    const auto parsed = GMimeParseMessage(written.text);
    ASSERT_TRUE(parsed) << written.text;
    EXPECT_EQ(parsed->subject, "methods");
    const MimePart& top = parsed->body;
    ASSERT_EQ(top.mimeType, "multipart/mixed") << Shape(top);
    ASSERT_EQ(top.children.size(), 4u) << Shape(top);
    const MimePart& part = top.children[2];
    if (c.expected.referencePath.empty()) {
      EXPECT_EQ(part.mimeType, c.expected.contentType) << Shape(top);
      EXPECT_EQ(part.fileName, c.expected.fileName);
      EXPECT_TRUE(part.content == c.expected.data) << part.content.size() << " bytes";
      continue;
    }
    EXPECT_EQ(part.mimeType, "message/external-body") << Shape(top);
    if (c.expected.referencePath.starts_with("https:")) {
      // The address is the URL parameter, which GMime does not give apart.
      EXPECT_NE(written.text.find("access-type=URL;\r\n URL=\"" + c.expected.referencePath + "\"\r\n"),
                std::string::npos)
          << written.text;
    } else {
      EXPECT_EQ(part.name, c.expected.referencePath);
    }
    EXPECT_EQ(part.disposition, "") << "a reader would offer an empty file to save";
  }
}

}  // namespace
}  // namespace Morwick::mime_test
