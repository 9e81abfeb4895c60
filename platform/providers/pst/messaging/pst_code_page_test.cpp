// 8-bit text is read in the code page its message implies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/mapi/mapi_calls.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/messaging/pst_service.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

// The language part of a locale is not enough to choose by: 0x0804, 0x0404 and 0x0C04 all have
// 0x04 in their low ten bits, yet the first gives 936 and the other two 950.
TEST(PstCodePage, LocalesGiveTheirAnsiCodePages) {
  struct Case {
    ULONG lcid;
    ULONG codePage;
  };
  for (const Case& c : {Case{0x0411, 932}, Case{0x0804, 936}, Case{0x0404, 950}, Case{0x0C04, 950},
                        Case{0x0412, 949}, Case{0x0419, 1251}, Case{0x0405, 1250}, Case{0x0408, 1253},
                        Case{0x041F, 1254}, Case{0x040D, 1255}, Case{0x0401, 1256}, Case{0x0409, 1252},
                        Case{0x0407, 1252}, Case{0x041E, 874}})
    EXPECT_EQ(CodePageOfLocale(c.lcid), c.codePage) << std::hex << c.lcid;
}

// The display name of the one contact of a store, as UTF-16; `codePage` is the service's
// setting for 8-bit text, 0 for none.
std::u16string ContactName(const std::filesystem::path& path, ULONG codePage = 0) {
  PropertyBag settings;
  const std::string s = path.string();
  settings.Set(PR_PST_PATH_W, std::u16string(s.begin(), s.end()));
  // With 0 the property is left out altogether, so that the contact's locale decides.
  if (codePage != 0) settings.Set(PR_PST_ANSI_CODEPAGE, static_cast<std::int32_t>(codePage));
  std::vector<ProviderStore> stores;
  // A failed logon reads as an empty name, the same as a store in which no name is found.
  if (LogonFile(settings, 0, 0, stores) != S_OK) return {};
  IMsgStore* store = stores[0].store.get();
  // Depth-first to the first message of the store.
  std::function<std::u16string(IMAPIFolder*)> first = [&](IMAPIFolder* folder) -> std::u16string {
    // A folder's own messages come first, then its subfolders.
    for (bool hierarchy : {false, true}) {
      ComPtr<IMAPITable> table;
      if (hierarchy) folder->GetHierarchyTable(0, table.put());
      else folder->GetContentsTable(0, table.put());
      LPSRowSet rows = nullptr;
      table->QueryRows(1000, 0, &rows);
      std::u16string found;
      for (ULONG r = 0; r < rows->cRows && found.empty(); ++r) {
        // No columns were set, so the entry id is searched for among the table's default ones.
        for (ULONG c = 0; c < rows->aRow[r].cValues; ++c) {
          const SPropValue& v = rows->aRow[r].lpProps[c];
          if (v.ulPropTag != PR_ENTRYID) continue;
          ULONG type = 0;
          ComPtr<IUnknown> object;
          // An entry that does not open is passed over and the walk goes on with the next.
          if (store->OpenEntry(v.Value.bin.cb, reinterpret_cast<LPENTRYID>(v.Value.bin.lpb), nullptr, 0, &type,
                               object.put()) != S_OK)
            continue;
          if (type == MAPI_FOLDER) {
            // Descends into the subfolder; a name found there ends the row loops of all the
            // folders above it.
            found = first(static_cast<IMAPIFolder*>(object.get()));
          } else {
            SPropTagArray tags{1, {PR_DISPLAY_NAME_W}};
            ULONG count = 0;
            LPSPropValue values = nullptr;
            static_cast<IMessage*>(object.get())->GetProps(&tags, MAPI_UNICODE, &count, &values);
            // One tag was asked for, so values[0] is its answer. A missing name comes back with
            // type PT_ERROR and has no string to read.
            if (PROP_TYPE(values[0].ulPropTag) == PT_UNICODE) found = values[0].Value.lpszW;
            MAPIFreeBuffer(values);
          }
        }
      }
      // The name found is a copy, so the rows can go before it is returned.
      FreeProws(rows);
      if (!found.empty()) return found;
    }
    return {};
  };
  ULONG type = 0;
  ComPtr<IUnknown> root;
  // An empty entry id opens the store's root folder.
  store->OpenEntry(0, nullptr, nullptr, 0, &type, root.put());
  return first(static_cast<IMAPIFolder*>(root.get()));
}

TEST(PstCodePage, AnsiStoreReadsLikeItsUnicodeTwin) {
  const auto ansi = SamplePstFile("ansi-japanese-contact.pst");
  const auto unicode = SamplePstFile("unicode-japanese-contact.pst");
  if (ansi.empty() || unicode.empty()) TESSALY_SKIP_OR_FAIL() << "samples absent";
  const std::u16string expected = ContactName(unicode);
  // Two failed reads would both be empty and compare equal, so the expected name must have text.
  ASSERT_FALSE(expected.empty());
  // Japanese text, which only code page 932 (from the contact's locale) decodes.
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](char16_t c) { return c > 0x3000; }));
  EXPECT_EQ(ContactName(ansi), expected);
}

// A code page the profile's service names for the store wins over the one the locale implies.
TEST(PstCodePage, TheServicesCodePageComesBeforeTheLocale) {
  const auto ansi = SamplePstFile("ansi-japanese-contact.pst");
  if (ansi.empty()) TESSALY_SKIP_OR_FAIL() << "sample absent";
  const std::u16string japanese = ContactName(ansi);
  // The same bytes read differently: 83 41 is one katakana letter in code page 932, but U+0453
  // followed by a Latin A in 1251.
  const std::u16string cyrillic = ContactName(ansi, 1251);
  EXPECT_NE(cyrillic, japanese);
  EXPECT_TRUE(std::any_of(cyrillic.begin(), cyrillic.end(), [](char16_t c) { return c >= 0x0400 && c < 0x0500; }));
  // The setting belongs to one logon: without it the next one goes by the locale again.
  EXPECT_EQ(ContactName(ansi), japanese);
}

}  // namespace
}  // namespace Morwick::platform::pst
