// A store as libpff reads it, for the tests of what the writer and pstgen write: every folder
// below a top folder with its messages' subjects, plain bodies and attachment bytes, and the
// message store's values.
#pragma once

#ifdef TESSALY_HAVE_LIBPFF
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/providers/pst/ndb/pst_libpff_testutil.h"

namespace Morwick::platform::pst {

// What a test compares for one message. The readers below put marker texts such as "<unreadable
// data>" in these fields instead of stopping, so a failed read shows up as a difference.
struct LibpffMessage {
  std::string subject;
  std::string body;
  // The bytes of each file attachment; "<message: SUBJECT>" for an embedded message.
  std::vector<std::string> attachments;
  // Attachments compare in order, so the same ones in another sequence are not equal.
  bool operator==(const LibpffMessage&) const = default;
};

struct LibpffFolder {
  // Counts the subfolders that could be opened, which may be fewer than libpff reports.
  int subfolders = 0;
  std::vector<LibpffMessage> messages;
};

// An open file, closed when it goes.
class LibpffFile {
 public:
  // A failed open does not throw; callers ask Open() before using the handle.
  explicit LibpffFile(const std::filesystem::path& path) {
    libpff_file_initialize(&file_, nullptr);
    open_ = libpff_file_open(file_, path.c_str(), LIBPFF_OPEN_READ, nullptr) == 1;
  }
  ~LibpffFile() {
    // Closing depends on a successful open, but the handle made by libpff_file_initialize is freed
    // either way.
    if (open_) libpff_file_close(file_, nullptr);
    libpff_file_free(&file_, nullptr);
  }
  // A copy would close and free the same handle a second time.
  LibpffFile(const LibpffFile&) = delete;
  LibpffFile& operator=(const LibpffFile&) = delete;
  bool Open() const { return open_; }
  libpff_file_t* Get() const { return file_; }

 private:
  libpff_file_t* file_ = nullptr;
  bool open_ = false;
};

// An item, freed when it goes.
class LibpffItem {
 public:
  LibpffItem() = default;
  explicit LibpffItem(libpff_item_t* item) : item_(item) {}
  ~LibpffItem() {
    if (item_ != nullptr) libpff_item_free(&item_, nullptr);
  }
  // The source is emptied so that its destructor does not free the item now held here.
  LibpffItem(LibpffItem&& other) noexcept : item_(other.item_) { other.item_ = nullptr; }
  LibpffItem& operator=(LibpffItem&& other) noexcept {
    // The item held before moves into `other` and is freed when that is destroyed, not at the
    // assignment.
    std::swap(item_, other.item_);
    return *this;
  }
  libpff_item_t* Get() const { return item_; }
  // For libpff calls that store a new item. The callers here use it on an empty object, so no held
  // pointer is lost.
  libpff_item_t** Out() { return &item_; }
  explicit operator bool() const { return item_ != nullptr; }

 private:
  libpff_item_t* item_ = nullptr;
};

// A UTF-8 string libpff gives as a size, its terminator counted, and then the bytes.
template <typename Size, typename Get>
std::string LibpffString(Size size, Get get) {
  size_t n = 0;
  // A missing value and a failed size query both give an empty string, so a message without a
  // subject reads like one whose subject is empty.
  if (size(&n) != 1 || n == 0) return {};
  std::string s(n, '\0');
  get(reinterpret_cast<uint8_t*>(s.data()), n);
  // Drops the counted terminator: "abc" arrives as n = 4 and is cut to 3.
  s.resize(n - 1);
  return s;
}

inline std::string LibpffFolderName(libpff_item_t* folder) {
  return LibpffString([&](size_t* n) { return libpff_folder_get_utf8_name_size(folder, n, nullptr); },
                      [&](uint8_t* s, size_t n) { return libpff_folder_get_utf8_name(folder, s, n, nullptr); });
}

inline std::vector<LibpffItem> LibpffSubFolders(libpff_item_t* folder) {
  // Stays 0 if the count cannot be read, which then looks like a folder without subfolders.
  int count = 0;
  libpff_folder_get_number_of_sub_folders(folder, &count, nullptr);
  std::vector<LibpffItem> out;
  for (int i = 0; i < count; ++i) {
    LibpffItem sub;
    // A subfolder that cannot be opened is left out, so positions in the result need not match
    // libpff's indexes.
    if (libpff_folder_get_sub_folder(folder, i, sub.Out(), nullptr) == 1) out.push_back(std::move(sub));
  }
  return out;
}

inline std::string LibpffSubject(libpff_item_t* message) {
  constexpr uint32_t kSubject = LIBPFF_ENTRY_TYPE_MESSAGE_SUBJECT;
  return LibpffString(
      [&](size_t* n) { return libpff_message_get_entry_value_utf8_string_size(message, kSubject, n, nullptr); },
      [&](uint8_t* s, size_t n) { return libpff_message_get_entry_value_utf8_string(message, kSubject, s, n, nullptr); });
}

inline std::string LibpffBody(libpff_item_t* message) {
  return LibpffString([&](size_t* n) { return libpff_message_get_plain_text_body_size(message, n, nullptr); },
                      [&](uint8_t* s, size_t n) { return libpff_message_get_plain_text_body(message, s, n, nullptr); });
}

inline std::string LibpffAttachment(libpff_item_t* attachment) {
  // If the type cannot be read it stays 0, and the attachment is then tried as plain data unless 0
  // is the item type.
  int type = 0;
  libpff_attachment_get_type(attachment, &type, nullptr);
  if (type == LIBPFF_ATTACHMENT_TYPE_ITEM) {
    LibpffItem inner;
    if (libpff_attachment_get_item(attachment, inner.Out(), nullptr) != 1) return "<unreadable message>";
    // An embedded message is represented by its subject alone; its body and own attachments are
    // not compared.
    return "<message: " + LibpffSubject(inner.Get()) + ">";
  }
  size64_t size = 0;
  if (libpff_attachment_get_data_size(attachment, &size, nullptr) != 1) return "<unreadable data>";
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // An empty attachment skips the read and returns an empty string. Otherwise the read must
  // deliver the full size, so that a truncated value is not taken for the real one.
  if (size > 0 &&
      libpff_attachment_data_read_buffer(attachment, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), nullptr) !=
          static_cast<ssize_t>(bytes.size()))
    return "<short data>";
  return bytes;
}

inline LibpffMessage LibpffMessageOf(libpff_item_t* message) {
  LibpffMessage m{LibpffSubject(message), LibpffBody(message), {}};
  int count = 0;
  libpff_message_get_number_of_attachments(message, &count, nullptr);
  for (int i = 0; i < count; ++i) {
    LibpffItem attachment;
    if (libpff_message_get_attachment(message, i, attachment.Out(), nullptr) != 1) {
      // The marker holds the attachment's place, keeping the count and the order of the others.
      m.attachments.push_back("<unreadable attachment>");
      continue;
    }
    m.attachments.push_back(LibpffAttachment(attachment.Get()));
  }
  return m;
}

// Records this folder, then descends into its subfolders. Sibling folders of the same name share
// one path and so one entry: their messages are appended together, while `subfolders` keeps the
// value of the last one visited.
inline void LibpffWalk(libpff_item_t* folder, const std::string& path, std::map<std::string, LibpffFolder>& out) {
  std::vector<LibpffItem> subs = LibpffSubFolders(folder);
  // Indexing creates the entry, so a folder without messages still appears in the result.
  LibpffFolder& f = out[path];
  f.subfolders = static_cast<int>(subs.size());
  int messages = 0;
  libpff_folder_get_number_of_sub_messages(folder, &messages, nullptr);
  for (int i = 0; i < messages; ++i) {
    LibpffItem message;
    if (libpff_folder_get_sub_message(folder, i, message.Out(), nullptr) != 1) {
      f.messages.push_back({"<unreadable message>", {}, {}});
      continue;
    }
    f.messages.push_back(LibpffMessageOf(message.Get()));
  }
  for (const LibpffItem& sub : subs) {
    const std::string name = LibpffFolderName(sub.Get());
    // Below the top, whose path is empty, "Inbox" stays "Inbox", and its child "Old" becomes
    // "Inbox/Old"; no path starts with a slash.
    LibpffWalk(sub.Get(), path.empty() ? name : path + "/" + name, out);
  }
}

// Every folder below the folder `top` names from the root, by its path under it ("" for the
// top itself); empty when libpff cannot open the file or find the top.
inline std::map<std::string, LibpffFolder> LibpffTree(const std::filesystem::path& store,
                                                     const std::vector<std::string>& top) {
  std::map<std::string, LibpffFolder> out;
  // Declared before the items so that it is destroyed after them: they are freed while the file is
  // still open.
  LibpffFile file(store);
  if (!file.Open()) {
    ADD_FAILURE() << "libpff cannot open " << store;
    return out;
  }
  LibpffItem folder;
  if (libpff_file_get_root_folder(file.Get(), folder.Out(), nullptr) != 1) return out;
  // Goes down one name per step. With an empty `top` the loop does nothing and the walk starts at
  // the root folder.
  for (const std::string& name : top) {
    LibpffItem next;
    // The search runs through all subfolders, so among several of the same name the last is taken.
    for (LibpffItem& sub : LibpffSubFolders(folder.Get()))
      if (LibpffFolderName(sub.Get()) == name) next = std::move(sub);
    if (!next) {
      ADD_FAILURE() << "libpff finds no folder " << name << " in " << store;
      return out;
    }
    // The swap leaves the parent in `next`, which frees it at the end of this step.
    folder = std::move(next);
  }
  LibpffWalk(folder.Get(), "", out);
  return out;
}

// Messages per folder path below `top`, and their attachments under the path followed by
// "#attachments".
inline std::map<std::string, int> LibpffCounts(const std::filesystem::path& store, const std::vector<std::string>& top = {}) {
  std::map<std::string, int> counts;
  for (const auto& [path, folder] : LibpffTree(store, top)) {
    // The top folder is skipped, so messages lying directly in it are not counted.
    if (path.empty()) continue;
    counts[path] = static_cast<int>(folder.messages.size());
    int attachments = 0;
    for (const LibpffMessage& m : folder.messages) attachments += static_cast<int>(m.attachments.size());
    // Two messages in "Inbox" with one and three attachments give "Inbox" = 2 and
    // "Inbox#attachments" = 4. Unreadable ones count too, since their markers take a place in the
    // lists.
    counts[path + "#attachments"] = attachments;
  }
  return counts;
}

// The data of an entry of the message store; nullopt when the store has none.
inline std::optional<std::string> LibpffStoreEntry(const std::filesystem::path& store, std::uint32_t entryType) {
  LibpffFile file(store);
  LibpffItem messageStore;
  if (!file.Open() || libpff_file_get_message_store(file.Get(), messageStore.Out(), nullptr) != 1) return std::nullopt;
  libpff_record_set_t* set = nullptr;
  // Only the first record set of the message store is searched.
  if (libpff_item_get_record_set_by_index(messageStore.Get(), 0, &set, nullptr) != 1) return std::nullopt;
  // Stays empty unless the entry is found, which keeps a missing entry apart from one of zero
  // length.
  std::optional<std::string> value;
  libpff_record_entry_t* entry = nullptr;
  // The entry is matched by its type alone, so callers need not know the type of its value.
  if (libpff_record_set_get_entry_by_type(set, entryType, 0, &entry, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE,
                                          nullptr) == 1) {
    size_t size = 0;
    libpff_record_entry_get_data_size(entry, &size, nullptr);
    // The bytes are returned as libpff gives them, with no terminator cut off as LibpffString
    // does.
    value.emplace(size, '\0');
    if (size > 0) libpff_record_entry_get_data(entry, reinterpret_cast<uint8_t*>(value->data()), size, nullptr);
    // The entry and the set are raw pointers without a wrapper, so they are freed by hand, the
    // entry before the set it came from.
    libpff_record_entry_free(&entry, nullptr);
  }
  libpff_record_set_free(&set, nullptr);
  return value;
}

}  // namespace Morwick::platform::pst
#endif
