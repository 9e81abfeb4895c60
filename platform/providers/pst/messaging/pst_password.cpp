#include "platform/providers/pst/messaging/pst_password.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/providers/pst/ndb/pst_crc.h"
#include "platform/win32/win32_text.h"

namespace Morwick::platform::pst {
namespace {
// Outlook takes the password in the Western code page.
constexpr UINT kPasswordCodePage = 1252;
}  // namespace

std::uint32_t PasswordCrc(const std::u16string& password) {
  if (password.empty()) return 0;
  const int size = static_cast<int>(password.size());
  const int n = WideCharToMultiByte(kPasswordCodePage, 0, password.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return 0;
  std::vector<char> bytes(static_cast<std::size_t>(n));
  WideCharToMultiByte(kPasswordCodePage, 0, password.data(), size, bytes.data(), n, nullptr, nullptr);
  const std::uint32_t crc =
      ComputeCrc(0, ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // A plain fill before the free is a dead store the compiler may drop.
  explicit_bzero(bytes.data(), bytes.size());
  return crc;
}

void WipePassword(std::u16string& password) {
  volatile char16_t* p = password.data();
  for (std::size_t i = 0; i < password.size(); ++i) p[i] = u'\0';
  password.clear();
}

}  // namespace Morwick::platform::pst
