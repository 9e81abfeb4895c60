#include "writers/mime/mime_fixture_testutil.h"

#include "platform/win32/win32_time.h"
#include "writers/mime/mime_tags.h"

namespace Morwick::mime_test {

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes BinaryBytes(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<BYTE>(state >> 24);
  }
  return bytes;
}

MailWriterTest::MailWriterTest() = default;

void SetBody(memory::Message& message, const std::u16string& text) {
  message.SetStream(PR_BODY_W, memory::TextSource(text));
}

void SetHtml(memory::Message& message, std::string_view html) {
  message.SetStream(PR_HTML, memory::BytesSource(BytesOf(html)));
}

memory::Attachment& AddFile(memory::Message& message, std::u16string fileName, std::u16string mimeTag, Bytes data) {
  memory::Attachment& attachment = message.AddAttachment(std::move(fileName), std::move(data));
  if (!mimeTag.empty()) attachment.Set(PR_ATTACH_MIME_TAG_W, mimeTag);
  return attachment;
}

memory::Attachment& AddInlineImage(memory::Message& message, std::u16string contentId, Bytes data) {
  memory::Attachment& attachment = AddFile(message, u"image.png", u"image/png", std::move(data));
  attachment.Set(PR_ATTACH_CONTENT_ID_W, contentId);
  return attachment;
}

}  // namespace Morwick::mime_test
