// The message box, the debugger's notices and the folder-browse dialog. There is no desktop
// here: all go to callbacks the host sets; by default the message goes to standard error, a
// notice to standard output, and browsing chooses nothing.
#include "platform/win32/win32_shell.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_utf8.h"

// An item list of this platform: the folder's path, allocated in one block with malloc so
// that CoTaskMemFree releases it.
struct ITEMIDLIST {
  std::uint64_t length;  // UTF-16 units of the path that follows, without its terminator
};

namespace Morwick::platform {
namespace {

std::mutex gCallbackMutex;
MessageBoxCallback gMessageBox;
NoticeCallback gNotice;
FolderBrowseCallback gFolderBrowse;

int DefaultMessageBox(const std::u16string& text, const std::u16string& caption, UINT) {
  std::fprintf(stderr, "%s: %s\n", Utf8FromUtf16(caption).c_str(), Utf8FromUtf16(text).c_str());
  std::fflush(stderr);
  return IDOK;
}

void DefaultNotice(const std::u16string& text) {
  std::fprintf(stdout, "%s\n", Utf8FromUtf16(text).c_str());
  std::fflush(stdout);
}

std::u16string TextOf(LPCWSTR s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

const char16_t* PathOf(const ITEMIDLIST* item) { return reinterpret_cast<const char16_t*>(item + 1); }

LPITEMIDLIST MakeItemList(const std::u16string& path) {
  void* block = std::malloc(sizeof(ITEMIDLIST) + (path.size() + 1) * sizeof(char16_t));
  if (block == nullptr) return nullptr;
  auto* item = static_cast<ITEMIDLIST*>(block);
  item->length = path.size();
  auto* text = reinterpret_cast<char16_t*>(item + 1);
  std::memcpy(text, path.data(), path.size() * sizeof(char16_t));
  text[path.size()] = u'\0';
  return item;
}

// The display name Windows gives a folder: its last path component.
void StoreDisplayName(LPWSTR out, const std::u16string& path) {
  std::u16string name = path;
  while (name.size() > 1 && (name.back() == u'/' || name.back() == u'\\')) name.pop_back();
  const auto slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos && slash + 1 < name.size()) name.erase(0, slash + 1);
  const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
  std::memcpy(out, name.data(), n * sizeof(char16_t));
  out[n] = u'\0';
}

}  // namespace

void SetMessageBoxCallback(MessageBoxCallback callback) {
  std::lock_guard lock(gCallbackMutex);
  gMessageBox = std::move(callback);
}

void SetNoticeCallback(NoticeCallback callback) {
  std::lock_guard lock(gCallbackMutex);
  gNotice = std::move(callback);
}

void SetFolderBrowseCallback(FolderBrowseCallback callback) {
  std::lock_guard lock(gCallbackMutex);
  gFolderBrowse = std::move(callback);
}

}  // namespace Morwick::platform

int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  namespace tp = Morwick::platform;
  tp::MessageBoxCallback callback;
  {
    std::lock_guard lock(tp::gCallbackMutex);
    callback = tp::gMessageBox;
  }
  // Windows titles a box without caption "Error".
  const std::u16string caption = lpCaption != nullptr ? std::u16string(lpCaption) : std::u16string(u"Error");
  const std::u16string text = tp::TextOf(lpText);
  return callback ? callback(text, caption, uType) : tp::DefaultMessageBox(text, caption, uType);
}

void OutputDebugStringW(LPCWSTR lpOutputString) {
  namespace tp = Morwick::platform;
  tp::NoticeCallback callback;
  {
    std::lock_guard lock(tp::gCallbackMutex);
    callback = tp::gNotice;
  }
  std::u16string text = tp::TextOf(lpOutputString);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  if (callback)
    callback(text);
  else
    tp::DefaultNotice(text);
}

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
  namespace tp = Morwick::platform;
  if (lpbi == nullptr) return nullptr;
  tp::FolderBrowseCallback callback;
  {
    std::lock_guard lock(tp::gCallbackMutex);
    callback = tp::gFolderBrowse;
  }
  if (!callback) return nullptr;
  const std::optional<std::u16string> chosen = callback(tp::TextOf(lpbi->lpszTitle), lpbi->ulFlags);
  if (!chosen) return nullptr;
  if (lpbi->pszDisplayName != nullptr) tp::StoreDisplayName(lpbi->pszDisplayName, *chosen);
  return tp::MakeItemList(*chosen);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  // An empty path is an item outside the file system (as "Computer" is on Windows).
  if (pidl == nullptr || pidl->length == 0 || pidl->length >= MAX_PATH) {
    pszPath[0] = u'\0';
    return FALSE;
  }
  std::memcpy(pszPath, Morwick::platform::PathOf(pidl), (pidl->length + 1) * sizeof(char16_t));
  return TRUE;
}
