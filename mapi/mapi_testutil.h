// Test support of the MAPI access layer: MAPI started for each test on a clean platform, and
// the small builders the tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapi/mapi_access_error.h"
#include "mapi/mapi_init.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/profile_testing.h"
#include "platform/mapi/provider.h"
#include "platform/providers/memory/memory_registration.h"
#include "platform/providers/memory/memory_store.h"
#include "platform/win32/utc_time_testutil.h"
#include "platform/win32/win32_hooks.h"

namespace Morwick::testing {

namespace memory = Morwick::platform::memory;
using Morwick::platform::Bytes;
using Morwick::platform::PlatformObject;

inline Morwick::platform::FaultPlan& Faults(PlatformObject which) {
  return *Morwick::platform::PlatformFaults(which);
}

inline void ClearPlatformFaults() {
  for (auto which : {PlatformObject::kMapi32, PlatformObject::kProfileAdmin, PlatformObject::kServiceAdmin,
                     PlatformObject::kSession, PlatformObject::kAddressBook})
    Faults(which).Clear();
}

// Every profile name the platform lists, in table order, read straight from the platform.
inline std::vector<std::string> PlatformProfileNames() {
  std::vector<std::string> names;
  LPPROFADMIN admin = nullptr;
  if (MAPIAdminProfiles(0, &admin) != S_OK) return names;
  LPMAPITABLE table = nullptr;
  if (admin->GetProfileTable(0, &table) == S_OK) {
    struct {
      ULONG cValues = 1;
      ULONG aulPropTag[1] = {PR_DISPLAY_NAME_A};
    } columns;
    table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0);
    for (;;) {
      LPSRowSet rows = nullptr;
      if (table->QueryRows(1, 0, &rows) != S_OK || rows == nullptr) break;
      const bool done = rows->cRows == 0;
      if (!done && rows->aRow[0].lpProps[0].ulPropTag == PR_DISPLAY_NAME_A)
        names.emplace_back(rows->aRow[0].lpProps[0].Value.lpszA);
      FreeProws(rows);
      if (done) break;
    }
    table->Release();
  }
  admin->Release();
  return names;
}

inline HRESULT CreatePlainProfile(std::string name) {
  LPPROFADMIN admin = nullptr;
  const HRESULT hr = MAPIAdminProfiles(0, &admin);
  if (hr != S_OK) return hr;
  const HRESULT created = admin->CreateProfile(name.data(), nullptr, 0, 0);
  admin->Release();
  return created;
}

using Morwick::platform::testing::FileTimeOf;

// Runs `call` and expects the access layer's error for `reason`, with its fixed text.
template <class F>
void ExpectAccessError(F&& call, MapiAccessError::Reason reason, const char* text) {
  try {
    call();
    ADD_FAILURE() << "no MapiAccessError, expected: " << text;
  } catch (const MapiAccessError& error) {
    EXPECT_EQ(error.GetReason(), reason);
    EXPECT_STREQ(error.what(), text);
  }
}

// MAPI started for the test, on a platform with no faults, no profiles and a UTC machine zone.
class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Morwick::platform::SetMachineTimeZone("UTC");
    ClearPlatformFaults();
    ASSERT_TRUE(MAPIInit::Initialize(nullptr));
    Morwick::platform::testing::ClearProfiles();
  }
  void TearDown() override {
    ClearPlatformFaults();
    Morwick::platform::testing::ClearProfiles();
    MAPIInit::Uninitialize();
    Morwick::platform::SetMachineTimeZone(std::nullopt);
  }
};

}  // namespace Morwick::testing
