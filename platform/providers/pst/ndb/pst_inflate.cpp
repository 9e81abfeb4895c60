#include "platform/providers/pst/ndb/pst_inflate.h"

#include <libdeflate.h>

namespace Morwick::platform::pst {
namespace {

// One decompressor per thread: a store of a hundred thousand messages inflates hundreds of
// thousands of blocks, and libdeflate inflates a whole buffer at once some twice as fast as
// zlib's streaming inflate, checksum included.
class Decompressor {
 public:
  Decompressor() : d_(libdeflate_alloc_decompressor()) {}
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (d_ != nullptr) libdeflate_free_decompressor(d_);
  }
  libdeflate_decompressor* Get() const { return d_; }

 private:
  libdeflate_decompressor* d_;
};

}  // namespace

ByteVector InflateBlock(ByteSpan stored, std::size_t size) {
  ByteVector out(size);
  InflateBlockInto(stored, out);
  return out;
}

void InflateBlockInto(ByteSpan stored, std::span<std::uint8_t> out) {
  static thread_local Decompressor decompressor;
  if (decompressor.Get() == nullptr) throw CorruptData("compressed block could not be inflated");
  // A stream that would write more than the block says fails for want of space, instead of
  // being cut to fit; one that ends short fails on its size. Bytes after the stream's end are
  // ignored, as a streaming inflate ignores them.
  std::size_t consumed = 0;
  std::size_t written = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor.Get(), stored.data(), stored.size(),
                                                                 out.data(), out.size(), &consumed, &written);
  if (result != LIBDEFLATE_SUCCESS || written != out.size())
    throw CorruptData("compressed block does not inflate to its size");
}

}  // namespace Morwick::platform::pst
