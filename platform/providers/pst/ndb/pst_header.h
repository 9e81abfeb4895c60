// The file header: which of the format's variants the file is, where its two B-trees start and
// how its data blocks are obfuscated.
#pragma once

#include <cstdint>

#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_crypt.h"

namespace Morwick::platform::pst {

// The 32-bit variant of Outlook 97 to 2002, the 64-bit one of Outlook 2003 on, and the 64-bit
// one with 4 KiB pages and compressible blocks that Outlook 2013 and later write for caches.
enum class FileFormat { kAnsi, kUnicode, kUnicode4k };

struct BlockRef {
  std::uint64_t bid = 0;
  std::uint64_t ib = 0;
};

struct Header {
  FileFormat format = FileFormat::kUnicode;
  std::uint16_t version = 0;
  // Outlook's offline copy of a server mailbox (an OST) rather than a personal store.
  bool offline = false;
  CryptMethod crypt = CryptMethod::kNone;
  std::uint64_t fileEof = 0;
  BlockRef nbtRoot;
  BlockRef bbtRoot;

  bool IsAnsi() const { return format == FileFormat::kAnsi; }
  bool HasLargePages() const { return format == FileFormat::kUnicode4k; }
  // Sizes that differ between the variants.
  std::size_t IdSize() const { return IsAnsi() ? 4 : 8; }
  std::size_t PageSize() const { return HasLargePages() ? 4096 : 512; }
  std::size_t PageTrailerSize() const { return IsAnsi() ? 12 : HasLargePages() ? 24 : 16; }
  std::size_t BlockTrailerSize() const { return IsAnsi() ? 12 : HasLargePages() ? 24 : 16; }
  // Blocks start on, and fill up to, a multiple of this.
  std::size_t BlockAlign() const { return HasLargePages() ? 512 : 64; }
  // Trailer included.
  std::size_t MaxBlockSize() const { return HasLargePages() ? 65536 : 8192; }
  std::size_t MaxBlockData() const { return MaxBlockSize() - BlockTrailerSize(); }
};

// A block id, byte index or other id field: 4 bytes in the 32-bit variant, 8 in the others.
inline std::uint64_t IdAt(ByteSpan data, std::size_t offset, const Header& header) {
  return header.IsAnsi() ? Le32(data, offset) : Le64(data, offset);
}

// Bytes the header parse needs from the start of the file.
inline constexpr std::size_t kHeaderReadSize = 564;

enum class HeaderVerdict { kOk, kNotAStore, kUnsupportedVersion };

// Parses the first kHeaderReadSize bytes (fewer when the file is shorter). The version is set
// whenever the magic is right, so that a refusal can name it.
HeaderVerdict ParseHeader(ByteSpan bytes, Header& header);

}  // namespace Morwick::platform::pst
