#include "writers/vcard/distribution_list_members.h"

#include <algorithm>
#include <cstdint>

#include "platform/win32/win32_text.h"

namespace Morwick::vcard_detail {

namespace {

constexpr BYTE kOneOffProviderUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                         0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
// Flags (4 bytes), the provider's UID (16), the version (2) and the flags of the entry (2).
constexpr ULONG kStringsOffset = 24;
constexpr std::uint16_t kOneOffUnicode = 0x8000;
// Without the Unicode flag the strings are in the code page of the machine that wrote them,
// which the entry does not tell; windows-1252 reads every byte.
constexpr UINT kAnsiCodePage = 1252;

class StringReader {
 public:
  StringReader(const BYTE* bytes, ULONG size, bool unicode) : _bytes(bytes), _size(size), _unicode(unicode) {}

  // The next NUL-terminated string; false when the entry ends before its terminator.
  bool Next(ULONG& offset, std::u16string& text) const {
    text.clear();
    if (_unicode) {
      for (; offset + 1 < _size; offset += 2) {
        const char16_t unit = static_cast<char16_t>(_bytes[offset] | _bytes[offset + 1] << 8);
        if (unit == u'\0') {
          offset += 2;
          return true;
        }
        text.push_back(unit);
      }
      return false;
    }
    const ULONG start = offset;
    while (offset < _size && _bytes[offset] != 0) ++offset;
    if (offset >= _size) return false;
    const int length = static_cast<int>(offset - start);
    ++offset;
    if (length == 0) return true;
    text.resize(static_cast<std::size_t>(length));
    const int units = MultiByteToWideChar(kAnsiCodePage, 0, reinterpret_cast<LPCSTR>(_bytes + start), length,
                                          text.data(), length);
    text.resize(static_cast<std::size_t>(std::max(units, 0)));
    return true;
  }

 private:
  const BYTE* _bytes;
  ULONG _size;
  bool _unicode;
};

void AppendMembers(const SBinaryArray* entries, std::vector<ListMember>& members, std::size_t& unreadable) {
  if (entries == nullptr || entries->lpbin == nullptr) return;
  for (ULONG i = 0; i < entries->cValues; ++i) {
    ListMember member;
    if (ParseOneOffEntryId(entries->lpbin[i], member))
      members.push_back(std::move(member));
    else
      ++unreadable;
  }
}

}  // namespace

bool ParseOneOffEntryId(const SBinary& entryId, ListMember& member) {
  const BYTE* bytes = entryId.lpb;
  const ULONG size = entryId.cb;
  if (bytes == nullptr || size < kStringsOffset || !std::equal(std::begin(kOneOffProviderUid),
                                                               std::end(kOneOffProviderUid), bytes + 4))
    return false;
  const std::uint16_t flags = static_cast<std::uint16_t>(bytes[22] | bytes[23] << 8);
  const StringReader reader(bytes, size, (flags & kOneOffUnicode) != 0);
  ULONG offset = kStringsOffset;
  return reader.Next(offset, member.displayName) && reader.Next(offset, member.addressType) &&
         reader.Next(offset, member.address);
}

std::vector<ListMember> ListMembers(const SBinaryArray* oneOffMembers, const SBinaryArray* members,
                                    std::size_t& unreadable) {
  std::vector<ListMember> found;
  unreadable = 0;
  if (oneOffMembers != nullptr && oneOffMembers->cValues > 0)
    AppendMembers(oneOffMembers, found, unreadable);
  else
    AppendMembers(members, found, unreadable);
  return found;
}

}  // namespace Morwick::vcard_detail
