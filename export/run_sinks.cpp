#include "export/run_sinks.h"

#include <stdexcept>

#include "encoding/utf8_text.h"
#include "mapi/mapi_access_error.h"

namespace Morwick::detail {

RunSinks::RunSinks(IProgressPresenter* presenter, ILogger* logger)
    : _presenter(presenter != nullptr ? presenter : &_silentPresenter),
      _logger(logger != nullptr ? logger : &_silentLogger) {}

std::u16string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const MapiAccessError& mapiError) {
    return mapiError.MessageW();
  } catch (const std::exception& other) {
    return Utf16FromUtf8(other.what());
  } catch (...) {
    return u"Unknown error.";
  }
}

}  // namespace Morwick::detail
