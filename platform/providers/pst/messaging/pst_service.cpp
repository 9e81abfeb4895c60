#include "platform/providers/pst/messaging/pst_service.h"

#include "platform/mapi/host_callbacks.h"
#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_guids.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_prop_value.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_address_book.h"
#include "platform/providers/pst/messaging/pst_objects.h"
#include "platform/providers/pst/messaging/pst_password.h"
#include "platform/providers/pst/messaging/pst_store_handover.h"
#include "platform/win32/win32_utf8.h"

namespace Morwick::platform::pst {
namespace {

// Set in the service's settings once the host gave the right password; the password is not.
constexpr ULONG kPasswordCheckedTag = PROP_TAG(PT_BOOLEAN, 0x67E0);
// Outlook's password dialog gives up after this many wrong answers, and so do we.
constexpr int kMaxPasswordAttempts = 16;

bool PathOf(const PropertyBag& settings, std::u16string& path) {
  const StoredProp* stored = settings.Find(PR_PST_PATH_W);
  if (stored == nullptr) return false;
  if (const auto* wide = std::get_if<std::u16string>(&stored->data)) path = *wide;
  else if (const auto* narrow = std::get_if<std::string>(&stored->data)) path = Widen(*narrow, settings.CodePage());
  return !path.empty();
}

// The profile's code page for 8-bit text that names none, 0 when the service has none.
ULONG AnsiCodePageOf(const PropertyBag& settings) {
  const StoredProp* stored = settings.Find(PR_PST_ANSI_CODEPAGE);
  const auto* codePage = stored != nullptr ? std::get_if<std::int32_t>(&stored->data) : nullptr;
  return codePage != nullptr ? static_cast<ULONG>(*codePage) : 0;
}

// The store's record key ends every entry id the store hands out. One that cannot be read is
// replaced by a key made from the file's path, so that the store still opens and two damaged
// stores of one session still differ; only the entry ids stored in the file, which name the
// lost key, no longer resolve.
Bytes RecordKeyOf(const PropertyContext& pc, const std::u16string& path) {
  try {
    if (const PcEntry* key = pc.Find(PROP_ID(PR_RECORD_KEY)); key != nullptr) {
      const ByteVector value = pc.Value(*key);
      if (value.size() == 16) return Bytes(value.begin(), value.end());
    }
  } catch (const CorruptData&) {
    // Made up below.
  }
  Bytes key(16, 0);
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the path, once for each byte
  for (std::size_t i = 0; i < key.size(); ++i) {
    for (char16_t c : path) hash = (hash ^ c ^ i) * 1099511628211ull;
    key[i] = static_cast<BYTE>(hash >> 32);
  }
  return key;
}

HRESULT OpenStore(const PropertyBag& settings, OpenDepth depth, OpenedStore& out) {
  std::u16string path;
  if (!PathOf(settings, path)) return MAPI_E_UNCONFIGURED;
  std::shared_ptr<const NodeDatabase> db;
  switch (NodeDatabase::Open(Utf8FromUtf16(path), db, depth)) {
    case OpenVerdict::kOk: break;
    case OpenVerdict::kCannotOpen: return MAPI_E_NOT_FOUND;
    case OpenVerdict::kNotAStore: return MAPI_E_CORRUPT_STORE;
    case OpenVerdict::kUnsupportedVersion: return MAPI_E_VERSION;
  }
  auto context = std::make_shared<StoreContext>();
  context->db = db;
  context->path = path;
  context->codePage = AnsiCodePageOf(settings);
  try {
    auto node = Node::Find(db, kMessageStoreNid);
    if (!node) return MAPI_E_CORRUPT_STORE;
    PropertyContext pc(*node);
    context->recordKey = RecordKeyOf(pc, path);
    // An OST's value (0xFFFFFFFF as Exchange leaves it) is no checksum of any password: the
    // Windows profile guards such a file, and Outlook never asks for one.
    const PcEntry* pw = pc.Find(PROP_ID(PR_PST_PASSWORD));
    if (pw != nullptr && pw->type == PT_LONG && !db->GetHeader().offline) out.passwordCrc = pw->hnid;
  } catch (const CorruptData&) {
    return MAPI_E_CORRUPT_STORE;
  }
  context->names = NameMap::Load(db);
  out.context = std::move(context);
  return S_OK;
}

bool PasswordChecked(const PropertyBag& settings) {
  const StoredProp* p = settings.Find(kPasswordCheckedTag);
  const bool* checked = p != nullptr ? std::get_if<bool>(&p->data) : nullptr;
  return checked != nullptr && *checked;
}

HRESULT AskUntilRight(const std::u16string& path, std::uint32_t crc) {
  for (int attempt = 1; attempt <= kMaxPasswordAttempts; ++attempt) {
    std::u16string answer;
    if (!AskPassword(path, attempt, answer)) {
      WipePassword(answer);
      return MAPI_E_USER_CANCEL;
    }
    const bool right = PasswordCrc(answer) == crc;
    WipePassword(answer);
    if (right) return S_OK;
  }
  return MAPI_E_LOGON_FAILED;
}

// The store for a logon: the one the configure step opened, when the file is unchanged, else
// opened now.
HRESULT OpenForLogon(const PropertyBag& settings, OpenedStore& out) {
  std::u16string path;
  if (PathOf(settings, path)) {
    if (auto kept = TakeOpenedStore(path)) {
      // The configure step read its few nodes without checking the trees; a logon checks them.
      // On damaged trees those nodes are read again through what the check salvaged, as a
      // store opened for logon reads them.
      if (kept->context->db->DamagedPages() == 0) {
        kept->context->codePage = AnsiCodePageOf(settings);
        out = std::move(*kept);
        return S_OK;
      }
    }
  }
  return OpenStore(settings, OpenDepth::kChecked, out);
}

}  // namespace

HRESULT ConfigureFile(PropertyBag& settings, ULONG_PTR, ULONG flags) {
  // Stamped before the open, so that a file changed meanwhile is opened anew at logon.
  std::u16string path;
  const std::optional<FileIdentity> stamp = PathOf(settings, path) ? StampOfFile(path) : std::nullopt;
  OpenedStore opened;
  // Only the few nodes read here are looked up; the trees are checked at logon, unless one of
  // them was not found.
  if (const HRESULT hr = OpenStore(settings, OpenDepth::kOnDemand, opened); FAILED(hr)) return hr;
  if (opened.passwordCrc != 0 && !PasswordChecked(settings)) {
    if ((flags & SERVICE_UI_ALLOWED) == 0) return MAPI_E_LOGON_FAILED;
    if (const HRESULT hr = AskUntilRight(opened.context->path, opened.passwordCrc); FAILED(hr)) return hr;
    settings.Set(kPasswordCheckedTag, true);
  }
  if (stamp) KeepOpenedStore(*stamp, std::move(opened));
  return S_OK;
}

HRESULT LogonFile(const PropertyBag& settings, ULONG_PTR, ULONG, std::vector<ProviderStore>& stores) {
  OpenedStore opened;
  if (const HRESULT hr = OpenForLogon(settings, opened); FAILED(hr)) return hr;
  // A protected store opens only after its password was given to ConfigureMsgService.
  if (opened.passwordCrc != 0 && !PasswordChecked(settings)) return MAPI_E_LOGON_FAILED;
  std::shared_ptr<const StoreContext> context = opened.context;
  ComPtr<IMsgStore> store(NewMsgStore(context));
  if (!store) return MAPI_E_CORRUPT_STORE;
  ProviderStore entry;
  entry.entryId = context->StoreEntryId();
  entry.providerUid = MSPST_PROVIDER_UID;
  entry.isDefault = false;
  SPropTagArray nameTag{1, {PR_DISPLAY_NAME_W}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  if (SUCCEEDED(store->GetProps(&nameTag, MAPI_UNICODE, &count, &values)) && count == 1 &&
      PROP_TYPE(values[0].ulPropTag) == PT_UNICODE && values[0].Value.lpszW != nullptr)
    entry.displayName = values[0].Value.lpszW;
  MAPIFreeBuffer(values);
  entry.store = std::move(store);
  entry.addressBook = ContactContainers(context);
  stores.push_back(std::move(entry));
  return S_OK;
}

}  // namespace Morwick::platform::pst
