#include "platform/win32/icu_converter_cache.h"

#include <cstring>
#include <vector>

namespace Morwick::platform::text {
namespace {

struct CachedConverter {
  const char* icuName;  // the table's string: compared by address first, then by text
  UConverter* converter;
};

class ConverterCache {
 public:
  ~ConverterCache() {
    for (const CachedConverter& c : converters_)
      if (c.converter != nullptr) ucnv_close(c.converter);
  }

  UConverter* Get(const char* icuName) {
    for (const CachedConverter& c : converters_)
      if (c.icuName == icuName || std::strcmp(c.icuName, icuName) == 0) return c.converter;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(icuName, &status);
    if (U_FAILURE(status)) {
      if (converter != nullptr) ucnv_close(converter);
      converter = nullptr;
    }
    // A failure is remembered too, so that an unsupported page is not retried per line.
    converters_.push_back({icuName, converter});
    return converter;
  }

 private:
  std::vector<CachedConverter> converters_;
};

}  // namespace

UConverter* ThreadConverter(const char* icuName) {
  thread_local ConverterCache cache;
  UConverter* converter = cache.Get(icuName);
  if (converter != nullptr) ucnv_reset(converter);
  return converter;
}

}  // namespace Morwick::platform::text
