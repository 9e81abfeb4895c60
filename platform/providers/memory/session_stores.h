// What a logon over a memory store gives the platform, and the password check both ways in
// (path stores and the memory service) share.
#pragma once

#include <memory>
#include <string>

#include "platform/mapi/provider.h"
#include "platform/providers/memory/memory_store.h"

namespace Morwick::platform::memory {

// Private values of a service's settings (the provider-defined range).
inline constexpr ULONG kTagStoreKey = PROP_TAG(PT_BINARY, 0x6610);
inline constexpr ULONG kTagDefaultStore = PROP_TAG(PT_BOOLEAN, 0x6611);
// Set once the host answered the store's password right; the password itself is not kept.
inline constexpr ULONG kTagPasswordVerified = PROP_TAG(PT_BOOLEAN, 0x6612);

inline constexpr int kPasswordTries = 3;

// The store as a logon lists it, with its top address-book containers; a top container whose
// "Open" fault fails here is listed without an object.
ProviderStore SessionStore(const std::shared_ptr<Store>& store, const MAPIUID& providerUid, bool isDefault);

// S_OK for a store without a password or a service whose settings carry the verified mark.
// Otherwise, when a dialog is allowed, asks the host for the password of `storePath` up to
// kPasswordTries times: MAPI_E_USER_CANCEL when it cancels, MAPI_E_LOGON_FAILED after the last
// wrong answer, and the mark in `settings` after a right one. Without a dialog:
// MAPI_E_LOGON_FAILED.
HRESULT CheckStorePassword(const Store& store, const std::u16string& storePath, PropertyBag& settings,
                           bool dialogAllowed);

}  // namespace Morwick::platform::memory
