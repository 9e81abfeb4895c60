#include "writers/mime/address_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "encoding/header_word.h"
#include "writers/mime/rfc5322_text.h"

namespace Morwick::mime_detail {
namespace {

bool IsLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

std::vector<std::u16string> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.emplace_back(text.substr(0, end));
    if (end == std::u16string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// An address a reader can parse: a dot-atom local part and a dot-atom or literal domain.
// Exchange's X.500 names, bare names and "a@b@c" are none.
// The address as a view, or an empty one for a text that is none.
std::u16string_view AddrSpec(const char16_t* text) {
  if (text == nullptr) return {};
  // Checked on the units themselves: every character of both forms is ASCII.
  const std::u16string_view address(text);
  const std::size_t at = address.rfind(u'@');
  if (at == std::u16string_view::npos) return {};
  const std::u16string_view local = address.substr(0, at);
  const std::u16string_view domain = address.substr(at + 1);
  return IsDotAtomText(local) && (IsDotAtomText(domain) || IsDomainLiteral(domain)) ? address
                                                                                      : std::u16string_view{};
}

std::u16string_view ChosenAddrSpec(const AddressSource& source) {
  const bool smtp = source.addressType == nullptr || std::u16string_view(source.addressType) == u"SMTP";
  std::u16string_view address = smtp ? AddrSpec(source.address) : std::u16string_view{};
  if (address.empty()) address = AddrSpec(source.firstFallback);
  if (address.empty()) address = AddrSpec(source.secondFallback);
  return address;
}

bool IsAsciiWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'_';
}

// FNV-1a over the UTF-16 units: the same name always gives the same address.
std::uint32_t NameHash(std::u16string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char16_t unit : name) {
    hash = (hash ^ (unit & 0xFFu)) * 16777619u;
    hash = (hash ^ (unit >> 8)) * 16777619u;
  }
  return hash;
}

}  // namespace

void AppendHeaderWord(const char16_t* text, bool quote, std::string& out) {
  if (text == nullptr) return;
  // One walk finds the end, any line break and any unit beyond ASCII: nearly every header text
  // is short ASCII on one line, and goes out from here without being looked through again.
  std::size_t size = 0;
  char16_t seen = 0;
  bool breaks = false;
  for (char16_t unit = text[0]; unit != u'\0'; unit = text[++size]) {
    seen |= unit;
    breaks |= IsLineBreak(unit);
  }
  const std::u16string_view view(text, size);
  if (!breaks) {
    if (seen < 0x80)
      AppendAsciiHeaderWord(view, quote, out);
    else
      EncodeHeaderWord(view, quote, out);
    return;
  }
  std::u16string flat(view);
  for (char16_t& unit : flat)
    if (IsLineBreak(unit)) unit = u' ';
  EncodeHeaderWord(flat.c_str(), quote, out);
}

std::string PlaceholderAddress(std::u16string_view name) {
  std::string local;
  bool lossy = false;
  bool blank = false;
  for (const char16_t c : name) {
    if (IsAsciiWordChar(c)) {
      if (blank && !local.empty()) local.push_back('.');
      blank = false;
      local.push_back(static_cast<char>(c));
    } else if (c == u' ') {
      lossy = lossy || blank;
      blank = true;
    } else {
      lossy = true;
      blank = true;
    }
  }
  if (lossy || local.empty()) {
    char hash[10];
    std::snprintf(hash, sizeof hash, "%s%08x", local.empty() ? "" : ".", static_cast<unsigned>(NameHash(name)));
    local.append(hash);
  }
  return local + "@unknown.invalid";
}

const char16_t* ChosenAddress(const AddressSource& source) {
  const std::u16string_view address = ChosenAddrSpec(source);
  return address.empty() ? nullptr : address.data();
}

bool AppendAddress(const AddressSource& source, std::string& out) {
  const bool named = source.name != nullptr && *source.name != u'\0';
  const std::u16string_view address = ChosenAddrSpec(source);
  if (!named && address.empty()) return false;
  // An address is printable ASCII on one line: it goes out as it is, not looked through again.
  if (named)
    AppendHeaderWord(source.name, true, out);
  else
    AppendAsciiHeaderWord(address, true, out);
  out.append(" <");
  if (!address.empty())
    AppendAsciiHeaderWord(address, false, out);
  else
    out.append(PlaceholderAddress(source.name));
  out.push_back('>');
  return true;
}

bool AppendReplyList(const char16_t* names, const char16_t* addresses, const std::string& lineEnd,
                     std::string& out) {
  if (names == nullptr) return false;
  const std::vector<std::u16string> nameList = Split(names, u';');
  std::vector<std::u16string> addressList;
  if (addresses != nullptr && *addresses != u'\0') addressList = Split(addresses, u',');
  // "a@example.com, b@example.com" is as common as the list without blanks.
  for (std::u16string& address : addressList) {
    address.erase(0, std::min(address.find_first_not_of(u' '), address.size()));
    address.erase(address.find_last_not_of(u' ') + 1);
  }
  bool any = false;
  for (std::size_t i = 0; i < nameList.size() && i < addressList.size(); ++i) {
    AddressSource entry;
    entry.name = nameList[i].c_str();
    entry.address = addressList[i].c_str();
    entry.addressType = u"SMTP";
    if (ChosenAddress(entry) == nullptr) continue;
    if (any) out.append(",").append(lineEnd).push_back(' ');
    AppendAddress(entry, out);
    any = true;
  }
  return any;
}

}  // namespace Morwick::mime_detail
