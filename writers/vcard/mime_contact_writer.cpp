#include "writers/vcard/mime_contact_writer.h"

#include <cstring>
#include <string_view>

#include "encoding/charset_names.h"
#include "encoding/content_lines.h"
#include "encoding/stream_representable.h"
#include "platform/win32/win32_text.h"
#include "writers/vcard/contact_props.h"
#include "writers/vcard/contact_values.h"
#include "writers/vcard/property_stream.h"

namespace Morwick {

using namespace vcard_detail;

namespace {

constexpr UINT kUtf8CodePage = 65001;

// The structure of a card is ASCII; a code page that does not keep these characters as they
// are (UTF-16, UTF-32, EBCDIC, UTF-7) or that cannot be converted to at all would give a card
// no reader can split into its lines and values.
bool KeepsCardStructure(UINT codePage) {
  static constexpr char16_t kProbe[] = u"Az09;:,\\=\r\n";
  static constexpr char kExpected[] = "Az09;:,\\=\r\n";
  constexpr int kUnits = static_cast<int>(sizeof(kExpected) - 1);
  char converted[64] = {};
  const int size = WideCharToMultiByte(codePage, 0, kProbe, kUnits, converted, sizeof(converted), nullptr, nullptr);
  return size == kUnits && std::memcmp(converted, kExpected, kUnits) == 0;
}

}  // namespace

MIMEContactWriter::MIMEContactWriter(TargetContactFormat targetFormat, bool forceUnicode)
    : _targetFormat(targetFormat), _forceUnicode(forceUnicode) {}

void MIMEContactWriter::UseUtf8() {
  _codePage = kUtf8CodePage;
  _charsetName = "utf-8";
}

void MIMEContactWriter::ChooseCodePage(const ContactProps& props) {
  UseUtf8();
  const SPropValue* cpid = props.Value(kInternetCpidIndx);
  if (_forceUnicode || cpid == nullptr) return;
  const UINT codePage = static_cast<UINT>(cpid->Value.l);
  const char* name = CodePageToCharsetName(static_cast<std::int32_t>(codePage));
  if (name == nullptr || !KeepsCardStructure(codePage)) return;
  _codePage = codePage;
  _charsetName = name;
}

// A text the contact's code page has no form for is written in UTF-8 instead: a card that
// says charset=utf-8 loses nothing, one full of question marks loses the name itself.
HRESULT MIMEContactWriter::WriteContact(std::ostream& out, IMessage* pMessage, const char16_t* uid) {
  const ContactProps props(pMessage);
  ChooseCodePage(props);
  const std::u16string cardUid = uid != nullptr ? std::u16string(uid) : ContactUid(pMessage);
  const bool group = IsDistributionList(pMessage);
  std::u16string card;
  std::u16string note;
  BuildCard(props, cardUid, group, card, note);
  if (_codePage != kUtf8CodePage) {
    Held<IStream> body;
    OpenPropertyStream(pMessage, kBodyTag, body);
    if (!RepresentableIn(_codePage, card) || !RepresentableIn(_codePage, note) ||
        !encoding_detail::StreamRepresentableIn(body.Get(), _codePage)) {
      UseUtf8();
      card.clear();
      note.clear();
      BuildCard(props, cardUid, group, card, note);
    }
  }
  WriteCardParts(out, pMessage, props, card, note, "end:vcard");
  return S_OK;
}

void MIMEContactWriter::WriteCardParts(std::ostream& out, IMessage* pMessage, const ContactProps& props,
                                       std::u16string_view card, std::u16string& note, std::string_view endLine) {
  {
    ContentLineWriter lines(out, _codePage);
    WriteContentLines(card, lines);
  }
  WriteNote(out, pMessage, note);
  if (const SPropValue* certificates = props.Value(kUserX509CertificateIndx))
    WriteCertificates(out, certificates->Value.MVbin);
  if (props.Value(kHasAttachIndx) != nullptr) WritePhoto(out, pMessage);
  ContentLineWriter lines(out, _codePage);
  lines.AppendAscii(endLine);
  lines.EndLine();
}

void MIMEContactWriter::BuildCard(const ContactProps& props, const std::u16string& uid, bool group,
                                  std::u16string& card, std::u16string& note) const {
  card = u"begin:vcard\r\nversion:3.0";
  if (!uid.empty()) card.append(u"\r\nUID:").append(uid);
  AppendNameLines(props, card);
  AppendAddressLines(props, card);
  AppendWorkLines(props, card);
  AppendPhoneLines(props, card);
  AppendEmailLines(props, card);
  AppendCategoriesLine(props, card);
  if (group) vcard_detail::AppendGroupLines(props, card, note);
  AppendExtendedLines(props, card, note);
  AppendNoteOnlyEntries(props, note);
}

std::u16string MIMEContactWriter::Line(std::u16string_view start, std::u16string_view end) const {
  std::u16string line(start);
  for (const char* c = _charsetName; *c != '\0'; ++c) line.push_back(static_cast<unsigned char>(*c));
  line.append(end);
  return line;
}

}  // namespace Morwick
