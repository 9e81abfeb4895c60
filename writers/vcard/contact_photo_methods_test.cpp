// Contact photos by how the attachment holds them: a file by value, an OLE object whose object
// value or binary data is the image, or an attachment that only says where a file is. A photo
// without bytes is no PHOTO line at all (a reader shows an empty value as a broken image) and is
// counted as lost, in both card writers alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi_codes.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/memory/stream_source.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/vcard/mime_contact_writer.h"
#include "writers/vcard/mime_contact_writer_be.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::vcard_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kJpeg = "\xFF\xD8\xFF\xE0 the photo";
constexpr const char* kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR";

struct PhotoCase {
  const char* name;
  std::function<void(memory::Attachment&)> make;
  std::string readBack;  // the PHOTO line as the reader shows it, "" when the card has none
};

memory::Attachment& WithMethod(memory::Attachment& a, ULONG method) {
  return a.Set(PR_ATTACH_METHOD, static_cast<LONG>(method));
}

std::vector<PhotoCase> Cases() {
  return {
      {"by value", [](memory::Attachment& a) { WithMethod(a, ATTACH_BY_VALUE).SetData(BytesOf(kJpeg)); },
       "photo;type=jpeg=bytes:14:ffd8ffe020746865"},
      {"without a method", [](memory::Attachment& a) { a.SetData(BytesOf(kJpeg)).Remove(PR_ATTACH_METHOD); },
       "photo;type=jpeg=bytes:14:ffd8ffe020746865"},
      {"OLE object value",
       [](memory::Attachment& a) { a.SetOle(memory::BytesSource(Bytes(kPng, kPng + 16))); },
       "photo;type=png=bytes:16:89504e470d0a1a0a"},
      {"OLE 1 object in binary data",
       [](memory::Attachment& a) { WithMethod(a, ATTACH_OLE).SetData(BytesOf(kJpeg)); },
       "photo;type=jpeg=bytes:14:ffd8ffe020746865"},
      {"OLE object with an empty value and no binary data",
       [](memory::Attachment& a) { a.SetOle(memory::BytesSource(Bytes{})); }, ""},
      {"OLE object without data", [](memory::Attachment& a) { WithMethod(a, ATTACH_OLE); }, ""},
      {"OLE object whose data does not open",
       [](memory::Attachment& a) {
         a.SetOle(memory::BytesSource(BytesOf(kJpeg))).SetData(BytesOf(kJpeg));
         a.Faults().FailCall("OpenProperty", MAPI_E_CORRUPT_DATA);
       },
       ""},
      {"by value, empty", [](memory::Attachment& a) { a.SetData(Bytes{}); }, ""},
      {"by value, data does not open",
       [](memory::Attachment& a) {
         a.SetData(BytesOf(kJpeg)).Faults().FailCall("OpenProperty", MAPI_E_NOT_FOUND);
       },
       ""},
      {"attachment does not open",
       [](memory::Attachment& a) { a.SetData(BytesOf(kJpeg)).Faults().FailCall("Open", MAPI_E_NOT_FOUND); }, ""},
      // Whatever bytes the store still holds, these only say where a file was.
      {"by reference", [](memory::Attachment& a) { WithMethod(a, ATTACH_BY_REFERENCE).SetData(BytesOf(kJpeg)); },
       ""},
      {"by reference only", [](memory::Attachment& a) { WithMethod(a, ATTACH_BY_REF_ONLY).SetData(BytesOf(kJpeg)); },
       ""},
      {"no attachment method", [](memory::Attachment& a) { WithMethod(a, ATTACH_NO_ATTACHMENT); }, ""},
  };
}

struct CardWriter {
  const char* name;
  std::function<std::unique_ptr<MIMEContactWriter>()> make;
  const char* encoding;
};

std::vector<CardWriter> Writers() {
  return {
      {"UTF-8", [] { return std::make_unique<MIMEContactWriter>(kTargetContactFormatStandard, true); }, "utf-8"},
      {"UTF-16BE", [] { return std::make_unique<MIMEContactWriterBE>(kTargetContactFormatStandard); }, "utf-16"},
  };
}

std::vector<std::string> PhotoLines(const VobjectAnswer& answer) {
  std::vector<std::string> photos;
  for (const auto& card : answer.cards)
    for (const std::string& line : card)
      if (line.rfind("photo", 0) == 0) photos.push_back(line);
  return photos;
}

using PhotoMethodsTest = ContactStoreTest;

TEST_F(PhotoMethodsTest, PhotoBytesWhereTheyExistAndTheLossCountedWhereNot) {
  const bool haveVobject = ::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject");
  for (const CardWriter& w : Writers()) {
    for (const PhotoCase& c : Cases()) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      memory::Message& contact = NewContact().Set(kSubject, u"Ann");
      memory::Attachment& photo = contact.AddAttachment().Set(kAttachContactPhoto, true).Set(kAttachExtension, u".jpg");
      c.make(photo);
      const std::unique_ptr<MIMEContactWriter> writer = w.make();
      std::ostringstream out;
      ASSERT_EQ(writer->WriteContact(out, contact.Open().get(), u"1"), S_OK);
      const std::string card = out.str();
      const bool written = !c.readBack.empty();
      EXPECT_EQ(writer->PhotosLeftOut(), written ? 0u : 1u);
      if (!written) {
        const std::string wide = w.encoding == std::string("utf-16") ? ToUtf16BE(u"PHOTO") : "photo";
        EXPECT_THAT(card, Not(HasSubstr(wide)));
      }
      if (!haveVobject) continue;
      const VobjectAnswer answer = ReadWithVobject(card, w.encoding);
      EXPECT_TRUE(answer.readable) << answer.output;
      EXPECT_EQ(PhotoLines(answer), written ? std::vector<std::string>{c.readBack} : std::vector<std::string>{});
    }
  }
}

// A lost photo takes nothing from the next one: each is judged on its own.
TEST_F(PhotoMethodsTest, LostPhotoBesideAReadableOne) {
  for (const CardWriter& w : Writers()) {
    SCOPED_TRACE(w.name);
    memory::Message& contact = NewContact().Set(kSubject, u"Ann");
    WithMethod(AddPhoto(contact, u".jpg", BytesOf(kJpeg)), ATTACH_BY_REFERENCE);
    AddPhoto(contact, u".jpg", BytesOf(kJpeg));
    contact.AddAttachment().Set(kAttachContactPhoto, true).SetOle(memory::BytesSource(Bytes{}));
    const std::unique_ptr<MIMEContactWriter> writer = w.make();
    std::ostringstream out;
    ASSERT_EQ(writer->WriteContact(out, contact.Open().get(), u"1"), S_OK);
    EXPECT_EQ(writer->PhotosLeftOut(), 2u);
    if (!::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) continue;
    const VobjectAnswer answer = ReadWithVobject(out.str(), w.encoding);
    EXPECT_TRUE(answer.readable) << answer.output;
    EXPECT_EQ(PhotoLines(answer), std::vector<std::string>{"photo;type=jpeg=bytes:14:ffd8ffe020746865"});
  }
}

}  // namespace
}  // namespace Morwick::vcard_test
