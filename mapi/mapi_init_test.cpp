#include "mapi/mapi_init.h"

#include <gtest/gtest.h>

#include "mapi/mapi_testutil.h"
#include "platform/win32/win32_ole.h"

namespace Morwick {
namespace {

using testing::Faults;
using Morwick::platform::PlatformObject;

class MAPIInitTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::ClearPlatformFaults(); }
};

TEST_F(MAPIInitTest, StartsAndStopsMapiAndOle) {
  const MAPIInit init;
  EXPECT_EQ(init.ulVersion, 0u);
  EXPECT_EQ(init.ulFlags, 0u);
  ASSERT_TRUE(MAPIInit::Initialize(&init));
  EXPECT_EQ(Morwick::platform::testing::MapiInitializeCount(), 1);
  LPPROFADMIN admin = nullptr;
  EXPECT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
  if (admin != nullptr) admin->Release();
  MAPIInit::Uninitialize();
  EXPECT_EQ(Morwick::platform::testing::MapiInitializeCount(), 0);

  // OLE was shut down with MAPI: starting it again is a first start on this thread.
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
  EXPECT_FALSE(MAPIInit::IsLogModeDll());
}

TEST_F(MAPIInitTest, OleAlreadyStartedOnThisThreadGivesFalse) {
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_FALSE(MAPIInit::Initialize(nullptr));
  // MAPI stays started, and OLE counted the second start: both are balanced by one Uninitialize.
  MAPIInit::Uninitialize();
  OleUninitialize();
}

TEST_F(MAPIInitTest, MapiRefusingLeavesOleUntouched) {
  Faults(PlatformObject::kMapi32).FailCall("MAPIInitialize", MAPI_E_NOT_INITIALIZED, 1);
  EXPECT_FALSE(MAPIInit::Initialize(nullptr));
  // The caller's version and flags reach MAPI, which refuses a version it does not know.
  MAPIInit newer;
  newer.ulVersion = 1;
  EXPECT_FALSE(MAPIInit::Initialize(&newer));
  EXPECT_EQ(Morwick::platform::testing::MapiInitializeCount(), 0);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
}

}  // namespace
}  // namespace Morwick
