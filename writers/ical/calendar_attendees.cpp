#include <array>
#include <string_view>

#include "encoding/email_address.h"
#include "encoding/utf8_text.h"
#include "mapi/mapi_ref.h"
#include "writers/ical/calendar_text.h"
#include "writers/ical/calendar_values.h"
#include "writers/ical/mime_calendar_writer.h"
#include "writers/ical/placeholder_address.h"

namespace Morwick {

namespace {

enum AttendeeColumn : ULONG {
  kRecipientFlagsIndx,
  kDisplayNameIndx,
  kRecipientTypeIndx,
  kAddrTypeIndx,
  kEmailAddressIndx,
  kSmtpAddressIndx,
  kSecondAddressIndx,
  kObjectTypeIndx,
  kTrackStatusIndx,
  kRecipientDisplayNameIndx,
  kAttendeeColumnCount
};

constexpr std::array<ULONG, kAttendeeColumnCount> kAttendeeColumns = {
    0x5FFD0003, 0x3001001F, 0x0C150003, 0x3002001F, 0x3003001F,
    0x39FE001F, 0x403E001F, 0x0FFE0003, 0x5FFF0003, 0x5FF6001F,
};
static_assert(kAttendeeColumns.size() == 10, "one tag per attendee column");

constexpr ULONG kOrganizerFlag = 0x2;
constexpr ULONG kDistListObject = 8;

enum class UserType { kNone, kGroup, kResource };

const SPropValue* Column(const SRow& row, AttendeeColumn column, ULONG type) {
  if (row.lpProps == nullptr || column >= row.cValues) return nullptr;
  const SPropValue& value = row.lpProps[column];
  return PROP_TYPE(value.ulPropTag) == type ? &value : nullptr;
}

const char16_t* TextColumn(const SRow& row, AttendeeColumn column) {
  const SPropValue* value = Column(row, column, PT_UNICODE);
  return value == nullptr ? nullptr : value->Value.lpszW;
}

bool Usable(const char16_t* address) { return address != nullptr && IsEmailAddressW(address); }

// Only an e-mail address reaches anyone from another program: an Exchange address (type "EX")
// does not, so its SMTP form is looked for in the other columns.
const char16_t* UsableAddress(const SRow& row) {
  const char16_t* addrType = TextColumn(row, kAddrTypeIndx);
  const bool exchange = addrType != nullptr && std::u16string_view(addrType) == u"EX";
  for (const AttendeeColumn column : {kSmtpAddressIndx, kSecondAddressIndx, kRecipientDisplayNameIndx}) {
    if (column != kSmtpAddressIndx && !exchange) continue;
    if (const char16_t* address = TextColumn(row, column); Usable(address)) return address;
  }
  const char16_t* address = TextColumn(row, kEmailAddressIndx);
  return !exchange && Usable(address) ? address : nullptr;
}

// Programs take attendees with one address for one person, so each attendee without an
// address of its own gets a placeholder of its own.
std::string PlaceholderFor(std::size_t number) {
  std::string address = gPlaceholderAddress;
  const std::size_t at = address.find('@');
  address.insert(at == std::string::npos ? address.size() : at, "-" + std::to_string(number));
  return address;
}

std::string AttendeeLine(const SRow& row, bool rsvp, std::size_t number) {
  std::string line = "\r\nATTENDEE";
  UserType userType = UserType::kNone;
  if (const SPropValue* type = Column(row, kRecipientTypeIndx, PT_LONG)) {
    if (type->Value.l == 1) line += ";ROLE=REQ-PARTICIPANT";
    if (type->Value.l == 2) line += ";ROLE=OPT-PARTICIPANT";
    if (type->Value.l == 3) {
      line += ";ROLE=REQ-PARTICIPANT";
      userType = UserType::kResource;
    }
  }
  const SPropValue* objectType = Column(row, kObjectTypeIndx, PT_LONG);
  if (objectType != nullptr && objectType->Value.l == static_cast<LONG>(kDistListObject)) userType = UserType::kGroup;
  const std::string name = ical_detail::QuotedParameterText(TextColumn(row, kDisplayNameIndx));
  if (!name.empty()) line += ";CN=\"" + name + "\"";
  const char16_t* usable = UsableAddress(row);
  const std::string address = usable != nullptr ? ical_detail::QuotedParameterText(usable) : PlaceholderFor(number);
  line += rsvp ? ";RSVP=TRUE" : ";RSVP=FALSE";
  if (const SPropValue* status = Column(row, kTrackStatusIndx, PT_LONG)) {
    if (status->Value.l == 2) line += ";PARTSTAT=TENTATIVE";
    if (status->Value.l == 3) line += ";PARTSTAT=ACCEPTED";
    if (status->Value.l == 4) line += ";PARTSTAT=DECLINED";
  }
  if (userType == UserType::kGroup) line += ";CUTYPE=GROUP";
  if (userType == UserType::kResource) line += ";CUTYPE=RESOURCE";
  return line + ":MAILTO:" + address;
}

bool IsOrganizerRow(const SRow& row) {
  const SPropValue* flags = Column(row, kRecipientFlagsIndx, PT_LONG);
  return flags != nullptr && (static_cast<ULONG>(flags->Value.l) & kOrganizerFlag) != 0;
}

}  // namespace

std::string MIMECalendarWriter::AttendeeLines(IMessage* message, bool rsvp, std::size_t& count) const {
  count = 0;
  mapi_detail::MapiRef<IMAPITable> table;
  if (FAILED(message->GetRecipientTable(MAPI_UNICODE, table.Put())) || !table) return {};
  SizedSPropTagArray(kAttendeeColumnCount, columns) = {kAttendeeColumnCount, {}};
  for (ULONG i = 0; i < kAttendeeColumnCount; ++i) columns.aulPropTag[i] = kAttendeeColumns[i];
  if (FAILED(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0))) return {};
  ULONG rowCount = 0;
  if (FAILED(table->GetRowCount(0, &rowCount))) return {};
  mapi_detail::RowSetRef rows;
  if (rowCount == 0 || FAILED(table->QueryRows(static_cast<LONG>(rowCount), 0, rows.Put()))) return {};
  std::string lines;
  for (ULONG i = 0; i < rows.Count(); ++i) {
    const SRow& row = rows.Get()->aRow[i];
    if (!IsOrganizerRow(row)) lines += AttendeeLine(row, rsvp, ++count);
  }
  return lines;
}

// Programs send replies and updates to the organizer: only a meeting has one, and only an
// e-mail address is one they can use.
std::string MIMECalendarWriter::OrganizerLine(Values values, bool meeting) const {
  if (!meeting) return {};
  const char16_t* address = nullptr;
  const char16_t* addrType = ical_detail::TextOf(values, ical_detail::kSenderAddrTypeIndx);
  // Without a type the address is taken for what it looks like; any other type is no e-mail.
  const bool smtpSender = addrType == nullptr || std::u16string_view(addrType) == u"SMTP";
  for (const char16_t* candidate : {ical_detail::TextOf(values, ical_detail::kSenderSmtpIndx),
                                    smtpSender ? ical_detail::TextOf(values, ical_detail::kSenderEmailIndx) : nullptr,
                                    ical_detail::TextOf(values, ical_detail::kSentRepresentingSmtpIndx)}) {
    if (Usable(candidate)) {
      address = candidate;
      break;
    }
  }
  if (address == nullptr) return {};
  std::string line = "\r\nORGANIZER";
  const std::string name = ical_detail::QuotedParameterText(ical_detail::TextOf(values, ical_detail::kSenderNameIndx));
  if (!name.empty()) line += ";CN=\"" + name + "\"";
  return line + ":MAILTO:" + ical_detail::QuotedParameterText(address);
}

}  // namespace Morwick
