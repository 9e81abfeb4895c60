#include "encoding/text_checkers_testutil.h"

#include <unicode/ustring.h>

#include <climits>
#include <vector>

#include "platform/win32/win32_text.h"

#ifdef TESSALY_HAVE_GMIME
#include <gmime/gmime.h>
#endif
#ifdef TESSALY_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace Morwick::encoding_test {

bool IsWholeUtf8(std::string_view bytes) {
  std::size_t expected = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (expected > 0) {
      if (!continuation) return false;
      --expected;
      continue;
    }
    if (continuation) return false;
    expected = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  }
  return expected == 0;
}

std::string Utf8(std::u16string_view text) {
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out(text.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return u"<not decodable>";
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), needed);
  return out;
}

std::u16string Unescape(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char16_t next = text[++i];
    out.push_back(next == u'n' || next == u'N' ? u'\n' : next);
  }
  return out;
}

std::u16string LfLineBreaks(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out.push_back(text[i]);
  return out;
}

#ifdef TESSALY_HAVE_GMIME
namespace {

void InitGMime() {
  static const bool initialised = [] {
    g_mime_init();
    return true;
  }();
  (void)initialised;
}

std::string GMimeDecode(GMimeContentEncoding encoding, std::string_view encoded) {
  InitGMime();
  GMimeEncoding state;
  g_mime_encoding_init_decode(&state, encoding);
  std::vector<char> out(g_mime_encoding_outlen(&state, encoded.size()) + 16);
  const std::size_t size = g_mime_encoding_flush(&state, encoded.data(), encoded.size(), out.data());
  return std::string(out.data(), size);
}

}  // namespace

std::optional<std::string> GMimeDecodeQuotedPrintable(std::string_view encoded) {
  return GMimeDecode(GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE, encoded);
}

std::optional<std::string> GMimeDecodeBase64(std::string_view encoded) {
  return GMimeDecode(GMIME_CONTENT_ENCODING_BASE64, encoded);
}

std::optional<std::string> GMimeDecodeHeader(std::string_view header) {
  InitGMime();
  const std::string text(header);
  char* decoded = g_mime_utils_header_decode_text(nullptr, text.c_str());
  std::string result = decoded ? decoded : "";
  g_free(decoded);
  return result;
}
#else
std::optional<std::string> GMimeDecodeQuotedPrintable(std::string_view) { return std::nullopt; }
std::optional<std::string> GMimeDecodeBase64(std::string_view) { return std::nullopt; }
std::optional<std::string> GMimeDecodeHeader(std::string_view) { return std::nullopt; }
#endif

#ifdef TESSALY_HAVE_LIBICAL
std::optional<std::string> LibicalReadDescription(std::string_view foldedValue) {
  std::string calendar =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
      "DTSTAMP:20130305T140307Z\r\nDESCRIPTION:";
  calendar.append(foldedValue);
  calendar.append("\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  icalcomponent* root = icalparser_parse_string(calendar.c_str());
  if (root == nullptr) return std::nullopt;
  std::optional<std::string> description;
  icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
  if (event != nullptr) {
    icalproperty* property = icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY);
    if (property != nullptr && icalproperty_get_description(property) != nullptr)
      description = icalproperty_get_description(property);
  }
  icalcomponent_free(root);
  return description;
}
#else
std::optional<std::string> LibicalReadDescription(std::string_view) { return std::nullopt; }
#endif

}  // namespace Morwick::encoding_test
