// Message ids as RFC 5322 has them, "<" id-left "@" id-right ">". Stores keep ids that are
// not (two at signs, blanks, no at sign at all); strict readers cut such an id short, and then
// no reply finds the message it answers.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::mime_detail {

// A valid id stays as it is. Otherwise the part after the first at sign becomes a domain
// literal ("[razzaq@xp.local]"), and bytes that no id may hold become %XX; the same stored id
// always gives the same text, so replies and references in the output still match.
std::string ValidMessageId(std::string_view id);

// Every "<...>" of an In-Reply-To or References value through ValidMessageId; the text
// between the ids is kept.
std::string ValidMessageIdList(std::string_view ids);

}  // namespace Morwick::mime_detail
