// The store password check as Outlook makes it: the stored value is the format's CRC-32 of the
// password's 8-bit text. The password itself is never kept.
#pragma once

#include <cstdint>
#include <string>

namespace Morwick::platform::pst {

std::uint32_t PasswordCrc(const std::u16string& password);
// Overwrites the text, so that no copy of a password outlives its check.
void WipePassword(std::u16string& password);

}  // namespace Morwick::platform::pst
