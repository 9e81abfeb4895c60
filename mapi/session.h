// A logon session over a MAPI profile, and the list of message stores it offers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapi/enums.h"
#include "platform/mapi/mapi_interfaces.h"

namespace Morwick {

class MessageStore;
using MessageStoreList = std::vector<std::unique_ptr<MessageStore>>;

class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Logs off a session the caller left logged on.
  virtual ~Session();

  // Raises MapiAccessError "Could not connect to Outlook !" when MAPI refuses the logon. A
  // session already held is logged off first.
  virtual void LogOn(std::uint64_t hwndParent, std::optional<std::u16string_view> profileName,
                     std::optional<std::u16string_view> password, SessionLogonFlags logonFlags);
  virtual void Logoff(std::uint64_t hwndParent, SessionLogoffFlags logoffFlags);

  // Built on the first call and kept by the session: later calls return the very same list
  // until ReleaseStores or Logoff. The stores are listed, not opened.
  const MessageStoreList& GetStoresList();
  void ReleaseStores();

  IMAPISession* GetMAPISession() const { return m_lpMAPISession; }
  bool IsLoggedOn() const { return m_lpMAPISession != nullptr; }

 protected:
  // The name a store listed without a display name of its own goes by; none by default.
  virtual std::u16string NameOfUnnamedStore() const { return {}; }

  IMAPISession* m_lpMAPISession = nullptr;

 private:
  void ReleaseSession(std::uint64_t hwndParent, SessionLogoffFlags logoffFlags);

  std::unique_ptr<MessageStoreList> _storesList;
};

}  // namespace Morwick
