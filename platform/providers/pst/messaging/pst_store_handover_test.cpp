// A logon takes over the store its configure step opened only while the file is the one that
// was opened: a store replaced or rewritten in between is read anew, or refused as it now is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/messaging/pst_settings_testutil.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

namespace fs = std::filesystem;

// The record key of the store a logon gave: it differs from one store file to another.
std::vector<BYTE> RecordKeyOf(const ProviderStore& store) {
  SPropTagArray tag{1, {PR_RECORD_KEY}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  std::vector<BYTE> key;
  if (SUCCEEDED(store.store->GetProps(&tag, 0, &count, &values)) && count == 1 &&
      PROP_TYPE(values[0].ulPropTag) == PT_BINARY)
    key.assign(values[0].Value.bin.lpb, values[0].Value.bin.lpb + values[0].Value.bin.cb);
  MAPIFreeBuffer(values);
  return key;
}

std::vector<BYTE> LogonKey(const PropertyBag& settings) {
  std::vector<ProviderStore> stores;
  if (LogonFile(settings, 0, 0, stores) != S_OK || stores.size() != 1) return {};
  return RecordKeyOf(stores[0]);
}

class StoreHandover : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = SamplePstFile("single-mail.pst");
    second_ = SamplePstFile("outlook-mixed.pst");
    if (first_.empty() || second_.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
    path_ = fs::temp_directory_path() / ("tessaly-handover-" + std::to_string(::getpid()) + ".pst");
    fs::copy_file(first_, path_, fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    if (!path_.empty()) fs::remove(path_);
  }
  fs::path first_, second_, path_;
};

TEST_F(StoreHandover, AnUnchangedFileIsTheSameStoreAtEveryLogon) {
  PropertyBag settings = SettingsFor(path_);
  ASSERT_EQ(ConfigureFile(settings, 0, 0), S_OK);
  const auto key = LogonKey(settings);
  ASSERT_EQ(key.size(), 16u);
  // The second logon has no store kept for it and opens the file itself.
  EXPECT_EQ(LogonKey(settings), key);
  PropertyBag direct = SettingsFor(first_);
  EXPECT_EQ(LogonKey(direct), key);
}

// A file changed between the configure step and the logon: replaced by another store (a new
// file under the same name), or written over in place with what is no store at all.
TEST_F(StoreHandover, AFileChangedAfterConfiguringIsReadAsItNowIs) {
  PropertyBag other = SettingsFor(second_);
  const auto otherKey = LogonKey(other);
  ASSERT_EQ(otherKey.size(), 16u);

  PropertyBag settings = SettingsFor(path_);
  ASSERT_EQ(ConfigureFile(settings, 0, 0), S_OK);
  const fs::path staged = path_.string() + ".new";
  fs::copy_file(second_, staged, fs::copy_options::overwrite_existing);
  fs::rename(staged, path_);
  EXPECT_EQ(LogonKey(settings), otherKey);

  ASSERT_EQ(ConfigureFile(settings, 0, 0), S_OK);
  {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain text", f);
    std::fclose(f);
  }
  std::vector<ProviderStore> stores;
  EXPECT_EQ(LogonFile(settings, 0, 0, stores), MAPI_E_CORRUPT_STORE);
  EXPECT_TRUE(stores.empty());
}

// A refused configure step keeps nothing for a logon to take over.
TEST_F(StoreHandover, AProtectedStoreRefusedAtConfiguringStaysRefusedAtLogon) {
  const fs::path protectedStore = SamplePstFile("password-protected.pst");
  if (protectedStore.empty()) TESSALY_SKIP_OR_FAIL() << "no password-protected sample";
  PropertyBag settings = SettingsFor(protectedStore);
  EXPECT_EQ(ConfigureFile(settings, 0, 0), MAPI_E_LOGON_FAILED);
  std::vector<ProviderStore> stores;
  EXPECT_EQ(LogonFile(settings, 0, 0, stores), MAPI_E_LOGON_FAILED);
  EXPECT_TRUE(stores.empty());
}

}  // namespace
}  // namespace Morwick::platform::pst
