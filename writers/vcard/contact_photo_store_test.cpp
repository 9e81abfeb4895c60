// Contact photos as a store file holds them, read through the store's own provider: an OLE
// object's image comes from its object value, which the provider gives as a stream, and an
// attachment that only names a file gives no PHOTO line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_message_walk_testutil.h"
#include "platform/providers/pst/writer/pst_writer.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/vcard/mime_contact_writer.h"
#include "writers/vcard/mime_contact_writer_be.h"
#include "writers/vcard/vcard_testutil.h"

namespace Morwick::vcard_test {
namespace {

namespace fs = std::filesystem;
namespace pst = Morwick::platform::pst;

constexpr ULONG kLongPathTag = PROP_TAG(PT_UNICODE, 0x370D);  // PR_ATTACH_LONG_PATHNAME_W

const Bytes kJpeg = BytesOf("\xFF\xD8\xFF\xE0 by value");
const Bytes kPng = BytesOf(std::string_view("\x89PNG\r\n\x1A\n\0\0\0\rIHDR object", 23));

pst::AttachmentSpec Photo(std::int32_t method) {
  pst::AttachmentSpec a;
  a.props.Set(PR_ATTACH_METHOD, method);
  a.props.Set(kAttachExtension, std::u16string(u".jpg"));
  a.props.Set(kAttachContactPhoto, true);
  return a;
}

std::shared_ptr<const platform::pst::LargeValue> Storage(const Bytes& bytes) {
  auto value = std::make_shared<platform::pst::LargeValue>();
  value->size = bytes.size();
  value->read = [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  };
  return value;
}

fs::path WriteStore() {
  const fs::path path = fs::path(::testing::TempDir()) / ("contact_photo_" + std::to_string(::getpid()) + ".pst");
  pst::PstWriter writer(path, pst::PstWriterOptions{});
  const pst::FolderId contacts = writer.AddFolder(writer.IpmSubtree(), u"Contacts", u"IPF.Contact");
  pst::MessageSpec contact;
  contact.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Contact"));
  contact.props.Set(PR_SUBJECT_W, std::u16string(u"Ann"));
  contact.props.Set(PR_HASATTACH, true);
  pst::AttachmentSpec byValue = Photo(static_cast<std::int32_t>(ATTACH_BY_VALUE));
  byValue.props.Set(PR_ATTACH_DATA_BIN, kJpeg);
  contact.attachments.push_back(byValue);
  pst::AttachmentSpec object = Photo(static_cast<std::int32_t>(ATTACH_OLE));
  object.storage = Storage(kPng);
  contact.attachments.push_back(object);
  pst::AttachmentSpec emptyObject = Photo(static_cast<std::int32_t>(ATTACH_OLE));
  emptyObject.storage = Storage(Bytes{});
  contact.attachments.push_back(emptyObject);
  pst::AttachmentSpec reference = Photo(static_cast<std::int32_t>(ATTACH_BY_REFERENCE));
  reference.props.Set(kLongPathTag, std::u16string(u"C:\\Photos\\ann.jpg"));
  contact.attachments.push_back(reference);
  writer.AddMessage(contacts, contact);
  writer.Finish();
  return path;
}

TEST(ContactPhotoStore, ObjectPhotosFromTheirStreamAndNoEmptyLines) {
  const fs::path path = WriteStore();
  struct Written {
    std::string card;
    const char* encoding;
    std::uint32_t lost;
  };
  std::vector<Written> cards;
  EXPECT_TRUE(pst::WalkMessages(path, 10, [&](pst::WalkedMessage& walked) {
    MIMEContactWriter utf8(kTargetContactFormatStandard, true);
    MIMEContactWriterBE wide(kTargetContactFormatStandard);
    for (MIMEContactWriter* writer : {&utf8, static_cast<MIMEContactWriter*>(&wide)}) {
      std::ostringstream out;
      writer->WriteContact(out, walked.Message(), u"1");
      cards.push_back({out.str(), writer == &utf8 ? "utf-8" : "utf-16", writer->PhotosLeftOut()});
    }
    return true;
  }));
  fs::remove(path);
  ASSERT_EQ(cards.size(), 2u);
  const bool haveVobject = ::Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject");
  for (const Written& w : cards) {
    SCOPED_TRACE(w.encoding);
    EXPECT_EQ(w.lost, 2u);
    if (!haveVobject) continue;
    const VobjectAnswer answer = ReadWithVobject(w.card, w.encoding);
    ASSERT_TRUE(answer.readable) << answer.output;
    ASSERT_EQ(answer.cards.size(), 1u);
    std::vector<std::string> photos;
    for (const std::string& line : answer.cards.front())
      if (line.rfind("photo", 0) == 0) photos.push_back(line);
    EXPECT_EQ(photos, (std::vector<std::string>{"photo;type=jpeg=bytes:13:ffd8ffe020627920",
                                                "photo;type=png=bytes:23:89504e470d0a1a0a"}));
  }
}

}  // namespace
}  // namespace Morwick::vcard_test
