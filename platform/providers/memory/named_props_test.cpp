// Named properties get per-store ids that GetIDsFromNames answers.
#include <gtest/gtest.h>

#include "platform/providers/memory/memory_store.h"
#include "platform/providers/memory/memory_testutil.h"

namespace Morwick::platform::memory {
namespace {

using testing::GetProps;
using testing::TextOf;

struct IdsAnswer {
  HRESULT hr;
  std::vector<ULONG> tags;
};

// The names are taken by value because the call needs pointers to them; the vector must not grow
// once those pointers are collected.
IdsAnswer IdsFromNames(IMAPIProp* object, std::vector<MAPINAMEID> names, ULONG flags = 0) {
  std::vector<LPMAPINAMEID> pointers;
  for (auto& name : names) pointers.push_back(&name);
  LPSPropTagArray tags = nullptr;
  IdsAnswer answer{object->GetIDsFromNames(static_cast<ULONG>(pointers.size()), pointers.data(), flags, &tags), {}};
  // tags stays null when the call hands out no array, and the answer's list is then empty.
  if (tags != nullptr) answer.tags.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  MAPIFreeBuffer(tags);
  return answer;
}

MAPINAMEID Numeric(const GUID& set, LONG id) {
  MAPINAMEID name{};
  // MAPINAMEID has no const members, hence the cast. Only the address is kept, so the GUID must
  // outlive the name.
  name.lpguid = const_cast<GUID*>(&set);
  name.ulKind = MNID_ID;
  name.Kind.lID = id;
  return name;
}

MAPINAMEID Named(const GUID& set, const char16_t* text) {
  MAPINAMEID name{};
  name.lpguid = const_cast<GUID*>(&set);
  name.ulKind = MNID_STRING;
  name.Kind.lpwstrName = const_cast<LPWSTR>(text);
  return name;
}

// The message belongs to the store, so store_ must be declared before the reference that is taken
// from it.
class NamedProps : public ::testing::Test {
 protected:
  std::shared_ptr<Store> store_ = Store::Create(u"Mailbox");
  Message& message_ = store_->Root().AddFolder(u"Contacts", u"IPF.Contact").AddMessage();
};

TEST_F(NamedProps, NumericAndStringNamesResolveToTheValuesSet) {
  message_.SetNamed(PSETID_Address, 0x8083, PT_UNICODE, u"ann@example.com");
  message_.SetNamed(PS_PUBLIC_STRINGS, u"Keywords", PT_MV_UNICODE, std::vector<std::u16string>{u"red", u"blue"});
  ComPtr<IMessage> opened = message_.Open();
  const auto ids = IdsFromNames(opened.get(), {Numeric(PSETID_Address, 0x8083), Named(PS_PUBLIC_STRINGS, u"Keywords")});
  ASSERT_EQ(ids.hr, S_OK);
  ASSERT_EQ(ids.tags.size(), 2u);
  EXPECT_EQ(PROP_TYPE(ids.tags[0]), PT_UNSPECIFIED);
  EXPECT_GE(PROP_ID(ids.tags[0]), 0x8000u);
  EXPECT_NE(PROP_ID(ids.tags[0]), PROP_ID(ids.tags[1]));
  // The tags come back as PT_UNSPECIFIED, so each gets the type its value was set with before it
  // is asked for.
  const auto values = GetProps(opened.get(), {CHANGE_PROP_TYPE(ids.tags[0], PT_UNICODE),
                                              CHANGE_PROP_TYPE(ids.tags[1], PT_MV_UNICODE)});
  ASSERT_EQ(values.hr, S_OK);
  EXPECT_EQ(TextOf(values[0]), u"ann@example.com");
  ASSERT_EQ(values[1].Value.MVszW.cValues, 2u);
  EXPECT_EQ(std::u16string(values[1].Value.MVszW.lppszW[0]), u"red");
}

// The known name stands between two unknown ones, which shows that each answer keeps its place and
// that a failed lookup does not stop the rest. "keywords" would be unknown in any case here, as
// this test sets no string name.
TEST_F(NamedProps, UnknownNamesAnswerErrorsBesideKnownOnes) {
  message_.SetNamed(PSETID_Address, 0x8083, PT_UNICODE, u"ann@example.com");
  ComPtr<IMessage> opened = message_.Open();
  const auto ids = IdsFromNames(opened.get(), {Named(PS_PUBLIC_STRINGS, u"keywords"),  // case differs
                                               Numeric(PSETID_Address, 0x8083), Numeric(PSETID_Address, 0x8084)});
  EXPECT_EQ(ids.hr, MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(ids.tags.size(), 3u);
  EXPECT_EQ(ids.tags[0], PROP_TAG(PT_ERROR, 0));
  EXPECT_EQ(PROP_TYPE(ids.tags[1]), PT_UNSPECIFIED);
  EXPECT_EQ(ids.tags[2], PROP_TAG(PT_ERROR, 0));
}

TEST_F(NamedProps, IdsAreSharedByTheStoreAndMadeOnCreate) {
  Message& other = store_->Root().AddMessage();
  // NamedTag makes the id on first use, so the second message gets the same tag for the same name.
  const ULONG first = message_.NamedTag(PSETID_Common, 0x8580, PT_UNICODE);
  EXPECT_EQ(other.NamedTag(PSETID_Common, 0x8580, PT_UNICODE), first);
  // This lookup must not make an id; otherwise the MAPI_CREATE step below would prove nothing.
  EXPECT_EQ(store_->FindNamedId(PSETID_Common, 0x8581), 0u);
  ComPtr<IMessage> opened = other.Open();
  const auto created = IdsFromNames(opened.get(), {Numeric(PSETID_Common, 0x8581)}, MAPI_CREATE);
  EXPECT_EQ(created.hr, S_OK);
  // The id was made through an opened message but is found through the store, so both use one map.
  EXPECT_EQ(PROP_ID(created.tags[0]), store_->FindNamedId(PSETID_Common, 0x8581));
  // Another store numbers its names by itself.
  auto second = Store::Create(u"Other");
  // The first store has given two ids by now, yet this one begins at 0x8000.
  EXPECT_EQ(second->Root().AddMessage().NamedTag(PSETID_Note, 0x8B00, PT_LONG), PROP_TAG(PT_LONG, 0x8000));
}

TEST_F(NamedProps, PublicMapiNamesAreTheirOwnIds) {
  ComPtr<IMessage> opened = message_.Open();
  // The id comes back although MAPI_CREATE is not set and nothing has used the name before.
  const auto ids = IdsFromNames(opened.get(), {Numeric(PS_MAPI, 0x0037)});
  EXPECT_EQ(ids.hr, S_OK);
  EXPECT_EQ(ids.tags[0], PROP_TAG(PT_UNSPECIFIED, 0x0037));
}

// Each refused call has one thing wrong: a count of 1 without a list, no place for the answer, or
// a flag other than MAPI_CREATE.
TEST_F(NamedProps, BadArgumentsAreRefused) {
  ComPtr<IMessage> opened = message_.Open();
  LPSPropTagArray tags = nullptr;
  EXPECT_EQ(opened->GetIDsFromNames(1, nullptr, 0, &tags), MAPI_E_INVALID_PARAMETER);
  MAPINAMEID name = Numeric(PSETID_Address, 1);
  LPMAPINAMEID names[] = {&name};
  EXPECT_EQ(opened->GetIDsFromNames(1, names, 0, nullptr), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(opened->GetIDsFromNames(1, names, 0x4, &tags), MAPI_E_UNKNOWN_FLAGS);
  // No names at all: every id the store has given.
  message_.SetNamed(PSETID_Address, 1, PT_LONG, 1);
  ASSERT_EQ(opened->GetIDsFromNames(0, nullptr, 0, &tags), S_OK);
  // One id, from the SetNamed just above: the refused calls have left none behind.
  EXPECT_EQ(tags->cValues, 1u);
  MAPIFreeBuffer(tags);
}

}  // namespace
}  // namespace Morwick::platform::memory
