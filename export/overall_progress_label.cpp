#include "export/overall_progress_label.h"

#include "export/utf_text.h"

namespace Morwick::detail {

const std::u16string& OverallProgressLabel::For(std::uint32_t done, std::uint32_t total) {
  if (_tailTotal != total) {
    _tailTotal = total;
    _tail.assign(u" / ").append(ExportText::Decimal(total)).append(u" ]");
  }
  _label.assign(u"Overall : Items [ ").append(ExportText::Decimal(done)).append(_tail);
  return _label;
}

}  // namespace Morwick::detail
