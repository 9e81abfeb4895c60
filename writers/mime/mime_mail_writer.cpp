#include "writers/mime/mime_mail_writer.h"

#include <charconv>
#include <iterator>

#include "encoding/date_formats.h"
#include "platform/win32/win32_time.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/mime_tags.h"
#include "writers/mime/prop_view.h"
#include "writers/mime/transport_headers.h"
#include "writers/mime/zone_suffix.h"

namespace Morwick {
namespace {

using mime_detail::HeldProps;
using mime_detail::kMessageStateTags;
using mime_detail::PropView;

// Hour, minute, second and milliseconds packed a byte each; milliseconds above 255 run into
// the second's bits, which only makes the number less predictable.
std::uint32_t ClockBoundaryNumber() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  std::uint32_t number = now.wHour;
  number = (number << 8) | now.wMinute;
  number = (number << 8) | now.wSecond;
  number = (number << 8) | now.wMilliseconds;
  return number;
}

}  // namespace

thread_local std::uint32_t MIMEMailWriter::_boundaryFixer = 0;
thread_local unsigned MIMEMailWriter::_embeddingDepth = 0;

MIMEMailWriter::MIMEMailWriter(bool writeSeparator, bool mboxFormat)
    : _writeSeparator(writeSeparator), _mboxFormat(mboxFormat), _lineEnd(mboxFormat ? "\n" : "\r\n") {
  // A writer for an embedded message goes on counting: its boundaries must differ from those
  // of every message it is enclosed in, or readers end the outer parts at the inner delimiters.
  if (_embeddingDepth == 0) _boundaryFixer = ClockBoundaryNumber();
}

HRESULT MIMEMailWriter::WriteMail(std::ostream& out, IMessage* pMessage) {
  return WriteMessage(out, pMessage, nullptr);
}

HRESULT MIMEMailWriter::WriteMessage(std::ostream& out, IMessage* pMessage, const char16_t* subjectPrefix) {
  return WriteMessageAfter(out, pMessage, subjectPrefix, {});
}

HRESULT MIMEMailWriter::WriteMessageAfter(std::ostream& out, IMessage* pMessage, const char16_t* subjectPrefix,
                                          std::string_view lead) {
  using namespace mime_detail;
  if (pMessage == nullptr) return E_FAIL;
  ScanStructure(pMessage);
  const char* digitsEnd = std::to_chars(std::begin(_boundaryDigits), std::end(_boundaryDigits), ++_boundaryFixer).ptr;
  _boundaryDigitCount = static_cast<std::size_t>(digitsEnd - _boundaryDigits);
  _codePage = 0;
  _relatedOpen = false;

  auto tags = MakeTagList(kMessageStateTags);
  ULONG count = 0;
  HeldProps props;
  pMessage->GetProps(tags.Get(), MAPI_UNICODE, &count, props.Put());
  if (props.Get() == nullptr) return E_FAIL;
  const PropView state(props.Get(), count);
  if (const auto cpid = state.Long(kInternetCpidIndx, kMessageStateTags[kInternetCpidIndx]))
    _codePage = static_cast<std::uint32_t>(*cpid);

  // The header block is made before anything is written: a message that cannot be read
  // leaves no separator line or half a message behind.
  const char* stored = state.String8(kTransportHeadersIndx, kMessageStateTags[kTransportHeadersIndx]);
  std::optional<std::string> kept;
  if (stored != nullptr && subjectPrefix == nullptr) kept = FilterTransportHeaders(stored, _lineEnd);
  _headerBlock.clear();
  if (!kept && !HeaderBlock(pMessage, subjectPrefix, _headerBlock)) return E_FAIL;
  const std::string& headers = kept ? *kept : _headerBlock;

  std::string& text = _partText;
  text.clear();
  if (_writeSeparator && _mboxFormat)
    AppendSeparatorLine(state.Time(kDeliveryTimeIndx, kMessageStateTags[kDeliveryTimeIndx]), text);
  text.append(lead).append(headers);
  AppendMultipartHeader(text);
  WriteBodySection(out, pMessage, text);
  if (state.Boolean(kHasAttachIndx, kMessageStateTags[kHasAttachIndx]).value_or(false)) {
    WriteOut(out, text);
    WriteAttachmentSection(out, pMessage);
  }
  AppendClosingDelimiter(text);
  WriteOut(out, text);
  return S_OK;
}

const TIME_ZONE_INFORMATION& MIMEMailWriter::MachineZone() const {
  if (!_timeZone) {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    _timeZone = zone;
  }
  return *_timeZone;
}

void MIMEMailWriter::AppendSeparatorLine(const FILETIME* deliveryTime, std::string& out) const {
  const FILETIME now = deliveryTime == nullptr ? mime_detail::CurrentFileTime() : FILETIME{};
  out.append("From - ");
  AppendDateMBOX(deliveryTime != nullptr ? *deliveryTime : now, &MachineZone(), out);
  out.append(_lineEnd);
}


}  // namespace Morwick
