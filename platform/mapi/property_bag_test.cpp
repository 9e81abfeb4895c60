/*
 * Checks the bag of stored property values and the GetProps answers made from it, from filling a
 * bag to reading back the answered array. Most tests fill a bag with Set or SetFromBytes, call
 * AnswerGetProps through Ask, and read values from the returned chain, which Answer owns and must
 * outlive those reads. Others read the bag itself through Find and the Stored accessors, to check
 * lookup by id and the life of views into the bag's buffer. The text and packing cases run over
 * parameter tables, and HeldFill writes and checks one large fill that can be told apart by its
 * seed. The last test takes sort keys from a row and reuses that row's buffer before comparing
 * them.
 */
#include "platform/mapi/property_bag.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_testutil.h"
#include "platform/mapi/prop_answer.h"
#include "platform/mapi/prop_compare.h"
#include "platform/mapi/text_codepage.h"

namespace Morwick::platform {
namespace {

using testing::PropsPtr;
using testing::TagArray;

// The A and W tags of a pair share one id and differ only in type. Asking for one while the other
// is stored therefore reaches the text conversion instead of ending as a missing id.
constexpr ULONG PR_KEYWORDS_W = PROP_TAG(PT_MV_UNICODE, 0x8001);
constexpr ULONG PR_KEYWORDS_A = PROP_TAG(PT_MV_STRING8, 0x8001);
constexpr ULONG PR_SUBJECT_A = PROP_TAG(PT_STRING8, 0x0037);
constexpr ULONG PR_SENDER_NAME_A = PROP_TAG(PT_STRING8, 0x0C1A);

// hr starts as a failure, so an Answer that was never filled cannot pass for a good one. Pointers
// read from props last only as long as this object.
struct Answer {
  HRESULT hr = E_FAIL;
  ULONG count = 0;
  PropsPtr props;
};

// Asks with MAPI_UNICODE unless told otherwise; tests about 8-bit answers must pass 0 themselves.
Answer Ask(const PropertyBag& bag, std::initializer_list<ULONG> tags, ULONG flags = MAPI_UNICODE,
           const FaultPlan* faults = nullptr, std::size_t maxInline = SIZE_MAX) {
  TagArray array(tags);
  Answer answer;
  LPSPropValue props = nullptr;
  answer.hr = AnswerGetProps(bag, array.get(), flags, &answer.count, &props, faults, maxInline);
  // Ownership is taken before the test can assert anything, so an assertion that ends the test
  // early still frees the chain. After a refused call this is just a reset to null.
  answer.props.reset(props);
  return answer;
}

TEST(PropertyBag, SetReplacesTheValueOfTheSameIdWhateverItsType) {
  PropertyBag bag;
  bag.Set(PR_SUBJECT_A, std::string("old"));
  bag.Set(PR_SUBJECT_W, std::u16string(u"new"));
  ASSERT_EQ(bag.Size(), 1u);
  // Find compares ids only, so the 8-bit tag finds the value now stored as UTF-16. A caller has to
  // look at the tag of the result before it reads the data.
  EXPECT_EQ(bag.Find(PR_SUBJECT_A)->tag, PR_SUBJECT_W);
  bag.Set(PR_BODY_W, std::u16string(u"b"));
  EXPECT_EQ(bag.Tags(), (std::vector<ULONG>{PR_SUBJECT_W, PR_BODY_W}));
  // Remove takes a bare id, unlike Find and Has, which take a whole tag and cut the id out
  // themselves.
  bag.Remove(PROP_ID(PR_SUBJECT_W));
  EXPECT_FALSE(bag.Has(PR_SUBJECT_W));
}

// Values set in any order are found by id, listed in id order, replaced and removed one by
// one, whichever place in the bag they hold.
TEST(PropertyBag, KeepsItsValuesByIdWhateverOrderTheyComeIn) {
  // Rising, falling and mixed order: values are appended, put in at the front, or put in between.
  // order[2] is 0x1000, the middle id, in the first two and 0x8005, the highest, in the third, so
  // replacing is tried at both places.
  const std::vector<std::vector<ULONG>> orders = {
      {0x0037, 0x0C1A, 0x1000, 0x3FFD, 0x8005},
      {0x8005, 0x3FFD, 0x1000, 0x0C1A, 0x0037},
      {0x1000, 0x0037, 0x8005, 0x0C1A, 0x3FFD},
  };
  for (const auto& order : orders) {
    PropertyBag bag;
    for (ULONG id : order) bag.Set(PROP_TAG(PT_LONG, id), static_cast<std::int32_t>(id));
    bag.Set(PROP_TAG(PT_LONG, order[2]), static_cast<std::int32_t>(7));  // replaced, not added
    ASSERT_EQ(bag.Size(), order.size());
    EXPECT_EQ(bag.Tags(), (std::vector<ULONG>{PROP_TAG(PT_LONG, 0x0037), PROP_TAG(PT_LONG, 0x0C1A),
                                              PROP_TAG(PT_LONG, 0x1000), PROP_TAG(PT_LONG, 0x3FFD),
                                              PROP_TAG(PT_LONG, 0x8005)}));
    // PT_UNSPECIFIED shows that the type in the asked tag plays no part in the lookup.
    for (ULONG id : order) {
      const StoredProp* p = bag.Find(PROP_TAG(PT_UNSPECIFIED, id));
      ASSERT_NE(p, nullptr) << std::hex << id;
      EXPECT_EQ(std::get<std::int32_t>(p->data), id == order[2] ? 7 : static_cast<std::int32_t>(id));
    }
    // One id just below the lowest stored and one above the highest, so that a search running off
    // either end must answer null.
    EXPECT_EQ(bag.Find(PROP_TAG(PT_LONG, 0x0036)), nullptr);
    EXPECT_EQ(bag.Find(PROP_TAG(PT_LONG, 0x9000)), nullptr);
    // Removing in the order of filling takes values from the front, from the back and from
    // between, and each removal shifts the places of the later ids.
    for (ULONG id : order) {
      bag.Remove(id);
      EXPECT_FALSE(bag.Has(PROP_TAG(PT_LONG, id)));
    }
    EXPECT_EQ(bag.Size(), 0u);
  }
}

// Bags of every size up to a few searches deep, and a few past the places a bag's quick lookup
// tells, filled from the back so that each value goes in before the others and moves every
// later one: each id is found, the odd ids between them are not.
TEST(PropertyBag, FindsEachValueAndNoneBetweenInBagsOfEverySize) {
  std::vector<ULONG> sizes;
  for (ULONG size = 0; size <= 70; ++size) sizes.push_back(size);
  for (ULONG size : {254u, 255u, 256u, 300u}) sizes.push_back(size);
  for (ULONG size : sizes) {
    PropertyBag bag;
    // Counts down to 1 and stops at 0, so the unsigned i does not wrap and size 0 stores nothing.
    // Size 3 stores ids 6, 4, 2 with the values 3, 2, 1.
    for (ULONG i = size; i >= 1; --i) bag.Set(PROP_TAG(PT_LONG, 2 * i), static_cast<std::int32_t>(i));
    // Runs one past the highest stored id. For size 3 it asks 1 to 7, of which 2, 4 and 6 are
    // found; for size 0 it asks only id 1 of an empty bag.
    for (ULONG id = 1; id <= 2 * size + 1; ++id) {
      const StoredProp* p = bag.Find(PROP_TAG(PT_LONG, id));
      if (id % 2 == 1) {
        EXPECT_EQ(p, nullptr) << size << " " << id;
      } else {
        ASSERT_NE(p, nullptr) << size << " " << id;
        EXPECT_EQ(std::get<std::int32_t>(p->data), static_cast<std::int32_t>(id / 2));
      }
    }
  }
}

// More ids than a bag's quick "not there" test tells apart, so that many share its bits: a
// value removed must not hide the others of its bit, nor a copy or a cleared bag lose any.
TEST(PropertyBag, FindsEveryValueAmongIdsThatShareALookupBit) {
  PropertyBag bag;
  std::vector<ULONG> ids;
  // Gives 914 ids, from 1 to 33782 in steps of 37.
  for (ULONG id = 0x0001; id < 0x8400; id += 37) ids.push_back(id);
  for (ULONG id : ids) bag.Set(PROP_TAG(PT_LONG, id), static_cast<std::int32_t>(id));
  // Takes out every second id, 457 of them, so removed and kept ids alternate over the whole
  // range.
  for (std::size_t i = 0; i < ids.size(); i += 2) bag.Remove(ids[i]);
  // Copied after the removals, so the copy's lookup has to match what is left and not what was
  // once set.
  const PropertyBag copy(bag);
  for (const PropertyBag* b : std::array<const PropertyBag*, 2>{&bag, &copy}) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const StoredProp* p = b->Find(PROP_TAG(PT_UNSPECIFIED, ids[i]));
      if (i % 2 == 0) {
        EXPECT_EQ(p, nullptr) << std::hex << ids[i];
      } else {
        ASSERT_NE(p, nullptr) << std::hex << ids[i];
        EXPECT_EQ(std::get<std::int32_t>(p->data), static_cast<std::int32_t>(ids[i]));
      }
    }
    EXPECT_EQ(b->Find(PROP_TAG(PT_LONG, 0x0002)), nullptr);
  }
  // Clear empties the values and their index together. An index left behind would point at places
  // that no longer exist, and the Set after it shows that the bag can be filled again.
  bag.Clear();
  for (ULONG id : ids) EXPECT_FALSE(bag.Has(PROP_TAG(PT_LONG, id))) << std::hex << id;
  bag.Set(PROP_TAG(PT_LONG, ids[0]), std::int32_t{1});
  EXPECT_TRUE(bag.Has(PROP_TAG(PT_LONG, ids[0])));
}

TEST(AnswerGetProps, AnswersEveryTagInOrderWithErrorsForWhatIsMissing) {
  PropertyBag bag;
  bag.Set(PR_MESSAGE_FLAGS, std::int32_t{MSGFLAG_READ});
  bag.Set(PR_HASATTACH, true);
  bag.Set(PR_ENTRYID, Bytes{1, 2, 3});
  Answer a = Ask(bag, {PR_ENTRYID, PR_SUBJECT_W, PR_MESSAGE_FLAGS, PR_HASATTACH});
  // This is a warning and counts as success under SUCCEEDED, so a caller has to check the type of
  // each value and not just the result.
  ASSERT_EQ(a.hr, MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(a.count, 4u);
  const SPropValue* v = a.props.get();
  EXPECT_EQ(v[0].ulPropTag, PR_ENTRYID);
  ASSERT_EQ(v[0].Value.bin.cb, 3u);
  EXPECT_EQ(v[0].Value.bin.lpb[2], 3);
  // A missing property keeps its id and its place in the array; only the type turns into PT_ERROR.
  // Callers can therefore go on reading the answer by position.
  EXPECT_EQ(v[1].ulPropTag, CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_ERROR));
  EXPECT_EQ(v[1].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_EQ(v[2].Value.l, static_cast<LONG>(MSGFLAG_READ));
  EXPECT_EQ(v[3].Value.b, 1);

  Answer complete = Ask(bag, {PR_MESSAGE_FLAGS, PR_HASATTACH});
  EXPECT_EQ(complete.hr, S_OK);
}

// stored must be the alternative that fits storedTag, and expected the one AnsweredText builds for
// the answered type, because SameText refuses two different alternatives before it looks at their
// contents.
struct TextCase {
  const char* name;
  ULONG storedTag;
  PropData stored;
  ULONG codePage;
  ULONG askedTag;
  PropData expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextConversion : public ::testing::TestWithParam<TextCase> {};

// Goes by the tag that was answered, not the one asked for, so a wrong width shows up as another
// alternative. An error answer becomes monostate, which SameText does not accept.
PropData AnsweredText(const SPropValue& v) {
  switch (PROP_TYPE(v.ulPropTag)) {
    // Single strings carry no length in an SPropValue; they are read up to the terminator the
    // answer has to supply.
    case PT_UNICODE: return std::u16string(v.Value.lpszW);
    case PT_STRING8: return std::string(v.Value.lpszA);
    case PT_MV_UNICODE: {
      std::vector<std::u16string> out;
      for (ULONG i = 0; i < v.Value.MVszW.cValues; ++i) out.emplace_back(v.Value.MVszW.lppszW[i]);
      return out;
    }
    case PT_MV_STRING8: {
      std::vector<std::string> out;
      for (ULONG i = 0; i < v.Value.MVszA.cValues; ++i) out.emplace_back(v.Value.MVszA.lppszA[i]);
      return out;
    }
    default: return std::monostate{};
  }
}

// Text alternatives only: FILETIME and GUID of PropData have no equality of their own here.
bool SameText(const PropData& a, const PropData& b) {
  // With the indexes equal, the std::get calls below cannot throw.
  if (a.index() != b.index()) return false;
  if (const auto* s = std::get_if<std::string>(&a)) return *s == std::get<std::string>(b);
  if (const auto* w = std::get_if<std::u16string>(&a)) return *w == std::get<std::u16string>(b);
  if (const auto* v = std::get_if<std::vector<std::string>>(&a))
    return *v == std::get<std::vector<std::string>>(b);
  if (const auto* v = std::get_if<std::vector<std::u16string>>(&a))
    return *v == std::get<std::vector<std::u16string>>(b);
  // Even two monostates count as different, so an error answer cannot match by accident.
  return false;
}

// The bytes a file stores for single-valued text: 8-bit as it is, UTF-16 little-endian.
std::optional<Bytes> FileBytes(const PropData& data) {
  // An example of the UTF-16 branch: the unit 0x00EF becomes the bytes EF 00.
  if (const auto* s = std::get_if<std::string>(&data)) return Bytes(s->begin(), s->end());
  if (const auto* w = std::get_if<std::u16string>(&data)) {
    Bytes out;
    for (char16_t unit : *w) {
      out.push_back(static_cast<BYTE>(unit & 0xFF));
      out.push_back(static_cast<BYTE>(unit >> 8));
    }
    return out;
  }
  // Multi-valued text has no such form here, and SetFromBytes refuses its tags.
  return std::nullopt;
}

TEST_P(TextConversion, AnswersTheAskedWidthThroughTheBagsCodePage) {
  const TextCase& c = GetParam();
  PropertyBag owned;
  owned.Set(c.storedTag, c.stored);
  // The same text held in the bag's own buffer, as a store's reader keeps it, answers alike.
  PropertyBag held;
  const std::optional<Bytes> bytes = FileBytes(c.stored);
  if (bytes) {
    ASSERT_TRUE(held.SetFromBytes(c.storedTag, *bytes));
  }
  for (PropertyBag* bag : {&owned, &held}) {
    if (bag == &held && !bytes) continue;  // multi-valued text is never held
    SCOPED_TRACE(bag == &held ? "held" : "owned");
    // Set after the text is already in the bag. The bag keeps 8-bit text as it came and converts
    // it only when answering, so the code page in force at the call is the one that counts.
    bag->SetCodePage(c.codePage);
    // Flags are 0 so that a PT_UNSPECIFIED request keeps stored 8-bit text as it is; MAPI_UNICODE
    // would widen it.
    Answer a = Ask(*bag, {c.askedTag}, 0);
    ASSERT_EQ(a.hr, S_OK);
    const ULONG answeredTag = PROP_TYPE(c.askedTag) == PT_UNSPECIFIED ? c.storedTag : c.askedTag;
    EXPECT_EQ(a.props.get()[0].ulPropTag, answeredTag);
    EXPECT_TRUE(SameText(AnsweredText(a.props.get()[0]), c.expected));
  }
}

// The inputs tell code pages apart: byte 0x80 is the euro sign in 1252 but a control code in
// Latin-1, the Cyrillic bytes need 1251, and three UTF-8 bytes shrink to one UTF-16 unit. The
// empty string amid the multi-valued text must keep its place. Each name becomes part of a test
// name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextConversion,
    ::testing::Values(
        TextCase{"Latin1ToUtf16", PR_SUBJECT_A, std::string("caf\xE9"), 1252, PR_SUBJECT_W,
                 std::u16string(u"caf\u00E9")},
        TextCase{"Cp1252EuroSign", PR_SUBJECT_A, std::string("\x80"), 1252, PR_SUBJECT_W,
                 std::u16string(u"\u20AC")},
        TextCase{"CyrillicToUtf16", PR_SUBJECT_A, std::string("\xCF\xF0\xE8"), 1251, PR_SUBJECT_W,
                 std::u16string(u"\u041F\u0440\u0438")},
        TextCase{"Utf8CodePage", PR_SUBJECT_A, std::string("\xE2\x9C\x93"), 65001, PR_SUBJECT_W,
                 std::u16string(u"\u2713")},
        TextCase{"Utf16ToLatin1", PR_SUBJECT_W, std::u16string(u"na\u00EFve"), 1252, PR_SUBJECT_A,
                 std::string("na\xEFve")},
        TextCase{"StoredTypeForUnspecified", PR_SUBJECT_A, std::string("x"), 1252,
                 PROP_TAG(PT_UNSPECIFIED, 0x0037), std::string("x")},
        TextCase{"MultiValued8BitToUtf16", PR_KEYWORDS_A,
                 std::vector<std::string>{"a\xFC", "", "b"}, 1252, PR_KEYWORDS_W,
                 std::vector<std::u16string>{u"a\u00FC", u"", u"b"}},
        TextCase{"MultiValuedUtf16To8Bit", PR_KEYWORDS_W, std::vector<std::u16string>{u"\u00E9"},
                 1252, PR_KEYWORDS_A, std::vector<std::string>{"\xE9"}}),
    [](const auto& info) { return info.param.name; });

TEST(AnswerGetProps, UnspecifiedTypeGivesUtf16TextWhenUnicodeIsAsked) {
  PropertyBag bag;
  bag.Set(PR_SUBJECT_A, std::string("caf\xE9"));
  bag.Set(PR_MESSAGE_SIZE, std::int32_t{3});
  // The flag changes the type of text only; the 32-bit number asked in the same way keeps its
  // stored type.
  Answer a = Ask(bag, {PROP_TAG(PT_UNSPECIFIED, 0x0037), PROP_TAG(PT_UNSPECIFIED, 0x0E08)}, MAPI_UNICODE);
  ASSERT_EQ(a.hr, S_OK);
  EXPECT_EQ(a.props.get()[0].ulPropTag, PR_SUBJECT_W);
  EXPECT_EQ(std::u16string(a.props.get()[0].Value.lpszW), u"caf\u00E9");
  EXPECT_EQ(a.props.get()[1].ulPropTag, PR_MESSAGE_SIZE);
}

TEST(AnswerGetProps, AskingAnotherTypeThanStoredIsMissingExceptForText) {
  PropertyBag bag;
  bag.Set(PR_MESSAGE_SIZE, std::int32_t{10});
  // All three requests reach the id that is stored. The number is neither widened to PT_I8 nor
  // written out as text, and a type that is not known ends the same way, as not found.
  Answer a = Ask(bag, {CHANGE_PROP_TYPE(PR_MESSAGE_SIZE, PT_I8), CHANGE_PROP_TYPE(PR_MESSAGE_SIZE, PT_UNICODE),
                       PROP_TAG(0x0ABC, 0x0E08)});
  ASSERT_EQ(a.hr, MAPI_W_ERRORS_RETURNED);
  for (ULONG i = 0; i < 3; ++i) {
    EXPECT_EQ(PROP_TYPE(a.props.get()[i].ulPropTag), PT_ERROR);
    EXPECT_EQ(a.props.get()[i].Value.err, MAPI_E_NOT_FOUND);
  }
}

TEST(AnswerGetProps, StoredErrorsAndValuesNotFittingTheirTagAreErrors) {
  PropertyBag bag;
  // Set does not check the data against the tag, so the mismatch surfaces only in the answer. The
  // stored number is itself an error code, different from the one expected, which shows that it is
  // not passed on as the error.
  bag.Set(PR_BODY_W, std::int32_t{MAPI_E_NOT_ENOUGH_MEMORY});
  // A stored PT_ERROR is different: its own code comes back whatever type is asked for.
  bag.Set(CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_ERROR), std::int32_t{MAPI_E_NOT_ENOUGH_MEMORY});
  Answer a = Ask(bag, {PR_BODY_W, PR_SUBJECT_W});
  ASSERT_EQ(a.hr, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(a.props.get()[0].ulPropTag, CHANGE_PROP_TYPE(PR_BODY_W, PT_ERROR));
  EXPECT_EQ(a.props.get()[0].Value.err, MAPI_E_CORRUPT_DATA);
  EXPECT_EQ(a.props.get()[1].ulPropTag, CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_ERROR));
  EXPECT_EQ(a.props.get()[1].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
}

TEST(AnswerGetProps, LargeValuesAreLeftForStreams) {
  PropertyBag bag;
  bag.Set(PR_BODY_W, std::u16string(600, u'x'));
  bag.Set(PR_SUBJECT_W, std::u16string(u"short"));
  // The limit applies to each value by itself: 600 units take 1200 bytes and exceed 1024, while
  // the 10 bytes of the short text are still answered.
  Answer a = Ask(bag, {PR_BODY_W, PR_SUBJECT_W}, MAPI_UNICODE, nullptr, 1024);
  ASSERT_EQ(a.hr, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(a.props.get()[0].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(std::u16string(a.props.get()[1].Value.lpszW), u"short");
}

TEST(AnswerGetProps, DroppedPropertiesAreMissing) {
  PropertyBag bag;
  bag.Set(PR_SUBJECT_W, std::u16string(u"s"));
  bag.Set(PR_BODY_W, std::u16string(u"b"));
  FaultPlan faults;
  // The value stays in the bag; only the answer made with this plan leaves it out.
  faults.DropProperty(PR_SUBJECT_W);
  Answer a = Ask(bag, {PR_SUBJECT_W, PR_BODY_W}, MAPI_UNICODE, &faults);
  ASSERT_EQ(a.hr, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(a.props.get()[0].Value.err, MAPI_E_NOT_FOUND);

  ULONG count = 0;
  LPSPropValue props = nullptr;
  // Without a tag list there is no place to fill for the dropped property, so it is left out
  // altogether: one value, and S_OK instead of the warning.
  ASSERT_EQ(AnswerGetProps(bag, nullptr, MAPI_UNICODE, &count, &props, &faults), S_OK);
  PropsPtr owner(props);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(props[0].ulPropTag, PR_BODY_W);
}

TEST(AnswerGetProps, NullTagArrayAnswersEveryStoredPropertyInIdOrder) {
  PropertyBag bag;
  bag.Set(PR_SUBJECT_A, std::string("s"));
  bag.Set(PR_MESSAGE_FLAGS, std::int32_t{1});
  bag.Set(PR_KEYWORDS_A, std::vector<std::string>{"k"});
  // The flag widens single and multi-valued 8-bit text alike and leaves the number as it is. Order
  // and count are the same for both flags.
  for (ULONG flags : {0u, static_cast<ULONG>(MAPI_UNICODE)}) {
    ULONG count = 0;
    LPSPropValue props = nullptr;
    ASSERT_EQ(AnswerGetProps(bag, nullptr, flags, &count, &props), S_OK);
    PropsPtr owner(props);
    ASSERT_EQ(count, 3u);
    const bool wide = flags == MAPI_UNICODE;
    EXPECT_EQ(props[0].ulPropTag, wide ? PR_SUBJECT_W : PR_SUBJECT_A);
    EXPECT_EQ(props[1].ulPropTag, PR_MESSAGE_FLAGS);
    EXPECT_EQ(props[2].ulPropTag, wide ? PR_KEYWORDS_W : PR_KEYWORDS_A);
  }
}

TEST(AnswerGetProps, CopiesEveryValueTypeIntoTheChain) {
  PropertyBag bag;
  const GUID guid = PS_MAPI;
  const FILETIME ft{0x89ABCDEF, 0x01D00000};
  // Ids rise by one from 0x8001 and a null tag array answers in id order, so props[i] below is the
  // value with id 0x8001 + i. A new type has to go at the end, or the indexes below shift.
  bag.Set(PROP_TAG(PT_I2, 0x8001), std::int16_t{-2});
  bag.Set(PROP_TAG(PT_I8, 0x8002), std::int64_t{1} << 40);
  bag.Set(PROP_TAG(PT_R4, 0x8003), 1.5f);
  bag.Set(PROP_TAG(PT_DOUBLE, 0x8004), 2.25);
  bag.Set(PROP_TAG(PT_CURRENCY, 0x8005), std::int64_t{12345});
  bag.Set(PROP_TAG(PT_SYSTIME, 0x8006), ft);
  bag.Set(PROP_TAG(PT_CLSID, 0x8007), guid);
  bag.Set(PROP_TAG(PT_MV_LONG, 0x8008), std::vector<std::int32_t>{1, 2, 3});
  // The empty element in the middle checks that the third one still points at its own bytes.
  bag.Set(PROP_TAG(PT_MV_BINARY, 0x8009), std::vector<Bytes>{{1}, {}, {2, 3}});
  bag.Set(PROP_TAG(PT_MV_SYSTIME, 0x800A), std::vector<FILETIME>{ft});
  bag.Set(PROP_TAG(PT_MV_I2, 0x800B), std::vector<std::int16_t>{7});
  bag.Set(PROP_TAG(PT_MV_I8, 0x800C), std::vector<std::int64_t>{-1});
  bag.Set(PROP_TAG(PT_BINARY, 0x800D), Bytes{});
  ULONG count = 0;
  LPSPropValue props = nullptr;
  ASSERT_EQ(AnswerGetProps(bag, nullptr, 0, &count, &props), S_OK);
  PropsPtr owner(props);
  ASSERT_EQ(count, 13u);
  EXPECT_EQ(props[0].Value.i, -2);
  EXPECT_EQ(props[1].Value.li.QuadPart, std::int64_t{1} << 40);
  EXPECT_EQ(props[2].Value.flt, 1.5f);
  EXPECT_EQ(props[3].Value.dbl, 2.25);
  EXPECT_EQ(props[4].Value.cur.int64, 12345);
  EXPECT_EQ(props[5].Value.ft.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(*props[6].Value.lpguid, guid);
  ASSERT_EQ(props[7].Value.MVl.cValues, 3u);
  EXPECT_EQ(props[7].Value.MVl.lpl[2], 3);
  ASSERT_EQ(props[8].Value.MVbin.cValues, 3u);
  EXPECT_EQ(props[8].Value.MVbin.lpbin[1].cb, 0u);
  EXPECT_EQ(props[8].Value.MVbin.lpbin[2].lpb[1], 3);
  EXPECT_EQ(props[9].Value.MVft.lpft[0].dwHighDateTime, ft.dwHighDateTime);
  EXPECT_EQ(props[10].Value.MVi.lpi[0], 7);
  EXPECT_EQ(props[11].Value.MVli.lpli[0].QuadPart, -1);
  EXPECT_EQ(props[12].Value.bin.cb, 0u);
}

// An answer keeps its texts, bytes and arrays in room at the end of its own block while the room
// lasts; a value that turns out longer than reckoned (UTF-16 into a multi-byte code page) goes
// to a block of its own. Either way no value may overlap another or lose its alignment.
struct PackedCase {
  const char* name;
  ULONG codePage;
  ULONG askedType;  // of the text values
};

class PackedAnswer : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedAnswer, EveryValueKeepsItsOwnBytes) {
  const PackedCase& c = GetParam();
  PropertyBag bag;
  bag.SetCodePage(c.codePage);
  std::vector<ULONG> asked;
  std::vector<std::u16string> texts;
  // i is 16 bits wide and is promoted to int, so -i further down is really negative. With an
  // unsigned 32-bit counter it would wrap to a large positive number.
  for (std::uint16_t i = 0; i < 24; ++i) {
    const auto id = static_cast<std::uint16_t>(0x8100 + i * 4);
    // Lengths from empty to past a cache line, odd ones included, each text its own letters.
    std::u16string text(static_cast<std::size_t>(i * 3 % 71), static_cast<char16_t>(u'a' + i));
    // For i = 1 this makes 3 letters and 2 more characters, 5 units. In UTF-8 that is 3 + 3 + 2 =
    // 8 bytes, more than one byte for each unit, which is how a narrowed text outgrows its
    // reckoned room.
    if (i % 5 == 1) text += u"\u2713\u00E9";
    texts.push_back(text);
    bag.Set(PROP_TAG(PT_UNICODE, id), text);
    asked.push_back(PROP_TAG(c.askedType, id));
    // 0 to 6 bytes, asked just before an array of pointers. With i = 3, three bytes come before
    // data that needs 8-byte alignment, so an answer that packed them without padding would fail
    // the checks below.
    bag.Set(PROP_TAG(PT_BINARY, id + 1), Bytes(i % 7, static_cast<BYTE>(i)));
    asked.push_back(PROP_TAG(PT_BINARY, id + 1));
    bag.Set(PROP_TAG(PT_MV_UNICODE, id + 2), std::vector<std::u16string>{text, u"x"});
    asked.push_back(PROP_TAG(c.askedType | MV_FLAG, id + 2));
    bag.Set(PROP_TAG(PT_MV_I8, id + 3), std::vector<std::int64_t>{i, -i});
    asked.push_back(PROP_TAG(PT_MV_I8, id + 3));
  }
  TagArray tags(asked);
  ULONG count = 0;
  LPSPropValue raw = nullptr;
  ASSERT_EQ(AnswerGetProps(bag, tags.get(), 0, &count, &raw), S_OK);
  PropsPtr props(raw);
  ASSERT_EQ(count, asked.size());
  auto aligned = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(std::int64_t) == 0; };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    // Four values were asked for each text, in the order text, binary, multi-valued text, numbers.
    const SPropValue* v = raw + i * 4;
    const std::u16string& text = texts[i];
    if (c.askedType == PT_UNICODE) {
      EXPECT_EQ(std::u16string(v[0].Value.lpszW), text);
      EXPECT_EQ(std::u16string(v[2].Value.MVszW.lppszW[0]), text);
      EXPECT_TRUE(aligned(v[2].Value.MVszW.lppszW));
    } else {
      ASSERT_EQ(PROP_TYPE(v[0].ulPropTag), PT_STRING8);
      const std::size_t letters = static_cast<std::size_t>(i * 3 % 71);
      // Only the leading letters are compared with a known result, because the characters added at
      // the end narrow differently in each code page and U+2713 has no byte in 1252. For the tail,
      // the single value and the first element of the multi-valued one must agree with each other.
      EXPECT_EQ(std::string(v[0].Value.lpszA).substr(0, letters), std::string(letters, static_cast<char>('a' + i)));
      EXPECT_EQ(std::string(v[0].Value.lpszA), std::string(v[2].Value.MVszA.lppszA[0]));
      EXPECT_STREQ(v[2].Value.MVszA.lppszA[1], "x");
      EXPECT_TRUE(aligned(v[2].Value.MVszA.lppszA));
    }
    ASSERT_EQ(v[1].Value.bin.cb, i % 7);
    for (ULONG b = 0; b < v[1].Value.bin.cb; ++b) EXPECT_EQ(v[1].Value.bin.lpb[b], i);
    ASSERT_EQ(v[3].Value.MVli.cValues, 2u);
    EXPECT_TRUE(aligned(v[3].Value.MVli.lpli));
    EXPECT_EQ(v[3].Value.MVli.lpli[0].QuadPart, static_cast<std::int64_t>(i));
    // i is unsigned here, so it is cast before it is negated.
    EXPECT_EQ(v[3].Value.MVli.lpli[1].QuadPart, -static_cast<std::int64_t>(i));
  }
}

// The three cases are text copied as stored, text that can grow past its reckoned room, and text
// narrowed to one byte for each unit.
INSTANTIATE_TEST_SUITE_P(Cases, PackedAnswer,
                         ::testing::Values(PackedCase{"Utf16AsStored", 1252, PT_UNICODE},
                                           PackedCase{"NarrowedToUtf8", 65001, PT_STRING8},
                                           PackedCase{"NarrowedToLatin1", 1252, PT_STRING8}),
                         [](const auto& info) { return info.param.name; });

TEST(AnswerGetProps, RejectsBadArguments) {
  PropertyBag bag;
  TagArray tags{PR_SUBJECT_W};
  // Starts at a value other than 0, so that the check at the end can see it being cleared.
  ULONG count = 7;
  LPSPropValue props = nullptr;
  EXPECT_EQ(AnswerGetProps(bag, tags.get(), MAPI_UNICODE, nullptr, &props), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(AnswerGetProps(bag, tags.get(), MAPI_UNICODE, &count, nullptr), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(AnswerGetProps(bag, tags.get(), 0x4, &count, &props), MAPI_E_UNKNOWN_FLAGS);
  // A refused call leaves nothing to free or to walk through.
  EXPECT_EQ(props, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST(CopyStoredProp, AllocatesOnTheCallersChain) {
  LPVOID parent = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(sizeof(SPropValue), &parent), S_OK);
  // Everything CopyStoredProp allocates hangs on this block and is freed with it, including the
  // text of the first call after out has been written again.
  PropsPtr owner(static_cast<LPSPropValue>(parent));
  SPropValue& out = *owner;
  const StoredProp stored{PR_SUBJECT_A, std::string("\xE4")};
  ASSERT_EQ(CopyStoredProp(stored, PR_SUBJECT_W, 1252, parent, out), S_OK);
  EXPECT_EQ(std::u16string(out.Value.lpszW), u"\u00E4");
  const StoredProp number{PR_MESSAGE_SIZE, std::int32_t{1}};
  // The error is both returned and written into out, so a caller building an array can keep the
  // slot as it stands.
  EXPECT_EQ(CopyStoredProp(number, PR_SUBJECT_W, 1252, parent, out), MAPI_E_NOT_FOUND);
  EXPECT_EQ(out.ulPropTag, CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_ERROR));
}

// Bytes a file stores, set as PT_BINARY, PT_STRING8 and PT_UNICODE values, each of its own length
// and contents: enough of them that the bag's buffer grows several times.
struct HeldFill {
  static constexpr ULONG kCount = 300;
  // Types take turns by i: 0 is binary, 1 is 8-bit text, 2 is UTF-16, 3 is binary again. Ids run
  // from 0x6000 to 0x612B.
  static ULONG TagOf(ULONG i) {
    constexpr std::array<ULONG, 3> types = {PT_BINARY, PT_STRING8, PT_UNICODE};
    return PROP_TAG(types[i % 3], 0x6000 + i);
  }
  // The length depends on i alone: 3000 bytes for i = 0, more than an arena's first block; 184 for
  // i = 5 (185 made even); 3058 for i = 7; none at all for i = 200. The seed only shifts the
  // letters, so fills with seeds 0 and 5 differ in every byte and stale contents are noticed.
  static Bytes BytesOf(ULONG i, BYTE seed) {
    // Of an even length, as UTF-16 is.
    Bytes out(((i * 37) % 200 + (i % 7 == 0 ? 3000 : 0)) & ~std::size_t{1});
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<BYTE>('a' + (k + i + seed) % 26);
    return out;
  }
  static void Into(PropertyBag& bag, BYTE seed) {
    // The vector from BytesOf is gone at the end of each statement, so a bag that kept a view of
    // it instead of a copy would fail in Check.
    for (ULONG i = 0; i < kCount; ++i) ASSERT_TRUE(bag.SetFromBytes(TagOf(i), BytesOf(i, seed)));
  }
  // Every value as its stored bytes, read back through the bag's answer.
  static void Check(const PropertyBag& bag, BYTE seed) {
    ASSERT_EQ(bag.Size(), kCount);
    for (ULONG i = 0; i < kCount; ++i) {
      const StoredProp* p = bag.Find(TagOf(i));
      ASSERT_NE(p, nullptr) << i;
      const Bytes want = BytesOf(i, seed);
      Bytes got;
      // Each accessor gives nullopt for the other kinds, so only one of the three fills got.
      if (const auto b = StoredBytes(p->data)) got.assign(b->begin(), b->end());
      if (const auto t = StoredText(p->data)) got.assign(t->begin(), t->end());
      if (const auto w = StoredWideText(p->data)) {
        for (char16_t unit : *w) {
          got.push_back(static_cast<BYTE>(unit & 0xFF));
          got.push_back(static_cast<BYTE>(unit >> 8));
        }
      }
      EXPECT_EQ(got, want) << "value " << i;
    }
  }
};

TEST(PropertyBag, HeldValuesSurviveTheBufferGrowingAndTheBagCopiedMovedOrCleared) {
  PropertyBag bag;
  bag.ReserveBytes(4096);  // less than the fill takes: the buffer still grows
  HeldFill::Into(bag, 0);
  bag.ReserveBytes(1 << 20);  // too late to take a block: values point into the one there
  HeldFill::Check(bag, 0);

  PropertyBag copy = bag;  // its own bytes: the original may go
  PropertyBag assigned;
  // Gives the target a value and a buffer of its own, so that the assignment has something to
  // replace.
  assigned.SetFromBytes(PR_SUBJECT_W, Bytes{'x', 0});
  assigned = copy;
  bag.Clear();
  // Also less than the fill needs: the 43 values with 3000 extra bytes alone take 129000.
  bag.ReserveBytes(1 << 16);
  HeldFill::Into(bag, 5);  // reuses the cleared buffer with other contents
  HeldFill::Check(copy, 0);
  HeldFill::Check(assigned, 0);
  HeldFill::Check(bag, 5);

  // The move hands over the blocks themselves, so the views inside the values still point at the
  // right bytes without being rebuilt.
  PropertyBag moved = std::move(copy);
  HeldFill::Check(moved, 0);
}

TEST(PropertyBag, SetFromBytesTakesTextAndBinaryTagsOnly) {
  PropertyBag bag;
  EXPECT_FALSE(bag.SetFromBytes(PR_MESSAGE_SIZE, Bytes{1, 0, 0, 0}));
  EXPECT_FALSE(bag.SetFromBytes(PR_KEYWORDS_W, Bytes{'a', 0}));
  // A refused tag leaves the bag as it was, with no empty entry behind.
  EXPECT_EQ(bag.Size(), 0u);
  // An odd last byte of UTF-16 is no code unit.
  ASSERT_TRUE(bag.SetFromBytes(PR_SUBJECT_W, Bytes{'h', 0, 'i', 0, 'x'}));
  EXPECT_EQ(StoredWideText(bag.Find(PR_SUBJECT_W)->data), std::u16string_view(u"hi"));
  ASSERT_TRUE(bag.SetFromBytes(PR_BODY_W, Bytes{}));
  // An empty text is a stored value and not a missing one: the accessor gives an empty view
  // instead of nullopt, and the answer is S_OK with an empty string.
  EXPECT_EQ(StoredWideText(bag.Find(PR_BODY_W)->data), std::u16string_view());
  Answer a = Ask(bag, {PR_BODY_W});
  ASSERT_EQ(a.hr, S_OK);
  EXPECT_EQ(std::u16string(a.props.get()[0].Value.lpszW), u"");
}

// A value copied from one id to another of the same bag, while the copy makes the buffer grow,
// and the first id then replaced: the copy keeps its text.
TEST(PropertyBag, HeldValueSetFromTheSameBagKeepsItsBytes) {
  PropertyBag bag;
  // Two texts of this length do not fit in a first block of 2048 bytes, so copying one makes the
  // buffer grow while the source view still points into it.
  const std::string text(1500, 'q');
  ASSERT_TRUE(bag.SetFromBytes(PR_SUBJECT_A, Bytes(text.begin(), text.end())));
  for (ULONG i = 0; i < 8; ++i) bag.Set(PROP_TAG(PT_STRING8, 0x6000 + i), bag.Find(PR_SUBJECT_A)->data);
  // Replacing the source must not write over bytes that the copies may still use; each copy has to
  // own its room in the buffer.
  bag.SetFromBytes(PR_SUBJECT_A, Bytes{'n'});
  for (ULONG i = 0; i < 8; ++i) EXPECT_EQ(StoredText(bag.Find(PROP_TAG(PT_STRING8, 0x6000 + i))->data), text);
  EXPECT_EQ(StoredText(bag.Find(PR_SUBJECT_A)->data), "n");
}

TEST(AnswerGetProps, LargeHeldValuesAreLeftForStreams) {
  PropertyBag bag;
  bag.SetFromBytes(PR_BODY_W, Bytes(1200, 'x'));  // 600 code units: 1200 bytes answered
  // One byte over the limit, while the sender name below has exactly 1024 bytes and is answered:
  // the limit itself is allowed and the terminator is not counted. For the subject the asked width
  // decides, not the 600 bytes stored.
  bag.SetFromBytes(PR_RTF_COMPRESSED, Bytes(1025, 7));
  bag.SetFromBytes(PR_SUBJECT_A, Bytes(600, 'y'));  // asked as UTF-16: 1200 bytes
  bag.SetFromBytes(PR_SENDER_NAME_A, Bytes(1024, 'z'));
  Answer a = Ask(bag, {PR_BODY_W, PR_RTF_COMPRESSED, PR_SUBJECT_W, PR_SENDER_NAME_A}, MAPI_UNICODE, nullptr, 1024);
  ASSERT_EQ(a.hr, MAPI_W_ERRORS_RETURNED);
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(a.props.get()[i].Value.err, MAPI_E_NOT_ENOUGH_MEMORY) << i;
  EXPECT_EQ(std::string(a.props.get()[3].Value.lpszA), std::string(1024, 'z'));
}

// A sort key is kept after the row it came from is read over by the next one.
TEST(SortKeyOf, HeldTextAndBytesGiveKeysThatOutliveTheRow) {
  PropertyBag row;
  row.SetFromBytes(PR_SUBJECT_W, Bytes{'B', 0, 'e', 0, 'e', 0});
  row.SetFromBytes(PR_SENDER_NAME_A, Bytes{'A', 'n', 'n'});
  row.SetFromBytes(PR_RTF_COMPRESSED, Bytes{1, 2, 3});
  std::vector<std::optional<PropData>> keys;
  // The sender name is stored as 8-bit text but asked for as UTF-16, so its key is the folded wide
  // text.
  for (ULONG tag : {PR_SUBJECT_W, PR_SENDER_NAME_W, PR_RTF_COMPRESSED}) keys.push_back(SortKeyOf(row, tag));
  row.Clear();
  // Clear keeps the buffer's newest block, so these values can land on the bytes the keys were
  // made from. A key still holding a view would now read the new row's contents.
  row.SetFromBytes(PR_SUBJECT_W, Bytes(64, 'z'));
  row.SetFromBytes(PR_SENDER_NAME_A, Bytes(64, 'z'));
  row.SetFromBytes(PR_RTF_COMPRESSED, Bytes(64, 9));
  const std::vector<PropData> want = {FoldCase(u"Bee"), FoldCase(u"Ann"), Bytes{1, 2, 3}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_TRUE(keys[i].has_value()) << i;
    // Compared with the function that sorting uses, where 0 means equal.
    EXPECT_EQ(CompareSortKeys(*keys[i], want[i]), 0) << i;
  }
}

}  // namespace
}  // namespace Morwick::platform
