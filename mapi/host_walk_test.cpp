// The layer as a host drives it: start MAPI, open a PST session over a file, list the stores,
// walk the folder tree, page through a folder and log off, leaving no profile behind.
#include <gtest/gtest.h>

#include <functional>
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

namespace Morwick {
namespace {

namespace memory = testing::memory;

constexpr char16_t kPath[] = u"E:\\Backups\\2009.pst";

struct WalkedFolder {
  std::u16string path;
  std::int32_t count;
  ContainerClass type;
  bool operator==(const WalkedFolder&) const = default;
};

void PrintTo(const WalkedFolder& folder, std::ostream* out) {
  *out << std::string(folder.path.begin(), folder.path.end()) << " " << folder.count << " "
       << static_cast<int>(folder.type);
}

void Walk(MAPIFolder& folder, std::vector<WalkedFolder>& walked) {
  walked.push_back({folder.FullFolderPath(), folder.ContentCount, folder.DefaultItemType()});
  for (auto& child : folder.GetFolders()) {
    Walk(*child, walked);
    child->Dispose();
  }
}

TEST(HostWalk, StartSessionStoresTreeBatchesAndLogoff) {
  Morwick::platform::SetMachineTimeZone("UTC");
  auto store = memory::Store::Create(u"Personal Folders");
  auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  for (int i = 0; i < 230; ++i)
    inbox.AddMessage()
        .Set(PR_SUBJECT_W, u"Report " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)))
        .Set(PR_SENDER_NAME_W, u"Ann Smith")
        .Set(PR_CLIENT_SUBMIT_TIME, testing::FileTimeOf(2009, 3, 3, 10, 5, 7))
        .Set(PR_MESSAGE_SIZE, 2048);
  inbox.AddFolder(u"Projects", u"IPF.Note").AddMessage();
  store->Root().AddFolder(u"Contacts", u"IPF.Contact").AddMessage();
  store->Root().AddFolder(u"Calendar", u"IPF.Appointment");
  memory::ScopedPathStore registration(kPath, store);

  ASSERT_TRUE(MAPIInit::Initialize(nullptr));
  {
    PSTSession session(kPath);
    session.LogOn(0, SessionLogonFlags::kMAPI_NEW_SESSION | SessionLogonFlags::kMAPI_NO_MAIL);
    ASSERT_TRUE(session.IsLoggedOn());

    const MessageStoreList& stores = session.GetStoresList();
    ASSERT_EQ(stores.size(), 1u);
    MessageStore& pst = *stores[0];
    EXPECT_EQ(&session.GetStoresList(), &stores);
    EXPECT_EQ(pst.OwnerSession, &session);
    EXPECT_TRUE(dynamic_cast<PSTSession*>(pst.OwnerSession) != nullptr);
    pst.Open(0);
    std::unique_ptr<MAPIFolder> root = pst.GetSubTreeFolder();
    ASSERT_NE(root, nullptr);

    std::vector<WalkedFolder> walked;
    Walk(*root, walked);
    const std::vector<WalkedFolder> expected = {
        {u"Personal Folders", 0, ContainerClass::Store},
        {u"Personal Folders\\Inbox", 230, ContainerClass::Note},
        {u"Personal Folders\\Inbox\\Projects", 1, ContainerClass::Note},
        {u"Personal Folders\\Contacts", 1, ContainerClass::Contact},
        {u"Personal Folders\\Calendar", 0, ContainerClass::Appointment},
    };
    EXPECT_EQ(walked, expected);

    auto top = root->GetFolders();
    MAPIFolder& mail = *top.at(0);
    mail.ConfigureColumns();
    std::size_t seen = 0;
    std::vector<std::size_t> batches;
    for (auto batch = mail.QueryContent(100, 0); !batch.empty(); batch = mail.QueryContent(100, 0)) {
      batches.push_back(batch.size());
      for (auto& message : batch) {
        EXPECT_EQ(message->Subject(), u"Report " + std::u16string(1, static_cast<char16_t>(u'A' + seen % 26)));
        EXPECT_EQ(message->SentOn(), u"Tue, 3 Mar 2009 10:05:07 ");
        EXPECT_EQ(message->MessageSize(), 2048u);
        message->Dispose();
        ++seen;
      }
    }
    mail.ResetQuery();
    EXPECT_EQ(batches, (std::vector<std::size_t>{100, 100, 30}));
    for (auto& folder : top) folder->Dispose();
    root->Dispose();

    session.Logoff(0, SessionLogoffFlags::kNone);
    session.Dispose();
  }
  EXPECT_TRUE(testing::PlatformProfileNames().empty());
  EXPECT_TRUE(Profile::GetAllProfiles().empty());
  MAPIInit::Uninitialize();
  Morwick::platform::SetMachineTimeZone(std::nullopt);
}

}  // namespace
}  // namespace Morwick
