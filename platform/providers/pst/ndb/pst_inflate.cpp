#include "platform/providers/pst/ndb/pst_inflate.h"

#include <zlib.h>

namespace Morwick::platform::pst {
namespace {

// One inflate state per thread, reset for each block: a store of a hundred thousand messages
// inflates hundreds of thousands of blocks, and a fresh state allocates its window each time.
class Inflater {
 public:
  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ready_) inflateEnd(&z_);
  }

  // Null when zlib cannot start.
  z_stream* Fresh() {
    if (!ready_) ready_ = inflateInit(&z_) == Z_OK;
    else if (inflateReset(&z_) != Z_OK) return nullptr;
    return ready_ ? &z_ : nullptr;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
};

}  // namespace

ByteVector InflateBlock(ByteSpan stored, std::size_t size) {
  static thread_local Inflater inflater;
  z_stream* z = inflater.Fresh();
  if (z == nullptr) throw CorruptData("compressed block could not be inflated");
  ByteVector out(size);
  // One byte more than asked for, so that a stream holding more than its block says fails
  // instead of being cut to fit.
  Bytef spare = 0;
  z->next_in = const_cast<Bytef*>(stored.data());
  z->avail_in = static_cast<uInt>(stored.size());
  z->next_out = out.data();
  z->avail_out = static_cast<uInt>(out.size());
  int rc = inflate(z, Z_FINISH);
  if (rc == Z_BUF_ERROR && z->avail_out == 0) {
    z->next_out = &spare;
    z->avail_out = 1;
    rc = inflate(z, Z_FINISH);
  }
  if (rc != Z_STREAM_END || z->total_out != size) throw CorruptData("compressed block does not inflate to its size");
  return out;
}

}  // namespace Morwick::platform::pst
