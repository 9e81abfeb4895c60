// The multipart frame of a message: its header and preamble, the nested parts that hold the
// bodies and the inline images, and the closing delimiter.
#include <string>
#include <string_view>

#include "encoding/charset_names.h"
#include "encoding/stream_representable.h"
#include "writers/mime/body_copy.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_tags.h"

namespace Morwick {
namespace {

using namespace mime_detail;

constexpr std::string_view kPreamble = "This is a multi-part message in MIME 1.0 format";
// The encoding is a bare token: a ";" after it is no parameter list but a broken header.
constexpr std::string_view kEightBitLine = "Content-Transfer-Encoding: 8bit";

const char* ContentTypeLine(std::string_view kind) {
  if (kind == "mixed") return "Content-Type: multipart/mixed;";
  if (kind == "related") return "Content-Type: multipart/related;";
  return "Content-Type: multipart/alternative;";
}

// The part texts of a message are put together in one string and written with one call: many
// small stream inserts cost more than the text itself.
std::string& operator<<(std::string& text, std::string_view piece) { return text.append(piece); }

Held<IStream> OpenStream(IMessage* pMessage, ULONG tag) {
  Held<IStream> stream;
  IUnknown* opened = nullptr;
  if (pMessage->OpenProperty(tag, &IID_IStream, 0, 0, &opened) == S_OK && opened != nullptr)
    *stream.Put() = static_cast<IStream*>(opened);
  return stream;
}

}  // namespace

namespace {

template <class Out>
Out& AppendBoundaryText(Out& out, const MIMEMailWriter::BoundaryText& text) {
  return out << text.lead << text.prefix << text.number << text.tail;
}

}  // namespace

std::string& operator<<(std::string& out, const MIMEMailWriter::BoundaryText& text) {
  return AppendBoundaryText(out, text);
}

std::ostream& operator<<(std::ostream& out, const MIMEMailWriter::BoundaryText& text) {
  return AppendBoundaryText(out, text);
}

MIMEMailWriter::BoundaryText MIMEMailWriter::Boundary(PartKind kind) const {
  const std::string_view prefix = kind == PartKind::kMixed ? _mixedBoundary
                       : kind == PartKind::kRelated ? _relatedBoundary
                                                    : _alternateBoundary;
  return {"", prefix, std::string_view(_boundaryDigits, _boundaryDigitCount), ""};
}

MIMEMailWriter::BoundaryText MIMEMailWriter::Delimiter(PartKind kind) const {
  BoundaryText text = Boundary(kind);
  text.lead = "--";
  return text;
}

MIMEMailWriter::BoundaryText MIMEMailWriter::ClosingDelimiter(PartKind kind) const {
  BoundaryText text = Delimiter(kind);
  text.tail = "--";
  return text;
}

void MIMEMailWriter::AppendMultipartHeader(std::string& out) {
  const PartKind top = TopKind();
  const std::string_view kind = top == PartKind::kMixed ? "mixed" : top == PartKind::kRelated ? "related" : "alternative";
  const std::string& e = _lineEnd;
  out << ContentTypeLine(kind) << e << " boundary=\"" << Boundary(top) << "\"" << e << e;
  out << kPreamble << e;
  out << e << Delimiter(top) << e;
  if (top == PartKind::kMixed && HasFlag(kRelatedFlag)) {
    // Quoted as the others are: "=" may not stand in a bare parameter value.
    out << "Content-Type: multipart/related;" << e << " boundary=\"" << Boundary(PartKind::kRelated) << "\"" << e << e
        << Delimiter(PartKind::kRelated) << e;
    _relatedOpen = true;
  }
}

void MIMEMailWriter::WriteBodySection(std::ostream& stream, IMessage* pMessage, std::string& out) const {
  const std::string& e = _lineEnd;
  const bool nested = HasFlag(kRelatedFlag) || HasFlag(kMixedFlag);
  if (nested) {
    out << "Content-Type: multipart/alternative;" << e << " boundary=\"" << Boundary(PartKind::kAlternative)
        << "\"" << e << "Content-Disposition: inline;" << e;
  }
  const char* charset = CodePageToCharsetName(static_cast<std::int32_t>(_codePage));
  // Text is converted to the message's charset only where that gives 8-bit text a mail
  // program can read as such; UTF-16 or EBCDIC bytes in an 8bit part would not be.
  const bool eightBitCharset = charset != nullptr && IsAsciiCompatible(_codePage);

  if (Held<IStream> text = OpenStream(pMessage, kBodyTag)) {
    // A message labelled us-ascii often holds typographic dashes and quotes: its text goes out
    // as UTF-8 rather than with question marks where they stood.
    const bool ownCharset = eightBitCharset && encoding_detail::StreamRepresentableIn(text.Get(), _codePage);
    if (nested) out << e << Delimiter(PartKind::kAlternative) << e;
    out << "Content-Type: text/plain" << ";charset=\"" << (ownCharset ? charset : "utf-8") << "\"" << e
        << kEightBitLine << e << e;
    WriteOut(stream, out);
    CopyPlainText(text.Get(), ownCharset ? _codePage : CP_UTF8, _mboxFormat, stream);
    out << e;
  }
  if (Held<IStream> html = OpenStream(pMessage, kHtmlTag)) {
    out << e << Delimiter(PartKind::kAlternative) << e << "Content-Type: text/html";
    if (charset != nullptr) out << ";charset=\"" << charset << "\"";
    out << e << kEightBitLine << e << e;
    WriteOut(stream, out);
    CopyHtml(html.Get(), _mboxFormat, stream);
    out << e;
  }
  if (nested) out << e << ClosingDelimiter(PartKind::kAlternative) << e << e;
}

void MIMEMailWriter::CloseRelatedPart(std::ostream& out) {
  std::string text;
  CloseRelatedPart(text);
  WriteOut(out, text);
}

void MIMEMailWriter::CloseRelatedPart(std::string& out) {
  out << _lineEnd << ClosingDelimiter(PartKind::kRelated) << _lineEnd << _lineEnd;
  _relatedOpen = false;
}

void MIMEMailWriter::AppendClosingDelimiter(std::string& out) {
  // A related part still open here (the message claimed no attachments, or its attachments
  // changed since the scan) is closed first, so that the message stays well-formed.
  if (_relatedOpen) CloseRelatedPart(out);
  const std::string& e = _lineEnd;
  out << e << ClosingDelimiter(TopKind()) << e << e << e;
}

void MIMEMailWriter::WriteOut(std::ostream& stream, std::string& text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

}  // namespace Morwick
