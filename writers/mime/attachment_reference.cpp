#include "writers/mime/attachment_reference.h"

#include <string_view>

#include "writers/mime/attachment_type.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/mime_parameter.h"
#include "writers/mime/mime_tags.h"
#include "writers/mime/prop_view.h"

namespace Morwick::mime_detail {
namespace {

struct ReferenceProps {
  PropView view;
  // Null for an absent or empty text.
  const char16_t* Text(ReferencePropIndex index) const {
    const char16_t* text = view.String(index, kReferencePropTags[index]);
    return text != nullptr && *text != u'\0' ? text : nullptr;
  }
};

// The last component of a Windows or Unix path, for a reference that names no file.
const char16_t* LastComponent(const char16_t* path) {
  const std::u16string_view view(path);
  const std::size_t slash = view.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) return path;
  return slash + 1 < view.size() ? path + slash + 1 : nullptr;
}

// The inner header: what the file was, as a by-value part would have said.
void AppendFileHeader(const ReferenceProps& p, const char16_t* path, const std::string& e, std::string& head) {
  AppendAttachmentType(p.Text(kRefMimeTagIndx), p.Text(kRefDisplayNameIndx), e, head);
  head.append(e).append("Content-Disposition: attachment;");
  const char16_t* fileName = p.Text(kRefLongFileNameIndx);
  if (fileName == nullptr) fileName = p.Text(kRefFileNameIndx);
  if (fileName == nullptr) fileName = LastComponent(path);
  if (fileName != nullptr) AppendFileNameParameter("filename", fileName, e, head);
  head.append(e);
}

}  // namespace

bool WriteReferencePart(std::ostream& out, IAttach* pAttach, bool web, const std::string& lineEnd) {
  auto tags = MakeTagList(kReferencePropTags);
  ULONG count = 0;
  HeldProps props;
  pAttach->GetProps(tags.Get(), MAPI_UNICODE, &count, props.Put());
  if (props.Get() == nullptr) return false;
  const ReferenceProps p{PropView(props.Get(), count)};
  const char16_t* path = p.Text(kRefLongPathIndx);
  if (path == nullptr) path = p.Text(kRefPathIndx);
  if (path == nullptr) return false;
  const std::string& e = lineEnd;
  // No disposition outside: a reader would offer an empty file to save. The inner header
  // names the file; its body stays empty, as the file is kept elsewhere.
  std::string head = "Content-Type: message/external-body; access-type=";
  head.append(web ? "URL;" : "local-file;");
  AppendFileNameParameter(web ? "URL" : "name", path, e, head);
  head.append(e).append(e);
  AppendFileHeader(p, path, e, head);
  head.append(e);
  out << head;
  return true;
}

}  // namespace Morwick::mime_detail
