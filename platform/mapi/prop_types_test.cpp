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
      // Text and bytes a bag holds in its own buffer fit the same types.
      {PT_STRING8, HeldText{"a"}, HeldWideText{u"a"}},
      {PT_UNICODE, HeldWideText{u"a"}, HeldText{"a"}},
      {PT_BINARY, HeldBytes{}, HeldText{"a"}},
      {PT_MV_BINARY, std::vector<Bytes>{Bytes{1}}, HeldBytes{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataFitsType(c.fits, c.type), c.type != PT_OBJECT) << std::hex << c.type;
    EXPECT_FALSE(DataFitsType(c.misfits, c.type)) << std::hex << c.type;
  }
}

TEST(PropTypes, KnownTypesAreTheSingleAndMultiValuedOnesMapiDefines) {
  struct Case {
    ULONG type;
    bool known;
  };
  const Case cases[] = {
      {PT_UNSPECIFIED, true}, {PT_NULL, true},       {PT_I2, true},          {PT_UNICODE, true},
      {PT_BINARY, true},      {PT_SVREID, true},     {PT_CLSID, true},       {PT_ACTIONS, true},
      {PT_MV_I2, true},       {PT_MV_UNICODE, true}, {PT_MV_BINARY, true},   {PT_MV_I8, true},
      {PT_MV_CLSID, true},
      // Types no value has, multi-valued forms MAPI leaves out, and flags other than MV_FLAG.
      {0x0103, false},        {0x0FFF, false},       {0xFFFF, false},        {0x1000, false},
      {0x1001, false},        {0x100B, false},        {0x10FB, false},
      {0x100A, false},        {0x1103, false},       {0x2003, false},        {0x3003, false},
      {0x10000003, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsKnownPropType(c.type), c.known) << std::hex << c.type;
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
