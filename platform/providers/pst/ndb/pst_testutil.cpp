#include "platform/providers/pst/ndb/pst_testutil.h"

#include <algorithm>
#include <cstdio>

#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/providers/pst/ndb/pst_crypt.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace Morwick::platform::pst {

std::vector<std::filesystem::path> SamplePstFiles() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"pst", "ost"}) {
    const std::filesystem::path dir = std::filesystem::path(TESSALY_TESTDATA_DIR) / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.path().extension() == ".pst" || entry.path().extension() == ".ost") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path SamplePstFile(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(TESSALY_TESTDATA_DIR) / "pst" / name;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::filesystem::path();
}

bool CopyWithEditedNode(const std::filesystem::path& source, const std::filesystem::path& copy, std::uint32_t nid,
                        const std::function<bool(std::vector<std::uint8_t>&)>& edit) {
  std::shared_ptr<const NodeDatabase> db;
  if (NodeDatabase::Open(source, db) != OpenVerdict::kOk) return false;
  const auto node = db->FindNode(nid);
  const auto block = node ? db->FindBlock(node->bidData) : std::nullopt;
  if (!block || IsInternalBid(block->bid) || block->Compressed()) return false;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(std::filesystem::file_size(source)));
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) return false;
  const bool read = std::fread(file.data(), 1, file.size(), in) == file.size();
  std::fclose(in);
  if (!read) return false;
  std::uint8_t* raw = file.data() + block->ib;
  std::vector<std::uint8_t> data(raw, raw + block->cb);
  const CryptMethod crypt = db->GetHeader().crypt;
  DecodeBlock(crypt, block->bid, data);
  if (!edit(data) || data.size() != block->cb) return false;
  EncodeBlock(crypt, block->bid, data);
  std::copy(data.begin(), data.end(), raw);
  // The checksum sits in the trailer after the padded data.
  const Header& header = db->GetHeader();
  const BlockLayout& layout = BlockLayoutOf(header);
  const std::size_t trailer = BlockSpan(*block, header) - layout.trailerSize;
  const std::uint32_t crc = ComputeCrc(0, data);
  const std::size_t crcAt = trailer + layout.crcAt;
  for (int i = 0; i < 4; ++i) raw[crcAt + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  std::fclose(out);
  return written;
}

bool PointRecordAtMissingAllocation(std::vector<std::uint8_t>& data, const std::uint8_t (&record)[4]) {
  auto at = std::search(data.begin(), data.end(), std::begin(record), std::end(record));
  if (at == data.end() || data.end() - at < 8) return false;
  at[4] = 0xE0;
  at[5] = 0xFF;
  at[6] = 0x00;
  at[7] = 0x00;
  return true;
}

}  // namespace Morwick::platform::pst
