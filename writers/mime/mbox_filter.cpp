#include "writers/mime/mbox_filter.h"

#include <algorithm>
#include <string_view>

namespace Morwick::mime_detail {
namespace {

constexpr std::string_view kFromLine = "From ";
constexpr std::size_t kPendingRoom = 512;
constexpr std::size_t kFlushAt = 16384;

// The end of the run of ordinary bytes from `at`: the next CR or LF, or the end.
std::size_t RunEnd(const char* data, std::size_t at, std::size_t size) {
  const char* end = std::find_if(data + at, data + size, [](char c) { return c == '\r' || c == '\n'; });
  return static_cast<std::size_t>(end - data);
}

}  // namespace

MboxFilter::MboxFilter(std::ostream& out) : _out(out), _pending(_ownPending) { _pending.reserve(kPendingRoom); }

MboxFilter::MboxFilter(std::ostream& out, std::string& pending) : _out(out), _pending(pending) {
  _pending.clear();
  _pending.reserve(kPendingRoom);
}

void MboxFilter::Write(const char* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const char c = data[at];
    if (c == '\n' || c == '\r') {
      // The LF of a CR LF pair: the CR already ended the line.
      if (!(c == '\n' && _afterCr)) EndLine();
      _afterCr = c == '\r';
      ++at;
      continue;
    }
    _afterCr = false;
    if (_phase == Phase::kBody) {
      const std::size_t end = RunEnd(data, at, size);
      _pending.append(data + at, end - at);
      at = end;
      if (_pending.size() >= kFlushAt) Flush();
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
      _pending.push_back(c);
    }
  }
  Flush();
}

void MboxFilter::Finish() {
  if (_phase != Phase::kBody) Decide(false);
  Flush();
}

void MboxFilter::EndLine() {
  if (_phase != Phase::kBody) Decide(false);
  _pending.push_back('\n');
  _phase = Phase::kQuotes;
}

// Writes the held start of the line, with the extra '>' when it turned out to be "From ".
void MboxFilter::Decide(bool quote) {
  if (quote) _pending.push_back('>');
  while (_quotes > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(_quotes, kFlushAt));
    _pending.append(take, '>');
    _quotes -= take;
    if (_pending.size() >= kFlushAt) Flush();
  }
  _pending.append(kFromLine.substr(0, _fromMatched));
  _fromMatched = 0;
  _phase = Phase::kBody;
}

void MboxFilter::Flush() {
  if (_pending.empty()) return;
  _out.write(_pending.data(), static_cast<std::streamsize>(_pending.size()));
  _pending.clear();
}

}  // namespace Morwick::mime_detail
