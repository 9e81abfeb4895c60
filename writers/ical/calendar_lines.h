// iCalendar content lines as the calendar writers put them out: each line goes out with the
// CR LF that ends the line before it, since components follow a frame or a component whose last
// line is still open, and its UTF-8 text is folded by the content-line writer the cards use.
#pragma once

#include <ostream>
#include <string_view>

#include "encoding/content_lines.h"
#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::ical_detail {

class CalendarLines {
 public:
  explicit CalendarLines(std::ostream& out) : _lines(out, CP_UTF8) {}

  // A whole line: its name, parameters and value, unfolded.
  void Line(std::string_view text) { Start(text); }
  // A line written in parts: Start with its first part, then Append the rest.
  void Start(std::string_view text);
  void Append(std::string_view text) { _lines.AppendUtf8(text); }
  // The UTF-16LE text of a stream, as an escaped TEXT value, appended to the current line.
  void AppendEscapedStream(IStream* source);
  // Text of whole lines, each with CR LF in front of it, possibly folded already: every line
  // unfolded and written again.
  void Lines(std::string_view text);

 private:
  ContentLineWriter _lines;
};

}  // namespace Morwick::ical_detail
