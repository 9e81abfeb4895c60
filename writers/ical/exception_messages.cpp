#include "writers/ical/exception_messages.h"

#include <array>

#include "platform/win32/win32_time.h"
#include "writers/ical/recurrence_overrides.h"

namespace Morwick::ical_detail {
namespace {

enum ExceptionColumn : ULONG { kAttachNumIndx, kAttachMethodIndx, kReplaceTimeIndx, kExceptionColumnCount };
constexpr std::array<ULONG, kExceptionColumnCount> kExceptionColumns = {
    PR_ATTACH_NUM,
    PR_ATTACH_METHOD,
    PROP_TAG(PT_SYSTIME, 0x7FF9),  // PR_EXCEPTION_REPLACETIME: the original start, in UTC
};
static_assert(kExceptionColumns.size() == 3, "one tag per exception column");

constexpr std::uint64_t kUnitsPerMinute = 600000000ull;
// A series with more changed occurrences than this keeps only its first ones here; the blob
// still says every one.
constexpr std::size_t kMaxExceptionMessages = 4096;

const SPropValue* Column(const SRow& row, ExceptionColumn column, ULONG type) {
  if (row.lpProps == nullptr || column >= row.cValues) return nullptr;
  return PROP_TYPE(row.lpProps[column].ulPropTag) == type ? &row.lpProps[column] : nullptr;
}

// The local midnight of a UTC time in the zone, in minutes since 1601; 0 when it names none.
std::uint32_t LocalDate(const FILETIME& utc, const TIME_ZONE_INFORMATION& zone) {
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  FILETIME localTime{};
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(&zone, &universal, &local) ||
      !SystemTimeToFileTime(&local, &localTime)) {
    return 0;
  }
  const std::uint64_t units = (static_cast<std::uint64_t>(localTime.dwHighDateTime) << 32) | localTime.dwLowDateTime;
  return MidnightOf(static_cast<std::uint32_t>(units / kUnitsPerMinute));
}

mapi_detail::MapiRef<IMessage> OpenEmbedded(IMessage* series, LONG number) {
  mapi_detail::MapiRef<IAttach> attach;
  mapi_detail::MapiRef<IMessage> embedded;
  if (series->OpenAttach(static_cast<ULONG>(number), nullptr, 0, attach.Put()) != S_OK || !attach) return embedded;
  IUnknown* opened = nullptr;
  if (attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, &opened) == S_OK && opened != nullptr) {
    embedded = mapi_detail::MapiRef<IMessage>(static_cast<IMessage*>(opened));
  }
  return embedded;
}

}  // namespace

ExceptionMessages::ExceptionMessages(IMessage* series, const TIME_ZONE_INFORMATION& zone) {
  mapi_detail::MapiRef<IMAPITable> table;
  if (series->GetAttachmentTable(MAPI_UNICODE, table.Put()) != S_OK || !table) {
    ++_unreadable;
    return;
  }
  SizedSPropTagArray(kExceptionColumnCount, columns) = {kExceptionColumnCount, {}};
  for (ULONG i = 0; i < kExceptionColumnCount; ++i) columns.aulPropTag[i] = kExceptionColumns[i];
  if (table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0) != S_OK) {
    ++_unreadable;
    return;
  }
  while (_messages.size() < kMaxExceptionMessages) {
    mapi_detail::RowSetRef rows;
    if (table->QueryRows(1, 0, rows.Put()) != S_OK) {
      ++_unreadable;
      break;
    }
    if (rows.Count() == 0) break;
    const SRow& row = rows.Get()->aRow[0];
    const SPropValue* number = Column(row, kAttachNumIndx, PT_LONG);
    const SPropValue* method = Column(row, kAttachMethodIndx, PT_LONG);
    const SPropValue* replaces = Column(row, kReplaceTimeIndx, PT_SYSTIME);
    if (number == nullptr || method == nullptr || replaces == nullptr) continue;
    if (method->Value.l != static_cast<LONG>(ATTACH_EMBEDDED_MSG)) continue;
    const std::uint32_t date = LocalDate(replaces->Value.ft, zone);
    if (date == 0) continue;
    if (auto embedded = OpenEmbedded(series, number->Value.l))
      _messages.emplace_back(date, std::move(embedded));
    else
      ++_unreadable;
  }
}

IMessage* ExceptionMessages::Find(std::uint32_t originalDate) const {
  for (const auto& [date, message] : _messages) {
    if (date == originalDate) return message.Get();
  }
  return nullptr;
}

namespace {

std::u16string TextOfTag(IMessage* message, ULONG tag) {
  SizedSPropTagArray(1, tags) = {1, {tag}};
  mapi_detail::PropArrayRef values;
  ULONG count = 0;
  if (FAILED(message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, values.Put())) ||
      values.Get() == nullptr || count != 1 || PROP_TYPE(values.Get()[0].ulPropTag) != PT_UNICODE ||
      values.Get()[0].Value.lpszW == nullptr) {
    return {};
  }
  return values.Get()[0].Value.lpszW;
}

}  // namespace

std::u16string SubjectOf(IMessage* message) { return TextOfTag(message, PR_SUBJECT_W); }

std::u16string LocationOf(IMessage* message) {
  MAPINAMEID name{const_cast<LPGUID>(&PSETID_Appointment), MNID_ID, {}};
  name.Kind.lID = 0x8208;
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray tags = nullptr;
  if (FAILED(message->GetIDsFromNames(1, names, 0, &tags)) || tags == nullptr) return {};
  const ULONG tag = tags->cValues == 1 ? tags->aulPropTag[0] : PROP_TAG(PT_ERROR, 0);
  MAPIFreeBuffer(tags);
  if (PROP_TYPE(tag) == PT_ERROR) return {};
  return TextOfTag(message, PROP_TAG(PT_UNICODE, PROP_ID(tag)));
}

}  // namespace Morwick::ical_detail
