// What both writers share of the binary parts: the DER certificate inside a stored
// certificate value, and the walk over the contact-photo attachments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/win32_types.h"
#include "writers/vcard/vcard_holders.h"

namespace Morwick::vcard_detail {

struct CertificateBytes {
  const BYTE* data;
  std::int32_t length;
};
// Outlook keeps a certificate behind a 12-byte header and before a 20-byte trailer; values of
// 44 bytes or less hold no certificate.
std::optional<CertificateBytes> CertificateOf(const SBinary& value);

struct PhotoRow {
  bool bitmap = false;   // the extension is exactly ".bmp"
  LONG method = 0;       // PR_ATTACH_METHOD; an absent method counts as by value
};

// Calls `photo` for every attachment marked as the contact photo, in table order, with the
// opened attachment or null when it could not be opened. A row without the photo flag column
// is answered by the attachment itself. Without a table nothing is called.
void ForEachPhoto(IMessage* pMessage, const std::function<void(const PhotoRow&, IAttach*)>& photo);

// PR_ATTACH_DATA_BIN as a stream; false when it does not open.
bool OpenAttachData(IAttach* pAttach, Held<IStream>& data);
// The image of a photo ForEachPhoto gave, rewound: the attachment's own data, or for an OLE
// object its object value read as a stream, else its binary data. False, with `data` empty,
// when the photo is lost: the attachment or its data did not open, the data holds no bytes, or
// the attachment only says where a file is.
bool OpenPhotoData(const PhotoRow& photo, IAttach* pAttach, Held<IStream>& data);

// One KEY line per certificate, in the card's encoding.
void WriteCertificateLines(std::ostream& out, const SBinaryArray& certificates, UINT codePage,
                           std::string_view lineStart);

// The image type of the photo for the TYPE parameter, "JPEG", "PNG", "GIF" or "BMP": from the
// first bytes of its data (readers show a PNG typed as JPEG as a broken image), else from the
// extension. The stream is rewound.
const char* PhotoTypeOf(IStream* data, const PhotoRow& row);

}  // namespace Morwick::vcard_detail
