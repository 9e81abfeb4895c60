#include "mapi/pst_session.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "mapi/mapi_access_error.h"
#include "mapi/mapi_ref.h"
#include "mapi/prop_values.h"
#include "platform/mapi/mapi.h"

namespace Morwick {
namespace {

std::int32_t lastSessionUID = 0;

constexpr std::u16string_view kPstServiceNameW = u"MSPST MS";
constexpr std::size_t kServiceUidBytes = sizeof(MAPIUID);
// The service administration is asked for with the flags the PST service has always been set
// up with.
constexpr ULONG kAdminServicesFlags = 0x8;

enum ServiceColumn : std::size_t { kServiceUid, kServiceName, kServiceDisplayName, kServiceColumnCount };
constexpr ULONG kServiceColumns[] = {PR_SERVICE_UID, PR_SERVICE_NAME_W, PR_DISPLAY_NAME_W};
static_assert(std::size(kServiceColumns) == kServiceColumnCount);

// Creates the profile; a profile of that name left by an earlier run answers E_ACCESSDENIED
// and is replaced once.
bool CreateTemporaryProfile(IProfAdmin& admin, std::string& name) {
  HRESULT hr = admin.CreateProfile(name.data(), nullptr, 0, 0);
  if (hr == E_ACCESSDENIED) {
    admin.DeleteProfile(name.data(), 0);
    hr = admin.CreateProfile(name.data(), nullptr, 0, 0);
  }
  return hr == S_OK;
}

void CreatePstService(IMsgServiceAdmin& services) {
  char serviceName[] = "MSPST MS";
  char displayName[] = "MSPST MS";
  HRESULT hr = services.CreateMsgService(serviceName, displayName, 0, 0);
  if (hr == MAPI_E_UNKNOWN_FLAGS) hr = services.CreateMsgService(serviceName, nullptr, 0, 0);
  if (hr != S_OK) throw MapiAccessError(MapiAccessError::Reason::kCreateServiceFailed);
}

// The UID of the first service named "MSPST MS"; false when a fetch fails or no row names it.
bool FindPstServiceUid(IMsgServiceAdmin& services, MAPIUID& uid) {
  mapi_detail::MapiRef<IMAPITable> table;
  if (services.GetMsgServiceTable(0, table.Put()) != S_OK || !table)
    throw MapiAccessError(MapiAccessError::Reason::kServiceTableFailed);
  auto columns = mapi_detail::MakeTagList(kServiceColumns);
  table->SetColumns(columns.Get(), 0);
  for (;;) {
    mapi_detail::RowSetRef rows;
    if (table->QueryRows(1, 0, rows.Put()) != S_OK) return false;
    if (rows.Get() == nullptr || rows.Get()->cRows == 0) return false;
    const SRow& row = rows.Get()->aRow[0];
    const auto name = mapi_detail::TextValue(mapi_detail::FindValue(row, kServiceName, PR_SERVICE_NAME_W));
    if (!name || *name != kPstServiceNameW) continue;
    const SBinary* found =
        mapi_detail::BinaryValue(mapi_detail::FindValue(row, kServiceUid, PR_SERVICE_UID), kServiceUidBytes);
    if (found == nullptr) continue;
    std::copy_n(found->lpb, kServiceUidBytes, uid.ab);
    return true;
  }
}

}  // namespace

PSTSession::PSTSession(std::u16string pstFilePath)
    : thisPSTFilePath(std::move(pstFilePath)), thisSessionUID(++lastSessionUID) {
  // Numbers past 99 simply take more digits; the names are sized to them.
  const std::string digits = std::to_string(thisSessionUID);
  thisTempProfileNameA = std::string(TempProfileNameA) + digits;
  thisTempProfileNameW = std::u16string(TempProfileNameW) + std::u16string(digits.begin(), digits.end());
}

PSTSession::~PSTSession() {
  if (IsLoggedOn() || _profileMayExist) PSTSession::Logoff(0, SessionLogoffFlags::kNone);
  Dispose();
}

std::int32_t PSTSession::MaxSessionUID() { return lastSessionUID; }

void PSTSession::LogOn(std::uint64_t ulUIParam, SessionLogonFlags logonFlags) {
  // A disposed session has no profile name left to create.
  if (thisTempProfileNameA.empty()) return;
  mapi_detail::MapiRef<IProfAdmin> admin;
  if (MAPIAdminProfiles(0, admin.Put()) != S_OK || !admin) return;
  _profileMayExist = true;
  if (!CreateTemporaryProfile(*admin.Get(), thisTempProfileNameA)) return;

  mapi_detail::MapiRef<IMsgServiceAdmin> services;
  if (admin->AdminServices(thisTempProfileNameA.data(), nullptr, 0, kAdminServicesFlags, services.Put()) != S_OK ||
      !services)
    return;
  CreatePstService(*services.Get());
  MAPIUID uid{};
  if (!FindPstServiceUid(*services.Get(), uid)) return;

  std::u16string path = thisPSTFilePath;
  SPropValue settings[2]{};
  settings[0].ulPropTag = PR_PST_PATH_W;
  settings[0].Value.lpszW = path.data();
  settings[1].ulPropTag = PR_PST_ANSI_CODEPAGE;
  settings[1].Value.l = static_cast<LONG>(thisAnsiCodePage);
  const ULONG count = thisAnsiCodePage != 0 ? 2 : 1;
  const HRESULT configured = services->ConfigureMsgService(&uid, ulUIParam, SERVICE_UI_ALLOWED, count, settings);
  services.Reset();
  admin.Reset();
  if (configured == MAPI_E_USER_CANCEL) throw MapiAccessError(MapiAccessError::Reason::kUserCanceled);

  Session::LogOn(ulUIParam, std::u16string_view(thisTempProfileNameW), std::nullopt, logonFlags);
}

std::u16string PSTSession::NameOfUnnamedStore() const {
  // Either separator ends a folder, as in the PST's own output directory name.
  std::u16string_view name = thisPSTFilePath;
  if (const std::size_t slash = name.find_last_of(u"\\/"); slash != std::u16string_view::npos)
    name.remove_prefix(slash + 1);
  if (const std::size_t dot = name.find_last_of(u'.'); dot != std::u16string_view::npos && dot > 0)
    name.remove_suffix(name.size() - dot);
  return std::u16string(name);
}

void PSTSession::Logoff(std::uint64_t ulUIParam, SessionLogoffFlags logoffFlags) {
  Session::Logoff(ulUIParam, logoffFlags);
  DeleteProfile();
}

void PSTSession::DeleteProfile() {
  mapi_detail::MapiRef<IProfAdmin> admin;
  if (MAPIAdminProfiles(0, admin.Put()) != S_OK || !admin) return;
  if (!thisTempProfileNameA.empty()) admin->DeleteProfile(thisTempProfileNameA.data(), 0);
  _profileMayExist = false;
}

void PSTSession::Dispose() {
  thisTempProfileNameA.clear();
  thisTempProfileNameA.shrink_to_fit();
  thisTempProfileNameW.clear();
  thisTempProfileNameW.shrink_to_fit();
}

}  // namespace Morwick
