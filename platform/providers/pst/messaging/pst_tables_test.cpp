#include "platform/providers/pst/messaging/pst_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/prop_answer.h"
#include "platform/providers/pst/messaging/pst_message_walk_testutil.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

// One answered value as text, so that two answers compare whole and a difference reads.
std::string Describe(const SPropValue& v) {
  std::ostringstream out;
  out << std::hex << v.ulPropTag << '=';
  switch (PROP_TYPE(v.ulPropTag)) {
    case PT_I2: out << v.Value.i; break;
    case PT_LONG: case PT_ERROR: out << v.Value.l; break;
    case PT_BOOLEAN: out << v.Value.b; break;
    case PT_I8: case PT_CURRENCY: out << v.Value.li.QuadPart; break;
    case PT_DOUBLE: case PT_APPTIME: out << v.Value.dbl; break;
    case PT_SYSTIME: out << v.Value.ft.dwHighDateTime << ':' << v.Value.ft.dwLowDateTime; break;
    case PT_STRING8: out << v.Value.lpszA; break;
    case PT_UNICODE:
      for (const char16_t* c = v.Value.lpszW; *c != 0; ++c) out << static_cast<unsigned>(*c) << ' ';
      break;
    case PT_BINARY:
      for (ULONG i = 0; i < v.Value.bin.cb; ++i) out << static_cast<unsigned>(v.Value.bin.lpb[i]) << ' ';
      break;
    default: out << "(value of a type not compared)"; break;
  }
  return out.str();
}

std::vector<std::string> Answer(const PropertyBag& bag, const std::vector<ULONG>& columns) {
  LPSPropValue props = nullptr;
  const auto count = static_cast<ULONG>(columns.size());
  EXPECT_TRUE(SUCCEEDED(AnswerTags(bag, columns.data(), count, nullptr, SIZE_MAX, &props)));
  std::vector<std::string> out;
  for (std::size_t i = 0; props != nullptr && i < columns.size(); ++i) out.push_back(Describe(props[i]));
  MAPIFreeBuffer(props);
  return out;
}

std::shared_ptr<StoreContext> OpenContext(const std::filesystem::path& path, ULONG codePage) {
  auto store = std::make_shared<StoreContext>();
  if (NodeDatabase::Open(path, store->db) != OpenVerdict::kOk) return nullptr;
  store->recordKey.assign(16, 0x5A);
  store->codePage = codePage;
  return store;
}

// A contents row read for its columns answers them as the whole row does, whatever the
// columns: held by the table or only by the message, 8-bit text that takes its code page from
// the message, values the row derives, and the columns a list of messages asks for.
// A damaged table's readable rows are its rows without the failed ones, in order, wherever
// the failed ones lie: at the start, the end, in runs or alone.
TEST(PstChildRows, ReadableRowsSkipEveryFailedRowInOrder) {
  const struct {
    std::size_t tableRows;
    std::vector<std::size_t> failed;
  } cases[] = {
      {0, {}}, {5, {}}, {5, {0}}, {5, {4}}, {6, {0, 1, 2}}, {8, {3, 4, 7}}, {9, {0, 2, 4, 6, 8}}, {4, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    ChildRows plan;
    plan.tableRows = c.tableRows;
    plan.failed = c.failed;
    std::vector<std::size_t> expected;
    for (std::size_t r = 0; r < c.tableRows; ++r)
      if (std::find(c.failed.begin(), c.failed.end(), r) == c.failed.end()) expected.push_back(r);
    std::vector<std::size_t> got;
    for (std::size_t i = 0; i < plan.ReadableCount(); ++i) got.push_back(plan.ReadableRow(i));
    EXPECT_EQ(got, expected) << c.tableRows << " rows, " << c.failed.size() << " failed";
  }
}

TEST(PstContentsRows, ReadForTheirColumnsAnswerAsWholeRows) {
  const std::vector<std::vector<ULONG>> columnSets = {
      {PR_ENTRYID, PR_SENDER_NAME_W, PR_CLIENT_SUBMIT_TIME, PR_SUBJECT_W, PR_MESSAGE_FLAGS, PR_MESSAGE_CLASS_W,
       PR_MESSAGE_SIZE},
      {PR_SUBJECT_W, PR_MESSAGE_CLASS_W, PR_MESSAGE_FLAGS},
      {PROP_TAG(PT_STRING8, 0x0037), PROP_TAG(PT_STRING8, 0x0C1A), PROP_TAG(PT_STRING8, 0x001A)},
      {PR_HASATTACH, PR_RECORD_KEY, PR_INSTANCE_KEY, PR_OBJECT_TYPE},
      {PROP_TAG(PT_UNSPECIFIED, 0x0037), PROP_TAG(PT_UNICODE, 0x1035), PROP_TAG(PT_UNICODE, 0x0E04),
       PR_MESSAGE_DELIVERY_TIME, PROP_TAG(PT_LONG, 0x3FFD)},
      // More columns than a row keeps on the stack, those the message alone has among the last.
      [] {
        std::vector<ULONG> many;
        for (ULONG id = 0x0E00; id < 0x0E30; ++id) many.push_back(PROP_TAG(PT_UNSPECIFIED, id));
        for (ULONG tag : {PR_SUBJECT_W, PR_SENDER_NAME_W, PROP_TAG(PT_UNICODE, 0x1035), PROP_TAG(PT_UNICODE, 0x0C1F)})
          many.push_back(tag);
        return many;
      }(),
  };
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  std::size_t rowsCompared = 0;
  for (const auto& path : files) {
    for (ULONG codePage : {ULONG{0}, ULONG{932}}) {
      SCOPED_TRACE(path.filename().string() + " code page " + std::to_string(codePage));
      const auto store = OpenContext(path, codePage);
      if (store == nullptr) continue;  // a store this reader refuses is another test's matter
      for (const NodeEntry& node : store->db->Nodes()) {
        const std::uint32_t type = NidTypeOf(node.nid);
        if (type != kNidContentsTable && type != kNidAssociatedContentsTable && type != kNidSearchContentsTable)
          continue;
        auto source = NewRowSource(store, OpenTableNode(store->db, node.nid), RowKind::kMessage, codePage);
        for (std::size_t row = 0; row < source->RowCount(); ++row) {
          PropertyBag whole;
          const bool read = source->ReadRow(row, whole);
          for (const auto& columns : columnSets) {
            PropertyBag asked;
            ASSERT_EQ(source->ReadColumns(row, columns, asked), read);
            // Read as a table reads a batch: with the plan made once for its columns.
            ColumnPlan plan;
            source->PlanColumns(columns, plan);
            PropertyBag planned;
            ASSERT_EQ(source->ReadPlanned(row, columns, plan, planned), read);
            if (!read) continue;
            EXPECT_EQ(Answer(asked, columns), Answer(whole, columns)) << "row " << row << " of " << node.nid;
            EXPECT_EQ(Answer(planned, columns), Answer(whole, columns)) << "planned row " << row << " of " << node.nid;
            ++rowsCompared;
          }
        }
      }
    }
  }
  EXPECT_GT(rowsCompared, 0u);
}

std::vector<std::string> AllProps(IMAPIProp* object) {
  ULONG count = 0;
  LPSPropValue props = nullptr;
  object->GetProps(nullptr, MAPI_UNICODE, &count, &props);
  std::vector<std::string> out;
  for (ULONG i = 0; i < count; ++i) out.push_back(Describe(props[i]));
  MAPIFreeBuffer(props);
  return out;
}

// A message opened through its folder after its row was read (and so from the context the row
// read) has every property of the same message opened through the store alone.
TEST(PstContentsRows, MessagesOpenedAfterTheirRowsEqualThoseOpenedAlone) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  std::size_t compared = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    WalkMessages(path, 1000, [&](WalkedMessage& walked) {
      ULONG type = 0;
      ComPtr<IUnknown> alone;
      auto* entry = reinterpret_cast<LPENTRYID>(walked.entryId.data());
      EXPECT_EQ(walked.store->OpenEntry(static_cast<ULONG>(walked.entryId.size()), entry, nullptr, 0, &type, alone.put()),
                S_OK);
      if (!alone) return false;
      EXPECT_EQ(AllProps(walked.Message()), AllProps(static_cast<IMessage*>(alone.get())));
      ++compared;
      return true;
    });
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace Morwick::platform::pst
