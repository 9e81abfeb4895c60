#include "writers/ical/binary_parser.h"
#include "writers/ical/recurrence_structs.h"

namespace Morwick {
namespace {

// A list is read whatever its count, as long as the whole blob could hold it: a larger count is
// damage, and the list is then left unread, its bytes unskipped. A blob cut short inside a list
// still gives the entries that are there. The smallest entries: an instance date is 4 bytes, an
// exception 14.
constexpr std::size_t kInstanceDateSize = 4;
constexpr std::size_t kExceptionInfoMinSize = 14;

bool Fits(const CBinaryParser& parser, std::size_t count, std::size_t entrySize) {
  return count <= parser.Size() / entrySize;
}

constexpr std::uint16_t kSubjectFlag = 0x0001;
constexpr std::uint16_t kMeetingTypeFlag = 0x0002;
constexpr std::uint16_t kReminderDeltaFlag = 0x0004;
constexpr std::uint16_t kReminderSetFlag = 0x0008;
constexpr std::uint16_t kLocationFlag = 0x0010;
constexpr std::uint16_t kBusyStatusFlag = 0x0020;
constexpr std::uint16_t kAttachmentFlag = 0x0040;
constexpr std::uint16_t kSubTypeFlag = 0x0080;
constexpr std::uint16_t kAppointmentColorFlag = 0x0100;

// From this writer version on, extended exceptions carry their change-highlight fields.
constexpr std::uint32_t kChangeHighlightVersion = 0x3009;

void ReadInstanceDates(CBinaryParser& parser, std::uint32_t count, std::vector<std::uint32_t>& dates) {
  dates.assign(count, 0);
  for (std::uint32_t& date : dates) parser.ReadDword(date);
}

void ReadPatternTypeSpecific(CBinaryParser& parser, RecurrencePatternStruct& pattern) {
  switch (pattern.PatternType) {
    case 1: case 2: case 4: case 0xA: case 0xC:
      parser.ReadDword(pattern.PatternTypeSpecific[0]);
      break;
    case 3: case 0xB:
      parser.ReadDword(pattern.PatternTypeSpecific[0]);
      parser.ReadDword(pattern.PatternTypeSpecific[1]);
      break;
    default:
      break;
  }
}

void ReadReservedBlock(CBinaryParser& parser, std::uint32_t& size, std::vector<std::uint8_t>& block) {
  parser.ReadDword(size);
  if (size >= 1 && Fits(parser, size, 1)) parser.ReadBytes(size, block);
}

// Subject and location share one rule: the second length must be one less than the first.
void ReadLengthPrefixedText(CBinaryParser& parser, std::uint16_t& length, std::uint16_t& length2, std::string& text) {
  parser.ReadWord(length);
  parser.ReadWord(length2);
  if (length2 != 0 && length == length2 + 1) parser.ReadStringA(length2, text);
}

void ReadExceptionInfo(CBinaryParser& parser, ExceptionInfoStruct& entry) {
  parser.ReadDword(entry.StartDateTime);
  parser.ReadDword(entry.EndDateTime);
  parser.ReadDword(entry.OriginalStartDate);
  parser.ReadWord(entry.OverrideFlags);
  const std::uint16_t flags = entry.OverrideFlags;
  if (flags & kSubjectFlag) ReadLengthPrefixedText(parser, entry.SubjectLength, entry.SubjectLength2, entry.Subject);
  if (flags & kMeetingTypeFlag) parser.ReadDword(entry.MeetingType);
  if (flags & kReminderDeltaFlag) parser.ReadDword(entry.ReminderDelta);
  if (flags & kReminderSetFlag) parser.ReadDword(entry.ReminderSet);
  if (flags & kLocationFlag) {
    ReadLengthPrefixedText(parser, entry.LocationLength, entry.LocationLength2, entry.Location);
  }
  if (flags & kBusyStatusFlag) parser.ReadDword(entry.BusyStatus);
  if (flags & kAttachmentFlag) parser.ReadDword(entry.Attachment);
  if (flags & kSubTypeFlag) parser.ReadDword(entry.SubType);
  if (flags & kAppointmentColorFlag) parser.ReadDword(entry.AppointmentColor);
}

void ReadExtendedException(CBinaryParser& parser, std::uint32_t writerVersion2, std::uint16_t flags,
                           ExtendedExceptionStruct& entry) {
  if (writerVersion2 >= kChangeHighlightVersion) {
    parser.ReadDword(entry.ChangeHighlightSize);
    parser.ReadDword(entry.ChangeHighlightValue);
    if (entry.ChangeHighlightSize > 4) parser.ReadBytes(entry.ChangeHighlightSize - 4, entry.ChangeHighlightReserved);
  }
  ReadReservedBlock(parser, entry.ReservedBlockEE1Size, entry.ReservedBlockEE1);
  const bool textChanged = (flags & (kSubjectFlag | kLocationFlag)) != 0;
  if (textChanged) {
    parser.ReadDword(entry.StartDateTime);
    parser.ReadDword(entry.EndDateTime);
    parser.ReadDword(entry.OriginalStartDate);
  }
  if (flags & kSubjectFlag) {
    parser.ReadWord(entry.WideCharSubjectLength);
    parser.ReadStringW(entry.WideCharSubjectLength, entry.WideCharSubject);
  }
  if (flags & kLocationFlag) {
    parser.ReadWord(entry.WideCharLocationLength);
    parser.ReadStringW(entry.WideCharLocationLength, entry.WideCharLocation);
  }
  if (textChanged) ReadReservedBlock(parser, entry.ReservedBlockEE2Size, entry.ReservedBlockEE2);
}

void ReadPattern(CBinaryParser& parser, RecurrencePatternStruct& pattern) {
  parser.ReadWord(pattern.ReaderVersion);
  parser.ReadWord(pattern.WriterVersion);
  parser.ReadWord(pattern.RecurFrequency);
  parser.ReadWord(pattern.PatternType);
  parser.ReadWord(pattern.CalendarType);
  parser.ReadDword(pattern.FirstDateTime);
  parser.ReadDword(pattern.Period);
  parser.ReadDword(pattern.SlidingFlag);
  ReadPatternTypeSpecific(parser, pattern);
  parser.ReadDword(pattern.EndType);
  parser.ReadDword(pattern.OccurrenceCount);
  parser.ReadDword(pattern.FirstDOW);
  parser.ReadDword(pattern.DeletedInstanceCount);
  const std::uint32_t deleted = pattern.DeletedInstanceCount;
  if (deleted > 0 && Fits(parser, deleted, kInstanceDateSize)) {
    ReadInstanceDates(parser, deleted, pattern.DeletedInstanceDates);
  }
  parser.ReadDword(pattern.ModifiedInstanceCount);
  const std::uint32_t modified = pattern.ModifiedInstanceCount;
  if (modified != 0 && modified <= deleted && Fits(parser, modified, kInstanceDateSize)) {
    ReadInstanceDates(parser, modified, pattern.ModifiedInstanceDates);
  }
  parser.ReadDword(pattern.StartDate);
  parser.ReadDword(pattern.EndDate);
}

void ReadRemaining(CBinaryParser& parser, std::vector<std::uint8_t>& trailing) {
  parser.ReadBytes(parser.Remaining(), trailing);
}

}  // namespace

std::unique_ptr<RecurrencePatternStruct> ParseRecurrencePattern(std::uint32_t size, const std::uint8_t* bytes,
                                                                std::uint32_t* consumed) {
  if (consumed != nullptr) *consumed = 0;
  if (bytes == nullptr) return nullptr;
  auto pattern = std::make_unique<RecurrencePatternStruct>();
  CBinaryParser parser(size, bytes);
  ReadPattern(parser, *pattern);
  if (consumed != nullptr) {
    *consumed = static_cast<std::uint32_t>(parser.Consumed());
  } else {
    ReadRemaining(parser, pattern->Trailing);
  }
  return pattern;
}

std::unique_ptr<AppointmentRecurrencePatternStruct> ParseAppointmentRecurrencePattern(std::uint32_t size,
                                                                                      const std::uint8_t* bytes) {
  if (bytes == nullptr) return nullptr;
  auto appointment = std::make_unique<AppointmentRecurrencePatternStruct>();
  CBinaryParser parser(size, bytes);
  ReadPattern(parser, appointment->RecurrencePattern);
  parser.ReadDword(appointment->ReaderVersion2);
  parser.ReadDword(appointment->WriterVersion2);
  parser.ReadDword(appointment->StartTimeOffset);
  parser.ReadDword(appointment->EndTimeOffset);
  parser.ReadWord(appointment->ExceptionCount);
  const std::uint16_t count = appointment->ExceptionCount;
  const bool readExceptions =
      count != 0 && count == appointment->RecurrencePattern.ModifiedInstanceCount &&
      Fits(parser, count, kExceptionInfoMinSize);
  if (readExceptions) {
    appointment->ExceptionInfo.resize(count);
    for (ExceptionInfoStruct& entry : appointment->ExceptionInfo) ReadExceptionInfo(parser, entry);
  }
  ReadReservedBlock(parser, appointment->ReservedBlock1Size, appointment->ReservedBlock1);
  if (readExceptions) {
    appointment->ExtendedException.resize(count);
    for (std::uint16_t i = 0; i < count; ++i) {
      ReadExtendedException(parser, appointment->WriterVersion2, appointment->ExceptionInfo[i].OverrideFlags,
                            appointment->ExtendedException[i]);
    }
  }
  ReadReservedBlock(parser, appointment->ReservedBlock2Size, appointment->ReservedBlock2);
  ReadRemaining(parser, appointment->Trailing);
  return appointment;
}

std::unique_ptr<TimeZoneStruct> ParseTimeZoneStruct(std::uint32_t size, const std::uint8_t* bytes) {
  if (bytes == nullptr) return nullptr;
  auto zone = std::make_unique<TimeZoneStruct>();
  CBinaryParser parser(size, bytes);
  parser.ReadLong(zone->lBias);
  parser.ReadLong(zone->lStandardBias);
  parser.ReadLong(zone->lDaylightBias);
  auto readRule = [&parser](SYSTEMTIME& rule) {
    for (WORD* field : {&rule.wYear, &rule.wMonth, &rule.wDayOfWeek, &rule.wDay, &rule.wHour, &rule.wMinute,
                        &rule.wSecond, &rule.wMilliseconds}) {
      parser.ReadWord(*field);
    }
  };
  parser.ReadWord(zone->wStandardYear);
  readRule(zone->stStandardDate);
  parser.ReadWord(zone->wDaylightYear);
  readRule(zone->stDaylightDate);
  ReadRemaining(parser, zone->Trailing);
  return zone;
}

}  // namespace Morwick
