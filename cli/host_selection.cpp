#include "cli/host_selection.h"

#include <algorithm>

namespace brackwater {
namespace {

bool IsAtOrBelow(const std::u16string& folderPath, const std::u16string& selected) {
  if (folderPath == selected) return true;
  return folderPath.size() > selected.size() && folderPath.compare(0, selected.size(), selected) == 0 &&
         folderPath[selected.size()] == u'\\';
}

}  // namespace

FolderSelection SelectFolders(const std::vector<OpenedInput>& inputs, const std::vector<std::u16string>& paths) {
  FolderSelection selection;
  std::vector<bool> matched(paths.size(), false);
  for (const OpenedInput& input : inputs) {
    for (const StoreTree& tree : input.stores) {
      for (const TreeFolder& node : tree.folders) {
        Morwick::MAPIFolder& folder = *node.folder;
        bool wanted = paths.empty();
        const std::u16string folderPath = paths.empty() ? std::u16string() : folder.FullFolderPath();
        for (std::size_t i = 0; i < paths.size(); ++i) {
          if (folderPath == paths[i]) matched[i] = true;
          if (IsAtOrBelow(folderPath, paths[i])) wanted = true;
        }
        const bool isRoot = folder.ParentFolder == nullptr;
        if (wanted && (!isRoot || folder.ContentCount > 0)) selection.folders.push_back(&folder);
      }
    }
  }
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (!matched[i]) selection.unmatched.push_back(paths[i]);
  return selection;
}

}  // namespace brackwater
