#include "writers/vcard/contact_photo_rows.h"

#include <algorithm>
#include <string_view>

#include "writers/vcard/contact_tags.h"
#include "writers/vcard/property_stream.h"

namespace Morwick::vcard_detail {

namespace {

constexpr ULONG kCertificateHeaderBytes = 12;
constexpr ULONG kCertificateTrailerBytes = 20;
constexpr ULONG kShortestCertificateValue = 45;

const SPropValue* Column(const SRow& row, PhotoColumnIndex index) {
  if (row.lpProps == nullptr || index >= row.cValues || row.lpProps[index].ulPropTag != kPhotoColumnTags[index])
    return nullptr;
  return &row.lpProps[index];
}

PhotoRow PhotoRowOf(const SRow& row) {
  PhotoRow photo;
  const SPropValue* extension = Column(row, kAttachExtensionIndx);
  photo.bitmap = extension != nullptr && extension->Value.lpszW != nullptr &&
                 std::u16string_view(extension->Value.lpszW) == u".bmp";
  const SPropValue* method = Column(row, kAttachMethodIndx);
  photo.method = method == nullptr ? kAttachByValue : method->Value.l;
  return photo;
}

// The columns the row left out, from the attachment: the same tags, in the same positions.
void CompleteFromAttachment(IAttach* pAttach, SRow& row, HeldBuffer<SPropValue>& held) {
  if (pAttach == nullptr) return;
  auto tags = MakeTagList(kPhotoColumnTags);
  ULONG count = 0;
  if (FAILED(pAttach->GetProps(tags.Get(), MAPI_UNICODE, &count, held.Put())) || count != kPhotoColumnCount) return;
  for (ULONG i = 0; i < kPhotoColumnCount && i < row.cValues; ++i)
    if (row.lpProps[i].ulPropTag != kPhotoColumnTags[i]) row.lpProps[i] = held.Get()[i];
}

bool IsPhoto(const SRow& row) {
  const SPropValue* flag = Column(row, kContactPhotoIndx);
  return flag != nullptr && flag->Value.b != 0;
}

bool StartsWith(const BYTE* bytes, ULONG size, std::string_view magic) {
  return size >= magic.size() && std::equal(magic.begin(), magic.end(), bytes, [](char m, BYTE b) {
           return static_cast<BYTE>(m) == b;
         });
}

// An empty PHOTO value shows as a broken image, so a photo without bytes is no photo.
bool HasBytes(IStream* data) {
  BYTE first = 0;
  ULONG size = 0;
  if (FAILED(data->Read(&first, 1, &size)) || size == 0) return false;
  LARGE_INTEGER start{};
  return SUCCEEDED(data->Seek(start, STREAM_SEEK_SET, nullptr));
}

bool OpenNonEmpty(IAttach* pAttach, ULONG tag, Held<IStream>& data) {
  if (OpenPropertyStream(pAttach, tag, data) && HasBytes(data.Get())) return true;
  data.Reset();
  return false;
}

}  // namespace

std::optional<CertificateBytes> CertificateOf(const SBinary& value) {
  if (value.lpb == nullptr || value.cb < kShortestCertificateValue) return std::nullopt;
  return CertificateBytes{value.lpb + kCertificateHeaderBytes,
                          static_cast<std::int32_t>(value.cb - kCertificateHeaderBytes - kCertificateTrailerBytes)};
}

void ForEachPhoto(IMessage* pMessage, const std::function<void(const PhotoRow&, IAttach*)>& photo) {
  if (pMessage == nullptr) return;
  Held<IMAPITable> table;
  if (FAILED(pMessage->GetAttachmentTable(MAPI_UNICODE, table.Put())) || !table) return;
  auto columns = MakeTagList(kPhotoColumnTags);
  if (FAILED(table->SetColumns(columns.Get(), 0))) return;
  for (;;) {
    HeldRows rows;
    if (FAILED(table->QueryRows(1, 0, rows.Put())) || rows.Count() == 0) break;
    SRow& row = rows.Get()->aRow[0];
    const bool flagInRow = Column(row, kContactPhotoIndx) != nullptr;
    if (flagInRow && !IsPhoto(row)) continue;
    Held<IAttach> attach;
    if (const SPropValue* number = Column(row, kAttachNumIndx))
      if (FAILED(pMessage->OpenAttach(static_cast<ULONG>(number->Value.l), nullptr, 0, attach.Put()))) attach.Reset();
    HeldBuffer<SPropValue> ownProps;
    if (!flagInRow || Column(row, kAttachExtensionIndx) == nullptr) CompleteFromAttachment(attach.Get(), row, ownProps);
    if (!IsPhoto(row)) continue;
    photo(PhotoRowOf(row), attach.Get());
  }
}

bool OpenAttachData(IAttach* pAttach, Held<IStream>& data) {
  return OpenPropertyStream(pAttach, kAttachDataBinTag, data);
}

bool OpenPhotoData(const PhotoRow& photo, IAttach* pAttach, Held<IStream>& data) {
  data.Reset();
  if (pAttach == nullptr) return false;
  switch (photo.method) {
    case kAttachByValue:
      return OpenNonEmpty(pAttach, kAttachDataBinTag, data);
    case kAttachOle:
      // An OLE 1 object keeps its bytes as binary data instead of an object value.
      return OpenNonEmpty(pAttach, kAttachDataObjTag, data) || OpenNonEmpty(pAttach, kAttachDataBinTag, data);
    default:
      return false;
  }
}

const char* PhotoTypeOf(IStream* data, const PhotoRow& row) {
  const char* byExtension = row.bitmap ? "BMP" : "JPEG";
  if (data == nullptr) return byExtension;
  BYTE head[8] = {};
  ULONG size = 0;
  if (FAILED(data->Read(head, sizeof head, &size))) size = 0;
  LARGE_INTEGER start{};
  data->Seek(start, STREAM_SEEK_SET, nullptr);
  if (StartsWith(head, size, "\xFF\xD8\xFF")) return "JPEG";
  if (StartsWith(head, size, "\x89PNG\r\n\x1A\n")) return "PNG";
  if (StartsWith(head, size, "GIF87a") || StartsWith(head, size, "GIF89a")) return "GIF";
  if (StartsWith(head, size, "BM")) return "BMP";
  return byExtension;
}

}  // namespace Morwick::vcard_detail
