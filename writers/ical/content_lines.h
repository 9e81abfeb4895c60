// iCalendar content lines as calendar programs read them: each line goes out with CR LF in
// front of it and is folded before it passes 75 octets, never inside a UTF-8 sequence, since
// readers decode the octets of each physical line before they unfold.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::ical_detail {

inline constexpr std::size_t kMaxLineOctets = 75;

class ContentLines {
 public:
  explicit ContentLines(std::ostream& out) : _out(out) {}

  // A whole line: its name, parameters and value, unfolded.
  void Line(std::string_view text);
  // A line written in parts: Start with its first part, then Append the rest.
  void Start(std::string_view text);
  void Append(std::string_view text);
  // The UTF-16LE text of a stream, as an escaped TEXT value, appended to the current line.
  void AppendEscapedStream(IStream* source);
  // Text of whole lines, each with CR LF in front of it, possibly folded already: every line
  // unfolded and written again.
  void Lines(std::string_view text);

 private:
  std::ostream& _out;
  std::size_t _column = 0;
};

}  // namespace Morwick::ical_detail
