// Real store files through a PST session, each folder checked against libpff's reading of the
// same node: name, subfolders and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapi/mapi_folder.h"
#include "mapi/mapi_init.h"
#include "mapi/mapi_testutil.h"
#include "mapi/message.h"
#include "mapi/message_store.h"
#include "mapi/profile.h"
#include "mapi/pst_session.h"
#include "mapi/store_file_testutil.h"
#include "platform/mapi/host_callbacks.h"
#include "platform/providers/pst/ndb/pst_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "platform/win32/win32_utf8.h"

#if TESSALY_HAVE_LIBPFF
// Debian's header asks for libbfio's whenever libpff was built with it; nothing here needs it.
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>
#endif

namespace Morwick {
namespace {

using testing::ExpectAccessError;

// Exchange cache files have a sample folder of their own.
std::filesystem::path SamplePath(const char* name) {
  const bool ost = std::filesystem::path(name).extension() == ".ost";
  return std::filesystem::path(TESSALY_TESTDATA_DIR) / (ost ? "ost" : "pst") / name;
}

std::u16string Wide(const std::string& narrow) { return std::u16string(narrow.begin(), narrow.end()); }

// The node id ends a PST entry id: four flag bytes, the store's 16-byte UID, then the node.
std::uint32_t NodeIdOf(const SBinary* entryId) {
  if (entryId == nullptr || entryId->cb != 24) return 0;
  const BYTE* nid = entryId->lpb + 20;
  return nid[0] | (nid[1] << 8) | (nid[2] << 16) | (static_cast<std::uint32_t>(nid[3]) << 24);
}

struct FolderFacts {
  std::u16string name;
  std::size_t subfolders = 0;
  std::size_t messages = 0;
};

#if TESSALY_HAVE_LIBPFF
class PffFile {
 public:
  explicit PffFile(const std::filesystem::path& path) {
    if (libpff_file_initialize(&file_, nullptr) != 1) return;
    opened_ = libpff_file_open(file_, path.c_str(), LIBPFF_OPEN_READ, nullptr) == 1;
  }
  ~PffFile() {
    if (opened_) libpff_file_close(file_, nullptr);
    if (file_ != nullptr) libpff_file_free(&file_, nullptr);
  }
  bool Opened() const { return opened_; }

  bool Facts(std::uint32_t nodeId, FolderFacts& facts) {
    libpff_item_t* item = nullptr;
    if (libpff_file_get_item_by_identifier(file_, nodeId, &item, nullptr) != 1) return false;
    size_t units = 0;
    int subfolders = 0, messages = 0;
    bool ok = libpff_folder_get_utf16_name_size(item, &units, nullptr) == 1 &&
              libpff_folder_get_number_of_sub_folders(item, &subfolders, nullptr) == 1 &&
              libpff_folder_get_number_of_sub_messages(item, &messages, nullptr) == 1;
    if (ok && units > 0) {
      std::vector<uint16_t> name(units);
      ok = libpff_folder_get_utf16_name(item, name.data(), units, nullptr) == 1;
      facts.name.assign(name.begin(), name.end() - 1);
    }
    facts.subfolders = static_cast<std::size_t>(subfolders);
    facts.messages = static_cast<std::size_t>(messages);
    libpff_item_free(&item, nullptr);
    return ok;
  }

 private:
  libpff_file_t* file_ = nullptr;
  bool opened_ = false;
};
#endif

struct Walked {
  std::size_t folders = 0;
  std::size_t messages = 0;
};

class PstFileWalk : public testing::MapiTest {
 protected:
  void TearDown() override {
    Morwick::platform::SetPasswordCallback(nullptr);
    testing::MapiTest::TearDown();
  }

  FolderFacts Read(MAPIFolder& folder, std::vector<std::unique_ptr<MAPIFolder>>& children) {
    FolderFacts facts;
    facts.name = folder.FolderName;
    children = folder.GetFolders();
    facts.subfolders = children.size();
    folder.ConfigureColumns();
    for (auto batch = folder.QueryContent(100, 0); !batch.empty(); batch = folder.QueryContent(100, 0))
      facts.messages += batch.size();
    folder.ResetQuery();
    return facts;
  }

  template <class Check>
  void Walk(MAPIFolder& folder, bool isRoot, Walked& walked, Check& check) {
    std::vector<std::unique_ptr<MAPIFolder>> children;
    const FolderFacts facts = Read(folder, children);
    check(folder, facts, isRoot);
    ++walked.folders;
    walked.messages += facts.messages;
    for (auto& child : children) {
      EXPECT_EQ(child->FullFolderPath(), folder.FullFolderPath() + u"\\" + child->FolderName);
      Walk(*child, false, walked, check);
    }
  }
};

TEST_F(PstFileWalk, EveryFolderAgreesWithLibpff) {
  // Folder names of an ANSI file are 8-bit text of no stated code page; libpff and Windows
  // disagree on the bytes that code page 1252 leaves undefined, so only Unicode names compare.
  struct Sample {
    const char* file;
    bool unicodeNames;
  };
  const Sample samples[] = {{"outlook-mixed.pst", true},     {"mixed-contacts-calendar.pst", true},
                            {"single-mail.pst", true},       {"embedded-messages.pst", true},
                            {"unicode-japanese-contact.pst", true}, {"ansi-japanese-contact.pst", false},
                            {"exchange-cache-small.ost", true}};
  for (const auto& [sample, unicodeNames] : samples) {
    SCOPED_TRACE(sample);
    const std::filesystem::path path = SamplePath(sample);
    if (!std::filesystem::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
    std::string why;
    const std::unique_ptr<testing::StoreFile> file = testing::StoreFile::Open(path, &why);
    ASSERT_NE(file, nullptr) << why;
    ASSERT_EQ(file->Session().GetStoresList().size(), 1u);
    MessageStore* const store = &file->Store();
    EXPECT_EQ(store->StoreProvider(), StoreProviderTypes::PST);
    MAPIFolder* const root = &file->Root();
    EXPECT_EQ(root->DefaultItemType(), ContainerClass::Store);
    EXPECT_EQ(root->FullFolderPath(), store->StoreName);
    // An unnamed store (an Exchange cache's) goes by its file's name.
    if (path.extension() == ".ost") {
      EXPECT_EQ(store->StoreName, Wide(path.stem().string()));
      EXPECT_EQ(root->FolderName, store->StoreName);
    }

#if TESSALY_HAVE_LIBPFF
    PffFile pff(path);
    ASSERT_TRUE(pff.Opened());
    auto check = [&](MAPIFolder& folder, const FolderFacts& ours, bool isRoot) {
      FolderFacts theirs;
      ASSERT_TRUE(pff.Facts(NodeIdOf(folder.EntryId()), theirs))
          << Morwick::platform::Utf8FromUtf16(folder.FullFolderPath());
      if (!isRoot && unicodeNames) {
        EXPECT_EQ(ours.name, theirs.name);
      }
      EXPECT_EQ(ours.subfolders, theirs.subfolders);
      EXPECT_EQ(ours.messages, theirs.messages);
      EXPECT_EQ(static_cast<std::size_t>(folder.ContentCount), theirs.messages);
    };
#else
    auto check = [](MAPIFolder&, const FolderFacts&, bool) {};
#endif
    Walked walked;
    Walk(*root, true, walked, check);
    EXPECT_GT(walked.folders, 1u);
    EXPECT_GT(walked.messages, 0u);
  }
  EXPECT_TRUE(testing::PlatformProfileNames().empty());
}

TEST_F(PstFileWalk, CancellingThePasswordOfAProtectedFileGivesUserCanceled) {
  const std::filesystem::path path = SamplePath("password-protected.pst");
  if (!std::filesystem::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  int asked = 0;
  Morwick::platform::SetPasswordCallback([&](const std::u16string&, int, std::u16string&) {
    ++asked;
    return false;
  });
  PSTSession session(Wide(path.string()));
  ExpectAccessError([&] { session.LogOn(0, SessionLogonFlags::kNone); }, MapiAccessError::Reason::kUserCanceled,
                    "User Canceled !!!");
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(session.IsLoggedOn());
  // The profile stays until a cleanup removes every leftover.
  EXPECT_EQ(testing::PlatformProfileNames(), std::vector<std::string>{session.ProfileNameA()});
  Profile::DeleteTemporaryProfile();
  EXPECT_TRUE(testing::PlatformProfileNames().empty());
}

}  // namespace
}  // namespace Morwick

namespace Morwick {
namespace {

// A store property pointing at a heap allocation the store does not have costs that property
// only: a lost name is replaced by the file's, a lost record key by one of the reader's own.
TEST_F(PstFileWalk, AStoreWithAnUnreadablePropertyStillOpens) {
  const std::filesystem::path path = SamplePath("single-mail.pst");
  if (!std::filesystem::exists(path)) TESSALY_SKIP_OR_FAIL() << "no sample " << path;
  struct Case {
    const char* what;
    std::uint8_t record[4];  // the property's id and type as the store's entry holds them
    const char16_t* rootName;
  };
  const Case cases[] = {{"display name", {0x01, 0x30, 0x1F, 0x00}, u"renamed mailbox"},
                        {"record key", {0xF9, 0x0F, 0x02, 0x01}, nullptr}};
  const auto scratch = std::filesystem::temp_directory_path() / ("tessaly-store-props-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto copy = scratch / "renamed mailbox.pst";
    constexpr std::uint32_t kMessageStoreNid = 0x21;
    ASSERT_TRUE(Morwick::platform::pst::CopyWithEditedNode(path, copy, kMessageStoreNid, [&](std::vector<std::uint8_t>& data) {
      return Morwick::platform::pst::PointRecordAtMissingAllocation(data, c.record);
    }));
    PSTSession session(Wide(copy.string()));
    session.LogOn(0, SessionLogonFlags::kNone);
    ASSERT_TRUE(session.IsLoggedOn());
    const MessageStoreList& stores = session.GetStoresList();
    ASSERT_EQ(stores.size(), 1u);
    stores[0]->Open(0);
    std::unique_ptr<MAPIFolder> root = stores[0]->GetSubTreeFolder();
    ASSERT_NE(root, nullptr);
    if (c.rootName != nullptr) {
      EXPECT_EQ(stores[0]->StoreName, c.rootName);
      EXPECT_EQ(root->FolderName, c.rootName);
    }
    Walked walked;
    auto ignore = [](MAPIFolder&, const FolderFacts&, bool) {};
    Walk(*root, true, walked, ignore);
    EXPECT_GT(walked.messages, 0u);
    root->Dispose();
    session.Logoff(0, SessionLogoffFlags::kNone);
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

}  // namespace
}  // namespace Morwick
