#include "platform/mapi/host_callbacks.h"

#include <mutex>

namespace Morwick::platform {
namespace {

struct PasswordSlot {
  std::mutex mutex;
  PasswordCallback callback;
};

PasswordSlot& Slot() {
  static PasswordSlot slot;
  return slot;
}

}  // namespace

void SetPasswordCallback(PasswordCallback callback) {
  PasswordSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.callback = std::move(callback);
}

bool AskPassword(const std::u16string& storePath, int attempt, std::u16string& password) {
  PasswordCallback callback;
  {
    PasswordSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    callback = slot.callback;
  }
  // The host may take its time (a dialog); it is asked without holding the slot.
  if (!callback) return false;
  return callback(storePath, attempt, password);
}

}  // namespace Morwick::platform
