#include "encoding/stream_pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/byte_stream_testutil.h"

namespace Morwick {
namespace {

using encoding_test::ByteStream;

template <ULONG PieceBytes>
std::u16string AllPieces(std::u16string_view stored, ULONG readLimit) {
  auto stream = ByteStream::MakeUtf16(stored);
  if (readLimit != 0) stream->LimitReadsTo(readLimit);
  encoding_detail::Utf16Pieces<PieceBytes> pieces(stream.get());
  std::u16string text;
  for (auto units = pieces.Next(); !units.empty(); units = pieces.Next()) text += units;
  return text;
}

struct TextCase {
  std::u16string stored;
  std::u16string text;
};

// Whatever the piece size and however the provider splits its reads, the text is the same and
// ends at the first U+0000: what follows the terminator in a store is stale bytes, not text.
TEST(Utf16Pieces, GiveTheTextUpToItsTerminatorWhateverThePieces) {
  const TextCase cases[] = {
      {u"plain text", u"plain text"},
      {std::u16string(u"body\0stale blocks", 17), u"body"},
      {std::u16string(u"\0everything stale", 17), u""},
      {std::u16string(u"ab\0c\0d", 6), u"ab"},
      {std::u16string(u"pair \U0001F600\0x", 9), u"pair \U0001F600"},
      {std::u16string(u"lone \xD83D\0x", 8), u"lone \xD83D"},
      {u"", u""},
  };
  for (const TextCase& c : cases) {
    for (ULONG limit : {0u, 1u, 3u}) {
      SCOPED_TRACE(testing::Message() << "case of " << c.stored.size() << " units, reads limited to " << limit);
      EXPECT_EQ(AllPieces<2>(c.stored, limit), c.text);
      EXPECT_EQ(AllPieces<4>(c.stored, limit), c.text);
      EXPECT_EQ(AllPieces<6>(c.stored, limit), c.text);
      EXPECT_EQ(AllPieces<512>(c.stored, limit), c.text);
    }
  }
}

}  // namespace
}  // namespace Morwick
