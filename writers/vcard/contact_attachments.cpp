// Certificates and the contact photo: the binary parts at the end of a card, in Base64, folded
// like every other line.
#include "encoding/base64.h"
#include "encoding/content_lines.h"
#include "encoding/stream_pieces.h"
#include "writers/vcard/contact_photo_rows.h"
#include "writers/vcard/contact_tags.h"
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
  WritePhotoLines(out, pMessage, CodePage(), "photo;ENCODING=b;type=", true);
}

// No line at all for a photo that is lost: a reader takes an empty value for a broken image.
void MIMEContactWriter::WritePhotoLines(std::ostream& out, IMessage* pMessage, UINT codePage,
                                        std::string_view lineStart, bool lowerCaseType) {
  ForEachPhoto(pMessage, [&](const PhotoRow& photo, IAttach* pAttach) {
    Held<IStream> data;
    if (!OpenPhotoData(photo, pAttach, data)) {
      CountPhotoLost();
      return;
    }
    const std::string type = PhotoTypeOf(data.Get(), photo);
    ContentLineWriter lines(out, codePage);
    lines.AppendAscii(std::string(lineStart) + (lowerCaseType ? LowerCase(type) : type) + ":");
    ContentLineStream text(lines);
    const bool whole =
        photo.method == kAttachByValue ? WritePhotoData(text, pAttach) : WritePhotoStream(text, data.Get());
    if (!whole) CountPhotoLost();
    lines.EndLine();
  });
}

bool MIMEContactWriter::WritePhotoData(std::ostream& out, IAttach* pAttach) {
  Held<IStream> data;
  return OpenAttachData(pAttach, data) && WritePhotoStream(out, data.Get());
}

bool MIMEContactWriter::WritePhotoStream(std::ostream& out, IStream* data) {
  WriteBase64Stream(data, out, "");
  out.flush();
  return encoding_detail::StreamReadToEnd(data);
}

}  // namespace Morwick
