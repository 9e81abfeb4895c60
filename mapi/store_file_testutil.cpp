#include "mapi/store_file_testutil.h"

#include <climits>
#include <exception>

#include "platform/win32/win32_text.h"

namespace Morwick::testing {

namespace {

std::u16string PathText(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::u16string text(static_cast<std::size_t>(units > 0 ? units : 0), u'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), units);
  return text;
}

void Collect(MAPIFolder& folder, std::vector<std::unique_ptr<MAPIFolder>>& below, std::vector<MAPIFolder*>& folders) {
  folders.push_back(&folder);
  for (std::unique_ptr<MAPIFolder>& child : folder.GetFolders()) {
    below.push_back(std::move(child));
    Collect(*below.back(), below, folders);
  }
}

}  // namespace

std::unique_ptr<StoreFile> StoreFile::Open(const std::filesystem::path& path, std::string* why) {
  const auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return std::unique_ptr<StoreFile>();
  };
  std::unique_ptr<StoreFile> file(new StoreFile);
  file->_session = std::make_unique<PSTSession>(PathText(path));
  try {
    file->_session->LogOn(0, SessionLogonFlags::kNone);
  } catch (const std::exception& error) {
    return refuse(std::string("logon failed: ") + error.what());
  }
  if (!file->_session->IsLoggedOn()) return refuse("not logged on");
  const MessageStoreList& stores = file->_session->GetStoresList();
  if (stores.empty()) return refuse("no store");
  file->_store = stores.front().get();
  file->_store->Open(0);
  file->_root = file->_store->GetSubTreeFolder();
  if (file->_root == nullptr) return refuse("no IPM subtree");
  return file;
}

StoreFile::~StoreFile() {
  _folders.clear();
  _below.clear();
  _root.reset();
  if (_session && _session->IsLoggedOn()) _session->Logoff(0, SessionLogoffFlags::kNone);
}

const std::vector<MAPIFolder*>& StoreFile::Folders() {
  if (_folders.empty()) Collect(*_root, _below, _folders);
  return _folders;
}

void WalkFolders(MAPIFolder& folder, const std::function<void(MAPIFolder&)>& visit) {
  visit(folder);
  for (std::unique_ptr<MAPIFolder>& child : folder.GetFolders()) {
    WalkFolders(*child, visit);
    child->Dispose();
  }
}

}  // namespace Morwick::testing
