// Certificates and the contact photo: the binary parts at the end of a card, in Base64, folded
// like every other line.
#include "encoding/base64.h"
#include "encoding/content_lines.h"
#include "encoding/stream_pieces.h"
#include "writers/vcard/contact_photo_rows.h"
#include "writers/vcard/mime_contact_writer.h"
#include "writers/vcard/vcard_holders.h"

namespace Morwick {

using namespace vcard_detail;

namespace vcard_detail {

namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

// ENCODING=b and TYPE=X509: vCard 3.0 knows no other encoding and no parameter without a name.
void WriteCertificateLines(std::ostream& out, const SBinaryArray& certificates, UINT codePage,
                           std::string_view lineStart) {
  if (certificates.lpbin == nullptr) return;
  ContentLineWriter lines(out, codePage);
  for (ULONG i = 0; i < certificates.cValues; ++i) {
    const std::optional<CertificateBytes> der = CertificateOf(certificates.lpbin[i]);
    if (!der) continue;
    lines.AppendAscii(lineStart);
    ContentLineStream text(lines);
    WriteBase64Buffer(der->data, der->length, text, "");
    lines.EndLine();
  }
}

}  // namespace vcard_detail

void MIMEContactWriter::WriteCertificates(std::ostream& out, const SBinaryArray& certificates) {
  WriteCertificateLines(out, certificates, CodePage(), "key;ENCODING=b;type=x509:");
}

void MIMEContactWriter::WritePhoto(std::ostream& out, IMessage* pMessage) {
  ForEachPhoto(pMessage, [&](const PhotoRow& photo, IAttach* pAttach) {
    Held<IStream> data;
    if (!OpenPhotoData(photo, pAttach, data)) CountPhotoLost();
    ContentLineWriter lines(out, CodePage());
    lines.AppendAscii("photo;ENCODING=b;type=" + LowerCase(PhotoTypeOf(data.Get(), photo)) + ":");
    if (data) {
      ContentLineStream text(lines);
      if (!WritePhotoData(text, pAttach)) CountPhotoLost();
    }
    lines.EndLine();
  });
}

bool MIMEContactWriter::WritePhotoData(std::ostream& out, IAttach* pAttach) {
  Held<IStream> data;
  if (!OpenAttachData(pAttach, data)) return false;
  WriteBase64Stream(data.Get(), out, "");
  out.flush();
  return encoding_detail::StreamReadToEnd(data.Get());
}

}  // namespace Morwick
