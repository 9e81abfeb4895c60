// Conversion through ICU for the code pages without a converter of our own. ICU's own
// substitutes (SUB, 0x1A) are not what Windows writes: the callbacks below put the caller's
// default character in, note that they did, and turn undecodable input into U+FFFD.
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include "platform/win32/icu_converter_cache.h"
#include "platform/win32/text_codecs.h"

namespace Morwick::platform::text {
namespace {

constexpr std::size_t kChunk = 1024;

struct FromUnicodeContext {
  bool failOnInvalid;
  bool usedDefaultChar = false;
};

// ICU's own substitute callback drops unmappable default-ignorable characters (U+200B, U+FEFF)
// without a trace; Windows writes the default character for them like for any other.
void OnUnencodable(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                   UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to do
  auto* ctx = static_cast<FromUnicodeContext*>(const_cast<void*>(context));
  if (reason != UCNV_UNASSIGNED && ctx->failOnInvalid) return;  // keep the error: the call fails
  ctx->usedDefaultChar = true;
  *status = U_ZERO_ERROR;
  ucnv_cbFromUWriteSub(args, 0, status);
}

struct ToUnicodeContext {
  bool failOnInvalid;
};

void OnUndecodable(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                   UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;
  if (static_cast<const ToUnicodeContext*>(context)->failOnInvalid) return;
  *status = U_ZERO_ERROR;
  const UChar replacement = kReplacementChar;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// The default character is one byte, or a double-byte character where the code page has them.
bool SetDefaultChar(UConverter* converter, std::string_view defaultChar) {
  const bool doubleByte = defaultChar.size() >= 2 && static_cast<unsigned char>(defaultChar[0]) >= 0x80 &&
                          ucnv_getMaxCharSize(converter) >= 2;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(converter, defaultChar.data(), doubleByte ? 2 : 1, &status);
  return U_SUCCESS(status);
}

}  // namespace

bool IcuConverterOpens(const char* icuName) { return ThreadConverter(icuName) != nullptr; }

int BestFitWindows1252(char16_t u) {
  UConverter* converter = ThreadConverter("ibm-5348_P100-1997");
  if (converter == nullptr) return -1;
  ucnv_setFallback(converter, true);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  char byte[4];
  const int32_t n = ucnv_fromUChars(converter, byte, sizeof byte, &u, 1, &status);
  return U_SUCCESS(status) && n == 1 ? static_cast<unsigned char>(byte[0]) : -1;
}

Outcome EncodeWithIcu(const char* icuName, std::u16string_view in, ByteOutput& out, EncodeOptions& options) {
  UConverter* converter = ThreadConverter(icuName);
  if (converter == nullptr) return Outcome::kUnsupported;
  // Without a default (the Unicode encodings) ICU writes U+FFFD in the page's own form.
  if (!options.defaultChar.empty() && !SetDefaultChar(converter, options.defaultChar)) return Outcome::kUnsupported;
  ucnv_setFallback(converter, options.bestFit);
  FromUnicodeContext context{options.failOnInvalid};
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, OnUnencodable, &context, nullptr, nullptr, &status);
  const UChar* source = in.data();
  const UChar* const sourceEnd = in.data() + in.size();
  char chunk[kChunk];
  do {
    status = U_ZERO_ERROR;
    char* target = chunk;
    ucnv_fromUnicode(converter, &target, chunk + kChunk, &source, sourceEnd, nullptr, true, &status);
    if (!out.Append(chunk, static_cast<std::size_t>(target - chunk))) return Outcome::kOverflow;
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  options.usedDefaultChar = options.usedDefaultChar || context.usedDefaultChar;
  return U_SUCCESS(status) ? Outcome::kOk : Outcome::kInvalidInput;
}

Outcome DecodeWithIcu(const char* icuName, std::string_view in, UnitOutput& out, bool failOnInvalid) {
  UConverter* converter = ThreadConverter(icuName);
  if (converter == nullptr) return Outcome::kUnsupported;
  ToUnicodeContext context{failOnInvalid};
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, OnUndecodable, &context, nullptr, nullptr, &status);
  const char* source = in.data();
  const char* const sourceEnd = in.data() + in.size();
  UChar chunk[kChunk];
  do {
    status = U_ZERO_ERROR;
    UChar* target = chunk;
    ucnv_toUnicode(converter, &target, chunk + kChunk, &source, sourceEnd, nullptr, true, &status);
    if (!out.Append(chunk, static_cast<std::size_t>(target - chunk))) return Outcome::kOverflow;
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  return U_SUCCESS(status) ? Outcome::kOk : Outcome::kInvalidInput;
}

}  // namespace Morwick::platform::text
