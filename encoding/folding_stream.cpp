#include "encoding/folding_stream.h"

#include "encoding/content_lines.h"

namespace Morwick {

namespace {

std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

bool FoldingStream::Buffer::Put(unsigned char byte) {
  if (byte == '\n') {
    _column = 0;
    _inCharacter = 0;
  } else if (_inCharacter > 0 && (byte & 0xC0) == 0x80) {
    --_inCharacter;
    ++_column;
  } else {
    // CR counts with the line end it starts; a character that would pass the limit goes to a
    // continuation line.
    const std::size_t length = byte == '\r' ? 0 : SequenceLength(byte);
    if (length > 0 && _column > 0 && _column + length > kContentLineOctets) {
      _target.write("\r\n ", 3);
      _column = 1;
    }
    _inCharacter = length > 0 ? length - 1 : 0;
    _column += length;
  }
  _target.put(static_cast<char>(byte));
  return !_target.fail();
}

FoldingStream::Buffer::int_type FoldingStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return Put(static_cast<unsigned char>(traits_type::to_char_type(c))) ? c : traits_type::eof();
}

std::streamsize FoldingStream::Buffer::xsputn(const char* data, std::streamsize size) {
  for (std::streamsize i = 0; i < size; ++i)
    if (!Put(static_cast<unsigned char>(data[i]))) return i;
  return size;
}

int FoldingStream::Buffer::sync() {
  _target.flush();
  return _target.fail() ? -1 : 0;
}

}  // namespace Morwick
