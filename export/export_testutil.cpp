#include "export/export_testutil.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "api/mail_export_agent_factory.h"
#ifdef TESSALY_HAVE_GMIME
#include <gmime/gmime.h>
#endif
#include "encoding/utf8_text.h"

namespace Morwick::testing {

std::string Utf8(std::u16string_view text) { return Utf8FromUtf16(text); }
std::u16string Utf16(std::string_view text) { return Utf16FromUtf8(text); }

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "tessaly-export-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  _path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(_path, ignored);
}

int InChildWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &small);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

int CountMboxMessages(const fs::path& path) {
  std::istringstream in(ReadFile(path));
  int count = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("From - ", 0) == 0) ++count;
  return count;
}

#ifdef TESSALY_HAVE_GMIME
std::vector<std::string> GMimeSubjects(const fs::path& path, bool mbox) {
  static const bool initialized = (g_mime_init(), true);
  (void)initialized;
  std::vector<std::string> subjects;
  GMimeStream* stream = g_mime_stream_file_open(path.c_str(), "rb", nullptr);
  if (stream == nullptr) return subjects;
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message == nullptr) {
      if (!mbox) subjects.push_back("<unparsed>");
      break;
    }
    const char* subject = g_mime_message_get_subject(message);
    subjects.push_back(subject != nullptr ? subject : "");
    g_object_unref(message);
    if (!mbox) break;
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return subjects;
}
#endif

void RecordingLogger::WriteLog(const std::u16string& logString) {
  calls.push_back(Utf8(logString));
  if (onWrite) onWrite(calls.back());
}

std::string RecordingLogger::Text() const {
  std::string all;
  for (const std::string& call : calls) all += call;
  return all;
}

void RecordingPresenter::SetProgressMessage(const std::u16string& message) {
  messages.push_back(Utf8(message));
  if (onMessage) onMessage(messages.back());
}

std::unique_ptr<OpenedStore> OpenedStore::ThroughPST(std::u16string pstPath, std::shared_ptr<memory::Store> store) {
  std::unique_ptr<OpenedStore> opened(new OpenedStore);
  opened->_registration = std::make_unique<memory::ScopedPathStore>(pstPath, store);
  auto session = std::make_unique<PSTSession>(pstPath);
  session->LogOn(0, SessionLogonFlags::kNone);
  opened->_session = std::move(session);
  opened->Open();
  return opened;
}

std::unique_ptr<OpenedStore> OpenedStore::ThroughProfile(std::string profileName,
                                                         std::shared_ptr<memory::Store> store) {
  std::unique_ptr<OpenedStore> opened(new OpenedStore);
  EXPECT_EQ(memory::CreateProfile(profileName, {store}, false), S_OK);
  opened->_session = std::make_unique<Session>();
  opened->_session->LogOn(0, Utf16(profileName), std::nullopt, SessionLogonFlags::kNone);
  opened->Open();
  return opened;
}

void OpenedStore::Open() {
  EXPECT_TRUE(_session->IsLoggedOn());
  _store = _session->GetStoresList().front().get();
  _store->Open(0);
  _root = _store->GetSubTreeFolder();
  EXPECT_NE(_root, nullptr);
}

OpenedStore::~OpenedStore() {
  _folders.clear();
  _root.reset();
  if (_session && _session->IsLoggedOn()) _session->Logoff(0, SessionLogoffFlags::kNone);
}

MAPIFolder& OpenedStore::Folder(const std::u16string& path) {
  MAPIFolder* current = _root.get();
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find(u'\\', start), path.size());
    const std::u16string name = path.substr(start, end - start);
    MAPIFolder* found = nullptr;
    for (auto& child : current->GetFolders()) {
      if (found == nullptr && child->FolderName == name) found = child.get();
      _folders.push_back(std::move(child));
    }
    if (found == nullptr) throw std::runtime_error("no folder " + Utf8(path));
    current = found;
    start = end + 1;
  }
  return *current;
}

void ExportTest::SetUp() {
  MapiTest::SetUp();
  output = std::make_unique<ScratchDirectory>();
  settings.OutputFolderPath = output->Text();
  settings.MailFormat = MailFormatType::kExportFormatMBOX;
  settings.ExportPacking = ExportPackingType::kSeparateAssets;
  settings.ExportItems.emplace();
  settings.CompromisedFileName = u"Untitled";
}

void ExportTest::TearDown() {
  agent.reset();
  output.reset();
  MapiTest::TearDown();
}

void ExportTest::Select(std::initializer_list<MAPIFolder*> folders) {
  for (MAPIFolder* folder : folders) {
    items.push_back(std::make_unique<FolderItem>(folder));
    settings.ExportItems->push_back(items.back().get());
  }
}

ExportResult ExportTest::Run(const std::optional<std::u16string>& reportPath) {
  agent = MailExportAgentFactory::GetMailExportAgent(settings);
  if (agent == nullptr) {
    ADD_FAILURE() << "no agent for the packing";
    return ExportResult::Failed;
  }
  return agent->DoExport(&presenter, nullptr, &logger, reportPath);
}

void FolderExportTest::SetUp() {
  ExportTest::SetUp();
  store = memory::Store::Create(u"Personal Folders");
}

void FolderExportTest::TearDown() {
  opened.reset();
  ExportTest::TearDown();
}

OpenedStore& FolderExportTest::Open() {
  if (!opened) opened = OpenedStore::ThroughPST(u"C:\\Data\\archive.pst", store);
  return *opened;
}

ExportResult FolderExportTest::ExportAs(FolderFormat format, MAPIFolder& folder) {
  const auto directory = [this, &folder](const fs::path& base) {
    if (!settings.PreserveFolderHierarchy) return base;
    return *Utilities::CreateFolderHierarchy(folder, base, false, storeSuffix, false, pstSuffix);
  };
  FolderExportRun run{.settings = settings,
                      .numbers = numbers,
                      .entourage = settings.ExportPacking == ExportPackingType::kMSEntourageArchive,
                      .canceled = [this] { return cancelAfter >= 0 && counted >= cancelAfter; },
                      .folderDirectory = directory,
                      .folderTree = directory,
                      .writeReport = [this](std::u16string_view text) { report += Utf8(text); },
                      .countItem =
                          [this](std::int32_t& converted, std::int32_t) {
                            ++converted;
                            ++counted;
                          },
                      .fileStreamFailMessage = u"FAILED\r\n"};
  const ExportResult result = ExportFolderAs(format, run, folder, presenter, logger);
  nestedItemsLost = run.nestedItemsLost;
  return result;
}

}  // namespace Morwick::testing
