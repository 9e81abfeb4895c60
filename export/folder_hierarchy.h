// The store's folder tree recreated under the output folder, and the advance test that the
// tree will not be too deep for the path limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Morwick {
class MAPIFolder;
class PSTSession;
}  // namespace Morwick

namespace Morwick::Utilities {

inline constexpr std::int32_t kNoSuffix = -1;
inline constexpr std::int32_t kStoreNameLimit = 64;
inline constexpr std::int32_t kFolderNameLimit = 60;
inline constexpr std::int32_t kSubjectNameLimit = 60;
// The longest path, in UTF-8 bytes with its terminator, that the file system takes.
inline constexpr std::size_t kMaxPathBytes = 4096;

// The folder and its ancestors top down, without the store's top folder (its place on disk
// is taken by the store's name).
std::vector<const MAPIFolder*> FolderChain(const MAPIFolder& mapiFolder);

// The PST session the folder's store was opened through, or null.
const PSTSession* OwningPSTSession(const MAPIFolder& mapiFolder);
// The file's name: the part of the path after its last separator, "\" or "/".
std::u16string PSTFileName(std::u16string_view pstFilePath);

// The tested directory path when it takes kMaxPathBytes or more, else none.
std::optional<std::u16string> ValidateMaxPathLength(const MAPIFolder& mapiFolder, const std::u16string& rootDiskFolder);

// Creates root / [PST file] / store / folder levels and returns the deepest; none when the root
// is not an existing directory. A new store or PST file takes the first free " (n)" suffix and
// records n; later folders of the same one reuse the recorded suffix. A folder level that would
// take the path past kMaxPathBytes, with room left for a file name, gets a shorter name; each
// such folder's path and its new name, joined by " -> ", are added to `shortened` when given;
// the directories that did not exist yet are added to `made`, top down, when given.
std::optional<std::filesystem::path> CreateFolderHierarchy(const MAPIFolder& mapiFolder,
                                                           const std::filesystem::path& rootDiskFolder,
                                                           bool createNewStoreDirectory, std::int32_t& lastStoreSuffix,
                                                           bool newPST, std::int32_t& lastPSTSuffixP,
                                                           std::vector<std::u16string>* shortened = nullptr,
                                                           std::vector<std::filesystem::path>* made = nullptr);

}  // namespace Morwick::Utilities
