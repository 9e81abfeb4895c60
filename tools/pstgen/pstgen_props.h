// Small builders for the generator's items: texts, times and the property tags it sets that
// the library's shared tag list does not name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::pstgen {

using platform::PropertyBag;

// A named property the builders set: its set, its long id and its type.
struct NamedProp {
  const GUID* guid;
  std::uint32_t lid;
  ULONG type;
};

inline constexpr ULONG kDisplayTo = PROP_TAG(PT_UNICODE, 0x0E04);
inline constexpr ULONG kDisplayCc = PROP_TAG(PT_UNICODE, 0x0E03);
inline constexpr ULONG kSenderEmail = PROP_TAG(PT_UNICODE, 0x0C1F);
inline constexpr ULONG kSenderAddrType = PROP_TAG(PT_UNICODE, 0x0C1E);
inline constexpr ULONG kSentRepresentingName = PROP_TAG(PT_UNICODE, 0x0042);
inline constexpr ULONG kSentRepresentingEmail = PROP_TAG(PT_UNICODE, 0x0065);
inline constexpr ULONG kInternetMessageId = PROP_TAG(PT_UNICODE, 0x1035);
inline constexpr ULONG kImportance = PROP_TAG(PT_LONG, 0x0017);
inline constexpr ULONG kSmtpAddress = PROP_TAG(PT_UNICODE, 0x39FE);
inline constexpr ULONG kAttachContentId = PR_ATTACH_CONTENT_ID_W;
inline constexpr ULONG kAttachFlags = PROP_TAG(PT_LONG, 0x3714);
inline constexpr ULONG kAttachHidden = PROP_TAG(PT_BOOLEAN, 0x7FFE);
inline constexpr ULONG kAttachContactPhoto = PROP_TAG(PT_BOOLEAN, 0x7FFF);
inline constexpr ULONG kAttachmentFlags = PROP_TAG(PT_LONG, 0x7FFD);
inline constexpr ULONG kExceptionReplaceTime = PROP_TAG(PT_SYSTIME, 0x7FF9);
inline constexpr ULONG kExceptionStartTime = PROP_TAG(PT_SYSTIME, 0x7FFA);
inline constexpr ULONG kExceptionEndTime = PROP_TAG(PT_SYSTIME, 0x7FFB);
inline constexpr std::int32_t kAttachmentIsException = 0x02;
inline constexpr ULONG kRtfInSync = PROP_TAG(PT_BOOLEAN, 0x0E1F);
inline constexpr ULONG kGivenName = PROP_TAG(PT_UNICODE, 0x3A06);
inline constexpr ULONG kSurname = PROP_TAG(PT_UNICODE, 0x3A11);
inline constexpr ULONG kBusinessPhone = PROP_TAG(PT_UNICODE, 0x3A08);
inline constexpr ULONG kMobilePhone = PROP_TAG(PT_UNICODE, 0x3A1C);
inline constexpr ULONG kCompanyName = PROP_TAG(PT_UNICODE, 0x3A16);
inline constexpr ULONG kJobTitle = PROP_TAG(PT_UNICODE, 0x3A17);
inline constexpr ULONG kUserX509Certificate = PROP_TAG(PT_MV_BINARY, 0x3A70);
inline constexpr std::int32_t kMsgFlagRead = 0x01;
inline constexpr std::int32_t kAttachByValue = 1;
inline constexpr std::int32_t kAttachEmbedded = 5;

// Days since 1601-01-01 at a UTC time of day, as a FILETIME.
inline FILETIME FileTimeOf(int year, int month, int day, int hour, int minute) {
  // Days from the civil date (proleptic Gregorian), counted from 1970, then moved to 1601.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days1970 = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  const std::int64_t seconds = (days1970 + 134774) * 86400 + hour * 3600 + minute * 60;
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000u;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

inline platform::Bytes BytesOf(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

}  // namespace Morwick::pstgen
