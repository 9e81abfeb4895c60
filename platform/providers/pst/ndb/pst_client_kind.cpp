#include "platform/providers/pst/ndb/pst_client_kind.h"

#include <array>
#include <fstream>

namespace Morwick::platform::pst {
namespace {

// wMagicClient sits after the four-byte magic and the four-byte CRC.
constexpr std::streamoff kClientMagicOffset = 8;
constexpr std::array<char, 2> kOstClientMagic{'S', 'O'};

}  // namespace

bool IsOfflineStoreFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, 2> magic{};
  if (!file.seekg(kClientMagicOffset) || !file.read(magic.data(), magic.size())) return false;
  return magic == kOstClientMagic;
}

}  // namespace Morwick::platform::pst
