// vCard and iCalendar content lines as they reach the file: converted to the file's encoding,
// folded so that no line holds more than 75 octets, and ended with CR LF in that encoding.
//
// A fold always falls between two characters, never inside a UTF-8 sequence, a double-byte
// character, a surrogate pair or (in ISO-2022-JP) a shifted run: each physical line is converted
// on its own, so that a stateful code page is back in ASCII at every line end. Counting octets of
// the output, not input units, keeps every line within the limit whatever the conversion made of
// a character.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "encoding/output_chunks.h"
#include "platform/win32/win32_types.h"

namespace Morwick {

// Windows' number for UTF-16 big-endian text, the encoding of the wide vCard.
inline constexpr UINT kUtf16BECodePage = 1201;
inline constexpr std::size_t kContentLineOctets = 75;

// Whether every character of `text` has a form in `codePage` (UTF-8 and UTF-16BE hold all).
bool RepresentableIn(UINT codePage, std::u16string_view text);

class ContentLineWriter {
 public:
  ContentLineWriter(std::ostream& out, UINT codePage);
  ContentLineWriter(const ContentLineWriter&) = delete;
  ContentLineWriter& operator=(const ContentLineWriter&) = delete;
  ~ContentLineWriter();

  // More text of the current line. It holds no line break: values come escaped.
  void Append(std::u16string_view text);
  void AppendAscii(std::string_view text);
  // UTF-8 text of the current line. A UTF-8 file takes its octets as they are, so that text
  // which is not quite UTF-8 (a third party's identifier) keeps its bytes; any other encoding
  // takes it converted.
  void AppendUtf8(std::string_view text);
  // Ends the current line with CR LF.
  void EndLine();
  // Everything so far reaches the stream, the text of a line not yet ended too: writers that
  // put the line break in front of each line (calendars) end the last one later, elsewhere.
  void Flush();
  bool OutputFailed() const { return _chunks.OutputFailed(); }
  UINT CodePage() const { return _codePage; }

 private:
  void AppendAsUtf8(std::u16string_view text);
  void WriteUtf8(std::string_view text);
  void WriteFullLines();
  void WritePending();
  void Fold();
  bool LineHoldsText() const;
  std::size_t Octets(std::u16string_view text) const;
  std::size_t FittingPrefix(std::size_t budget) const;
  void Emit(std::u16string_view text);
  void EmitAscii(std::string_view text);

  encoding_detail::OutputChunks _chunks;
  UINT _codePage;
  // The characters of the current physical line not yet written; in UTF-8 output at most a
  // high surrogate waiting for its pair.
  std::u16string _pending;
  bool _continuation = false;
  // The octets of the current physical line already written, its blank included.
  std::size_t _written = 0;
};

// Content lines separated by CR LF, each written, folded and ended; empty lines are left out.
void WriteContentLines(std::u16string_view text, ContentLineWriter& lines);

// ASCII written to a stream (the Base64 encoders) going on as text of the current line.
class ContentLineStream : public std::ostream {
 public:
  explicit ContentLineStream(ContentLineWriter& lines) : std::ostream(&_buffer), _buffer(lines) {}

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(ContentLineWriter& lines) : _lines(lines) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

   private:
    ContentLineWriter& _lines;
  };
  Buffer _buffer;
};

}  // namespace Morwick
