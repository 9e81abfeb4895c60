/*
 * Supplies stream values from held bytes, from text turned into held bytes, from a repeated
 * pattern or from a function. They share one Size and Fill interface, so a reader takes pieces at
 * chosen offsets without knowing which kind it has. Fill does no bounds check of its own: the
 * reader clamps the range to Size() first.
 */
#include "platform/providers/memory/stream_source.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Morwick::platform::memory {
namespace {

class HeldBytes final : public StreamSource {
 public:
  explicit HeldBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  void Fill(std::uint64_t offset, BYTE* out, std::size_t count) const override {
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (count != 0) std::memcpy(out, bytes_.data() + offset, count);
  }

 private:
  Bytes bytes_;
};

class RepeatedPattern final : public StreamSource {
 public:
  RepeatedPattern(Bytes pattern, std::uint64_t size) : pattern_(std::move(pattern)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void Fill(std::uint64_t offset, BYTE* out, std::size_t count) const override {
    const std::size_t period = pattern_.size();
    // Only the first piece can start inside the pattern; later ones start at 0. With pattern
    // "abc", offset 4 and count 5, `at` is 1, so "bc" is copied first and then "abc".
    std::size_t at = static_cast<std::size_t>(offset % period);
    while (count > 0) {
      const std::size_t piece = std::min(count, period - at);
      std::memcpy(out, pattern_.data() + at, piece);
      out += piece;
      count -= piece;
      at = 0;
    }
  }

 private:
  Bytes pattern_;
  std::uint64_t size_;
};

class Generated final : public StreamSource {
 public:
  Generated(std::uint64_t size, FillFunction fill) : size_(size), fill_(std::move(fill)) {}
  std::uint64_t Size() const override { return size_; }
  void Fill(std::uint64_t offset, BYTE* out, std::size_t count) const override {
    // The function is not called for an empty piece, so it need not handle a count of 0.
    if (count != 0) fill_(offset, out, count);
  }

 private:
  std::uint64_t size_;
  FillFunction fill_;
};

}  // namespace

StreamSourcePtr BytesSource(Bytes bytes) { return std::make_shared<HeldBytes>(std::move(bytes)); }

StreamSourcePtr TextSource(const std::u16string& text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  // Splitting by hand puts the low byte first whatever the host's byte order: U+00E9 becomes E9
  // 00. A surrogate pair is just two units.
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return BytesSource(std::move(bytes));
}

StreamSourcePtr PatternSource(Bytes pattern, std::uint64_t size) {
  if (pattern.empty() && size != 0) throw std::invalid_argument("memory store: empty stream pattern");
  return std::make_shared<RepeatedPattern>(std::move(pattern), size);
}

StreamSourcePtr GeneratedSource(std::uint64_t size, FillFunction fill) {
  // Calling an empty std::function throws at the first read; refusing it here reports the mistake
  // where the source is made.
  if (!fill) throw std::invalid_argument("memory store: stream generator without a function");
  return std::make_shared<Generated>(size, std::move(fill));
}

Bytes ReadWhole(const StreamSource& source) {
  // The whole size is allocated at once, even for a pattern or a generated value that otherwise
  // takes little memory.
  Bytes bytes(static_cast<std::size_t>(source.Size()));
  source.Fill(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace Morwick::platform::memory
