// Built values come back through GetProps as MAPI answers them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::BytesOf;
using testing::GetAllProps;
using testing::GetProps;
using testing::TextOf;

// Each tag pairs a value type with an id of its own, since values sharing an id would replace one
// another.
constexpr ULONG kTagI2 = PROP_TAG(PT_I2, 0x6601);
constexpr ULONG kTagI8 = PROP_TAG(PT_I8, 0x6602);
constexpr ULONG kTagDouble = PROP_TAG(PT_DOUBLE, 0x6603);
constexpr ULONG kTagClsid = PROP_TAG(PT_CLSID, 0x6604);
constexpr ULONG kTagMvLong = PROP_TAG(PT_MV_LONG, 0x6605);
constexpr ULONG kTagMvText = PROP_TAG(PT_MV_UNICODE, 0x6606);
constexpr ULONG kTagMvBinary = PROP_TAG(PT_MV_BINARY, 0x6607);
// The id of PR_SUBJECT_W with the 8-bit type, so both tags name the same property and a test can
// store one and ask for the other.
constexpr ULONG kTagSubject8 = PROP_TAG(PT_STRING8, 0x0037);

// GoogleTest builds a new fixture for each test, so limits, faults and values set in one test
// don't reach the next.
class MessageProps : public ::testing::Test {
 protected:
  // The declaration order matters: inbox_ is made from store_ and message_ from inbox_, and
  // members are initialized in the order they are declared.
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  Folder& inbox_ = store_->Root().AddFolder(u"Inbox", u"IPF.Note");
  Message& message_ = inbox_.AddMessage();
};

// Sends one value of each kind through the builder and reads all of them with one GetProps call.
// The answers are indexed in the order of the requested tags, so a tag added to the list shifts
// the indexes after it.
TEST_F(MessageProps, EveryValueTypeComesBackAsSet) {
  // The two halves differ, so an answer that swapped them would fail.
  const FILETIME when{0x11223344, 0x01D00000};
  message_.Set(PR_SUBJECT_W, u"Hello")
      .Set(PR_MESSAGE_FLAGS, MSGFLAG_READ | MSGFLAG_UNSENT)
      .Set(kTagI2, -7)
      .Set(kTagI8, std::int64_t{1} << 40)
      .Set(kTagDouble, 2.5)
      .Set(PR_CLIENT_SUBMIT_TIME, when)
      .Set(kTagClsid, PS_PUBLIC_STRINGS)
      .Set(PR_RTF_COMPRESSED, Bytes{1, 2, 3})
      .Set(kTagMvLong, std::vector<std::int32_t>{4, 5})
      .Set(kTagMvText, std::vector<std::u16string>{u"a", u"bc"})
      .Set(kTagMvBinary, std::vector<Bytes>{{9}, {}});
  ComPtr<IMessage> opened = message_.Open();
  const auto answer = GetProps(opened.get(), {PR_SUBJECT_W, PR_MESSAGE_FLAGS, kTagI2, kTagI8, kTagDouble,
                                              PR_CLIENT_SUBMIT_TIME, kTagClsid, PR_RTF_COMPRESSED, kTagMvLong,
                                              kTagMvText, kTagMvBinary});
  ASSERT_EQ(answer.hr, S_OK);
  // Fatal on purpose: the checks below index up to answer[10].
  ASSERT_EQ(answer.count, 11u);
  EXPECT_EQ(TextOf(answer[0]), u"Hello");
  EXPECT_EQ(answer[1].Value.l, static_cast<LONG>(MSGFLAG_READ | MSGFLAG_UNSENT));
  EXPECT_EQ(answer[2].Value.i, -7);
  // The value needs more than 32 bits; cut to its low half it would read 0.
  EXPECT_EQ(answer[3].Value.li.QuadPart, std::int64_t{1} << 40);
  EXPECT_EQ(answer[4].Value.dbl, 2.5);
  EXPECT_EQ(answer[5].Value.ft.dwLowDateTime, when.dwLowDateTime);
  EXPECT_EQ(answer[5].Value.ft.dwHighDateTime, when.dwHighDateTime);
  EXPECT_TRUE(*answer[6].Value.lpguid == PS_PUBLIC_STRINGS);
  EXPECT_EQ(BytesOf(answer[7]), (Bytes{1, 2, 3}));
  // The count is asserted before an element is read, as for the other multi-valued answers.
  ASSERT_EQ(answer[8].Value.MVl.cValues, 2u);
  EXPECT_EQ(answer[8].Value.MVl.lpl[1], 5);
  ASSERT_EQ(answer[9].Value.MVszW.cValues, 2u);
  EXPECT_EQ(std::u16string(answer[9].Value.MVszW.lppszW[1]), u"bc");
  ASSERT_EQ(answer[10].Value.MVbin.cValues, 2u);
  // An empty element keeps its place in the array with a size of 0.
  EXPECT_EQ(answer[10].Value.MVbin.lpbin[1].cb, 0u);
}

// Covers two ways to be missing: the sender name is stored but hidden by the fault plan, and the
// body was never set. Both give an error in their own slot, while the subject beside them is still
// answered.
TEST_F(MessageProps, MissingAndDroppedPropertiesAnswerNotFound) {
  message_.Set(PR_SUBJECT_W, u"Hello").Set(PR_SENDER_NAME_W, u"Ann");
  message_.Faults().DropProperty(PR_SENDER_NAME_W);
  ComPtr<IMessage> opened = message_.Open();
  const auto answer = GetProps(opened.get(), {PR_SUBJECT_W, PR_SENDER_NAME_W, PR_BODY_W});
  // A warning, not a failure: FAILED() is false for it, so a caller has to look at each value's
  // tag to find the errors.
  EXPECT_EQ(answer.hr, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(TextOf(answer[0]), u"Hello");
  EXPECT_EQ(answer[1].ulPropTag, CHANGE_PROP_TYPE(PR_SENDER_NAME_W, PT_ERROR));
  EXPECT_EQ(answer[1].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_EQ(answer[2].Value.err, MAPI_E_NOT_FOUND);
}

// 8-bit text is stored in the message's code page and read back as UTF-16 on request.
TEST_F(MessageProps, EightBitTextConvertsThroughItsCodePage) {
  // Two double-byte characters: 93 FA becomes U+65E5 and 96 7B becomes U+672C.
  message_.SetString8(kTagSubject8, "\x93\xfa\x96\x7b", 932);  // "Japan" in Shift-JIS
  ComPtr<IMessage> opened = message_.Open();
  const auto wide = GetProps(opened.get(), {PR_SUBJECT_W});
  ASSERT_EQ(wide.hr, S_OK);
  EXPECT_EQ(TextOf(wide[0]), u"\u65e5\u672c");
  // Asked under its own 8-bit type, the text has to come back byte for byte.
  const auto narrow = GetProps(opened.get(), {kTagSubject8}, 0);
  ASSERT_EQ(narrow.hr, S_OK);
  EXPECT_EQ(std::string(narrow[0].Value.lpszA), "\x93\xfa\x96\x7b");
}

TEST_F(MessageProps, MessageCodePageSetsTheConversion) {
  // The number goes through StoreInteger to StoreValue, which stores the property and also
  // switches the object's code page. In code page 1251 the bytes CF, F0 and E8 are U+041F, U+0440
  // and U+0438.
  message_.Set(PR_MESSAGE_CODEPAGE, 1251).Set(kTagSubject8, "\xcf\xf0\xe8");  // Cyrillic "Pri"
  ComPtr<IMessage> opened = message_.Open();
  EXPECT_EQ(TextOf(GetProps(opened.get(), {PR_SUBJECT_W})[0]), u"\u041f\u0440\u0438");
}

// The subject is stored in 8 bits but has to be listed under its Unicode tag only; the entry id
// and the size are listed although the test never set them.
TEST_F(MessageProps, NullTagArrayAnswersStoredAndComputedValuesInUnicode) {
  message_.Set(kTagSubject8, "plain").Set(PR_MESSAGE_FLAGS, 0);
  ComPtr<IMessage> opened = message_.Open();
  const auto all = GetAllProps(opened.get());
  ASSERT_EQ(all.hr, S_OK);
  std::vector<ULONG> tags;
  for (ULONG i = 0; i < all.count; ++i) tags.push_back(all[i].ulPropTag);
  EXPECT_NE(std::find(tags.begin(), tags.end(), PR_SUBJECT_W), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), PR_ENTRYID), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), PR_MESSAGE_SIZE), tags.end());
  EXPECT_EQ(std::find(tags.begin(), tags.end(), kTagSubject8), tags.end());
}

// The first message leaves its values to be computed, the second sets them against the facts.
TEST_F(MessageProps, ComputedValuesGiveWayToSetOnes) {
  message_.AddAttachment(u"a.bin", Bytes(10, 0x41));
  // Set returns the Message itself, so the chain can initialize the reference. The bool is an
  // integral type and reaches PT_BOOLEAN through StoreInteger.
  Message& other = inbox_.AddMessage().Set(PR_HASATTACH, true).Set(PR_MESSAGE_SIZE, 12345);
  ComPtr<IMessage> first = message_.Open();
  ComPtr<IMessage> second = other.Open();
  const auto computed = GetProps(first.get(), {PR_HASATTACH, PR_MESSAGE_SIZE, PR_ENTRYID, PR_PARENT_ENTRYID});
  const auto set = GetProps(second.get(), {PR_HASATTACH, PR_MESSAGE_SIZE});
  EXPECT_EQ(computed[0].Value.b, 1);
  // Only a lower bound, the ten attachment bytes, so the test doesn't pin how the rest of the
  // message is counted.
  EXPECT_GE(computed[1].Value.l, 10);
  EXPECT_EQ(BytesOf(computed[2]), message_.EntryId());
  EXPECT_EQ(BytesOf(computed[3]), inbox_.EntryId());
  EXPECT_EQ(set[0].Value.b, 1);  // no attachment, but the test said so
  EXPECT_EQ(set[1].Value.l, 12345);
}

// The limit counts bytes of the requested type, without a terminator. Nine UTF-16 characters are
// 18 bytes and exceed 16; eight are exactly 16 and still come inline.
TEST_F(MessageProps, ValuesAboveTheInlineLimitMustBeOpenedAsStreams) {
  store_->SetMaxInlineSize(16);
  message_.Set(PR_BODY_W, std::u16string(9, u'x')).Set(PR_SUBJECT_W, std::u16string(8, u'y'));
  ComPtr<IMessage> opened = message_.Open();
  const auto answer = GetProps(opened.get(), {PR_BODY_W, PR_SUBJECT_W});
  EXPECT_EQ(answer.hr, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(answer[0].ulPropTag, CHANGE_PROP_TYPE(PR_BODY_W, PT_ERROR));
  EXPECT_EQ(answer[0].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(TextOf(answer[1]), std::u16string(8, u'y'));
  // The same text asked in 8 bits is 9 bytes: small enough.
  const auto narrow = GetProps(opened.get(), {PR_BODY_A}, 0);
  ASSERT_EQ(narrow.hr, S_OK);
  EXPECT_EQ(std::string(narrow[0].Value.lpszA), std::string(9, 'x'));
  // Asked for everything, the large value is listed as an error of its id.
  const auto all = GetAllProps(opened.get());
  // Without this flag the loop would pass when the id is missing from the list altogether.
  bool listed = false;
  for (ULONG i = 0; i < all.count; ++i)
    if (PROP_ID(all[i].ulPropTag) == PROP_ID(PR_BODY_W)) {
      listed = true;
      EXPECT_EQ(all[i].ulPropTag, CHANGE_PROP_TYPE(PR_BODY_W, PT_ERROR));
      EXPECT_EQ(all[i].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
    }
  EXPECT_TRUE(listed);
  // A stream still serves the whole value.
  EXPECT_EQ(testing::ReadStream(testing::OpenStream(opened.get(), PR_BODY_W).get()).bytes.size(), 18u);
}

// The inline limit stays at the store's default here. A streamed value follows the same rule as a
// stored one: the ten characters come back in the answer, the large pattern only as an error.
TEST_F(MessageProps, StreamedValuesAnswerInlineOnlyWhenSmall) {
  message_.SetStream(PR_BODY_W, TextSource(u"short body"));
  message_.SetStream(PR_HTML, PatternSource({'<', 'p', '>'}, 1 << 20));
  ComPtr<IMessage> opened = message_.Open();
  const auto answer = GetProps(opened.get(), {PR_BODY_W, PR_HTML});
  EXPECT_EQ(answer.hr, MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(TextOf(answer[0]), u"short body");
  EXPECT_EQ(answer[1].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
}

// Each line is refused at a different check: an integer for a text tag, text for an integer tag,
// 70000 above the 65535 that PT_I2 accepts, SetString8 with a Unicode tag, and a stream for a
// PT_LONG tag.
TEST_F(MessageProps, BuilderRefusesValuesThatDoNotFitTheTag) {
  EXPECT_THROW(message_.Set(PR_SUBJECT_W, std::int32_t{1}), std::invalid_argument);
  EXPECT_THROW(message_.Set(PR_MESSAGE_FLAGS, u"text"), std::invalid_argument);
  EXPECT_THROW(message_.Set(kTagI2, 70000), std::invalid_argument);
  EXPECT_THROW(message_.SetString8(PR_SUBJECT_W, "x", 1252), std::invalid_argument);
  EXPECT_THROW(message_.SetStream(PR_MESSAGE_FLAGS, BytesSource({})), std::invalid_argument);
}

TEST(StoreProps, StoreAnswersWhatTheLibraryReadsFirst) {
  auto store = Store::Create(u"Mailbox");
  ComPtr<IMsgStore> opened = store->Open();
  const auto answer =
      GetProps(opened.get(), {PR_IPM_SUBTREE_ENTRYID, PR_DISPLAY_NAME_W, PR_RECORD_KEY, PR_ENTRYID, PR_MDB_PROVIDER});
  // S_OK also proves that none of the five properties is missing, since one missing value would
  // turn the result into MAPI_W_ERRORS_RETURNED.
  ASSERT_EQ(answer.hr, S_OK);
  EXPECT_EQ(BytesOf(answer[0]), store->Root().EntryId());
  EXPECT_EQ(TextOf(answer[1]), u"Mailbox");
  EXPECT_EQ(BytesOf(answer[2]), Bytes(std::begin(store->RecordKey().ab), std::end(store->RecordKey().ab)));
  EXPECT_EQ(BytesOf(answer[3]), store->EntryId());
  // The store was given no provider UID of its own, so the shared memory provider UID is expected.
  EXPECT_EQ(BytesOf(answer[4]), Bytes(std::begin(kMemoryProviderUid.ab), std::end(kMemoryProviderUid.ab)));
}

// The inbox holds two ordinary messages and one associated one, and the associated one must not be
// counted. The message without flags counts as unread, which gives 2 and 1. The other folder holds
// no messages, yet answers the 99 it was given.
TEST(StoreProps, FolderCountsAreComputedUnlessSet) {
  auto store = Store::Create(u"Mailbox");
  Folder& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
  inbox.AddMessage().Set(PR_MESSAGE_FLAGS, MSGFLAG_READ);
  inbox.AddMessage();
  inbox.AddAssociatedMessage();
  Folder& liar = store->Root().AddFolder(u"Liar").Set(PR_CONTENT_COUNT, 99);
  liar.AddFolder(u"Child");
  // The opened folder is a temporary released at the end of this statement, so the answer has to
  // outlive the object it came from.
  const auto counted = GetProps(inbox.Open().get(), {PR_CONTENT_COUNT, PR_CONTENT_UNREAD, PR_SUBFOLDERS,
                                                     PR_DISPLAY_NAME_W, PR_CONTAINER_CLASS_W});
  EXPECT_EQ(counted[0].Value.l, 2);
  EXPECT_EQ(counted[1].Value.l, 1);
  EXPECT_EQ(counted[2].Value.b, 0);
  EXPECT_EQ(TextOf(counted[3]), u"Inbox");
  EXPECT_EQ(TextOf(counted[4]), u"IPF.Note");
  const auto set = GetProps(liar.Open().get(), {PR_CONTENT_COUNT, PR_SUBFOLDERS, PR_CONTAINER_CLASS_W});
  EXPECT_EQ(set.hr, MAPI_W_ERRORS_RETURNED);  // no class given
  EXPECT_EQ(set[0].Value.l, 99);
  // Only the content count was overridden; the subfolder flag is still computed from the added
  // child.
  EXPECT_EQ(set[1].Value.b, 1);
}

// Memory services look a store up by its record key, so two stores with equal keys would replace
// each other in the registry.
TEST(StoreProps, RecordKeysDifferBetweenStores) {
  auto a = Store::Create(u"A");
  auto b = Store::Create(u"B");
  EXPECT_NE(a->EntryId(), b->EntryId());
  EXPECT_NE(a->Root().EntryId(), b->Root().EntryId());
}

}  // namespace
}  // namespace Morwick::platform::memory
