// The converters behind WideCharToMultiByte and MultiByteToWideChar: UTF-8, UTF-16 and
// windows-1252 are done here directly, since callers convert every line; the rest goes
// through ICU.
#pragma once

#include <string_view>

#include "platform/win32/text_output.h"
#include "platform/win32/win32_types.h"

namespace Morwick::platform::text {

struct EncodeOptions {
  bool failOnInvalid = false;     // a lone surrogate fails the call instead of being replaced
  bool bestFit = true;            // a near character (ICU's fallbacks) before the default
  std::string_view defaultChar;   // its first character is written for one the code page lacks;
                                  // empty for the Unicode encodings
  bool usedDefaultChar = false;   // out: set when defaultChar was written
};

Outcome EncodeUtf8(std::u16string_view in, ByteOutput& out, EncodeOptions& options);
Outcome DecodeUtf8(std::string_view in, UnitOutput& out, bool failOnInvalid);

Outcome EncodeUtf16(std::u16string_view in, ByteOutput& out, bool bigEndian);
Outcome DecodeUtf16(std::string_view in, UnitOutput& out, bool bigEndian, bool failOnInvalid);

Outcome EncodeWindows1252(std::u16string_view in, ByteOutput& out, EncodeOptions& options);
Outcome DecodeWindows1252(std::string_view in, UnitOutput& out);

Outcome EncodeWithIcu(const char* icuName, std::u16string_view in, ByteOutput& out, EncodeOptions& options);
Outcome DecodeWithIcu(const char* icuName, std::string_view in, UnitOutput& out, bool failOnInvalid);
// 50220, 50221 and 50222, which differ in how they write half-width katakana.
Outcome EncodeIso2022Japanese(UINT codePage, std::u16string_view in, ByteOutput& out, EncodeOptions& options);
// The best-fit byte of windows-1252 for a character it lacks, or -1.
int BestFitWindows1252(char16_t u);
// Whether ICU can open the converter at all.
bool IcuConverterOpens(const char* icuName);

// The replacement for what cannot be decoded, and for lone surrogates in Unicode output.
inline constexpr char16_t kReplacementChar = u'\uFFFD';

}  // namespace Morwick::platform::text
