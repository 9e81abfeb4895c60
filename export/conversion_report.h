// The conversion report file: UTF-8 without a byte-order mark, created or truncated.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace Morwick {

class ConversionReport {
 public:
  // Raises std::runtime_error when the file cannot be created.
  explicit ConversionReport(const std::filesystem::path& path);
  void Write(std::u16string_view text);
  void Flush();
  void Close();

 private:
  std::ofstream _file;
  // The UTF-8 of the last text, its room kept: an entry a message would otherwise allocate.
  std::string _utf8;
};

}  // namespace Morwick
