// The VCALENDAR frame around the components of one file. Components start each line with its
// line break, so the frame's last line ends with one.
#pragma once

#include <ostream>

namespace Morwick {

inline void BeginCalendarFrame(std::ostream& out) { out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brackwater//Pro//EN"; }
inline void EndCalendarFrame(std::ostream& out) { out << "\r\nEND:VCALENDAR\r\n"; }

}  // namespace Morwick
