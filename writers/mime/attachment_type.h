// The Content-Type line of an attachment, shared by the parts that hold a file and the parts
// that say where one was kept.
#pragma once

#include <string>

namespace Morwick::mime_detail {

// "Content-Type: " and the stored type, or application/octet-stream without one (an empty
// type is none: readers would take the data for text), then the name parameter when there is
// a name. No line end follows.
void AppendAttachmentType(const char16_t* mimeTag, const char16_t* name, const std::string& lineEnd,
                          std::string& out);

}  // namespace Morwick::mime_detail
