// The sample stores for the reader's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A reader test without its sample skips, and fails in CI, through TESSALY_SKIP_OR_FAIL.
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::platform::pst {

// Every sample store of the pst and ost sample folders, sorted; empty when they are absent.
std::vector<std::filesystem::path> SamplePstFiles();
// One sample by file name; empty path when absent.
std::filesystem::path SamplePstFile(const std::string& name);

// A copy of `source` at `copy` in which the first data block of node `nid` was changed by
// `edit` (on its decoded bytes; the size stays), encoded again with a checksum that matches,
// so that the reader sees a sound block with the changed content. False when `edit` refuses
// (returns false) or the node is not found.
bool CopyWithEditedNode(const std::filesystem::path& source, const std::filesystem::path& copy, std::uint32_t nid,
                        const std::function<bool(std::vector<std::uint8_t>&)>& edit);

// An edit for CopyWithEditedNode: the first property record whose id and type are `record`
// (its first four bytes) is pointed at a heap allocation the block does not have. False when
// the block holds no such record.
bool PointRecordAtMissingAllocation(std::vector<std::uint8_t>& data, const std::uint8_t (&record)[4]);

}  // namespace Morwick::platform::pst
