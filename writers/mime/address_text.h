// Addresses as header text: a quoted display name (or encoded word) and the address in
// angle brackets.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::mime_detail {

// The header-word encoder on a property text, with its line breaks turned into blanks, so that
// no stored text can end a header line and start another. Appends nothing for a null text.
void AppendHeaderWord(const char16_t* text, bool quote, std::string& out);

// Where an entry finds its address: the address itself when its type is absent or exactly
// "SMTP", else the fallbacks in order (the SMTP address of an Exchange entry first). Only a
// text that is an address (local part "@" domain) is taken.
struct AddressSource {
  const char16_t* name = nullptr;
  const char16_t* address = nullptr;
  const char16_t* addressType = nullptr;
  const char16_t* firstFallback = nullptr;
  const char16_t* secondFallback = nullptr;
};

// The address the entry is written with; null when it has none.
const char16_t* ChosenAddress(const AddressSource& source);

// Appends the quoted name and " <address>"; without a name the quoted address stands in its
// place. A name without any address gets one of its own in the reserved .invalid domain, so
// that the header stays a valid mailbox and each name stays apart. False, with nothing
// appended, when there is neither name nor address.
bool AppendAddress(const AddressSource& source, std::string& out);

// The address given to a display name that has none: its ASCII words joined by dots, with a
// short hash of the whole name where that drops anything, "@unknown.invalid".
std::string PlaceholderAddress(std::u16string_view name);

// The reply list: names split at ';' paired by position with addresses split at ','; the
// entries are separated by "," and a folded line start (lineEnd and a blank). A name without
// an address is left out, since a reply could not reach it; false when no entry remains.
bool AppendReplyList(const char16_t* names, const char16_t* addresses, const std::string& lineEnd,
                     std::string& out);

}  // namespace Morwick::mime_detail
