#include "writers/mime/mbox_filter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "writers/mime/line_copy.h"

namespace Morwick::mime_detail {
namespace {

constexpr std::string_view kFromLine = "From ";
constexpr std::size_t kPendingRoom = 16384;

// The next `c` from `at` on, or `end`.
const char* Next(const char* at, const char* end, char c) {
  const void* found = std::memchr(at, c, static_cast<std::size_t>(end - at));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Where the next CR and the next LF of a piece are. Each is looked for again only once the
// copy has passed it, so that text whose lines all end in one kind of line end is not searched
// to its end for the other kind at every line.
class LineEnds {
 public:
  explicit LineEnds(const char* end) : _end(end), _cr(nullptr), _lf(nullptr) {}
  const char* From(const char* at) {
    if (_cr < at) _cr = Next(at, _end, '\r');
    if (_lf < at) _lf = Next(at, _end, '\n');
    return std::min(_cr, _lf);
  }

 private:
  const char* _end;
  const char* _cr;
  const char* _lf;
};

}  // namespace

MboxFilter::MboxFilter(std::ostream& out) : _out(out), _pending(_ownPending) { _pending.resize(kPendingRoom); }

MboxFilter::MboxFilter(std::ostream& out, std::string& pending) : _out(out), _pending(pending) {
  _pending.resize(kPendingRoom);
}

// The steps of a line that goes out whole, defined before their one caller so that they are
// compiled into its loop.

// `lineEnd` is the CR or LF that ended a line already written with its LF.
inline const char* MboxFilter::AfterLineEnd(const char* lineEnd, const char* end) {
  const char* at = lineEnd + 1;
  if (*lineEnd == '\r') {
    if (at == end)
      _afterCr = true;
    else if (*at == '\n')
      ++at;
  }
  return at;
}

// Whether the held bytes leave room for `size` more and a line end, once flushed if need be.
inline bool MboxFilter::RoomForRest(std::size_t size) {
  if (size < _pending.size() - _used) return true;
  Flush();
  return size < _pending.size();
}

// Copies a decided line up to its line end, which it writes as an LF; a line the piece does
// not end goes on in the next one.
inline const char* MboxFilter::CopyLine(const char* at, const char* end) {
  const char* lineEnd = CopyUpToLineEnd(at, end, _pending.data() + _used);
  _used += static_cast<std::size_t>(lineEnd - at);
  if (lineEnd == end) return end;
  _pending[_used++] = '\n';
  _phase = Phase::kQuotes;
  return AfterLineEnd(lineEnd, end);
}

void MboxFilter::Write(const char* data, std::size_t size) {
  const char* at = data;
  const char* const end = data + size;
  LineEnds lineEnds(end);
  while (at < end) {
    const char c = *at;
    if (c == '\n' || c == '\r') {
      at = EndLineAt(at, end);
      continue;
    }
    _afterCr = false;
    // Most lines start with neither '>' nor 'F': they are decided by their first byte and go
    // out in one run with it, with their line end when the piece holds it.
    if (_phase == Phase::kQuotes && _quotes == 0 && c != '>' && c != 'F') {
      _phase = Phase::kBody;
      if (RoomForRest(static_cast<std::size_t>(end - at))) {
        at = CopyLine(at, end);
        continue;
      }
    }
    if (_phase == Phase::kBody) {
      const char* runEnd = lineEnds.From(at);
      Append(at, static_cast<std::size_t>(runEnd - at));
      at = runEnd;
      continue;
    }
    ++at;
    if (_phase == Phase::kQuotes && c == '>') {
      ++_quotes;
    } else if (c == kFromLine[_fromMatched]) {
      _phase = Phase::kFrom;
      if (++_fromMatched == kFromLine.size()) Decide(true);
    } else {
      Decide(false);
      Put(c);
    }
  }
  Flush();
}

// `at` is a CR or an LF; the LF of a CR LF pair is taken with its CR, or skipped when the CR
// ended the piece before.
const char* MboxFilter::EndLineAt(const char* at, const char* end) {
  const char c = *at++;
  if (c == '\n' && _afterCr) {
    _afterCr = false;
    return at;
  }
  EndLine();
  _afterCr = c == '\r';
  if (_afterCr && at < end && *at == '\n') {
    _afterCr = false;
    ++at;
  }
  return at;
}

void MboxFilter::Finish() {
  if (_phase != Phase::kBody) Decide(false);
  Flush();
}

// Writes the held start of the line, with the extra '>' when it turned out to be "From ".
void MboxFilter::DecideHeld(bool quote) {
  if (quote) Put('>');
  for (; _quotes > 0; --_quotes) Put('>');
  Append(kFromLine.data(), _fromMatched);
  _fromMatched = 0;
  _phase = Phase::kBody;
}

void MboxFilter::Append(const char* data, std::size_t size) {
  if (size > _pending.size() - _used) {
    Flush();
    // A run longer than the room goes out as it is.
    if (size >= _pending.size()) {
      _out.write(data, static_cast<std::streamsize>(size));
      return;
    }
  }
  std::memcpy(_pending.data() + _used, data, size);
  _used += size;
}

void MboxFilter::Flush() {
  if (_used == 0) return;
  _out.write(_pending.data(), static_cast<std::streamsize>(_used));
  _used = 0;
}

}  // namespace Morwick::mime_detail
