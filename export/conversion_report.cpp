#include "export/conversion_report.h"

#include <stdexcept>

#include "encoding/utf8_text.h"

namespace Morwick {

ConversionReport::ConversionReport(const std::filesystem::path& path) {
  // A directory of that name would open for nothing on some systems; refuse it as Windows does.
  if (!path.empty() && !std::filesystem::is_directory(path))
    _file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!_file.is_open())
    throw std::runtime_error("The conversion report file could not be created: " + path.string());
}

void ConversionReport::Write(std::u16string_view text) {
  _utf8.clear();
  AppendUtf8(_utf8, text);
  _file.write(_utf8.data(), static_cast<std::streamsize>(_utf8.size()));
}

void ConversionReport::Flush() { _file.flush(); }

void ConversionReport::Close() { _file.close(); }

}  // namespace Morwick
