#include "platform/win32/time_picture.h"

#include <array>
#include <string_view>

#include "platform/win32/win32_time.h"

namespace Morwick::platform::picture {
namespace {

constexpr std::array<std::u16string_view, 7> kDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                                           u"Thursday", u"Friday", u"Saturday"};
constexpr std::array<std::u16string_view, 12> kMonthNames = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

void AppendNumber(std::u16string& out, unsigned value, int minDigits) {
  char16_t digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 8);
  for (int i = n; i < minDigits; ++i) out.push_back(u'0');
  while (n > 0) out.push_back(digits[--n]);
}

// Names: three letters, or the whole name from four letters of picture on.
void AppendName(std::u16string& out, std::u16string_view name, int count) {
  out.append(count >= 4 ? name : name.substr(0, 3));
}

bool IsDateLetter(char16_t c) { return c == u'd' || c == u'M' || c == u'y' || c == u'g'; }
bool IsTimeLetter(char16_t c) { return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't'; }

void AppendDateElement(std::u16string& out, char16_t letter, int count, const SYSTEMTIME& when) {
  switch (letter) {
    case u'd':
      if (count <= 2) AppendNumber(out, when.wDay, count);
      else AppendName(out, kDayNames[when.wDayOfWeek % 7], count);
      break;
    case u'M':
      if (count <= 2) AppendNumber(out, when.wMonth, count);
      else AppendName(out, kMonthNames[(when.wMonth + 11) % 12], count);
      break;
    case u'y':
      if (count <= 2) AppendNumber(out, when.wYear % 100u, count);
      else AppendNumber(out, when.wYear, 4);
      break;
    default:  // g, the era
      out.append(u"A.D.");
      break;
  }
}

void AppendTimeElement(std::u16string& out, char16_t letter, int count, const SYSTEMTIME& when) {
  const int digits = count >= 2 ? 2 : 1;
  switch (letter) {
    case u'h':
      AppendNumber(out, when.wHour % 12 == 0 ? 12 : when.wHour % 12, digits);
      break;
    case u'H':
      AppendNumber(out, when.wHour, digits);
      break;
    case u'm':
      AppendNumber(out, when.wMinute, digits);
      break;
    case u's':
      AppendNumber(out, when.wSecond, digits);
      break;
    default:  // t, the marker
      out.append(std::u16string_view(when.wHour < 12 ? u"AM" : u"PM").substr(0, count >= 2 ? 2 : 1));
      break;
  }
}

bool Dropped(char16_t letter, DWORD flags) {
  if (letter == u't') return (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0;
  if (letter == u's') return (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
  if (letter == u'm') return (flags & TIME_NOMINUTESORSECONDS) != 0;
  return false;
}

}  // namespace

std::u16string Format(std::u16string_view picture, const SYSTEMTIME& when, Kind kind, DWORD timeFlags) {
  std::u16string out;
  Format(picture, when, kind, timeFlags, out);
  return out;
}

void Format(std::u16string_view picture, const SYSTEMTIME& when, Kind kind, DWORD timeFlags, std::u16string& out) {
  out.clear();
  std::size_t afterLastElement = 0;  // where separator text after the last element begins
  bool anyElement = false;
  bool skipSeparator = false;        // a leading element was dropped: drop what follows it
  bool quoted = false;
  for (std::size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        if (!skipSeparator) out.push_back(u'\'');
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    const bool element = !quoted && (kind == Kind::kDate ? IsDateLetter(c) : IsTimeLetter(c));
    if (!element) {
      if (!skipSeparator) out.push_back(c);
      ++i;
      continue;
    }
    int count = 0;
    while (i < picture.size() && picture[i] == c) ++i, ++count;
    char16_t letter = c;
    if (kind == Kind::kTime && letter == u'h' && (timeFlags & TIME_FORCE24HOURFORMAT) != 0) letter = u'H';
    if (kind == Kind::kTime && Dropped(letter, timeFlags)) {
      out.resize(afterLastElement);
      skipSeparator = !anyElement;
      continue;
    }
    skipSeparator = false;
    if (kind == Kind::kDate) AppendDateElement(out, letter, count, when);
    else AppendTimeElement(out, letter, count, when);
    afterLastElement = out.size();
    anyElement = true;
  }
}

}  // namespace Morwick::platform::picture
