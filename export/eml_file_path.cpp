/*
 * Builds the output path of one EML message in two member strings whose room is reused, so what a
 * method returns holds only until its next call.
 */
#include "export/eml_file_path.h"

#include <charconv>

#include "encoding/utf8_text.h"
#include "export/file_names.h"
#include "export/folder_hierarchy.h"

namespace Morwick::detail {
namespace {

// "_" and ten digits, then the extension, and room for the " (n)" of a name already taken.
constexpr std::size_t kIndexedNameExtraBytes = 1 + 10 + 4 + 14;

}  // namespace

std::u16string_view EmlFilePath::SubjectName(std::u16string_view subject) {
  Utilities::AssignSanitizedFileName(_name, subject, Utilities::kSubjectNameLimit);
  return _name;
}

std::string& EmlFilePath::Path(const std::filesystem::path& directory, std::u16string_view baseName,
                               std::int32_t index) {
  _path.assign(directory.native());
  _path += std::filesystem::path::preferred_separator;
  // Only the base name is cut, so index and extension stay whole: "Hello" with index 7 gives
  // "Hello_7.eml".
  AppendUtf8(_path, baseName.substr(0, Utilities::FittingLength(baseName, kIndexedNameExtraBytes)));
  // A 32-bit number takes at most eleven characters with its sign, so to_chars has room enough.
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  _path += '_';
  _path.append(digits, static_cast<std::size_t>(end - digits));
  _path += ".eml";
  return _path;
}

}  // namespace Morwick::detail
