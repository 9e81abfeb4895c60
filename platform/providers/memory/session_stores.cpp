/*
 * Turns a memory store into the record a logon hands over, and gates that logon on the store's
 * password. Names come out of the property bags as UTF-16, widened by the bag's code page where
 * they are held as 8-bit text. A right password leaves a mark in the settings, and a later check
 * with the same settings returns before the host is asked again.
 */
#include "platform/providers/memory/session_stores.h"

#include "platform/mapi/host_callbacks.h"
#include "platform/win32/win32_text.h"

namespace Morwick::platform::memory {
namespace {

std::u16string Widen(const std::string& text, ULONG codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // This first call only measures. With an explicit length no terminator is counted, so the second
  // call fills exactly `units` code units.
  const int units = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), units);
  return wide;
}

std::u16string DisplayNameOf(const Store& store) {
  const StoredProp* name = store.Props().Find(PR_DISPLAY_NAME_W);
  if (name == nullptr) return {};
  // The type actually held decides, not the W in the tag: the value found may be 8-bit text. A
  // missing name or another type gives an empty string.
  if (const auto* wide = std::get_if<std::u16string>(&name->data)) return *wide;
  if (const auto* narrow = std::get_if<std::string>(&name->data)) return Widen(*narrow, store.Props().CodePage());
  return {};
}

std::u16string ContainerNameOf(ABContainer& container) {
  const StoredProp* name = container.Props().Find(PR_DISPLAY_NAME_W);
  if (name == nullptr) return {};
  if (const auto* wide = std::get_if<std::u16string>(&name->data)) return *wide;
  if (const auto* narrow = std::get_if<std::string>(&name->data))
    return Widen(*narrow, container.Props().CodePage());
  return {};
}

bool Verified(const PropertyBag& settings) {
  const StoredProp* mark = settings.Find(kTagPasswordVerified);
  // The type test comes first because std::get throws on another alternative; a mark that is not a
  // bool counts as unset.
  return mark != nullptr && std::holds_alternative<bool>(mark->data) && std::get<bool>(mark->data);
}

}  // namespace

ProviderStore SessionStore(const std::shared_ptr<Store>& store, const MAPIUID& providerUid, bool isDefault) {
  ProviderStore listed;
  listed.entryId = store->EntryId();
  listed.displayName = DisplayNameOf(*store);
  listed.providerUid = providerUid;
  listed.isDefault = isDefault;
  listed.store = store->Open(providerUid);
  for (std::size_t i = 0; i < store->ABContainerCount(); ++i) {
    ABContainer& container = store->ABContainerAt(i);
    // The session's address book shares one object per top container, so a refused opening is
    // decided here, once: the container is listed without an object.
    ComPtr<IABContainer> object;
    if (SUCCEEDED(container.Faults().Check("Open"))) object = container.Open();
    listed.addressBook.push_back({container.EntryId(), ContainerNameOf(container), std::move(object)});
  }
  return listed;
}

HRESULT CheckStorePassword(const Store& store, const std::u16string& storePath, PropertyBag& settings,
                           bool dialogAllowed) {
  // The mark is tested before dialogAllowed, so a service verified earlier still logs on where no
  // dialog may be shown.
  if (!store.HasPassword() || Verified(settings)) return S_OK;
  if (!dialogAllowed) return MAPI_E_LOGON_FAILED;
  for (int attempt = 1; attempt <= kPasswordTries; ++attempt) {
    std::u16string answer;
    // Attempts count from 1. A cancel ends the check at once, whatever tries remain.
    if (!AskPassword(storePath, attempt, answer)) return MAPI_E_USER_CANCEL;
    const bool right = store.CheckPassword(answer);
    // The result is kept in `right` so that the typed text can be overwritten before either
    // outcome is acted on.
    answer.assign(answer.size(), u'\0');
    if (right) {
      settings.Set(kTagPasswordVerified, true);
      return S_OK;
    }
  }
  return MAPI_E_LOGON_FAILED;
}

}  // namespace Morwick::platform::memory
