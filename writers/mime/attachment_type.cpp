#include "writers/mime/attachment_type.h"

#include "writers/mime/address_text.h"
#include "writers/mime/mime_parameter.h"

namespace Morwick::mime_detail {

void AppendAttachmentType(const char16_t* mimeTag, const char16_t* name, const std::string& lineEnd,
                          std::string& out) {
  out.append("Content-Type: ");
  if (mimeTag != nullptr && *mimeTag != u'\0') {
    AppendHeaderWord(mimeTag, false, out);
    out.push_back(';');
  } else {
    out.append("application/octet-stream;");
  }
  if (name != nullptr && *name != u'\0') AppendFileNameParameter("name", name, lineEnd, out);
}

}  // namespace Morwick::mime_detail
