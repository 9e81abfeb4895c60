#include "writers/vcard/mime_contact_writer_be.h"

#include "encoding/content_lines.h"
#include "writers/vcard/card_text.h"
#include "writers/vcard/contact_photo_rows.h"
#include "writers/vcard/contact_props.h"
#include "writers/vcard/contact_values.h"
#include "writers/vcard/property_stream.h"

namespace Morwick {

using namespace vcard_detail;

namespace {

}  // namespace

MIMEContactWriterBE::MIMEContactWriterBE(TargetContactFormat targetFormat) : MIMEContactWriter(targetFormat, true) {
  SetCodePage(kUtf16BECodePage);
}

HRESULT MIMEContactWriterBE::WriteContact(std::ostream& out, IMessage* pMessage, const char16_t* uid) {
  const ContactProps props(pMessage);
  // The byte-order mark opens the file: within a merged file it would read as a zero-width
  // space in front of BEGIN:VCARD, and readers would take that card for no card at all.
  if (out.tellp() <= 0) out.write("\xFE\xFF", 2);
  std::u16string card = u"BEGIN:VCARD\r\nVERSION:3.0";
  const std::u16string cardUid = uid != nullptr ? std::u16string(uid) : ContactUid(pMessage);
  if (!cardUid.empty()) card.append(u"\r\nUID:").append(cardUid);
  std::u16string note;
  AppendNameLines(props, card);
  AppendAddressLines(props, card);
  AppendWorkLines(props, card);
  AppendPhoneLines(props, card);
  AppendEmailLines(props, card);
  AppendCategoriesLine(props, card);
  if (IsDistributionList(pMessage)) AppendGroupLines(props, card, note);
  AppendExtendedLines(props, card);
  AppendNoteOnlyEntries(props, note);
  WriteCardParts(out, pMessage, props, card, note, "END:VCARD");
  return S_OK;
}

void MIMEContactWriterBE::WriteNote(std::ostream& out, IMessage* pMessage, std::u16string& noteFields) {
  WriteNoteBE(out, pMessage, noteFields);
}

void MIMEContactWriterBE::WriteNoteBE(std::ostream& out, IMessage* pMessage, std::u16string& noteFields) {
  Held<IStream> body;
  OpenPropertyStream(pMessage, kBodyTag, body);
  if (noteFields.empty() && !body) return;
  ContentLineWriter lines(out, kUtf16BECodePage);
  lines.AppendAscii("NOTE:");
  lines.Append(Escaped(noteFields, false));
  if (!noteFields.empty() && body) lines.AppendAscii("\\n");
  if (body) AppendEscapedBody(body.Get(), lines);
  lines.EndLine();
}

void MIMEContactWriterBE::WriteCertificates(std::ostream& out, const SBinaryArray& certificates) {
  WriteCertificateLines(out, certificates, kUtf16BECodePage, "KEY;ENCODING=b;TYPE=X509:");
}

void MIMEContactWriterBE::WritePhoto(std::ostream& out, IMessage* pMessage) {
  WritePhotoLines(out, pMessage, kUtf16BECodePage, "PHOTO;ENCODING=b;TYPE=", false);
}

}  // namespace Morwick
