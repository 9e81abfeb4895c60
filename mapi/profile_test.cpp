#include "mapi/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapi/mapi_ref.h"
#include "mapi/mapi_testutil.h"
#include "mapi/profile_rows.h"
#include "platform/mapi/table.h"

namespace Morwick {
namespace {

using Morwick::platform::PropertyBag;
using testing::Faults;
using testing::PlatformProfileNames;
using testing::PlatformObject;

struct ProfileRow {
  std::optional<std::string> name;
  std::optional<bool> isDefault;
};

mapi_detail::MapiRef<IMAPITable> ProfileTable(const std::vector<ProfileRow>& rows) {
  std::vector<PropertyBag> bags;
  for (const ProfileRow& row : rows) {
    PropertyBag bag;
    if (row.name) bag.Set(PR_DISPLAY_NAME_A, *row.name);
    if (row.isDefault) bag.Set(PR_DEFAULT_PROFILE, *row.isDefault);
    bags.push_back(std::move(bag));
  }
  return mapi_detail::MapiRef<IMAPITable>(Morwick::platform::CreateTable(
      std::make_shared<Morwick::platform::VectorRowSource>(std::move(bags)), {PR_DISPLAY_NAME_A, PR_DEFAULT_PROFILE}));
}

class ProfileRowsTest : public testing::MapiTest {};

TEST_F(ProfileRowsTest, EveryRowInOrderWithAbsentColumnsAsEmptyAndNotDefault) {
  auto table = ProfileTable({{"Outlook", true}, {std::nullopt, std::nullopt}, {"Caf\xC3\xA9", false},
                             {"Second", true}, {"Plain", std::nullopt}});
  const std::vector<Profile> profiles = mapi_detail::ProfileRows::All(*table.Get());
  ASSERT_EQ(profiles.size(), 5u);
  const std::u16string names[] = {u"Outlook", u"", u"Caf\u00E9", u"Second", u"Plain"};
  const bool defaults[] = {true, false, false, true, false};
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    EXPECT_EQ(profiles[i].ProfileName(), names[i]) << i;
    EXPECT_EQ(profiles[i].IsDefault(), defaults[i]) << i;
  }
}

TEST_F(ProfileRowsTest, FirstOfTwoDefaultsWinsAndNoDefaultGivesNone) {
  auto twoDefaults = ProfileTable({{"Plain", false}, {"First", true}, {"Second", true}});
  const auto found = mapi_detail::ProfileRows::Default(*twoDefaults.Get());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ProfileName(), u"First");
  EXPECT_TRUE(found->IsDefault());

  auto noDefault = ProfileTable({{"Plain", false}, {"Other", std::nullopt}});
  EXPECT_FALSE(mapi_detail::ProfileRows::Default(*noDefault.Get()).has_value());
}

TEST_F(ProfileRowsTest, TemporaryNamesNeedTheWholePrefix) {
  auto table = ProfileTable({{"~tessaly-temporary-profile1", {}},
                             {"~tessaly-temporary-profil", {}},
                             {"~tessaly-temporary-profilX2", {}},
                             {"~tessaly-temporary-profile", {}},
                             {std::nullopt, {}},
                             {"Outlook", {}},
                             {"~tessaly-temporary-profile123", {}}});
  EXPECT_EQ(mapi_detail::ProfileRows::Temporary(*table.Get()),
            (std::vector<std::string>{"~tessaly-temporary-profile1", "~tessaly-temporary-profile",
                                      "~tessaly-temporary-profile123"}));
}

class ProfileTest : public testing::MapiTest {};

TEST_F(ProfileTest, ListsThePlatformsProfilesAndItsDefault) {
  ASSERT_EQ(testing::CreatePlainProfile("Outlook"), S_OK);
  ASSERT_EQ(testing::CreatePlainProfile("Archive"), S_OK);
  EXPECT_FALSE(Profile::GetDefaultProfile().has_value());

  LPPROFADMIN admin = nullptr;
  ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
  char archive[] = "Archive";
  ASSERT_EQ(admin->SetDefaultProfile(archive, 0), S_OK);
  admin->Release();

  std::vector<std::u16string> names;
  for (const Profile& profile : Profile::GetAllProfiles()) names.push_back(profile.ProfileName());
  EXPECT_EQ(names.size(), 2u);
  EXPECT_NE(std::find(names.begin(), names.end(), u"Outlook"), names.end());
  const auto found = Profile::GetDefaultProfile();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ProfileName(), u"Archive");
}

TEST_F(ProfileTest, OfTwoDefaultsTheFirstInTableOrderWins) {
  for (const char* name : {"Plain", "First", "Second"}) ASSERT_EQ(testing::CreatePlainProfile(name), S_OK);
  const std::vector<std::string> order = PlatformProfileNames();
  ASSERT_EQ(order.size(), 3u);
  Morwick::platform::testing::ForceDefaultProfileFlag(order[1], true);
  Morwick::platform::testing::ForceDefaultProfileFlag(order[2], true);
  const auto found = Profile::GetDefaultProfile();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->ProfileName(), std::u16string(order[1].begin(), order[1].end()));
  int defaults = 0;
  for (const Profile& profile : Profile::GetAllProfiles()) defaults += profile.IsDefault() ? 1 : 0;
  EXPECT_EQ(defaults, 2);
}

TEST_F(ProfileTest, DeleteTemporaryProfileLeavesProfilesSharingOnlyPartOfThePrefix) {
  for (const char* name : {"Outlook", "~tessaly-temporary-profile1", "~tessaly-temporary-profilX", "~tessaly-temporary-profile42"})
    ASSERT_EQ(testing::CreatePlainProfile(name), S_OK) << name;
  Profile::DeleteTemporaryProfile();
  std::vector<std::string> left = PlatformProfileNames();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Outlook", "~tessaly-temporary-profilX"}));
}

TEST_F(ProfileTest, NoAdministrationOrNoTableGivesNothingAndNoError) {
  ASSERT_EQ(testing::CreatePlainProfile("~tessaly-temporary-profile1"), S_OK);
  struct Case {
    PlatformObject object;
    const char* call;
  };
  for (const Case& c : {Case{PlatformObject::kMapi32, "MAPIAdminProfiles"},
                        Case{PlatformObject::kProfileAdmin, "GetProfileTable"},
                        Case{PlatformObject::kProfileAdmin, "SetColumns"}}) {
    Faults(c.object).FailCall(c.call, MAPI_E_CALL_FAILED);
    EXPECT_TRUE(Profile::GetAllProfiles().empty()) << c.call;
    EXPECT_FALSE(Profile::GetDefaultProfile().has_value()) << c.call;
    Profile::DeleteTemporaryProfile();
    Faults(c.object).Clear();
    EXPECT_EQ(PlatformProfileNames().size(), 1u) << c.call;
  }
}

}  // namespace
}  // namespace Morwick
