#include "platform/mapi/prop_types.h"

#include <gtest/gtest.h>

#include "platform/mapi/mapi_calls.h"

namespace Morwick::platform {
namespace {

// Each type takes exactly the alternative property_bag.h gives it, whoever stores the value.
TEST(PropTypes, EachTypeTakesItsOneAlternative) {
  struct Case {
    ULONG type;
    PropData fits;
    PropData misfits;
  };
  const Case cases[] = {
      {PT_I2, std::int16_t{1}, std::int32_t{1}},
      {PT_LONG, std::int32_t{1}, std::int64_t{1}},
      {PT_ERROR, std::int32_t{1}, std::int16_t{1}},
      {PT_CURRENCY, std::int64_t{1}, std::int32_t{1}},
      {PT_R4, 1.0f, 1.0},
      {PT_APPTIME, 1.0, 1.0f},
      {PT_BOOLEAN, true, std::int32_t{1}},
      {PT_SYSTIME, FILETIME{1, 2}, std::int64_t{1}},
      {PT_STRING8, std::string("a"), std::u16string(u"a")},
      {PT_UNICODE, std::u16string(u"a"), std::string("a")},
      {PT_BINARY, Bytes{1}, std::string("a")},
      {PT_SVREID, Bytes{1}, std::string("a")},
      {PT_MV_LONG, std::vector<std::int32_t>{1}, std::int32_t{1}},
      {PT_MV_UNICODE, std::vector<std::u16string>{u"a"}, std::vector<std::string>{"a"}},
      {PT_OBJECT, std::monostate{}, std::monostate{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataFitsType(c.fits, c.type), c.type != PT_OBJECT) << std::hex << c.type;
    EXPECT_FALSE(DataFitsType(c.misfits, c.type)) << std::hex << c.type;
  }
}

// A stored server entry id is answered as the SBinary MAPI lays it out, not refused as corrupt.
TEST(PropTypes, ServerEntryIdsAreAnsweredAsBinary) {
  const ULONG tag = PROP_TAG(PT_SVREID, 0x0FFF);
  LPVOID parent = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(8, &parent), S_OK);
  SPropValue out{};
  ASSERT_EQ(CopyStoredProp(StoredProp{tag, Bytes{7, 8, 9}}, tag, 0, parent, out), S_OK);
  EXPECT_EQ(out.ulPropTag, tag);
  ASSERT_EQ(out.Value.bin.cb, 3u);
  EXPECT_EQ(out.Value.bin.lpb[2], 9);
  MAPIFreeBuffer(parent);
}

}  // namespace
}  // namespace Morwick::platform
