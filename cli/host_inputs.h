// The input files as the host holds them for the whole run: one PST session per file, its
// stores opened, and every folder of each store's tree kept alive in tree order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapi/mapi_folder.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"

namespace brackwater {

class PasswordSource;

struct TreeFolder {
  Morwick::MAPIFolder* folder = nullptr;
  int depth = 0;
};

// A folder met again, by the folder whose table listed it and the name it came by: folders
// are named by their parents, not by whole paths, which would cost the square of the depth.
struct RepeatedFolder {
  const Morwick::MAPIFolder* parent = nullptr;
  std::u16string name;
  std::u16string Path() const { return parent->FullFolderPath() + u"\\" + name; }
};

struct StoreTree {
  Morwick::MessageStore* store = nullptr;
  // Owns every folder of the tree; parents come before their children.
  std::vector<std::unique_ptr<Morwick::MAPIFolder>> owned;
  std::vector<TreeFolder> folders;
  // Where a damaged hierarchy listed a folder already walked (a loop).
  std::vector<RepeatedFolder> repeated;
  // Folders whose subfolders could not all be read, with how many were not.
  std::vector<std::pair<const Morwick::MAPIFolder*, std::uint32_t>> unreadSubfolders;
};

struct OpenedInput {
  std::string path;
  std::unique_ptr<Morwick::PSTSession> session;
  std::vector<StoreTree> stores;
  // The file asked for a password: a second logon to it would ask again.
  bool askedPassword = false;

  OpenedInput() = default;
  OpenedInput(OpenedInput&&) = default;
  OpenedInput& operator=(OpenedInput&&) = default;
  // Folders go before the session that lists their stores.
  ~OpenedInput();
};

struct InputFailure {
  std::string path;
  std::string reason;
};

// Logs on to the file and walks its stores; on failure the reason names what went wrong in the
// words a user acts on. `passwords` answers the provider's questions for this file;
// `ansiCodePage` (0 for none) is the code page of an old file's 8-bit text that names none.
std::optional<OpenedInput> OpenInput(const std::string& path, PasswordSource& passwords, InputFailure& failure,
                                     std::uint32_t ansiCodePage = 0);

// True for the old 8-bit format (Outlook 97 to 2002), whose text depends on a code page.
bool IsAnsiFile(const std::string& path);

// Why a file that would not open cannot be read, from the file itself; `libraryText` is the
// access layer's own message, kept for files that look right but still fail.
std::string DiagnoseFile(const std::string& path, const std::string& libraryText);

}  // namespace brackwater
