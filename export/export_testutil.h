// Test support of the export layer: memory stores opened the way a host opens them, host-side
// items, presenter and logger that record what they are given, and a scratch output folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/export_interfaces.h"
#include "api/export_settings.h"
#include "export/folder_export_run.h"
#include "export/folder_formats.h"
#include "export/folder_hierarchy.h"
#include "mapi/mapi_folder.h"
#include "mapi/mapi_testutil.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"
#include "mapi/session.h"

namespace Morwick::testing {

namespace fs = std::filesystem;

std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view text);

// A fresh directory under the system's temporary folder, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& Path() const { return _path; }
  std::u16string Text() const { return Utf16(_path.native()); }

 private:
  fs::path _path;
};

inline const std::string kFailMessage =
    "CONVERSION FAILED.\r\nPlease ensure that there is enough space available on the disk or you have sufficient "
    "previleges to write on the disk.\r\n\r\n";

// Runs `body` in a child process whose files may not grow past `limit` bytes (SIGXFSZ
// ignored, so a write just fails); the child's exit code is what `body` returns.
int InChildWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& body);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);
// Every regular file below `root`, as paths relative to it with "/", sorted.
std::vector<std::string> FilesBelow(const fs::path& root);
// Number of "From - " separator lines of an mbox file.
int CountMboxMessages(const fs::path& path);

#ifdef TESSALY_HAVE_GMIME
// The subjects of the messages GMime reads from an mbox file, or from one EML file; an entry
// "<unparsed>" for a message it cannot parse.
std::vector<std::string> GMimeSubjects(const fs::path& path, bool mbox);
#endif

class FolderItem : public IExportItemMAPIFolder {
 public:
  explicit FolderItem(MAPIFolder* folder) : _folder(folder) {}
  MAPIFolder* Folder() const override { return _folder; }

 private:
  MAPIFolder* _folder;
};

class ContainerItem : public IExportItemABContainer {
 public:
  explicit ContainerItem(AddressBookContainer* container) : _container(container) {}
  AddressBookContainer* ABContainer() const override { return _container; }

 private:
  AddressBookContainer* _container;
};

class RecordingLogger : public ILogger {
 public:
  void WriteLog(const std::u16string& logString) override;
  // Every call, in UTF-8.
  std::vector<std::string> calls;
  // All calls run together.
  std::string Text() const;
  std::function<void(const std::string&)> onWrite;
};

class RecordingPresenter : public IProgressPresenter {
 public:
  void SetCurrentProgressValue(double value) override { currentValues.push_back(value); }
  void SetCurrentProgressLabel(const std::u16string& label) override { currentLabels.push_back(Utf8(label)); }
  void SetOverAllProgressValue(double value) override { overallValues.push_back(value); }
  void SetOverAllFoldersLabel(const std::u16string& label) override { folderLabels.push_back(Utf8(label)); }
  void SetOverAllItemsLabel(const std::u16string& label) override { itemLabels.push_back(Utf8(label)); }
  void SetProgressMessage(const std::u16string& message) override;
  void SetCancelable(ICancelable*) override { ++cancelableSets; }
  bool WantsItemText() override { return itemText; }
  // Each kind told, with the number of items written before it.
  void SetItemKind(ExportedItemKind kind) override { kinds.emplace_back(kind, overallValues.size()); }

  bool itemText = true;
  std::vector<std::pair<ExportedItemKind, std::size_t>> kinds;
  std::vector<double> currentValues;
  std::vector<std::string> currentLabels;
  std::vector<double> overallValues;
  std::vector<std::string> folderLabels;
  std::vector<std::string> itemLabels;
  std::vector<std::string> messages;
  int cancelableSets = 0;
  std::function<void(const std::string&)> onMessage;
};

// A store reached as a host reaches it: a PST session over a registered path, or a session
// over a profile (for "Outlook" content); the folder wrappers live as long as this object.
class OpenedStore {
 public:
  static std::unique_ptr<OpenedStore> ThroughPST(std::u16string pstPath, std::shared_ptr<memory::Store> store);
  static std::unique_ptr<OpenedStore> ThroughProfile(std::string profileName, std::shared_ptr<memory::Store> store);
  ~OpenedStore();

  MessageStore& Store() { return *_store; }
  Session& OwnerSession() { return *_session; }
  MAPIFolder& Root() { return *_root; }
  // The folder at a "\"-separated path of names below the root; the root for an empty path.
  MAPIFolder& Folder(const std::u16string& path);

 private:
  OpenedStore() = default;
  void Open();

  std::unique_ptr<memory::ScopedPathStore> _registration;
  std::unique_ptr<Session> _session;
  MessageStore* _store = nullptr;
  std::unique_ptr<MAPIFolder> _root;
  std::vector<std::unique_ptr<MAPIFolder>> _folders;
};

// MAPI started, a scratch output folder, settings for plain MBOX files, and the sinks.
class ExportTest : public MapiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The items the next run exports, in order.
  void Select(std::initializer_list<MAPIFolder*> folders);
  ExportResult Run(const std::optional<std::u16string>& reportPath = std::nullopt);
  fs::path Out() const { return output->Path(); }
  std::string Log() const { return logger.Text(); }

  std::unique_ptr<ScratchDirectory> output;
  ExportSettings settings;
  std::vector<std::unique_ptr<IExportItem>> items;
  RecordingLogger logger;
  RecordingPresenter presenter;
  std::unique_ptr<IExportAgent> agent;
};

// One folder of `store` exported straight through its format's class, without an agent: the
// run counts into `counted`, cancels once `cancelAfter` items are counted, and reports into
// `report`.
class FolderExportTest : public ExportTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The store as a host reaches it, through a PST session over a registered path; opened once.
  OpenedStore& Open();
  ExportResult ExportAs(FolderFormat format, MAPIFolder& folder);

  std::shared_ptr<memory::Store> store;
  std::unique_ptr<OpenedStore> opened;

  RunNumbers numbers{.refUID = 77};
  std::int32_t storeSuffix = Utilities::kNoSuffix;
  std::int32_t pstSuffix = Utilities::kNoSuffix;
  int counted = 0;
  int cancelAfter = -1;
  std::string report;
  // What the last export counted as lost inside the items it wrote.
  std::uint32_t nestedItemsLost = 0;
};

}  // namespace Morwick::testing
