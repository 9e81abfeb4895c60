#include <array>
#include <string_view>

#include "mapi/utilities.h"
#include "platform/win32/win32_time.h"

namespace Morwick::Utilities {
namespace {

constexpr int kPictureBufferChars = 260;
constexpr char16_t kTimePicture[] = u"HH':'mm':'ss";
constexpr char16_t kDatePicture[] = u"ddd',' d MMM yyyy";

// Appends `text` while room is left, keeping one unit for the terminator.
void AppendCut(char16_t* output, std::size_t outputChars, std::size_t& used, std::u16string_view text) {
  for (const char16_t unit : text) {
    if (used + 1 >= outputChars) return;
    output[used++] = unit;
  }
}

// The date text of the last day asked for in this thread: the messages of a folder come in
// runs of the same day, and only the time of day changes from one to the next.
struct DayText {
  WORD year = 0;
  WORD month = 0;
  WORD day = 0;
  std::array<char16_t, kPictureBufferChars> text{};
};

const char16_t* DateText(const SYSTEMTIME& shown) {
  thread_local DayText last;
  if (last.year != shown.wYear || last.month != shown.wMonth || last.day != shown.wDay || last.year == 0) {
    last.text.fill(u'\0');
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &shown, kDatePicture, last.text.data(), kPictureBufferChars);
    last.text.back() = u'\0';
    last.year = shown.wYear;
    last.month = shown.wMonth;
    last.day = shown.wDay;
  }
  return last.text.data();
}

}  // namespace

void FileTimeToStringLOCALE(const FILETIME* time, const char16_t* suffix, char16_t* output,
                            std::size_t outputChars, const TIME_ZONE_INFORMATION* zone) {
  if (time == nullptr) return;
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(time, &utc)) return;
  SYSTEMTIME shown = utc;
  if (zone != nullptr) {
    SYSTEMTIME local{};
    if (SystemTimeToTzSpecificLocalTime(zone, &utc, &local)) shown = local;
  }
  if (output == nullptr || outputChars == 0) return;

  std::array<char16_t, kPictureBufferChars> timeText{};
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &shown, kTimePicture, timeText.data(), kPictureBufferChars);
  timeText.back() = u'\0';

  std::size_t used = 0;
  AppendCut(output, outputChars, used, DateText(shown));
  AppendCut(output, outputChars, used, u" ");
  AppendCut(output, outputChars, used, timeText.data());
  AppendCut(output, outputChars, used, u" ");
  if (suffix != nullptr) AppendCut(output, outputChars, used, suffix);
  output[used] = u'\0';
}

}  // namespace Morwick::Utilities
