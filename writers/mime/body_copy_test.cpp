#include "writers/mime/body_copy.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "encoding/byte_stream_testutil.h"
#include "platform/win32/win32_text.h"

namespace Morwick::mime_detail {
namespace {

using encoding_test::ByteStream;

// The whole text converted at once, which a copy in pieces must give byte for byte.
std::string Whole(UINT codePage, const std::u16string& text) {
  const int units = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(codePage, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), units, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::string Copied(UINT codePage, const std::u16string& text) {
  auto stream = ByteStream::MakeUtf16(text);
  std::ostringstream out;
  CopyPlainText(stream.get(), codePage, false, out);
  return out.str();
}

// Pieces of plain ASCII take a shorter way than the others; a text may switch between them
// from piece to piece, and a piece of ASCII may hold the characters that UTF-7 writes in two.
// (UTF-7 closes its shifts at piece ends, which a whole conversion need not, so only its ASCII
// texts are compared whole.)
TEST(CopyPlainText, PiecesGiveTheBytesOfTheWholeTextInEveryCodePage) {
  const std::u16string ascii(3000, u'a');
  const std::u16string accents = u"caf\u00e9 \u00e0 la gare ";
  std::u16string accented;
  while (accented.size() < 7000) accented += accents;
  const std::vector<UINT> all = {CP_UTF8, 1252, 28591, 932};
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<UINT> codePages;
  };
  const std::vector<Case> cases = {
      {"ascii over several pieces", ascii + ascii + u"end", {CP_UTF8, 1252, 28591, 932, 65000}},
      {"ascii then accents", ascii + accents + ascii, all},
      {"accents in every piece", accented, all},
      {"pair after the ascii", ascii + u"\U0001F600" + ascii, {CP_UTF8}},
      {"utf-7 specials in ascii", ascii + u"a+b~c\\d" + ascii, {CP_UTF8, 1252, 65000}},
  };
  for (const Case& c : cases) {
    for (const UINT codePage : c.codePages) {
      SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(codePage));
      const std::string copied = Copied(codePage, c.text);
      const std::string whole = Whole(codePage, c.text);
      EXPECT_FALSE(whole.empty());
      EXPECT_TRUE(copied == whole) << copied.size() << " bytes copied, " << whole.size() << " converted whole";
    }
  }
}

}  // namespace
}  // namespace Morwick::mime_detail
