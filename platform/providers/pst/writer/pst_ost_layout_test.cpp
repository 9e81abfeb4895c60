// What sets an OST apart from a PST for the provider: no store password whatever its
// PR_PST_PASSWORD says, and the mailbox's IPM subtree found below "Root - Mailbox" when the
// store does not name it, never the public folders' one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/mapi/host_callbacks.h"
#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/ndb/pst_client_kind.h"
#include "platform/providers/pst/ndb/pst_testutil.h"
#include "platform/providers/pst/writer/pst_writer.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::platform::pst {
namespace {

namespace fs = std::filesystem;

PropertyBag SettingsFor(const fs::path& path) {
  PropertyBag settings;
  const std::string s = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  return settings;
}

// A copy of `source` whose header carries the OST client magic; the rest of the header is
// laid out alike.
fs::path AsOst(const fs::path& source, const fs::path& copy) {
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes[8] = 'S';
  bytes[9] = 'O';
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
  return copy;
}

// Replaces the first occurrence of `from` by `to` (of the same size) in a node's data block.
bool Replace(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& from,
             const std::vector<std::uint8_t>& to) {
  auto at = std::search(data.begin(), data.end(), from.begin(), from.end());
  if (at == data.end()) return false;
  std::copy(to.begin(), to.end(), at);
  return true;
}

std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

class OstLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tessaly-ost-layout-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetPasswordCallback(nullptr);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The store of a file whose configuration needs no password prompt.
  ComPtr<IMsgStore> LogonWithoutPrompt(const fs::path& path) {
    PropertyBag settings = SettingsFor(path);
    EXPECT_EQ(ConfigureFile(settings, 0, 0), S_OK);
    std::vector<ProviderStore> stores;
    EXPECT_EQ(LogonFile(settings, 0, 0, stores), S_OK);
    return stores.size() == 1 ? stores[0].store : ComPtr<IMsgStore>();
  }

  // The node PR_IPM_SUBTREE_ENTRYID names, 0 when the store answers none.
  static std::uint32_t SubtreeNid(IMsgStore* store) {
    SPropTagArray tags{1, {PR_IPM_SUBTREE_ENTRYID}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    std::uint32_t nid = 0;
    if (SUCCEEDED(store->GetProps(&tags, 0, &count, &values)) && PROP_TYPE(values[0].ulPropTag) == PT_BINARY &&
        values[0].Value.bin.cb == 24) {
      const BYTE* b = values[0].Value.bin.lpb + 20;
      nid = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    MAPIFreeBuffer(values);
    return nid;
  }

  // A store with the folders of an Exchange cache: the public folders first, each with its own
  // IPM_SUBTREE; `mailboxSubtree` is the mailbox's.
  fs::path WriteExchangeLayout(FolderId& mailboxSubtree) {
    const fs::path path = dir_ / "layout.pst";
    PstWriter writer(path, PstWriterOptions{});
    const FolderId publicRoot = writer.AddFolder(writer.RootFolder(), u"Root - Public");
    writer.AddFolder(publicRoot, u"IPM_SUBTREE");
    writer.AddFolder(publicRoot, u"NON_IPM_SUBTREE");
    const FolderId mailbox = writer.AddFolder(writer.RootFolder(), u"Root - Mailbox");
    writer.AddFolder(mailbox, u"Finder");
    mailboxSubtree = writer.AddFolder(mailbox, u"IPM_SUBTREE");
    const FolderId inbox = writer.AddFolder(mailboxSubtree, u"Inbox", u"IPF.Note");
    MessageSpec mail;
    mail.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
    mail.props.Set(PR_SUBJECT_W, std::u16string(u"hello"));
    writer.AddMessage(inbox, mail);
    writer.Finish();
    return path;
  }

  // The copy of `source` without PR_IPM_SUBTREE_ENTRYID (its tag moved to an unused id that
  // keeps the property context sorted) and, when `hideWriterSubtree`, with the writer's own
  // subtree renamed in the root's hierarchy table, as an OST has neither.
  fs::path WithoutNamedSubtree(const fs::path& source, bool hideWriterSubtree) {
    const fs::path noTag = dir_ / "no-subtree-tag.pst";
    EXPECT_TRUE(CopyWithEditedNode(source, noTag, kMessageStoreNid, [](std::vector<std::uint8_t>& data) {
      return Replace(data, {0xE0, 0x35, 0x02, 0x01}, {0xE1, 0x35, 0x02, 0x01});
    }));
    if (!hideWriterSubtree) return noTag;
    const fs::path renamed = dir_ / "no-subtree.pst";
    EXPECT_TRUE(CopyWithEditedNode(noTag, renamed, RelatedNid(kRootFolderNid, kNidHierarchyTable),
                                   [](std::vector<std::uint8_t>& data) {
                                     return Replace(data, Utf16Bytes(u"Top of Personal Folders"),
                                                    Utf16Bytes(u"Old of Personal Folders"));
                                   }));
    return renamed;
  }

  fs::path dir_;
};

TEST_F(OstLayout, AnOstIsNeverAskedForAPasswordAPstStillIs) {
  const fs::path pst = dir_ / "protected.pst";
  {
    PstWriterOptions options;
    options.password = u"secret";
    PstWriter writer(pst, options);
    writer.Finish();
  }
  int asked = 0;
  SetPasswordCallback([&](const std::u16string&, int, std::u16string&) {
    ++asked;
    return false;
  });
  PropertyBag pstSettings = SettingsFor(pst);
  EXPECT_EQ(ConfigureFile(pstSettings, 0, SERVICE_UI_ALLOWED), MAPI_E_USER_CANCEL);
  EXPECT_EQ(asked, 1);

  const fs::path ost = AsOst(pst, dir_ / "protected.ost");
  EXPECT_FALSE(IsOfflineStoreFile(pst));
  EXPECT_TRUE(IsOfflineStoreFile(ost));
  PropertyBag ostSettings = SettingsFor(ost);
  EXPECT_EQ(ConfigureFile(ostSettings, 0, SERVICE_UI_ALLOWED), S_OK);
  std::vector<ProviderStore> stores;
  EXPECT_EQ(LogonFile(ostSettings, 0, 0, stores), S_OK);
  EXPECT_EQ(stores.size(), 1u);
  EXPECT_EQ(asked, 1);
}

TEST_F(OstLayout, ClientMagicOfShortOrMissingFilesIsNoOst) {
  EXPECT_FALSE(IsOfflineStoreFile(dir_ / "absent.ost"));
  std::ofstream(dir_ / "short.ost", std::ios::binary) << "!BDN\0\0\0\0S";
  EXPECT_FALSE(IsOfflineStoreFile(dir_ / "short.ost"));
}

TEST_F(OstLayout, TheMailboxSubtreeIsFoundBelowRootMailboxNotThePublicOne) {
  FolderId mailboxSubtree = 0;
  const fs::path written = WriteExchangeLayout(mailboxSubtree);
  ComPtr<IMsgStore> store = LogonWithoutPrompt(WithoutNamedSubtree(written, true));
  ASSERT_TRUE(store);
  EXPECT_EQ(SubtreeNid(store.get()), mailboxSubtree);
}

TEST_F(OstLayout, APstWithoutTheTagKeepsItsSubtreeRightBelowTheRoot) {
  FolderId mailboxSubtree = 0;
  const fs::path written = WriteExchangeLayout(mailboxSubtree);
  const fs::path edited = WithoutNamedSubtree(written, false);
  ComPtr<IMsgStore> store = LogonWithoutPrompt(edited);
  ASSERT_TRUE(store);
  // The writer's "Top of Personal Folders" sits one level up from any IPM_SUBTREE.
  const std::uint32_t nid = SubtreeNid(store.get());
  EXPECT_NE(nid, 0u);
  EXPECT_NE(nid, mailboxSubtree);
  ComPtr<IMsgStore> named = LogonWithoutPrompt(written);
  ASSERT_TRUE(named);
  EXPECT_EQ(SubtreeNid(named.get()), nid);
}

fs::path SampleOst() {
  const fs::path path = fs::path(TESSALY_TESTDATA_DIR) / "ost" / "exchange-cache-small.ost";
  std::error_code ec;
  return fs::is_regular_file(path, ec) ? path : fs::path();
}

TEST_F(OstLayout, TheExchangeCacheSampleOpensAtItsMailbox) {
  const fs::path path = SampleOst();
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "no sample exchange-cache-small.ost";
  ComPtr<IMsgStore> store = LogonWithoutPrompt(path);
  ASSERT_TRUE(store);
  // libpff names Root - Mailbox / IPM_SUBTREE node 8514; the public one is 8226.
  EXPECT_EQ(SubtreeNid(store.get()), 8514u);
  SPropTagArray tags{1, {PR_PST_PASSWORD}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  ASSERT_TRUE(SUCCEEDED(store->GetProps(&tags, 0, &count, &values)));
  EXPECT_EQ(values[0].Value.ul, 0xFFFFFFFFu);
  MAPIFreeBuffer(values);
}

}  // namespace
}  // namespace Morwick::platform::pst
