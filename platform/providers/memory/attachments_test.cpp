// Attachments by value, embedded messages and OLE objects, opened as the mail writer opens them.
#include <gtest/gtest.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::GetProps;
using testing::OpenStream;
using testing::ReadStream;
using testing::TextOf;

// The pointer starts as null, so a call that fails without setting it yields an empty ComPtr,
// which the tests check as a bool. The HRESULT is passed on only to callers that give hr.
ComPtr<IAttach> OpenAttachment(IMessage* message, ULONG number, HRESULT* hr = nullptr) {
  LPATTACH attach = nullptr;
  const HRESULT result = message->OpenAttach(number, nullptr, 0, &attach);
  if (hr != nullptr) *hr = result;
  return ComPtr<IAttach>(attach);
}

// The static_cast matches the interface id asked for in OpenProperty; change one and the other
// must follow.
ComPtr<IMessage> OpenEmbedded(IAttach* attach, HRESULT* hr = nullptr) {
  LPUNKNOWN unknown = nullptr;
  const HRESULT result = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, &unknown);
  if (hr != nullptr) *hr = result;
  return ComPtr<IMessage>(static_cast<IMessage*>(unknown));
}

class Attachments : public ::testing::Test {
 protected:
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  // A reference into the store, not a copy: attachments that a test adds here are seen through the
  // IMessage it opens afterwards.
  Message& message_ = store_->Root().AddFolder(u"Inbox").AddMessage().Set(PR_SUBJECT_W, u"outer");
};

TEST_F(Attachments, ByValueDataReadsBackThroughOpenAttach) {
  message_.AddAttachment(u"report.pdf", Bytes{'%', 'P', 'D', 'F'}).Set(PR_ATTACH_MIME_TAG_W, u"application/pdf");
  ComPtr<IMessage> opened = message_.Open();
  auto attach = OpenAttachment(opened.get(), 0);
  ASSERT_TRUE(attach);
  const auto props = GetProps(attach.get(), {PR_ATTACH_METHOD, PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_MIME_TAG_W,
                                             PR_ATTACH_NUM, PR_ATTACH_SIZE});
  ASSERT_EQ(props.hr, S_OK);
  EXPECT_EQ(props[0].Value.l, static_cast<LONG>(ATTACH_BY_VALUE));
  EXPECT_EQ(TextOf(props[1]), u"report.pdf");
  EXPECT_EQ(TextOf(props[2]), u"application/pdf");
  EXPECT_EQ(props[3].Value.l, 0);
  // PR_ATTACH_SIZE adds the stored properties, such as the file name, to the four data bytes, so
  // only a lower bound is checked.
  EXPECT_GE(props[4].Value.l, 4);
  auto data = OpenStream(attach.get(), PR_ATTACH_DATA_BIN);
  ASSERT_TRUE(data);
  EXPECT_EQ(ReadStream(data.get(), 3).bytes, (Bytes{'%', 'P', 'D', 'F'}));
}

TEST_F(Attachments, EmbeddedMessagesNestWithTheirOwnParts) {
  Message& inner = message_.AddAttachment().Set(PR_ATTACH_LONG_FILENAME_W, u"fwd.msg").Embedded();
  inner.Set(PR_SUBJECT_W, u"inner").Set(PR_BODY_W, u"inner body");
  inner.AddRecipient(1, u"Dave", u"dave@example.com");
  inner.AddAttachment().Embedded().Set(PR_SUBJECT_W, u"innermost");
  ComPtr<IMessage> opened = message_.Open();
  auto attach = OpenAttachment(opened.get(), 0);
  const auto method = GetProps(attach.get(), {PR_ATTACH_METHOD, PR_ATTACH_DATA_OBJ});
  // The test never sets the method; it follows from the call to Embedded().
  EXPECT_EQ(method[0].Value.l, static_cast<LONG>(ATTACH_EMBEDDED_MSG));
  // The message itself cannot be returned as a value, so GetProps only shows that the object
  // exists, and OpenEmbedded then fetches it.
  EXPECT_EQ(PROP_TYPE(method[1].ulPropTag), PT_OBJECT);
  auto embedded = OpenEmbedded(attach.get());
  ASSERT_TRUE(embedded);
  const auto props = GetProps(embedded.get(), {PR_SUBJECT_W, PR_ENTRYID, PR_HASATTACH});
  EXPECT_EQ(TextOf(props[0]), u"inner");
  EXPECT_EQ(props[1].Value.err, MAPI_E_NOT_FOUND);  // embedded messages have no entry id
  // True because of the innermost message, which hangs on an attachment of this one.
  EXPECT_EQ(props[2].Value.b, 1);
  auto innermostAttach = OpenAttachment(embedded.get(), 0);
  auto innermost = OpenEmbedded(innermostAttach.get());
  ASSERT_TRUE(innermost);
  EXPECT_EQ(TextOf(GetProps(innermost.get(), {PR_SUBJECT_W})[0]), u"innermost");
  LPMAPITABLE table = nullptr;
  ASSERT_EQ(embedded->GetRecipientTable(MAPI_UNICODE, &table), S_OK);
  ComPtr<IMAPITable> recipients(table);
  // The one row is Dave. The outer message has no recipients, so a table of the wrong message
  // would have no rows.
  EXPECT_EQ(testing::ReadTable(table, {PR_DISPLAY_NAME_W}).rows.size(), 1u);
}

TEST_F(Attachments, OleObjectsServeTheirStorageAsAStream) {
  message_.AddAttachment().SetOle(BytesSource({0xD0, 0xCF, 0x11, 0xE0}));
  ComPtr<IMessage> opened = message_.Open();
  auto attach = OpenAttachment(opened.get(), 0);
  EXPECT_EQ(GetProps(attach.get(), {PR_ATTACH_METHOD})[0].Value.l, static_cast<LONG>(ATTACH_OLE));
  // The tag is the one used for embedded messages; the interface asked for decides what is opened.
  // Here a stream succeeds, while IMessage is refused below because there is no embedded message.
  auto storage = OpenStream(attach.get(), PR_ATTACH_DATA_OBJ);
  ASSERT_TRUE(storage);
  EXPECT_EQ(ReadStream(storage.get()).bytes, (Bytes{0xD0, 0xCF, 0x11, 0xE0}));
  HRESULT hr = S_OK;
  EXPECT_FALSE(OpenEmbedded(attach.get(), &hr));
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  EXPECT_FALSE(OpenStream(attach.get(), PR_ATTACH_DATA_BIN, &hr));
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
}

TEST_F(Attachments, AttachmentsAreFoundByTheirNumber) {
  message_.AddAttachment(u"zero", Bytes{0});
  message_.AddAttachment(u"seven", Bytes{7}).Set(PR_ATTACH_NUM, 7);
  ComPtr<IMessage> opened = message_.Open();
  HRESULT hr = S_OK;
  // There are two attachments, yet number 1 does not exist: the second was given number 7, and
  // OpenAttach goes by number, not by position.
  EXPECT_FALSE(OpenAttachment(opened.get(), 1, &hr));
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  auto seven = OpenAttachment(opened.get(), 7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(TextOf(GetProps(seven.get(), {PR_ATTACH_LONG_FILENAME_W})[0]), u"seven");
}

TEST_F(Attachments, OpenFaultsRefuseTheAttachmentOrItsMessage) {
  Attachment& first = message_.AddAttachment(u"a", Bytes{1});
  Attachment& second = message_.AddAttachment();
  second.Embedded().Set(PR_SUBJECT_W, u"inner");
  // The two faults sit at different levels. The one on the attachment makes OpenAttach fail, while
  // the one on the embedded message lets its attachment open and only makes OpenProperty fail.
  first.Faults().FailCall("Open", MAPI_E_CORRUPT_DATA);
  second.EmbeddedMessage()->Faults().FailCall("Open", MAPI_E_CORRUPT_DATA);
  ComPtr<IMessage> opened = message_.Open();
  HRESULT hr = S_OK;
  EXPECT_FALSE(OpenAttachment(opened.get(), 0, &hr));
  EXPECT_EQ(hr, MAPI_E_CORRUPT_DATA);
  auto attach = OpenAttachment(opened.get(), 1);
  ASSERT_TRUE(attach);
  EXPECT_FALSE(OpenEmbedded(attach.get(), &hr));
  EXPECT_EQ(hr, MAPI_E_CORRUPT_DATA);
}

// A 200 MB attachment is described, never built; its size is known without reading it.
TEST_F(Attachments, HugeDataIsServedFromItsSource) {
  constexpr std::uint64_t kSize = 200ull * 1000 * 1000;
  message_.AddAttachment().Set(PR_ATTACH_LONG_FILENAME_W, u"huge.bin").SetDataStream(PatternSource({1, 2, 3}, kSize));
  ComPtr<IMessage> opened = message_.Open();
  auto attach = OpenAttachment(opened.get(), 0);
  const auto props = GetProps(attach.get(), {PR_ATTACH_SIZE, PR_ATTACH_DATA_BIN});
  // 200,000,000 is below the PT_LONG maximum of 2,147,483,647, so the size arrives uncapped and
  // can be compared directly.
  EXPECT_GE(static_cast<std::uint64_t>(props[0].Value.l), kSize);
  // Data this large is not returned inline. The error takes the place of the value, and a reader
  // has to open the property as a stream, as the next step does.
  EXPECT_EQ(props[1].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
  auto data = OpenStream(attach.get(), PR_ATTACH_DATA_BIN);
  ULARGE_INTEGER end{};
  LARGE_INTEGER zero{};
  ASSERT_EQ(data->Seek(zero, STREAM_SEEK_END, &end), S_OK);
  EXPECT_EQ(end.QuadPart, kSize);
  LARGE_INTEGER back;
  // Four bytes before the end is offset 199,999,996, which leaves remainder 1 when divided by 3,
  // so reading starts at the second byte of the pattern.
  back.QuadPart = -4;
  ASSERT_EQ(data->Seek(back, STREAM_SEEK_END, nullptr), S_OK);
  BYTE tail[8];
  ULONG read = 0;
  // Eight bytes are asked for and four are left: a short read at the end still returns S_OK, and
  // only the count tells how much of tail is filled.
  ASSERT_EQ(data->Read(tail, sizeof tail, &read), S_OK);
  ASSERT_EQ(read, 4u);
  // 200,000,000 = 3 * 66,666,666 + 2: the pattern ends after its second byte.
  EXPECT_EQ(Bytes(tail, tail + 4), (Bytes{2, 3, 1, 2}));
}

}  // namespace
}  // namespace Morwick::platform::memory
