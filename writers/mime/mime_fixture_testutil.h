// A memory store, a pinned zone and a pinned clock for the mail writer tests: with the clock at
// 10:20:30.000 UTC the first message a new writer writes carries boundary number 169090561.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/win32/utc_time_testutil.h"
#include "platform/win32/win32_hooks_testutil.h"

namespace Morwick::mime_test {

namespace memory = Morwick::platform::memory;
using Morwick::platform::Bytes;

inline constexpr const char* kFirstBoundaryNumber = "169090561";

using Morwick::platform::testing::FileTimeOf;
Bytes BytesOf(std::string_view text);
// Bytes that no text filter would leave alone: every byte value, in a scrambled order.
Bytes BinaryBytes(std::size_t size, unsigned seed = 1);

// The plain-text body as a stream, as a store keeps it.
void SetBody(memory::Message& message, const std::u16string& text);
void SetHtml(memory::Message& message, std::string_view html);
// A file by value; an empty mime tag sets none.
memory::Attachment& AddFile(memory::Message& message, std::u16string fileName, std::u16string mimeTag, Bytes data);
memory::Attachment& AddInlineImage(memory::Message& message, std::u16string contentId, Bytes data);

class MailWriterTest : public ::testing::Test {
 protected:
  MailWriterTest();

  memory::Message& NewMessage() { return _store->Root().AddMessage(); }

  Morwick::platform::testing::ScopedMachineZone _zone{"UTC"};
  Morwick::platform::testing::ScopedSystemTime _clock{2013, 3, 5, 10, 20, 30};
  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Mailbox");
};

}  // namespace Morwick::mime_test
