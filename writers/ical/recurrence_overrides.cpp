#include "writers/ical/recurrence_overrides.h"

#include <algorithm>

#include "platform/win32/win32_text.h"

namespace Morwick {
namespace {

constexpr std::uint16_t kSubjectFlag = 0x0001;
constexpr std::uint16_t kReminderDeltaFlag = 0x0004;
constexpr std::uint16_t kReminderSetFlag = 0x0008;
constexpr std::uint16_t kLocationFlag = 0x0010;
constexpr std::uint16_t kBusyStatusFlag = 0x0020;
constexpr std::uint16_t kSubTypeFlag = 0x0080;
// The code page Outlook writes the 8-bit texts of the blob in when it has no other.
constexpr UINT kBlobCodePage = 1252;

std::u16string WideOf(const std::string& text) {
  if (text.empty()) return {};
  std::u16string out(text.size(), u'\0');
  const int written = MultiByteToWideChar(kBlobCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                          static_cast<int>(out.size()));
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

std::optional<std::u16string> ChangedText(bool changed, const std::u16string& wide, const std::string& narrow) {
  if (!changed) return std::nullopt;
  if (!wide.empty()) return wide;
  return WideOf(narrow);
}

}  // namespace

bool CanOverride(const ExceptionInfoStruct& exception) {
  return exception.OriginalStartDate != 0 && exception.StartDateTime != 0 &&
         exception.EndDateTime >= exception.StartDateTime;
}

std::vector<OccurrenceOverride> OverridesOf(const AppointmentRecurrencePatternStruct& recurrence) {
  std::vector<OccurrenceOverride> overrides;
  for (std::size_t i = 0; i < recurrence.ExceptionInfo.size(); ++i) {
    const ExceptionInfoStruct& info = recurrence.ExceptionInfo[i];
    if (!CanOverride(info)) continue;
    // One occurrence has one override: calendars refuse a second for the same start, and a
    // damaged blob may name one twice.
    const std::uint32_t originalDate = MidnightOf(info.OriginalStartDate);
    if (std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.originalDate == originalDate; })) {
      continue;
    }
    static const ExtendedExceptionStruct kNoExtended;
    const ExtendedExceptionStruct& extended =
        i < recurrence.ExtendedException.size() ? recurrence.ExtendedException[i] : kNoExtended;
    const std::uint16_t flags = info.OverrideFlags;
    OccurrenceOverride o;
    o.originalDate = originalDate;
    o.start = info.StartDateTime;
    o.end = info.EndDateTime;
    o.subject = ChangedText(flags & kSubjectFlag, extended.WideCharSubject, info.Subject);
    o.location = ChangedText(flags & kLocationFlag, extended.WideCharLocation, info.Location);
    if (flags & kSubTypeFlag) o.allDay = info.SubType != 0;
    if (flags & kBusyStatusFlag) o.busyStatus = info.BusyStatus;
    if (flags & kReminderSetFlag) o.reminderSet = info.ReminderSet != 0;
    if (flags & kReminderDeltaFlag) o.reminderDelta = static_cast<std::int32_t>(info.ReminderDelta);
    overrides.push_back(std::move(o));
  }
  return overrides;
}

}  // namespace Morwick
