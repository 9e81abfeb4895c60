// What a provider may ask of the host. The host sets the callbacks; without one, a request is
// answered as a user cancelling it.
#pragma once

#include <functional>
#include <string>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform {

// Asked for the password of the store at `storePath`; `attempt` counts from 1 (a wrong answer
// asks again). Return false to cancel. The answer is only checked, never kept.
using PasswordCallback =
    std::function<bool(const std::u16string& storePath, int attempt, std::u16string& password)>;

void SetPasswordCallback(PasswordCallback callback);
// False when no callback is set or the host cancelled.
bool AskPassword(const std::u16string& storePath, int attempt, std::u16string& password);

}  // namespace Morwick::platform
