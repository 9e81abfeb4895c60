// An OLE object's storage written into a store comes back through the provider as the stream of
// PR_ATTACH_DATA_OBJ, whatever its size; an embedded message beside it still opens as a message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_codes.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_message_walk_testutil.h"
#include "platform/providers/pst/writer/pst_writer.h"

namespace Morwick::platform::pst {
namespace {

namespace fs = std::filesystem;

// The shift term adds one every 512 bytes. Without it the values would repeat every 256 bytes,
// because 256 * 131 is 0 in the low byte. With seed 1, offset 0 gives 7 and offset 512 gives 8.
std::uint8_t StorageByte(std::uint64_t at, std::size_t seed) {
  return static_cast<std::uint8_t>((at * 131 + seed * 7 + (at >> 9)) & 0xFF);
}

AttachmentSpec OleAttachment(std::uint64_t size, std::size_t seed) {
  AttachmentSpec a;
  a.props.Set(PR_ATTACH_METHOD, std::int32_t{ATTACH_OLE});
  a.props.Set(PR_ATTACH_LONG_FILENAME_W, std::u16string(u"object.bin"));
  auto storage = std::make_shared<LargeValue>();
  storage->size = size;
  // The seed is captured by value because the callback runs after this function has returned. Each
  // byte follows from its absolute offset, so the writer may ask for pieces of whatever length.
  storage->read = [seed](std::uint64_t offset, std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = StorageByte(offset + i, seed);
  };
  a.storage = storage;
  return a;
}

// Sizes in the heap's reach, in one block, and across many blocks.
constexpr std::uint64_t kSizes[] = {16, 6000, 300000};

// Attachments 0 to 2 hold the storages in the order of kSizes and attachment 3 the embedded
// message; CheckObjects relies on these positions. The process id in the name keeps test runs in
// parallel apart.
fs::path WriteStore() {
  const fs::path path = fs::path(::testing::TempDir()) / ("pst_writer_ole_" + std::to_string(::getpid()) + ".pst");
  PstWriter writer(path, PstWriterOptions{});
  const FolderId inbox = writer.AddFolder(writer.IpmSubtree(), u"Inbox", u"IPF.Note");
  MessageSpec mail;
  mail.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
  mail.props.Set(PR_SUBJECT_W, std::u16string(u"objects"));
  for (std::size_t i = 0; i < std::size(kSizes); ++i) mail.attachments.push_back(OleAttachment(kSizes[i], i));
  auto inner = std::make_shared<MessageSpec>();
  inner->props.Set(PR_SUBJECT_W, std::u16string(u"inner"));
  AttachmentSpec embedded;
  embedded.props.Set(PR_ATTACH_METHOD, std::int32_t{ATTACH_EMBEDDED_MSG});
  embedded.embedded = inner;
  mail.attachments.push_back(embedded);
  writer.AddMessage(inbox, mail);
  writer.Finish();
  return path;
}

// A failed read ends the loop just as the end of the stream does, so callers must compare the size
// of the result with what they expect.
std::vector<std::uint8_t> ReadAllOf(IStream* stream) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t piece[4096];
  for (;;) {
    ULONG read = 0;
    if (stream->Read(piece, sizeof piece, &read) != S_OK || read == 0) break;
    bytes.insert(bytes.end(), piece, piece + read);
  }
  return bytes;
}

// A failed ASSERT leaves only this function; the test that called it goes on to its own checks.
void CheckObjects(IMessage* message) {
  for (ULONG n = 0; n < std::size(kSizes); ++n) {
    SCOPED_TRACE(kSizes[n]);
    ComPtr<IAttach> attach;
    ASSERT_EQ(message->OpenAttach(n, nullptr, 0, attach.put()), S_OK);
    IUnknown* opened = nullptr;
    ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IStream, 0, 0, &opened), S_OK);
    ComPtr<IStream> storage(static_cast<IStream*>(opened));
    const std::vector<std::uint8_t> bytes = ReadAllOf(storage.get());
    ASSERT_EQ(bytes.size(), kSizes[n]);
    std::size_t wrong = 0;
    // Mismatches are counted and reported once, so a misplaced block does not print a failure for
    // each of up to 300000 bytes.
    for (std::size_t i = 0; i < bytes.size(); ++i) wrong += bytes[i] != StorageByte(i, n) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    // The object is no binary value: a reader asking for one is told there is none.
    opened = nullptr;
    EXPECT_EQ(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &opened), MAPI_E_NOT_FOUND);
    EXPECT_EQ(opened, nullptr);
  }
  ComPtr<IAttach> attach;
  // The index equals the number of storages, 3, which is the embedded message added after them.
  ASSERT_EQ(message->OpenAttach(static_cast<ULONG>(std::size(kSizes)), nullptr, 0, attach.put()), S_OK);
  IUnknown* opened = nullptr;
  EXPECT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, &opened), S_OK);
  // The raw pointer holds a reference that nothing else gives back. It may still be null here,
  // since the EXPECT above does not stop the function.
  if (opened != nullptr) opened->Release();
}

TEST(PstWriterOle, TheStorageComesBackAsTheObjectsStream) {
  const fs::path path = WriteStore();
  std::size_t messages = 0;
  EXPECT_TRUE(WalkMessages(path, 10, [&](WalkedMessage& walked) {
    ++messages;
    CheckObjects(walked.Message());
    return true;
  }));
  // CheckObjects runs only inside the callback, so without this count a walk that found no message
  // would pass.
  EXPECT_EQ(messages, 1u);
  fs::remove(path);
}

}  // namespace
}  // namespace Morwick::platform::pst
