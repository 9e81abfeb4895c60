#include "cli/host_inputs.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "cli/host_password.h"
#include "cli/host_text.h"
#include "mapi/mapi_access_error.h"

namespace brackwater {
namespace {

using Morwick::MAPIFolder;
using Morwick::MapiAccessError;

// The file header's magic and its client magic: "SM" for a PST, "SO" for an OST.
constexpr std::array<char, 4> kHeaderMagic = {'!', 'B', 'D', 'N'};
constexpr std::size_t kClientMagicOffset = 8;
// wVer, little-endian: 14 and 15 are the 8-bit format, 23 and up Unicode.
constexpr std::size_t kVersionOffset = 10;
// bCryptMethod, in the 8-bit header and in the others.
constexpr std::size_t kAnsiCryptOffset = 0x1CD;
constexpr std::size_t kCryptOffset = 0x201;
constexpr std::size_t kDiagnosedHeaderSize = kCryptOffset + 1;
// The kinds the store provider reads: wVer 14 and 15 (8-bit), 23 (Unicode), 36 (Unicode with
// 4 KiB pages), each with no encoding, the permutation or the cyclic one. It refuses the rest
// before reading further, and its refusal reaches the host only as a failed logon, so the host
// names what it found in the file.
bool IsReadVersion(unsigned version) { return version == 14 || version == 15 || version == 23 || version == 36; }
constexpr unsigned kLastCryptMethod = 2;

// "an OST of a kind this version cannot read: wVer 37", or nothing for a kind that is read.
std::optional<std::string> UnreadableKind(const std::array<char, kDiagnosedHeaderSize>& head, std::size_t got) {
  if (got < kVersionOffset + 2) return std::nullopt;
  const auto byte = [&head](std::size_t at) { return static_cast<unsigned char>(head[at]); };
  const std::string kind = std::string(head[kClientMagicOffset + 1] == 'O' ? "an OST" : "a PST") +
                           " of a kind this version cannot read: ";
  const unsigned version = byte(kVersionOffset) | (byte(kVersionOffset + 1) << 8);
  if (!IsReadVersion(version)) return kind + "wVer " + std::to_string(version);
  const std::size_t cryptAt = version <= 15 ? kAnsiCryptOffset : kCryptOffset;
  if (got > cryptAt && byte(cryptAt) > kLastCryptMethod) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte(cryptAt));
    return kind + "bCryptMethod " + hex;
  }
  return std::nullopt;
}

// The bytes of the folder's entry id, which name it whatever path led to it.
std::string EntryKey(const MAPIFolder& folder) {
  const SBinary* id = folder.EntryId();
  if (id == nullptr || id->lpb == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(id->lpb), id->cb);
}

// Depth first, parents before their children, with the pending folders on a stack of our own:
// a damaged file can nest folders as deep as it likes, or list an ancestor among a folder's
// children. A folder met a second time is left out with its subtree, which was walked already.
void WalkTree(StoreTree& tree, std::unique_ptr<MAPIFolder> root) {
  struct Pending {
    std::unique_ptr<MAPIFolder> folder;
    int depth;
  };
  std::unordered_set<std::string> seen;
  std::vector<Pending> pending;
  pending.push_back({std::move(root), 0});
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    const std::string key = EntryKey(*next.folder);
    if (!key.empty() && !seen.insert(key).second) {
      tree.repeated.push_back({next.folder->ParentFolder, next.folder->FolderName});
      next.folder->Dispose();
      continue;
    }
    MAPIFolder* current = next.folder.get();
    tree.owned.push_back(std::move(next.folder));
    tree.folders.push_back({current, next.depth});
    std::vector<std::unique_ptr<MAPIFolder>> children = current->GetFolders();
    if (current->UnreadSubfolders > 0) tree.unreadSubfolders.emplace_back(current, current->UnreadSubfolders);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({std::move(*it), next.depth + 1});
  }
}

StoreTree OpenStore(Morwick::MessageStore& store) {
  StoreTree tree;
  tree.store = &store;
  store.Open(0);
  if (std::unique_ptr<MAPIFolder> root = store.GetSubTreeFolder()) WalkTree(tree, std::move(root));
  return tree;
}

// A provider that stops asking after its own number of wrong answers leaves no failure of ours.
std::string PasswordReason(const PasswordSource& passwords) {
  const PasswordFailure failure = passwords.LastFailure();
  return PasswordFailureText(failure == PasswordFailure::kNone ? PasswordFailure::kWrong : failure);
}

}  // namespace

OpenedInput::~OpenedInput() {
  for (StoreTree& tree : stores) {
    for (auto it = tree.owned.rbegin(); it != tree.owned.rend(); ++it) (*it)->Dispose();
    tree.owned.clear();
  }
  if (session) {
    session->Logoff(0, Morwick::SessionLogoffFlags::kNone);
    session->Dispose();
  }
}

bool IsAnsiFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, kVersionOffset + 2> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  if (in.gcount() != static_cast<std::streamsize>(head.size())) return false;
  const unsigned version = head[kVersionOffset] | (head[kVersionOffset + 1] << 8);
  return version == 14 || version == 15;
}

std::string DiagnoseFile(const std::string& path, const std::string& libraryText) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "is a folder, not a PST or OST file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot be read: ") + std::strerror(errno);
  std::array<char, kDiagnosedHeaderSize> head{};
  in.read(head.data(), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  const bool magic = got >= kClientMagicOffset + 2 &&
                     std::equal(kHeaderMagic.begin(), kHeaderMagic.end(), head.begin()) &&
                     head[kClientMagicOffset] == 'S' &&
                     (head[kClientMagicOffset + 1] == 'M' || head[kClientMagicOffset + 1] == 'O');
  if (!magic) return "not a PST or OST file";
  if (std::optional<std::string> kind = UnreadableKind(head, got)) return *kind;
  return "cannot be opened; the file may be damaged or of a format version this program does not read (" +
         libraryText + ")";
}

std::optional<OpenedInput> OpenInput(const std::string& path, PasswordSource& passwords, InputFailure& failure,
                                     std::uint32_t ansiCodePage) {
  failure = {path, {}};
  // The library takes paths as UTF-16; a name in another encoding would not survive the trip.
  if (Utf8FromUtf16(Utf16FromUtf8(path)) != path) {
    failure.reason = "its name is not UTF-8 text, which this program needs; rename the file";
    return std::nullopt;
  }
  OpenedInput input;
  input.path = path;
  input.session = std::make_unique<Morwick::PSTSession>(Utf16FromUtf8(path));
  input.session->SetAnsiCodePage(ansiCodePage);
  passwords.StartFile();
  try {
    input.session->LogOn(0, Morwick::SessionLogonFlags::kMAPI_NEW_SESSION | Morwick::SessionLogonFlags::kMAPI_NO_MAIL |
                                Morwick::SessionLogonFlags::kMAPI_EXTENDED);
  } catch (const MapiAccessError& e) {
    failure.reason = passwords.Asked() ? PasswordReason(passwords) : DiagnoseFile(path, e.what());
    return std::nullopt;
  }
  if (!input.session->IsLoggedOn()) {
    failure.reason = passwords.Asked() ? PasswordReason(passwords) : DiagnoseFile(path, "no session");
    return std::nullopt;
  }
  input.askedPassword = passwords.Asked();
  try {
    for (const auto& store : input.session->GetStoresList()) input.stores.push_back(OpenStore(*store));
  } catch (const MapiAccessError& e) {
    failure.reason = std::string("cannot read its stores: ") + e.what();
    return std::nullopt;
  }
  return input;
}

}  // namespace brackwater
