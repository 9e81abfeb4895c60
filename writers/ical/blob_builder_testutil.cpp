#include "writers/ical/blob_builder_testutil.h"

namespace Morwick::testing {

BlobBuilder& BlobBuilder::Word(std::uint16_t value) {
  _bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  _bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  return *this;
}

BlobBuilder& BlobBuilder::Dword(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) _bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  return *this;
}

BlobBuilder& BlobBuilder::Bytes(const std::string& bytes) {
  _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

BlobBuilder& BlobBuilder::Wide(const std::u16string& text) {
  for (char16_t unit : text) Word(static_cast<std::uint16_t>(unit));
  return *this;
}

namespace {

bool HasSubject(const SeriesBlob::Moved& moved) { return !moved.subject.empty() || moved.textsOnlyInMessage; }
bool HasLocation(const SeriesBlob::Moved& moved) { return !moved.location.empty() || moved.textsOnlyInMessage; }

std::uint16_t OverrideFlags(const SeriesBlob::Moved& moved) {
  return static_cast<std::uint16_t>((HasSubject(moved) ? 0x0001 : 0) | (HasLocation(moved) ? 0x0010 : 0) |
                                    (moved.allDay ? 0x0080 : 0));
}

void NarrowText(BlobBuilder& blob, const std::u16string& text) {
  std::string narrow;
  for (char16_t unit : text) narrow += static_cast<char>(unit < 0x100 ? unit : '?');
  blob.Word(static_cast<std::uint16_t>(narrow.size() + 1)).Word(static_cast<std::uint16_t>(narrow.size())).Bytes(narrow);
}

}  // namespace

std::vector<std::uint8_t> BuildAppointmentRecurrence(const SeriesBlob& series) {
  BlobBuilder blob;
  blob.Word(0x3004).Word(0x3004).Word(series.frequency).Word(series.patternType).Word(0);
  blob.Dword(series.firstDateTime).Dword(series.period).Dword(0);
  switch (series.patternType) {
    case 1: case 2: case 4: case 0xA: case 0xC: blob.Dword(series.specific[0]); break;
    case 3: case 0xB: blob.Dword(series.specific[0]).Dword(series.specific[1]); break;
    default: break;
  }
  blob.Dword(series.endType).Dword(series.occurrenceCount).Dword(series.firstDOW);
  blob.Dword(static_cast<std::uint32_t>(series.deleted.size()));
  for (std::uint32_t date : series.deleted) blob.Dword(date);
  blob.Dword(static_cast<std::uint32_t>(series.modified.size()));
  for (std::uint32_t date : series.modified) blob.Dword(date);
  blob.Dword(series.startDate).Dword(series.endDate);
  blob.Dword(0x3006).Dword(0x3009).Dword(series.startTimeOffset).Dword(series.endTimeOffset);
  blob.Word(static_cast<std::uint16_t>(series.exceptions.size()));
  for (const auto& moved : series.exceptions) {
    blob.Dword(moved.start).Dword(moved.end).Dword(moved.originalStart).Word(OverrideFlags(moved));
    if (HasSubject(moved)) NarrowText(blob, moved.subject);
    if (HasLocation(moved)) NarrowText(blob, moved.location);
    if (moved.allDay) blob.Dword(*moved.allDay ? 1 : 0);
  }
  blob.Dword(0);
  for (const auto& moved : series.exceptions) {
    blob.Dword(0).Dword(0).Dword(0);  // change highlight size and value, reserved block
    if (!HasSubject(moved) && !HasLocation(moved)) continue;
    blob.Dword(moved.start).Dword(moved.end).Dword(moved.originalStart);
    if (HasSubject(moved)) blob.Word(static_cast<std::uint16_t>(moved.subject.size())).Wide(moved.subject);
    if (HasLocation(moved)) blob.Word(static_cast<std::uint16_t>(moved.location.size())).Wide(moved.location);
    blob.Dword(0);
  }
  blob.Dword(0);
  return blob.Blob();
}

namespace {
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = static_cast<int>(y - era * 400);
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
}  // namespace

std::uint32_t LocalMinutes(int year, int month, int day, int hour, int minute) {
  const std::int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1601, 1, 1);
  return static_cast<std::uint32_t>(days * 1440 + hour * 60 + minute);
}

}  // namespace Morwick::testing
