#include "export/folder_hierarchy.h"

#include <algorithm>

#include "encoding/utf8_text.h"
#include "export/file_names.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"

namespace Morwick::Utilities {
namespace {

namespace fs = std::filesystem;
using ExportText::JoinName;

// Room kept in a directory name for the " (n)" suffix of a store or PST file met again.
constexpr std::size_t kSuffixBytes = 14;

std::u16string SuffixText(std::int32_t n) { return u" (" + ExportText::Decimal(n) + u")"; }

std::u16string PSTDirectoryName(const PSTSession& session) {
  return DirectoryComponent(PSTFileName(session.PSTFilePath()), kSuffixBytes);
}

std::u16string FolderDirectoryName(const MAPIFolder& folder) {
  return DirectoryComponent(SanitizeFileName(folder.FolderName, kFolderNameLimit), 0);
}

// Room kept below the deepest directory for the files an exporter puts there.
constexpr std::size_t kFileNameRoom = 1 + kMaxComponentBytes;

// The folder levels' directory names below `path`, each cut when the path would otherwise pass
// the limit; every level keeps at least one character.
std::vector<std::u16string> FittedLevelNames(const fs::path& path, const std::vector<const MAPIFolder*>& chain,
                                             std::vector<std::u16string>* shortened) {
  std::size_t used = path.native().size() + kFileNameRoom + 1;
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::u16string name = FolderDirectoryName(*chain[i]);
    // Each level still to come needs a separator and a character.
    const std::size_t later = (chain.size() - i - 1) * 2;
    const std::size_t budget = kMaxPathBytes > used + 1 + later ? kMaxPathBytes - used - 1 - later : 1;
    if (Utf8Size(name) > budget) {
      name = DirectoryComponent(name, budget < kMaxComponentBytes ? kMaxComponentBytes - budget : 0);
      if (shortened != nullptr) shortened->push_back(chain[i]->FullFolderPath() + u" -> " + name);
    }
    used += 1 + Utf8Size(name);
    names.push_back(std::move(name));
  }
  return names;
}

// The level's directory name with its suffix: a new store or file takes the first name that
// is not a directory yet, a known one the suffix recorded for it.
std::u16string ChooseSuffixed(const fs::path& parent, const std::u16string& name, bool isNew,
                              std::int32_t& lastSuffix) {
  if (!isNew) return lastSuffix == kNoSuffix ? name : name + SuffixText(lastSuffix);
  if (!fs::is_directory(JoinName(parent, name))) return name;
  for (std::int32_t n = 1;; ++n) {
    lastSuffix = n;
    const std::u16string candidate = name + SuffixText(n);
    if (!fs::is_directory(JoinName(parent, candidate))) return candidate;
  }
}

fs::path CreateLevel(const fs::path& parent, const std::u16string& name, std::vector<fs::path>* made) {
  fs::path level = JoinName(parent, name);
  if (fs::create_directories(level) && made != nullptr) made->push_back(level);
  return level;
}

// Several levels below `parent` at once; those that did not exist go to `made`, top down. Most
// folders add one level to their parent's, so the walk up stops after a step or two.
fs::path CreateLevels(const fs::path& parent, const std::u16string& levels, std::vector<fs::path>* made) {
  fs::path deepest = JoinName(parent, levels);
  std::vector<fs::path> missing;
  if (made != nullptr)
    for (fs::path level = deepest; level != parent && !fs::exists(level); level = level.parent_path())
      missing.push_back(level);
  if (fs::create_directories(deepest) && made != nullptr) made->insert(made->end(), missing.rbegin(), missing.rend());
  return deepest;
}

}  // namespace

std::vector<const MAPIFolder*> FolderChain(const MAPIFolder& mapiFolder) {
  std::vector<const MAPIFolder*> chain;
  for (const MAPIFolder* folder = &mapiFolder; folder != nullptr && folder->ParentFolder != nullptr;
       folder = folder->ParentFolder)
    chain.push_back(folder);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

const PSTSession* OwningPSTSession(const MAPIFolder& mapiFolder) {
  if (mapiFolder.OwnerStore == nullptr) return nullptr;
  return dynamic_cast<const PSTSession*>(mapiFolder.OwnerStore->OwnerSession);
}

std::u16string PSTFileName(std::u16string_view pstFilePath) {
  const std::size_t last = pstFilePath.find_last_of(u"\\/");
  return std::u16string(last == std::u16string_view::npos ? pstFilePath : pstFilePath.substr(last + 1));
}

std::optional<std::u16string> ValidateMaxPathLength(const MAPIFolder& mapiFolder, const std::u16string& rootDiskFolder) {
  std::u16string path = rootDiskFolder;
  if (const PSTSession* session = OwningPSTSession(mapiFolder)) path += ExportText::kPathSeparator + PSTDirectoryName(*session);
  for (const MAPIFolder* folder : FolderChain(mapiFolder)) path += ExportText::kPathSeparator + FolderDirectoryName(*folder);
  if (Utf8Size(path) + 1 >= kMaxPathBytes) return path;
  return std::nullopt;
}

std::optional<fs::path> CreateFolderHierarchy(const MAPIFolder& mapiFolder, const fs::path& rootDiskFolder,
                                              bool createNewStoreDirectory, std::int32_t& lastStoreSuffix, bool newPST,
                                              std::int32_t& lastPSTSuffixP, std::vector<std::u16string>* shortened,
                                              std::vector<fs::path>* made) {
  const std::vector<const MAPIFolder*> chain = FolderChain(mapiFolder);
  if (!fs::is_directory(rootDiskFolder)) return std::nullopt;
  fs::path path = rootDiskFolder;
  if (const PSTSession* session = OwningPSTSession(mapiFolder))
    path = CreateLevel(path, ChooseSuffixed(path, PSTDirectoryName(*session), newPST, lastPSTSuffixP), made);
  const std::u16string storeName = mapiFolder.OwnerStore != nullptr ? mapiFolder.OwnerStore->StoreName : u"";
  const std::u16string storeDirectory = DirectoryComponent(SanitizeFileName(storeName, kStoreNameLimit), kSuffixBytes);
  path = CreateLevel(path, ChooseSuffixed(path, storeDirectory, createNewStoreDirectory, lastStoreSuffix), made);
  // The folder levels joined first and made in one call: a call per level would walk the path
  // once for each of them, which grows with the cube of the depth over a deep tree.
  std::u16string levels;
  for (const std::u16string& name : FittedLevelNames(path, chain, shortened)) {
    if (!levels.empty()) levels += ExportText::kPathSeparator;
    levels += name;
  }
  return levels.empty() ? path : CreateLevels(path, levels, made);
}

}  // namespace Morwick::Utilities
