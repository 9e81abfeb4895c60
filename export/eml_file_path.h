// The path of the file of one message in an EML folder: "<name>_<index>.eml" in the target
// directory, built in rooms kept from message to message, since path objects would cost several
// allocations a message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Morwick::detail {

class EmlFilePath {
 public:
  // The subject as a file name: forbidden characters replaced, a long one cut.
  std::u16string_view SubjectName(std::u16string_view subject);
  // The native path for `baseName`, cut so that the index, the extension and a " (n)" still fit
  // the component. The caller may change it (to the name actually opened) until the next call.
  std::string& Path(const std::filesystem::path& directory, std::u16string_view baseName, std::int32_t index);

 private:
  std::u16string _name;
  std::string _path;
};

}  // namespace Morwick::detail
