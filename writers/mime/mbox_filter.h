// Body text as it goes into an mbox file: every line end (CR LF, a lone CR or a lone LF)
// becomes one LF, and a line that begins with zero or more '>' and "From " gets one more '>'
// in front, so that no body line can be taken for the separator of the next message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace Morwick::mime_detail {

class MboxFilter {
 public:
  explicit MboxFilter(std::ostream& out);
  // Holds what it has not written yet in `pending`, which it empties first.
  MboxFilter(std::ostream& out, std::string& pending);
  MboxFilter(const MboxFilter&) = delete;
  MboxFilter& operator=(const MboxFilter&) = delete;

  // The next bytes of the text; pieces may split lines, line ends and "From " anywhere.
  void Write(const char* data, std::size_t size);
  // The end of the text: what is held of an unfinished line is written, without a line end.
  void Finish();

 private:
  // Where the current line stands: still in its leading '>' run, part way into "From ", or
  // decided (quoted or not) and copied as it comes.
  enum class Phase { kQuotes, kFrom, kBody };

  void EndLine() {
    if (_phase != Phase::kBody) Decide(false);
    Put('\n');
    _phase = Phase::kQuotes;
  }
  void Decide(bool quote) {
    // Most lines start with neither '>' nor 'F': nothing is held for them.
    if (!quote && _quotes == 0 && _fromMatched == 0)
      _phase = Phase::kBody;
    else
      DecideHeld(quote);
  }
  void DecideHeld(bool quote);
  const char* EndLineAt(const char* at, const char* end);
  const char* AfterLineEnd(const char* lineEnd, const char* end);
  bool RoomForRest(std::size_t size);
  const char* CopyLine(const char* at, const char* end);
  void Put(char c) {
    if (_used == _pending.size()) Flush();
    _pending[_used++] = c;
  }
  void Append(const char* data, std::size_t size);
  void Flush();

  std::ostream& _out;
  std::string _ownPending;
  // Its whole size is room; the first _used bytes are held. Bytes are put in place instead of
  // appended, which costs more than the copy itself for the short runs of mail lines.
  std::string& _pending;
  std::size_t _used = 0;
  Phase _phase = Phase::kQuotes;
  // The leading '>' of an undecided line are counted, not held, so that a line of any length
  // costs no memory.
  std::uint64_t _quotes = 0;
  std::size_t _fromMatched = 0;
  bool _afterCr = false;
};

}  // namespace Morwick::mime_detail
