// A store file opened as a host opens it, through the whole MAPI flow: a PSTSession over the
// file, logged on (profile, service, logon), its first store opened with its IPM subtree; and
// the walk of a folder tree that the tests of stores share.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapi/mapi_folder.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"

namespace Morwick::testing {

class StoreFile {
 public:
  // Null when the file cannot be opened, with the reason in `why` when asked for.
  static std::unique_ptr<StoreFile> Open(const std::filesystem::path& path, std::string* why = nullptr);
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  // Releases the folders before it logs off.
  ~StoreFile();

  PSTSession& Session() { return *_session; }
  MessageStore& Store() { return *_store; }
  MAPIFolder& Root() { return *_root; }
  // The root and every folder below it, each parent before its children; opened at the first
  // call and kept open while this lives, so that the pointers can be handed to an export.
  const std::vector<MAPIFolder*>& Folders();

 private:
  StoreFile() = default;

  std::unique_ptr<PSTSession> _session;
  MessageStore* _store = nullptr;
  std::unique_ptr<MAPIFolder> _root;
  std::vector<std::unique_ptr<MAPIFolder>> _below;
  std::vector<MAPIFolder*> _folders;
};

// Visits `folder` and every folder below it, each parent before its children; a folder's
// children are open only while they and theirs are visited.
void WalkFolders(MAPIFolder& folder, const std::function<void(MAPIFolder&)>& visit);

}  // namespace Morwick::testing
