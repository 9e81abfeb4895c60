#include "platform/providers/pst/pst_inflate.h"

#include <zlib.h>

namespace tessaly::platform::pst {

ByteVector InflateBlock(ByteSpan stored, std::size_t size) {
  ByteVector out(size);
  // One byte more than asked for, so that a stream holding more than its block says fails
  // instead of being cut to fit.
  Bytef spare = 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw CorruptData("compressed block could not be inflated");
  z.next_in = const_cast<Bytef*>(stored.data());
  z.avail_in = static_cast<uInt>(stored.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  if (rc == Z_BUF_ERROR && z.avail_out == 0) {
    z.next_out = &spare;
    z.avail_out = 1;
    rc = inflate(&z, Z_FINISH);
  }
  const bool whole = rc == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  if (!whole) throw CorruptData("compressed block does not inflate to its size");
  return out;
}

}  // namespace tessaly::platform::pst
