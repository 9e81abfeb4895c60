// Values that a memory store serves as streams without holding them: a 200 MB attachment or a
// 16 MB body is described by its size and a way to produce any piece of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/mapi/property_bag.h"

namespace Morwick::platform::memory {

class StreamSource {
 public:
  virtual ~StreamSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies the `count` bytes that start at `offset` into `out`; callers stay within Size().
  virtual void Fill(std::uint64_t offset, BYTE* out, std::size_t count) const = 0;
};
using StreamSourcePtr = std::shared_ptr<const StreamSource>;

// The bytes themselves (held once, shared by every stream opened on them).
StreamSourcePtr BytesSource(Bytes bytes);
// UTF-16LE text without a terminator, as PT_UNICODE property streams hold it.
StreamSourcePtr TextSource(const std::u16string& text);
// `pattern` repeated up to `size` bytes; byte i is pattern[i % pattern.size()].
StreamSourcePtr PatternSource(Bytes pattern, std::uint64_t size);
// Bytes made on demand by `fill(offset, out, count)`.
using FillFunction = std::function<void(std::uint64_t offset, BYTE* out, std::size_t count)>;
StreamSourcePtr GeneratedSource(std::uint64_t size, FillFunction fill);

// The whole value; only for small sources (values answered inline, conversions).
Bytes ReadWhole(const StreamSource& source);

}  // namespace Morwick::platform::memory
