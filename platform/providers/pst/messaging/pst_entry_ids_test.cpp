// A message's entry ids, which it answers only once a caller asks, the attachment tables it
// hands out over one table context, and the contexts a contents table keeps for the messages
// opened after their rows.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_message_walk_testutil.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/messaging/pst_tables.h"
#include "platform/providers/pst/ndb/pst_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::platform::pst {
namespace {

using Blob = std::vector<BYTE>;

std::optional<Blob> BinaryOf(const SPropValue& v, ULONG tag) {
  if (v.ulPropTag != tag || PROP_TYPE(tag) != PT_BINARY) return std::nullopt;
  return Blob(v.Value.bin.lpb, v.Value.bin.lpb + v.Value.bin.cb);
}

// The values of `tags` asked in one call; nullopt for each one not binary or not answered.
std::vector<std::optional<Blob>> Ask(IMAPIProp* object, std::vector<ULONG> tags) {
  std::vector<BYTE> storage(CbNewSPropTagArray(tags.size()));
  auto* array = reinterpret_cast<LPSPropTagArray>(storage.data());
  array->cValues = static_cast<ULONG>(tags.size());
  std::copy(tags.begin(), tags.end(), array->aulPropTag);
  ULONG count = 0;
  LPSPropValue props = nullptr;
  EXPECT_TRUE(SUCCEEDED(object->GetProps(array, MAPI_UNICODE, &count, &props)));
  std::vector<std::optional<Blob>> out;
  for (ULONG i = 0; props != nullptr && i < count; ++i) out.push_back(BinaryOf(props[i], tags[i]));
  MAPIFreeBuffer(props);
  return out;
}

// One value out of a null tag list, as a caller that asks for everything gets it.
std::optional<Blob> FromEverything(IMAPIProp* object, ULONG tag) {
  ULONG count = 0;
  LPSPropValue props = nullptr;
  EXPECT_TRUE(SUCCEEDED(object->GetProps(nullptr, MAPI_UNICODE, &count, &props)));
  std::optional<Blob> found;
  for (ULONG i = 0; props != nullptr && i < count; ++i)
    if (props[i].ulPropTag == tag) found = BinaryOf(props[i], tag);
  MAPIFreeBuffer(props);
  return found;
}

std::optional<Blob> FromStream(IMAPIProp* object, ULONG tag) {
  ComPtr<IUnknown> opened;
  if (object->OpenProperty(tag, &IID_IStream, 0, 0, opened.put()) != S_OK) return std::nullopt;
  auto* stream = static_cast<IStream*>(opened.get());
  Blob bytes(64);
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read))) return std::nullopt;
  bytes.resize(read);
  return bytes;
}

// The node id an entry id ends with.
std::uint32_t NidIn(const Blob& id) {
  if (id.size() < 4) return 0;
  const BYTE* n = id.data() + id.size() - 4;
  return static_cast<std::uint32_t>(n[0] | (n[1] << 8) | (n[2] << 16) | (static_cast<std::uint32_t>(n[3]) << 24));
}

struct Expected {
  Blob entryId;  // the contents row's
  // The folder's; a search folder lists messages of other folders, whose parent is their own.
  std::optional<Blob> parentId;

  bool IsParent(const std::optional<Blob>& answered) const {
    return parentId ? answered == parentId : answered.has_value() && answered->size() == PstEntryId::kSize;
  }
};

struct IdCase {
  const char* name;
  // The first call made on a freshly opened message, and what it must answer.
  std::function<void(IMessage*, const Expected&)> check;
};

const IdCase kIdCases[] = {
    {"the parent alone",
     [](IMessage* m, const Expected& e) {
       const auto answered = Ask(m, {PR_PARENT_ENTRYID});
       ASSERT_EQ(answered.size(), 1u);
       EXPECT_TRUE(e.IsParent(answered[0]));
     }},
    {"the entry id after another property",
     [](IMessage* m, const Expected& e) {
       const auto answered = Ask(m, {PR_SUBJECT_W, PR_ENTRYID});
       ASSERT_EQ(answered.size(), 2u);
       EXPECT_EQ(answered[1], e.entryId);
     }},
    {"a record key whatever else is asked",
     [](IMessage* m, const Expected&) {
       const auto answered = Ask(m, {PR_MESSAGE_CLASS_W, PR_RECORD_KEY});
       ASSERT_EQ(answered.size(), 2u);
       ASSERT_TRUE(answered[1].has_value());
       EXPECT_FALSE(answered[1]->empty());
     }},
    {"every property",
     [](IMessage* m, const Expected& e) {
       EXPECT_EQ(FromEverything(m, PR_ENTRYID), e.entryId);
       EXPECT_TRUE(e.IsParent(FromEverything(m, PR_PARENT_ENTRYID)));
       EXPECT_TRUE(FromEverything(m, PR_RECORD_KEY).has_value());
     }},
    {"the entry id as a stream", [](IMessage* m, const Expected& e) { EXPECT_EQ(FromStream(m, PR_ENTRYID), e.entryId); }},
    {"other properties first, then the ids",
     [](IMessage* m, const Expected& e) {
       Ask(m, {PR_SUBJECT_W});
       const auto answered = Ask(m, {PR_ENTRYID, PR_PARENT_ENTRYID});
       ASSERT_EQ(answered.size(), 2u);
       EXPECT_EQ(answered[0], e.entryId);
       EXPECT_TRUE(e.IsParent(answered[1]));
     }},
};

// Each way of asking, made first on a message opened through its folder, answers the entry id
// its row gave, its folder's entry id as its parent, and a record key; an id that opens the
// message again opens the same message.
TEST(PstEntryIds, AMessageAnswersItsIdsHoweverTheyAreFirstAsked) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  std::size_t checked = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::size_t checkedHere = 0;
    WalkMessages(path, std::size(kIdCases), [&](WalkedMessage& walked) {
      const auto folderId = Ask(walked.folder, {PR_ENTRYID});
      EXPECT_TRUE(folderId.at(0).has_value());
      if (!folderId.at(0)) return false;
      const bool searchFolder = NidTypeOf(NidIn(*folderId[0])) == kNidSearchFolder;
      const IdCase& c = kIdCases[checkedHere % std::size(kIdCases)];
      SCOPED_TRACE(c.name);
      c.check(walked.Message(), Expected{walked.entryId, searchFolder ? std::nullopt : folderId[0]});
      return ++checkedHere < 40;
    });
    checked += checkedHere;
  }
  EXPECT_GT(checked, std::size(kIdCases));
}

// The entry ids a store makes name their node and no other, and only this store's.
TEST(PstEntryIds, EntryIdsRoundTripToTheirNodeOnly) {
  StoreContext store;
  store.recordKey.assign(kRecordKeySize, 0);
  for (std::size_t i = 0; i < kRecordKeySize; ++i) store.recordKey[i] = static_cast<BYTE>(0xA0 + i);
  StoreContext other = store;
  other.recordKey[15] ^= 1;
  for (std::uint32_t nid : {0x21u, 0x122u, 0x200024u, 0xFFFFFFE4u}) {
    SCOPED_TRACE(nid);
    const Bytes id = store.EntryId(nid);
    ASSERT_EQ(id.size(), PstEntryId::kSize);
    EXPECT_EQ(id, store.EntryIdOf(nid).ToBytes());
    EXPECT_EQ(store.NidOf(static_cast<ULONG>(id.size()), id.data()), nid);
    EXPECT_EQ(other.NidOf(static_cast<ULONG>(id.size()), id.data()), std::nullopt);
    EXPECT_NE(store.EntryIdOf(nid), store.EntryIdOf(nid + 32));
    Bytes flagged = id;
    flagged[0] = 1;
    EXPECT_EQ(store.NidOf(static_cast<ULONG>(flagged.size()), flagged.data()), std::nullopt);
    EXPECT_EQ(store.NidOf(static_cast<ULONG>(id.size() - 1), id.data()), std::nullopt);
  }
  EXPECT_EQ(store.NidOf(PstEntryId::kSize, nullptr), std::nullopt);
}

// The attachment numbers a table answers from its cursor on, one row at a time.
std::vector<LONG> AttachNumbers(IMAPITable* table) {
  SizedSPropTagArray(1, columns) = {1, {PR_ATTACH_NUM}};
  EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  std::vector<LONG> numbers;
  for (;;) {
    LPSRowSet rows = nullptr;
    if (table->QueryRows(1, 0, &rows) != S_OK) break;
    const bool done = rows->cRows == 0;
    if (!done) numbers.push_back(rows->aRow[0].lpProps[0].Value.l);
    FreeProws(rows);
    if (done) break;
  }
  return numbers;
}

// Tables of one message's attachments, asked for again and again as a writer does, each walk
// on their own and outlive the message; a message without attachments answers a table of none.
TEST(PstMessageTables, AttachmentTablesWalkAloneAndOutliveTheirMessage) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  std::size_t withAttachments = 0, without = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    WalkMessages(path, 200, [&](WalkedMessage& walked) {
      ComPtr<IMAPITable> first, second;
      EXPECT_EQ(walked.Message()->GetAttachmentTable(0, first.put()), S_OK);
      EXPECT_EQ(walked.Message()->GetAttachmentTable(0, second.put()), S_OK);
      if (!first || !second) return false;
      const std::vector<LONG> numbers = AttachNumbers(first.get());
      // The second table starts at its own first row, although the first was read to its end.
      walked.held.reset();
      EXPECT_EQ(AttachNumbers(second.get()), numbers);
      std::vector<LONG> expected(numbers.size());
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<LONG>(i);
      EXPECT_EQ(numbers, expected);
      ++(numbers.empty() ? without : withAttachments);
      return true;
    });
  }
  EXPECT_GT(withAttachments, 0u);
  EXPECT_GT(without, 0u);
}

// The first message node of a sample store whose properties read.
std::optional<PropertyContext> SomeMessage(const std::shared_ptr<const NodeDatabase>& db) {
  for (const NodeEntry& entry : db->Nodes()) {
    if (NidTypeOf(entry.nid) != kNidMessage) continue;
    try {
      if (auto node = Node::Find(db, entry.nid)) return PropertyContext(std::move(*node));
    } catch (const CorruptData&) {
    }
  }
  return std::nullopt;
}

// A folder keeps the contexts of the last rows read, a little more than a batch; each is handed
// out once, in whatever order the messages are opened.
TEST(PstParsedContexts, EachKeptContextIsTakenOnceAndTheOldestMakeRoom) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  std::shared_ptr<const NodeDatabase> db;
  std::optional<PropertyContext> pc;
  for (const auto& path : files) {
    if (NodeDatabase::Open(path, db) != OpenVerdict::kOk) continue;
    if ((pc = SomeMessage(db))) break;
  }
  ASSERT_TRUE(pc.has_value());
  auto nid = [](std::uint32_t i) { return (i << 5) | kNidMessage; };

  ParsedContexts kept;
  constexpr std::uint32_t kRows = 130;  // two more than are kept
  for (std::uint32_t i = 1; i <= kRows; ++i) kept.Keep(nid(i), PropertyContext(*pc));
  EXPECT_FALSE(kept.Take(nid(1)).has_value());  // the oldest two made room
  EXPECT_FALSE(kept.Take(nid(2)).has_value());
  EXPECT_FALSE(kept.Take(0).has_value());
  // Out of order, then in order: each once.
  for (std::uint32_t i : {kRows, 3u, 64u}) {
    EXPECT_TRUE(kept.Take(nid(i)).has_value()) << i;
    EXPECT_FALSE(kept.Take(nid(i)).has_value()) << i;
  }
  for (std::uint32_t i = 4; i < kRows; ++i) {
    if (i == 64) continue;
    EXPECT_TRUE(kept.Take(nid(i)).has_value()) << i;
  }
  EXPECT_FALSE(kept.Take(nid(kRows - 1)).has_value());
  // Every context taken: the ring holds no memory until the next is kept.
  EXPECT_EQ(kept.SlotsHeld(), 0u);
  // The ring goes on after it was emptied; a row read twice is taken twice.
  kept.Keep(nid(7), PropertyContext(*pc));
  kept.Keep(nid(7), PropertyContext(*pc));
  kept.Keep(nid(8), PropertyContext(*pc));
  EXPECT_TRUE(kept.Take(nid(8)).has_value());
  EXPECT_TRUE(kept.Take(nid(7)).has_value());
  EXPECT_GT(kept.SlotsHeld(), 0u);  // one still kept
  EXPECT_TRUE(kept.Take(nid(7)).has_value());
  EXPECT_FALSE(kept.Take(nid(7)).has_value());
  EXPECT_EQ(kept.SlotsHeld(), 0u);
}

}  // namespace
}  // namespace Morwick::platform::pst
