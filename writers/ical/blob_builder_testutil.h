// Little-endian blobs written field by field, and ready-made recurrence blobs for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Morwick::testing {

class BlobBuilder {
 public:
  BlobBuilder& Word(std::uint16_t value);
  BlobBuilder& Dword(std::uint32_t value);
  BlobBuilder& Bytes(const std::string& bytes);
  BlobBuilder& Wide(const std::u16string& text);
  const std::vector<std::uint8_t>& Blob() const { return _bytes; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(_bytes.size()); }

 private:
  std::vector<std::uint8_t> _bytes;
};

// What a test says about a series; minutes are local wall-clock minutes since 1601-01-01.
struct SeriesBlob {
  std::uint16_t frequency = 0x200B;
  std::uint16_t patternType = 1;
  std::uint32_t firstDateTime = 0;
  std::uint32_t period = 1;
  std::uint32_t specific[2] = {0, 0};
  std::uint32_t endType = 0x2023;
  std::uint32_t occurrenceCount = 0;
  std::uint32_t firstDOW = 0;
  std::vector<std::uint32_t> deleted;   // local midnights
  std::vector<std::uint32_t> modified;  // local midnights
  std::uint32_t startDate = 0;
  std::uint32_t endDate = 0;
  std::uint32_t startTimeOffset = 0;
  std::uint32_t endTimeOffset = 0;
  struct Moved {
    std::uint32_t start, end, originalStart;
    // Changed fields; an empty text is one left unchanged.
    std::u16string subject = {};
    std::u16string location = {};
    std::optional<bool> allDay = {};
    // The subject and location flagged as changed but left empty, as when only the
    // occurrence's own message holds them.
    bool textsOnlyInMessage = false;
  };
  std::vector<Moved> exceptions;
};

// An AppointmentRecurrencePattern with WriterVersion2 0x3009; its exceptions carry their
// changed subject and location in 8-bit (Latin-1) and wide form, as Outlook writes them.
std::vector<std::uint8_t> BuildAppointmentRecurrence(const SeriesBlob& series);

// Local minutes since 1601-01-01 of a civil date and time.
std::uint32_t LocalMinutes(int year, int month, int day, int hour = 0, int minute = 0);

}  // namespace Morwick::testing
