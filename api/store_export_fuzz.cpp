// libFuzzer target: any bytes as a store file, exported whole as a user would run it: every
// folder selected, through the MBOX, EML and Entourage package agents with their contact and
// calendar writers, into a scratch folder removed after each input.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/mail_export_agent_factory.h"
#include "mapi/mapi_access_error.h"
#include "mapi/mapi_folder.h"
#include "mapi/mapi_init.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"
#include "platform/providers/pst/messaging/pst_fuzz_host.h"

namespace {

using namespace Morwick;

// Enough folders to reach every writer in the samples; a damaged tree may claim any number.
constexpr std::size_t kMaxFolders = 256;

class SelectedFolder : public IExportItemMAPIFolder {
 public:
  explicit SelectedFolder(MAPIFolder* folder) : _folder(folder) {}
  MAPIFolder* Folder() const override { return _folder; }

 private:
  MAPIFolder* _folder;
};

struct Selection {
  std::vector<std::unique_ptr<MAPIFolder>> folders;
  std::vector<std::unique_ptr<IExportItem>> items;
  std::vector<IExportItem*> pointers;
};

// Breadth first, bounded: the selection a host makes of a whole store.
void SelectAll(std::unique_ptr<MAPIFolder> root, Selection& selection) {
  std::deque<MAPIFolder*> pending{root.get()};
  selection.folders.push_back(std::move(root));
  while (!pending.empty() && selection.folders.size() < kMaxFolders) {
    MAPIFolder* folder = pending.front();
    pending.pop_front();
    selection.items.push_back(std::make_unique<SelectedFolder>(folder));
    selection.pointers.push_back(selection.items.back().get());
    try {
      for (auto& child : folder->GetFolders()) {
        if (selection.folders.size() >= kMaxFolders) break;
        pending.push_back(child.get());
        selection.folders.push_back(std::move(child));
      }
    } catch (const MapiAccessError&) {
      // A folder whose subfolders cannot be listed is exported on its own.
    }
  }
}

struct Run {
  ExportPackingType packing;
  MailFormatType format;
  bool mergeAndSplit;
};

void ExportEach(Selection& selection, const std::filesystem::path& scratch) {
  const Run runs[] = {{ExportPackingType::kSeparateAssets, MailFormatType::kExportFormatMBOX, true},
                      {ExportPackingType::kSeparateAssets, MailFormatType::kExportFormatEML, false},
                      {ExportPackingType::kMSEntourageArchive, MailFormatType::kExportFormatMBOX, false}};
  int n = 0;
  for (const Run& run : runs) {
    const std::filesystem::path out = scratch / std::to_string(n++);
    std::filesystem::create_directories(out);
    const std::string text = out.string();
    ExportSettings settings;
    settings.OutputFolderPath = std::u16string(text.begin(), text.end());
    settings.MailFormat = run.format;
    settings.ExportPacking = run.packing;
    settings.ExportItems = selection.pointers;
    settings.PreserveFolderHierarchy = true;
    settings.ReadUnreadSeparated = run.mergeAndSplit;
    settings.MergeContacts = run.mergeAndSplit;
    settings.MergeCalendarEvents = run.mergeAndSplit;
    settings.WriteBEContacts = run.mergeAndSplit;
    settings.MaxMBOXSizeInMB = run.mergeAndSplit ? 1 : 0;
    settings.CompromisedFileName = u"Untitled";
    auto agent = MailExportAgentFactory::GetMailExportAgent(settings);
    if (agent == nullptr) continue;
    const std::string report = (scratch / ("report" + std::to_string(n) + ".txt")).string();
    agent->DoExport(nullptr, nullptr, nullptr, std::u16string(report.begin(), report.end()));
    agent->Dispose();
  }
}

void ExportStore(const std::string& path, const std::filesystem::path& scratch) {
  PSTSession session(std::u16string(path.begin(), path.end()));
  try {
    session.LogOn(0, SessionLogonFlags::kNone);
    if (!session.IsLoggedOn()) return;
    const MessageStoreList& stores = session.GetStoresList();
    if (stores.empty()) return;
    stores.front()->Open(0);
    std::unique_ptr<MAPIFolder> root = stores.front()->GetSubTreeFolder();
    if (root == nullptr) return;
    Selection selection;
    SelectAll(std::move(root), selection);
    ExportEach(selection, scratch);
  } catch (const MapiAccessError&) {
    // A store the host could not open: what it reports, not a fault.
  }
  if (session.IsLoggedOn()) session.Logoff(0, SessionLogoffFlags::kNone);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Morwick::MAPIInit::Initialize(nullptr);
  Morwick::platform::pst::fuzz::AnswerStoredPasswords();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Morwick::platform::pst::fuzz::WithStoreFile(data, size, [](const std::string& path) {
    char scratch[] = "/tmp/tessaly-export-fuzz-XXXXXX";
    if (mkdtemp(scratch) == nullptr) return;
    ExportStore(path, scratch);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  return 0;
}
