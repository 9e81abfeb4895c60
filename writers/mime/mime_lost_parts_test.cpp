// Parts of a message the store announces and that cannot be read: the mail is written with the
// rest, a strict reader finds it sound, and the writer counts what is missing for its caller.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi_codes.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_fixture_testutil.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_strict_testutil.h"

namespace Morwick::mime_test {
namespace {

using LostPartsTest = MailWriterTest;

struct LostCase {
  const char* name;
  std::function<void(memory::Message& message)> damage;
  std::uint32_t attachmentsLost;
  std::uint32_t recipientTablesLost;
  std::vector<std::string> filesLeft;
  bool inline_ = false;  // the attachments are inline images, in a related part
  const char* cutFile = "";  // a part that holds only what could be read of its data
};

// Three attachments a.txt, b.txt, c.txt and two recipients; the damage is done to the store's
// objects, as a damaged file makes the provider answer.
void Fill(memory::Message& message, bool inlineImages) {
  message.Set(PR_SUBJECT_W, u"three").Set(PR_MESSAGE_CLASS_W, u"IPM.Note");
  SetBody(message, u"The body.\r\n");
  if (inlineImages) SetHtml(message, "<p><img src=\"cid:a\"><img src=\"cid:b\"><img src=\"cid:c\"></p>");
  message.AddRecipient(1, u"Bob", u"bob@example.org");
  message.AddRecipient(2, u"Cy", u"cy@example.org");
  for (const char* name : {"a", "b", "c"}) {
    const std::string file = std::string(name) + ".txt";
    if (inlineImages) {
      AddInlineImage(message, std::u16string(name, name + 1), BytesOf(file));
    } else {
      AddFile(message, std::u16string(file.begin(), file.end()), u"text/plain", BytesOf(file));
    }
  }
}

TEST_F(LostPartsTest, WhatCannotBeReadIsLeftOutAndCounted) {
  if (!HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  const std::vector<std::string> all = {"a.txt", "b.txt", "c.txt"};
  const LostCase cases[] = {
      {"sound", [](memory::Message&) {}, 0, 0, all},
      {"attachment table", [](memory::Message& m) { m.Faults().FailCall("GetAttachmentTable", MAPI_E_CORRUPT_DATA); },
       1, 0, {}},
      {"second attachment does not open",
       [](memory::Message& m) { m.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA, 1, 1); }, 1, 0,
       {"a.txt", "c.txt"}},
      {"none opens", [](memory::Message& m) { m.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA); }, 3, 0, {}},
      {"second attachment's properties",
       [](memory::Message& m) { m.AttachmentAt(1).Faults().FailCall("GetProps", MAPI_E_CORRUPT_DATA); }, 1, 0,
       {"a.txt", "c.txt"}},
      {"second attachment's data does not open",
       [](memory::Message& m) { m.AttachmentAt(1).Faults().FailCall("OpenProperty", MAPI_E_CORRUPT_DATA); }, 1, 0,
       all, false, "b.txt"},
      // The bytes read before the failure are written; the attachment is still lost.
      {"second attachment's data fails part way",
       [](memory::Message& m) {
         m.AttachmentAt(1).SetData(BinaryBytes(20000));
         m.AttachmentAt(1).StreamFaults(PR_ATTACH_DATA_BIN).FailCall("Read", MAPI_E_CORRUPT_DATA, -1, 1);
       },
       1, 0, all, false, "b.txt"},
      {"recipient table", [](memory::Message& m) { m.Faults().FailCall("GetRecipientTable", MAPI_E_CORRUPT_DATA); }, 0,
       1, all},
      {"inline image does not open",
       [](memory::Message& m) { m.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA, 1, 1); }, 1, 0, {}, true},
      {"every inline image fails",
       [](memory::Message& m) { m.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA); }, 3, 0, {}, true},
      // An embedded message's lost attachment is its enclosing message's loss too.
      {"inside an embedded message",
       [](memory::Message& m) {
         memory::Message& inner = m.AddAttachment().Embedded();
         inner.Set(PR_SUBJECT_W, u"inner").Set(PR_MESSAGE_CLASS_W, u"IPM.Note");
         SetBody(inner, u"Inner body.\r\n");
         AddFile(inner, u"d.txt", u"text/plain", BytesOf("d.txt"));
         inner.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA);
       },
       1, 0, all},
  };
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool mbox : {true, false}) {
      SCOPED_TRACE(mbox ? "mbox" : "eml");
      // The faults count the calls: a message of its own for each writer.
      memory::Message& message = NewMessage();
      Fill(message, c.inline_);
      c.damage(message);
      MIMEMailWriter writer(mbox, mbox);
      std::ostringstream out;
      ASSERT_EQ(writer.WriteMessage(out, message.Open().get(), nullptr), S_OK);
      EXPECT_EQ(writer.PartsLeftOut().attachments, c.attachmentsLost);
      EXPECT_EQ(writer.PartsLeftOut().recipientTables, c.recipientTablesLost);
      const auto read = mbox ? StrictReadMbox(out.str()) : std::optional<std::vector<StrictMessage>>();
      const auto one = mbox ? std::optional<StrictMessage>() : StrictReadMessage(out.str());
      ASSERT_TRUE(mbox ? read && read->size() == 1 : one.has_value()) << out.str();
      const StrictMessage& parsed = mbox ? read->front() : *one;
      for (const std::string& defect : parsed.defects) ADD_FAILURE() << defect << "\n" << out.str();
      EXPECT_EQ(parsed.subject, "three");
      std::vector<std::string> files;
      bool body = false;
      for (const StrictPart& part : parsed.parts) {
        if (part.depth == 0 && part.fileName.size() == 5) {
          files.push_back(part.fileName);
          if (part.fileName != c.cutFile) {
            EXPECT_EQ(part.data, part.fileName);
          }
        }
        if (part.contentType == "text/plain" && part.data.find("The body.") != std::string::npos) body = true;
      }
      if (!c.inline_) {
        EXPECT_EQ(files, c.filesLeft);
      }
      EXPECT_TRUE(body);
    }
  }
}

// Counts run on over every message a writer writes, for the caller to take the difference.
TEST_F(LostPartsTest, CountsAddUpOverTheMessagesOfAWriter) {
  MIMEMailWriter writer(true, true);
  std::ostringstream out;
  for (int i = 0; i < 3; ++i) {
    memory::Message& message = NewMessage();
    Fill(message, false);
    message.Faults().FailCall("OpenAttach", MAPI_E_CORRUPT_DATA, 1, 0);
    if (i == 1) message.Faults().FailCall("GetRecipientTable", MAPI_E_CORRUPT_DATA);
    ASSERT_EQ(writer.WriteMessage(out, message.Open().get(), nullptr), S_OK);
  }
  EXPECT_EQ(writer.PartsLeftOut().attachments, 3u);
  EXPECT_EQ(writer.PartsLeftOut().recipientTables, 1u);
  EXPECT_EQ(writer.PartsLeftOut().Total(), 4u);
}

}  // namespace
}  // namespace Morwick::mime_test
