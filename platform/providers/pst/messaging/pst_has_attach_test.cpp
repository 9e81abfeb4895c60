// Messages of real stores answer PR_HASATTACH, on the message and in its folder's contents
// table, since the writers read attachments only when it is true.
#include <gtest/gtest.h>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/mapi/unknown_impl.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

struct Counts {
  int messages = 0, withAttachments = 0, answered = 0, agreeing = 0, rowsAgreeing = 0;
};

bool BoolProp(IMAPIProp* object, ULONG tag, bool& value) {
  SPropTagArray tags{1, {tag}};
  ULONG count = 0;
  LPSPropValue props = nullptr;
  const bool ok = SUCCEEDED(object->GetProps(&tags, 0, &count, &props)) && props != nullptr &&
                  PROP_TYPE(props[0].ulPropTag) == PT_BOOLEAN;
  if (ok) value = props[0].Value.b != 0;
  MAPIFreeBuffer(props);
  return ok;
}

ULONG AttachmentRows(IMessage* message) {
  ComPtr<IMAPITable> table;
  ULONG rows = 0;
  if (message->GetAttachmentTable(0, table.put()) == S_OK) table->GetRowCount(0, &rows);
  return rows;
}

void CountFolder(IMsgStore* store, IMAPIFolder* folder, Counts& counts) {
  ComPtr<IMAPITable> contents;
  ASSERT_EQ(folder->GetContentsTable(0, contents.put()), S_OK);
  SizedSPropTagArray(2, columns) = {2, {PR_ENTRYID, PR_HASATTACH}};
  ASSERT_EQ(contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(contents->QueryRows(100000, 0, &rows), S_OK);
  for (ULONG r = 0; r < rows->cRows; ++r) {
    const SPropValue* props = rows->aRow[r].lpProps;
    ULONG type = 0;
    ComPtr<IUnknown> object;
    if (store->OpenEntry(props[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(props[0].Value.bin.lpb), nullptr, 0,
                         &type, object.put()) != S_OK)
      continue;
    auto* message = static_cast<IMessage*>(object.get());
    const bool hasRows = AttachmentRows(message) > 0;
    ++counts.messages;
    if (hasRows) ++counts.withAttachments;
    bool answer = false;
    if (BoolProp(message, PR_HASATTACH, answer)) {
      ++counts.answered;
      // A message may flag attachments it no longer holds, never the other way round.
      if (answer || !hasRows) ++counts.agreeing;
    }
    if (PROP_TYPE(props[1].ulPropTag) == PT_BOOLEAN && (props[1].Value.b != 0) == answer) ++counts.rowsAgreeing;
  }
  FreeProws(rows);

  ComPtr<IMAPITable> hierarchy;
  ASSERT_EQ(folder->GetHierarchyTable(0, hierarchy.put()), S_OK);
  SizedSPropTagArray(1, idOnly) = {1, {PR_ENTRYID}};
  ASSERT_EQ(hierarchy->SetColumns(reinterpret_cast<LPSPropTagArray>(&idOnly), 0), S_OK);
  ASSERT_EQ(hierarchy->QueryRows(100000, 0, &rows), S_OK);
  for (ULONG r = 0; r < rows->cRows; ++r) {
    const SBinary& id = rows->aRow[r].lpProps[0].Value.bin;
    ULONG type = 0;
    ComPtr<IUnknown> sub;
    if (folder->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, 0, &type, sub.put()) == S_OK)
      CountFolder(store, static_cast<IMAPIFolder*>(sub.get()), counts);
  }
  FreeProws(rows);
}

TEST(PstHasAttach, EveryMessageOfTheSamplesAnswersItAndNoneWithAttachmentsSaysFalse) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  Counts total;
  for (const auto& path : files) {
    if (path.filename() == "password-protected.pst") continue;
    PropertyBag settings;
    const std::string text = path.string();
    settings.Set(PR_PST_PATH_W, std::u16string(text.begin(), text.end()));
    std::vector<ProviderStore> stores;
    ASSERT_EQ(ConfigureFile(settings, 0, 0), S_OK) << path;
    ASSERT_EQ(LogonFile(settings, 0, 0, stores), S_OK) << path;
    ASSERT_EQ(stores.size(), 1u);
    ULONG type = 0;
    ComPtr<IUnknown> root;
    ASSERT_EQ(stores[0].store->OpenEntry(0, nullptr, nullptr, 0, &type, root.put()), S_OK) << path;
    CountFolder(stores[0].store.get(), static_cast<IMAPIFolder*>(root.get()), total);
  }
  ASSERT_GT(total.withAttachments, 0);
  EXPECT_EQ(total.answered, total.messages);
  EXPECT_EQ(total.agreeing, total.messages);
  EXPECT_EQ(total.rowsAgreeing, total.messages);
}

}  // namespace
}  // namespace Morwick::platform::pst
