/*
 * Tests the IMAPITable that CreateTable builds over a row source, and the shared one from
 * NewEmptyTable, through their public methods. Small sources take the place of a provider: some
 * count their reads or plans, one fails a chosen row, one reads a second table inside its own
 * ReadRow. A typical test builds a table, changes it with SeekRow, SortTable, Restrict or
 * SetColumns, then reads it with QueryRows and compares row ids. RowIds and ReadAll take the id
 * from the first column, so a table read through them needs PR_ROWID there.
 */
#include "platform/mapi/table.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <optional>
#include <span>
#include <string>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_testutil.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform {
namespace {

using testing::RowsPtr;
using testing::SortOrder;
using testing::TagArray;

// The narrow form of the subject. Rows that hold it make the table convert bytes through a code
// page when PR_SUBJECT_W is asked for.
constexpr ULONG PR_SUBJECT_A = PROP_TAG(PT_STRING8, 0x0037);

// A null subject or content id leaves the property out of the bag, so the row lacks it altogether
// instead of holding an empty string.
PropertyBag Row(int id, const char16_t* subject = nullptr, const char16_t* contentId = nullptr) {
  PropertyBag bag;
  bag.Set(PR_ROWID, std::int32_t{id});
  if (subject != nullptr) bag.Set(PR_SUBJECT_W, std::u16string(subject));
  if (contentId != nullptr) bag.Set(PR_ATTACH_CONTENT_ID_W, std::u16string(contentId));
  return bag;
}

// Counts reads, and fails the rows it is told to, like a provider over a damaged file.
class CountingSource : public TableRowSource {
 public:
  // No index reaches SIZE_MAX, so by default no row is made to fail.
  CountingSource(std::vector<PropertyBag> rows, std::size_t failing = SIZE_MAX)
      : rows_(std::move(rows)), failing_(failing) {}
  std::size_t RowCount() const override { return rows_.size(); }
  bool ReadRow(std::size_t index, PropertyBag& row) const override {
    // Counted before the checks, so a failed read counts as well. The counter is mutable because
    // ReadRow is const.
    ++reads;
    if (index == failing_ || index >= rows_.size()) return false;
    row = rows_[index];
    return true;
  }
  mutable std::atomic<int> reads{0};

 private:
  std::vector<PropertyBag> rows_;
  std::size_t failing_;
};

// The columns are fixed here: until a test calls SetColumns, lpProps[0] is the row id and
// lpProps[1] the subject.
ComPtr<IMAPITable> MakeTable(std::vector<PropertyBag> rows, std::shared_ptr<FaultPlan> faults = nullptr) {
  return ComPtr<IMAPITable>(CreateTable(std::make_shared<VectorRowSource>(std::move(rows)),
                                        {PR_ROWID, PR_SUBJECT_W}, std::move(faults)));
}

std::vector<int> RowIds(const SRowSet& rows) {
  std::vector<int> ids;
  for (ULONG i = 0; i < rows.cRows; ++i) {
    const SPropValue& v = rows.aRow[i].lpProps[0];
    // An error in the id column becomes -1, which no test row uses as its id, so an unreadable row
    // cannot pass for a real one.
    ids.push_back(PROP_TYPE(v.ulPropTag) == PT_ERROR ? -1 : v.Value.l);
  }
  return ids;
}

// The whole table from the cursor on, one row at a time, as the library reads it.
std::vector<int> ReadAll(IMAPITable* table) {
  std::vector<int> ids;
  for (;;) {
    LPSRowSet rows = nullptr;
    // EXPECT is used because googletest's ASSERT macros need a function returning void. After a
    // failure the loop still ends if rows stayed null, through the check below.
    EXPECT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    RowsPtr owner(rows);
    if (rows == nullptr || rows->cRows == 0) break;
    const auto batch = RowIds(*rows);
    ids.insert(ids.end(), batch.begin(), batch.end());
  }
  return ids;
}

// Ids 0 to 4, none with a subject, so an id is also the row's position in the unsorted table.
std::vector<PropertyBag> FiveRows() {
  std::vector<PropertyBag> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(Row(i));
  return rows;
}

TEST(Table, QueryRowsWalksFromTheCursorAndAnswersNoRowsAtTheEnd) {
  auto table = MakeTable(FiveRows());
  std::vector<std::vector<int>> batches;
  // Five rows taken two at a time need three calls. The fourth shows that reading on at the end is
  // S_OK with an empty row set, not an error and not a null pointer.
  for (int i = 0; i < 4; ++i) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
    RowsPtr owner(rows);
    ASSERT_NE(rows, nullptr);
    batches.push_back(RowIds(*rows));
  }
  EXPECT_EQ(batches, (std::vector<std::vector<int>>{{0, 1}, {2, 3}, {4}, {}}));

  // The cursor was left at the end, so without this seek ReadAll would answer nothing.
  ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  EXPECT_EQ(ReadAll(table.get()), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A provider's source sets what each row has into the bag it is given, as the store's tables
// do; what one row had must not show in the next, nor its code page.
class SettingSource : public TableRowSource {
 public:
  struct Cell {
    std::optional<std::string> subject;
    ULONG codePage = 0;  // 0: the row names none
  };
  explicit SettingSource(std::vector<Cell> rows) : rows_(std::move(rows)) {}
  std::size_t RowCount() const override { return rows_.size(); }
  bool ReadRow(std::size_t index, PropertyBag& row) const override {
    if (index >= rows_.size()) return false;
    // VectorRowSource overwrites the whole bag, but this source only adds to it, so anything left
    // over from an earlier row stays visible.
    row.Set(PR_ROWID, static_cast<std::int32_t>(index));
    if (rows_[index].codePage != 0) row.SetCodePage(rows_[index].codePage);
    if (rows_[index].subject) row.Set(PR_SUBJECT_A, *rows_[index].subject);
    return true;
  }

 private:
  std::vector<Cell> rows_;
};

TEST(Table, EachRowOfABatchStartsFromNothing) {
  // Row 1 would repeat row 0's subject if the bag were not emptied. Row 2 would decode 0xE9 as
  // U+0439 if code page 1251 stayed behind, which is what row 3 gets by naming 1251 itself.
  ComPtr<IMAPITable> table(CreateTable(
      std::make_shared<SettingSource>(std::vector<SettingSource::Cell>{
          {"\xCF\xF0", 1251}, {std::nullopt, 0}, {"\xE9", 0}, {"\xE9", 1251}}),
      {PR_ROWID, PR_SUBJECT_W}));
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  RowsPtr owner(rows);
  ASSERT_EQ(rows->cRows, 4u);
  // Any type but PT_UNICODE, such as the error of a missing subject, reads as the marker, so lpszW
  // is not touched when the union holds something else.
  auto subject = [&](ULONG i) {
    const SPropValue& v = rows->aRow[i].lpProps[1];
    return PROP_TYPE(v.ulPropTag) == PT_UNICODE ? std::u16string(v.Value.lpszW) : std::u16string(u"<none>");
  };
  EXPECT_EQ(subject(0), u"\u041F\u0440");
  EXPECT_EQ(subject(1), u"<none>");
  EXPECT_EQ(subject(2), u"\u00E9");  // the default code page, not the row before's
  EXPECT_EQ(subject(3), u"\u0439");
}

TEST(Table, SeekRowMovesWithinTheTableAndReportsTheRowsMoved) {
  auto table = MakeTable(FiveRows());
  struct Step {
    BOOKMARK origin;
    LONG rows;
    LONG sought;
    int next;  // id of the row at the cursor afterwards, -1 at the end
  };
  // The steps share one table and run in order. The cursor goes to 3, back one to 2, then 10
  // forward but stops at the end, so the distance reported is 5 - 2 = 3. Two back from the end is
  // row 3; four back from the beginning moves nothing and reports 0.
  const Step steps[] = {
      {BOOKMARK_BEGINNING, 3, 3, 3}, {BOOKMARK_CURRENT, -1, -1, 2}, {BOOKMARK_CURRENT, 10, 3, -1},
      {BOOKMARK_END, -2, -2, 3},     {BOOKMARK_BEGINNING, -4, 0, 0}, {BOOKMARK_END, 0, 0, -1},
  };
  for (const Step& step : steps) {
    // None of the steps expects 99, so a call that did not write the distance would show.
    LONG sought = 99;
    ASSERT_EQ(table->SeekRow(step.origin, step.rows, &sought), S_OK);
    EXPECT_EQ(sought, step.sought) << step.origin << " " << step.rows;
    LPSRowSet rows = nullptr;
    // The row is read without moving the cursor, because a following BOOKMARK_CURRENT step counts
    // from where this seek left it.
    ASSERT_EQ(table->QueryRows(1, 0x1 /* TBL_NOADVANCE */, &rows), S_OK);
    RowsPtr owner(rows);
    EXPECT_EQ(rows->cRows == 0 ? -1 : RowIds(*rows)[0], step.next) << step.origin << " " << step.rows;
  }
  EXPECT_EQ(table->SeekRow(7, 0, nullptr), MAPI_E_INVALID_BOOKMARK);
}

TEST(Table, NegativeCountReadsTheRowsBeforeTheCursorInTableOrder) {
  auto table = MakeTable(FiveRows());
  ASSERT_EQ(table->SeekRow(BOOKMARK_END, 0, nullptr), S_OK);
  LPSRowSet rows = nullptr;
  // From the end at 5, -2 answers rows 3 and 4 and leaves the cursor at 3. Asking for ten more
  // finds only the three before it, and the last call, at the beginning, answers an empty set with
  // S_OK.
  ASSERT_EQ(table->QueryRows(-2, 0, &rows), S_OK);
  RowsPtr first(rows);
  EXPECT_EQ(RowIds(*rows), (std::vector<int>{3, 4}));
  ASSERT_EQ(table->QueryRows(-10, 0, &rows), S_OK);
  RowsPtr second(rows);
  EXPECT_EQ(RowIds(*rows), (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(table->QueryRows(-1, 0, &rows), S_OK);
  RowsPtr third(rows);
  EXPECT_EQ(rows->cRows, 0u);
}

TEST(Table, RowsAreReadOnlyAsQueryRowsAsksForThem) {
  auto source = std::make_shared<CountingSource>(FiveRows());
  ComPtr<IMAPITable> table(CreateTable(source, {PR_ROWID}));
  ULONG count = 0;
  // Counting comes before the read check below, so a count that read rows would push the number of
  // reads past 2.
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 5u);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
  RowsPtr owner(rows);
  EXPECT_EQ(source->reads, 2);
}

TEST(Table, ColumnsAreAnsweredLikeGetProps) {
  std::vector<PropertyBag> rows = {Row(0, u"first"), Row(1)};
  PropertyBag narrow;
  narrow.SetCodePage(1252);
  narrow.Set(PR_ROWID, std::int32_t{2});
  // In code page 1252, set on this bag, 0xFC and 0xDF are U+00FC and U+00DF. The table is asked
  // for PR_SUBJECT_W, so this row passes only if the bytes are converted.
  narrow.Set(PR_SUBJECT_A, std::string("gr\xFC\xDF"));
  rows.push_back(narrow);
  auto table = MakeTable(rows);
  TagArray columns{PR_SUBJECT_W, PR_MESSAGE_FLAGS};
  ASSERT_EQ(table->SetColumns(columns.get(), 0), S_OK);
  LPSRowSet set = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &set), S_OK);
  RowsPtr owner(set);
  ASSERT_EQ(set->cRows, 3u);
  for (ULONG i = 0; i < 3; ++i) {
    // A property the row lacks neither shortens the row nor fails the call. Its place is kept by
    // an entry with the same property id, the type PT_ERROR and the error code as its value.
    ASSERT_EQ(set->aRow[i].cValues, 2u);
    EXPECT_EQ(set->aRow[i].lpProps[1].ulPropTag, CHANGE_PROP_TYPE(PR_MESSAGE_FLAGS, PT_ERROR));
    EXPECT_EQ(set->aRow[i].lpProps[1].Value.err, MAPI_E_NOT_FOUND);
  }
  EXPECT_EQ(std::u16string(set->aRow[0].lpProps[0].Value.lpszW), u"first");
  EXPECT_EQ(PROP_TYPE(set->aRow[1].lpProps[0].ulPropTag), PT_ERROR);
  EXPECT_EQ(std::u16string(set->aRow[2].lpProps[0].Value.lpszW), u"gr\u00FC\u00DF");
}

TEST(Table, UnreadableRowsAnswerEveryColumnAsCorrupt) {
  // Index 1 is the row that fails, with a good row on either side of it.
  auto source = std::make_shared<CountingSource>(FiveRows(), 1);
  ComPtr<IMAPITable> table(CreateTable(source, {PR_ROWID, PR_SUBJECT_W}));
  LPSRowSet set = nullptr;
  ASSERT_EQ(table->QueryRows(3, 0, &set), S_OK);
  RowsPtr owner(set);
  ASSERT_EQ(set->cRows, 3u);
  // The call itself succeeds with all three rows. In the failed one even PR_ROWID is an error, and
  // the code is MAPI_E_CORRUPT_DATA where a merely missing value gives MAPI_E_NOT_FOUND.
  for (ULONG c = 0; c < 2; ++c) {
    EXPECT_EQ(PROP_TYPE(set->aRow[1].lpProps[c].ulPropTag), PT_ERROR);
    EXPECT_EQ(set->aRow[1].lpProps[c].Value.err, MAPI_E_CORRUPT_DATA);
  }
  // Reading goes on after the failure, and the next row keeps its own position.
  EXPECT_EQ(set->aRow[2].lpProps[0].Value.l, 2);
}

// One sort to try: the keys, the first weighing most, and the row ids expected from the top
// afterwards.
struct SortCase {
  const char* name;
  std::vector<SSortOrder> keys;
  std::vector<int> expected;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class TableSort : public ::testing::TestWithParam<SortCase> {};

// Ids 0..5: subjects b, A, (none), a, c, (none); content ids on 1, 3 and 4.
std::vector<PropertyBag> SortRows() {
  return {Row(0, u"b"), Row(1, u"A", u"img1"), Row(2), Row(3, u"a", u"img0"), Row(4, u"c", u"img2"), Row(5)};
}

TEST_P(TableSort, OrdersRowsWithMissingValuesBelowEveryValue) {
  const SortCase& c = GetParam();
  auto table = MakeTable(SortRows());
  // An SSortOrderSet is three counts followed by its keys, and a key is two ULONGs, so the vector
  // lays the structure out by hand for any number of keys. One key gives {1, 0, 0, tag, order};
  // the second and third counts stay zero because nothing is grouped.
  std::vector<ULONG> storage = {static_cast<ULONG>(c.keys.size()), 0, 0};
  for (const SSortOrder& key : c.keys) {
    storage.push_back(key.ulPropTag);
    storage.push_back(key.ulOrder);
  }
  ASSERT_EQ(table->SortTable(reinterpret_cast<LPSSortOrderSet>(storage.data()), 0), S_OK);
  // There is no seek before this read, so the sort itself must have put the cursor at the
  // beginning.
  EXPECT_EQ(ReadAll(table.get()), c.expected);
}

// Without case, ids 1 (A) and 3 (a) tie, as do 2 and 5, which have no subject. Descending turns
// the groups round but not the rows inside them: 4, 0, then 1, 3, then 2, 5. Adding the row id in
// descending order as second key flips both pairs, which gives 5, 2, 3, 1, 0, 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableSort,
    ::testing::Values(
        // Text sorts without regard to case; equal keys keep the source order.
        SortCase{"AscendingMissingFirst", {{PR_SUBJECT_W, TABLE_SORT_ASCEND}}, {2, 5, 1, 3, 0, 4}},
        SortCase{"DescendingMissingLast", {{PR_SUBJECT_W, TABLE_SORT_DESCEND}}, {4, 0, 1, 3, 2, 5}},
        SortCase{"DescendingContentIdPutsThoseWithOneFirst",
                 {{PR_ATTACH_CONTENT_ID_W, TABLE_SORT_DESCEND}}, {4, 1, 3, 0, 2, 5}},
        SortCase{"SecondKeyBreaksTies",
                 {{PR_SUBJECT_W, TABLE_SORT_ASCEND}, {PR_ROWID, TABLE_SORT_DESCEND}}, {5, 2, 3, 1, 0, 4}},
        SortCase{"AbsentColumnKeepsTableOrder",
                 {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}, {0, 1, 2, 3, 4, 5}},
        SortCase{"NoKeysRestoresTableOrder", {}, {0, 1, 2, 3, 4, 5}},
        SortCase{"Numbers", {{PR_ROWID, TABLE_SORT_DESCEND}}, {5, 4, 3, 2, 1, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(Table, SortReadsEachRowOnceAndRewindsTheCursor) {
  auto source = std::make_shared<CountingSource>(SortRows());
  ComPtr<IMAPITable> table(CreateTable(source, {PR_ROWID}));
  // Moves the cursor off the beginning, so that a sort which left it alone would be noticed below.
  ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 4, nullptr), S_OK);
  SortOrder order{{PR_SUBJECT_W, TABLE_SORT_ASCEND}};
  ASSERT_EQ(table->SortTable(order.get(), 0), S_OK);
  // Six rows and six reads: the comparisons must work on keys already fetched and not go back to
  // the source. This is checked before ReadAll, which adds reads of its own.
  EXPECT_EQ(source->reads, 6);
  // Rows 2 and 5 have no subject and sort lowest; 2 comes first in the source.
  EXPECT_EQ(ReadAll(table.get()).front(), 2);
}

TEST(Table, SortRejectsWhatItCannotDo) {
  auto table = MakeTable(SortRows());
  EXPECT_EQ(table->SortTable(nullptr, 0), MAPI_E_INVALID_PARAMETER);
  SortOrder badOrder{{PR_SUBJECT_W, 7}};
  EXPECT_EQ(table->SortTable(badOrder.get(), 0), MAPI_E_INVALID_PARAMETER);
  // The multi-valued key is well formed but cannot be sorted on, so its code differs from that of
  // the malformed ones around it.
  SortOrder multi{{PROP_TAG(PT_MV_UNICODE, 0x8001), TABLE_SORT_ASCEND}};
  EXPECT_EQ(table->SortTable(multi.get(), 0), MAPI_E_TOO_COMPLEX);
  SortOrder badType{{PROP_TAG(0x0ABC, 0x0037), TABLE_SORT_ASCEND}};
  EXPECT_EQ(table->SortTable(badType.get(), 0), MAPI_E_INVALID_PARAMETER);
  SortOrder fine{{PR_SUBJECT_W, TABLE_SORT_ASCEND}};
  // The key is a good one, so only the flag can be the reason for refusing.
  EXPECT_EQ(table->SortTable(fine.get(), 0x100), MAPI_E_UNKNOWN_FLAGS);
}

// One restriction to try: the match level with its modifiers, the text sought in PR_SENDER_NAME_W,
// and the ids of the rows that should remain.
struct RestrictCase {
  const char* name;
  ULONG fuzzy;
  const char16_t* text;
  std::vector<int> expected;
};

void PrintTo(const RestrictCase& c, std::ostream* os) { *os << c.name; }

class TableRestrict : public ::testing::TestWithParam<RestrictCase> {};

std::vector<PropertyBag> SenderRows() {
  std::vector<PropertyBag> rows;
  // The row with no sender, id 2, must not match any text.
  const char16_t* senders[] = {u"Anna Smith", u"SMITHERS", nullptr, u"John Blacksmith", u"smith"};
  for (int i = 0; i < 5; ++i) {
    PropertyBag bag;
    bag.Set(PR_ROWID, std::int32_t{i});
    if (senders[i] != nullptr) bag.Set(PR_SENDER_NAME_W, std::u16string(senders[i]));
    rows.push_back(bag);
  }
  return rows;
}

// The result points at value, and value points at its text, so both must stay alive until Restrict
// has returned.
SRestriction Content(ULONG fuzzy, SPropValue& value) {
  SRestriction r{};
  r.rt = RES_CONTENT;
  r.res.resContent = {fuzzy, PR_SENDER_NAME_W, &value};
  return r;
}

TEST_P(TableRestrict, KeepsTheRowsWhoseTextMatches) {
  const RestrictCase& c = GetParam();
  auto table = MakeTable(SenderRows());
  // A writable copy is needed, since the text is overwritten after the call.
  std::u16string text(c.text);
  SPropValue value{};
  value.ulPropTag = PR_SENDER_NAME_W;
  value.Value.lpszW = text.data();
  SRestriction r = Content(c.fuzzy, value);
  ASSERT_EQ(table->Restrict(&r, 0), S_OK);
  // The length stays the same, so the characters are replaced in the same buffer. A table that had
  // kept the pointer would now look for '#' and find no row.
  text.assign(text.size(), u'#');  // the table keeps its own copy
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  // The count covers only the rows that pass the restriction, and it is right before any row has
  // been queried.
  EXPECT_EQ(count, c.expected.size());
  EXPECT_EQ(ReadAll(table.get()), c.expected);
}

// Ignoring case, "smith" occurs in every sender name, so ids 0, 1, 3 and 4 remain. With case, only
// "John Blacksmith" and "smith" hold it. As a prefix it loses 0 and 3, where it comes later in the
// name, and as a full string it fits only id 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRestrict,
    ::testing::Values(RestrictCase{"SubstringIgnoringCase", FL_SUBSTRING | FL_IGNORECASE, u"smith", {0, 1, 3, 4}},
                      RestrictCase{"SubstringWithCase", FL_SUBSTRING, u"smith", {3, 4}},
                      RestrictCase{"PrefixIgnoringCase", FL_PREFIX | FL_IGNORECASE, u"smith", {1, 4}},
                      RestrictCase{"FullStringWithCase", FL_FULLSTRING, u"smith", {4}},
                      RestrictCase{"FullStringIgnoringCase", FL_FULLSTRING | FL_IGNORECASE, u"SMITH", {4}},
                      RestrictCase{"NothingMatches", FL_SUBSTRING, u"jones", {}}),
    [](const auto& info) { return info.param.name; });

TEST(Table, RestrictionAndSortCombineAndANullRestrictionRemovesIt) {
  auto table = MakeTable(SenderRows());
  SPropValue value{};
  // A narrow value against a Unicode column: MakeContentFilter decodes it to UTF-16 before the
  // filter is built.
  value.ulPropTag = PROP_TAG(PT_STRING8, PROP_ID(PR_SENDER_NAME_W));
  char text[] = "SMITH";
  value.Value.lpszA = text;
  SRestriction r = Content(FL_SUBSTRING | FL_IGNORECASE, value);
  ASSERT_EQ(table->Restrict(&r, 0), S_OK);
  SortOrder order{{PR_ROWID, TABLE_SORT_DESCEND}};
  ASSERT_EQ(table->SortTable(order.get(), 0), S_OK);
  // The sort came after the restriction and did not lift it: row 2, without a sender, is still
  // left out.
  EXPECT_EQ(ReadAll(table.get()), (std::vector<int>{4, 3, 1, 0}));
  ASSERT_EQ(table->Restrict(nullptr, 0), S_OK);
  // Lifting the restriction keeps the descending order, so row 2 returns between 3 and 1. The
  // previous ReadAll had left the cursor at the end, so Restrict must have rewound it too.
  EXPECT_EQ(ReadAll(table.get()), (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(Table, RestrictRefusesWhatItCannotApply) {
  auto table = MakeTable(SenderRows());
  SPropValue number{};
  // The column is a number, and its type alone causes the refusal; MakeContentFilter does not
  // compare it with the value's type.
  number.ulPropTag = PR_ROWID;
  SRestriction onNumber{};
  onNumber.rt = RES_CONTENT;
  onNumber.res.resContent = {FL_SUBSTRING, PR_ROWID, &number};
  EXPECT_EQ(table->Restrict(&onNumber, 0), MAPI_E_TOO_COMPLEX);
  SRestriction andRes{};
  // The rest of the structure stays zeroed, since MakeRowFilter looks at the kind of restriction
  // before anything else.
  andRes.rt = RES_AND;
  EXPECT_EQ(table->Restrict(&andRes, 0), MAPI_E_TOO_COMPLEX);
  SRestriction noValue{};
  noValue.rt = RES_CONTENT;
  // The column could be matched here, but without a value the restriction is malformed, hence the
  // other error code.
  noValue.res.resContent = {FL_SUBSTRING, PR_SENDER_NAME_W, nullptr};
  EXPECT_EQ(table->Restrict(&noValue, 0), MAPI_E_INVALID_PARAMETER);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 5u);  // a refused restriction leaves the table as it was
}

TEST(Table, ConsultsItsFaultPlanOnEveryCallAndEveryValue) {
  // The test keeps its own pointer to the plan, so faults added after the table was made still
  // reach it.
  auto faults = std::make_shared<FaultPlan>();
  auto table = MakeTable({Row(0, u"s"), Row(1, u"t")}, faults);
  // The 1 limits the failure to one call: the first QueryRows fails and the second goes through.
  faults->FailCall("QueryRows", MAPI_E_CALL_FAILED, 1);
  faults->DropProperty(PR_SUBJECT_W);
  LPSRowSet rows = nullptr;
  EXPECT_EQ(table->QueryRows(1, 0, &rows), MAPI_E_CALL_FAILED);
  EXPECT_EQ(rows, nullptr);
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  RowsPtr owner(rows);
  EXPECT_EQ(rows->aRow[0].lpProps[0].Value.l, 0);  // the failed call did not move the cursor
  // Row 0 does have a subject, but a dropped property is answered like a missing one, while the id
  // beside it still comes through.
  EXPECT_EQ(PROP_TYPE(rows->aRow[0].lpProps[1].ulPropTag), PT_ERROR);
  // The remaining methods each get one failure under their own name. The arguments used below are
  // good ones, so MAPI_E_NO_SUPPORT can only come from the plan.
  for (const char* call : {"SetColumns", "GetRowCount", "SeekRow", "Restrict", "SortTable"})
    faults->FailCall(call, MAPI_E_NO_SUPPORT, 1);
  TagArray columns{PR_ROWID};
  SortOrder order{{PR_ROWID, TABLE_SORT_ASCEND}};
  ULONG count = 0;
  EXPECT_EQ(table->SetColumns(columns.get(), 0), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(table->GetRowCount(0, &count), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(table->Restrict(nullptr, 0), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(table->SortTable(order.get(), 0), MAPI_E_NO_SUPPORT);
}

TEST(Table, RejectsBadArguments) {
  auto table = MakeTable(FiveRows());
  LPSRowSet rows = nullptr;
  EXPECT_EQ(table->QueryRows(1, 0, nullptr), MAPI_E_INVALID_PARAMETER);
  // A count of zero is a bad argument, not a request for an empty row set.
  EXPECT_EQ(table->QueryRows(0, 0, &rows), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(table->QueryRows(1, 0x10, &rows), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(table->GetRowCount(0, nullptr), MAPI_E_INVALID_PARAMETER);
  ULONG count = 0;
  EXPECT_EQ(table->GetRowCount(1, &count), MAPI_E_UNKNOWN_FLAGS);
  EXPECT_EQ(table->SetColumns(nullptr, 0), MAPI_E_INVALID_PARAMETER);
  // An array without tags is refused like a null one, so a table cannot end up with no columns.
  TagArray empty{};
  EXPECT_EQ(table->SetColumns(empty.get(), 0), MAPI_E_INVALID_PARAMETER);
  TagArray badType{PROP_TAG(0x0ABC, 0x0037)};
  EXPECT_EQ(table->SetColumns(badType.get(), 0), MAPI_E_INVALID_PARAMETER);
  LPVOID iface = nullptr;
  ASSERT_EQ(table->QueryInterface(IID_IMAPITable, &iface), S_OK);
  // A successful QueryInterface gives the caller a reference, which is released here.
  static_cast<IUnknown*>(iface)->Release();
  // iface still holds the pointer from the first query, so the null check that follows proves that
  // a refusal clears it.
  EXPECT_EQ(table->QueryInterface(IID_IMessage, &iface), E_NOINTERFACE);
  EXPECT_EQ(iface, nullptr);
}

TEST(Table, AnEmptyTableAnswersNoRows) {
  // A null source is allowed and makes a table without rows.
  ComPtr<IMAPITable> table(CreateTable(nullptr, {PR_ROWID}));
  EXPECT_EQ(ReadAll(table.get()), std::vector<int>{});
  // Starts at 9 so that a count left unwritten is not mistaken for zero.
  ULONG count = 9;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 0u);
}


// What one call of a table answered, to hold two tables' answers side by side.
struct CallAnswer {
  HRESULT hr = S_OK;
  long value = -1;  // the rows answered, the count, or the rows sought; -1 when none
  friend bool operator==(const CallAnswer&, const CallAnswer&) = default;
  friend std::ostream& operator<<(std::ostream& out, const CallAnswer& a) {
    // Only the result code is wanted in hexadecimal; the base is switched back so that the value
    // prints in decimal.
    return out << std::hex << a.hr << std::dec << '/' << a.value;
  }
};

// The same bit that the SeekRow test passes as a literal.
constexpr ULONG kNoAdvance = 0x00000001;

struct EmptyTableCase {
  const char* name;
  // A plain function pointer is enough, because the lambdas in the table below capture nothing.
  CallAnswer (*call)(IMAPITable& table);
};

// The value separates an empty row set, which gives 0, from none handed out at all, which gives
// -1.
CallAnswer Rows(IMAPITable& table, LONG count, ULONG flags) {
  LPSRowSet rows = nullptr;
  const HRESULT hr = table.QueryRows(count, flags, &rows);
  RowsPtr owner(rows);
  return {hr, rows != nullptr ? static_cast<long>(rows->cRows) : -1};
}

// Calls made in the order a writer makes them, good and bad, each also after the ones before.
const EmptyTableCase kEmptyTableCases[] = {
    {"rows", [](IMAPITable& t) { return Rows(t, 10, 0); }},
    {"rows backwards", [](IMAPITable& t) { return Rows(t, -3, kNoAdvance); }},
    {"no count", [](IMAPITable& t) { return Rows(t, 0, 0); }},
    {"unknown query flag", [](IMAPITable& t) { return Rows(t, 1, 0x10); }},
    {"no row set", [](IMAPITable& t) { return CallAnswer{t.QueryRows(1, 0, nullptr)}; }},
    {"columns",
     [](IMAPITable& t) {
       TagArray columns{PR_ROWID, PR_SUBJECT_W};
       return CallAnswer{t.SetColumns(columns.get(), 0)};
     }},
    {"no columns", [](IMAPITable& t) { return CallAnswer{t.SetColumns(nullptr, 0)}; }},
    {"instance column",
     [](IMAPITable& t) {
       // MV_INSTANCE asks for a row per value of a multi-valued property. The answer is not
       // spelled out here; both tables just have to agree on it.
       TagArray columns{PROP_TAG(PT_MV_UNICODE | MV_INSTANCE, 0x8001)};
       return CallAnswer{t.SetColumns(columns.get(), 0)};
     }},
    {"bad column type",
     [](IMAPITable& t) {
       TagArray columns{PROP_TAG(0x0ABC, 0x0037)};
       return CallAnswer{t.SetColumns(columns.get(), 0)};
     }},
    {"count",
     [](IMAPITable& t) {
       // The starting 7 ends up in the answer if the call does not write the count, so a
       // difference in that between the two tables would show as well.
       ULONG count = 7;
       const HRESULT hr = t.GetRowCount(0, &count);
       return CallAnswer{hr, static_cast<long>(count)};
     }},
    {"count with a flag",
     [](IMAPITable& t) {
       // Only the result code is kept here, so the value stays at -1 whatever happens to count.
       ULONG count = 7;
       return CallAnswer{t.GetRowCount(1, &count)};
     }},
    {"seek from the end",
     [](IMAPITable& t) {
       // With no rows the beginning and the end are the same place, so the distance reported
       // matters as much as the result code.
       LONG sought = 7;
       const HRESULT hr = t.SeekRow(BOOKMARK_END, -4, &sought);
       return CallAnswer{hr, sought};
     }},
    {"seek from the cursor",
     [](IMAPITable& t) {
       LONG sought = 7;
       const HRESULT hr = t.SeekRow(BOOKMARK_CURRENT, 5, &sought);
       return CallAnswer{hr, sought};
     }},
    {"seek from a bookmark it never gave", [](IMAPITable& t) { return CallAnswer{t.SeekRow(99, 0, nullptr)}; }},
    {"sort",
     [](IMAPITable& t) {
       SortOrder order{{PR_SUBJECT_W, TABLE_SORT_DESCEND}};
       return CallAnswer{t.SortTable(order.get(), 0)};
     }},
    {"sort on many values",
     [](IMAPITable& t) {
       SortOrder order{{PROP_TAG(PT_MV_UNICODE, 0x8001), TABLE_SORT_ASCEND}};
       return CallAnswer{t.SortTable(order.get(), 0)};
     }},
    {"sort in no order",
     [](IMAPITable& t) {
       SortOrder order{{PR_SUBJECT_W, 7}};
       return CallAnswer{t.SortTable(order.get(), 0)};
     }},
    {"no sort", [](IMAPITable& t) { return CallAnswer{t.SortTable(nullptr, 0)}; }},
    {"restriction it cannot apply",
     [](IMAPITable& t) {
       SRestriction both{};
       both.rt = RES_AND;
       return CallAnswer{t.Restrict(&both, 0)};
     }},
    {"restriction on text",
     [](IMAPITable& t) {
       SPropValue value{};
       value.ulPropTag = PR_SUBJECT_W;
       // The structure wants a pointer to writable text, hence the cast. The literal lives as long
       // as the program, and the filter copies it.
       value.Value.lpszW = const_cast<char16_t*>(u"a");
       SRestriction content{};
       content.rt = RES_CONTENT;
       content.res.resContent = {FL_SUBSTRING, PR_SUBJECT_W, &value};
       return CallAnswer{t.Restrict(&content, 0)};
     }},
    {"no restriction with a flag", [](IMAPITable& t) { return CallAnswer{t.Restrict(nullptr, 0x100)}; }},
    {"rows after all that", [](IMAPITable& t) { return Rows(t, 1, 0); }},
};

// The shared table of no rows stands in for a table of no rows built for one message: every
// call, with good arguments or bad, answers the same.
TEST(Table, TheSharedEmptyTableAnswersAsABuiltTableWithoutRows) {
  // Built from a null source, the same way as in the test of an empty table above.
  ComPtr<IMAPITable> built(CreateTable(nullptr, {PR_ROWID, PR_INSTANCE_KEY}));
  IMAPITable* shared = NewEmptyTable();
  for (const EmptyTableCase& c : kEmptyTableCases) {
    SCOPED_TRACE(c.name);
    // Both tables go through the whole list, so columns, sorts and restrictions set by one case
    // are still in force for the next. The answers are compared with each other and not with fixed
    // codes.
    EXPECT_EQ(c.call(*shared), c.call(*built.get()));
  }
  LPVOID iface = nullptr;
  ASSERT_EQ(shared->QueryInterface(IID_IMAPITable, &iface), S_OK);
  // Asking for the interface must return this very object, not a wrapper round it.
  EXPECT_EQ(iface, shared);
  static_cast<IUnknown*>(iface)->Release();
  EXPECT_EQ(shared->QueryInterface(IID_IMessage, &iface), E_NOINTERFACE);
  EXPECT_EQ(iface, nullptr);
}

// Every message without attachments is handed the same object, and each caller releases it.
TEST(Table, TheSharedEmptyTableOutlivesItsCallersReleases) {
  IMAPITable* first = NewEmptyTable();
  // Each call takes a reference and gives it straight back, so the three rounds leave the balance
  // unchanged.
  for (int i = 0; i < 3; ++i) NewEmptyTable()->Release();
  first->Release();
  EXPECT_EQ(NewEmptyTable(), first);
  // first is used after its own reference was released, which holds only because releasing the
  // shared table never destroys it.
  EXPECT_EQ(Rows(*first, 1, 0), (CallAnswer{S_OK, 0}));
}

// A table keeps a few columns in place and many on the heap: going from few to many and back
// must answer each set in its order.
TEST(Table, ColumnSetsOfAnySizeAnswerInTheAskedOrder) {
  PropertyBag bag;
  // Makes 48 properties, 0x6000 to 0x602F, each with its own id as its value, so a value answered
  // in the wrong column gives itself away.
  for (ULONG id = 0x6000; id < 0x6030; ++id) bag.Set(PROP_TAG(PT_LONG, id), static_cast<std::int32_t>(id));
  ComPtr<IMAPITable> table(CreateTable(std::make_shared<VectorRowSource>(std::vector<PropertyBag>{bag, bag, bag}),
                                       {PROP_TAG(PT_LONG, 0x6000)}));
  auto ids = [](ULONG from, ULONG to, ULONG step) {
    std::vector<ULONG> tags;
    // The loop tests for inequality so that it can also run downwards: adding the largest ULONG
    // wraps round and subtracts one, taking 0x602F down to 0x6000 and stopping at 0x5FFF.
    for (ULONG id = from; id != to; id += step) tags.push_back(PROP_TAG(PT_LONG, id));
    return tags;
  };
  const std::vector<std::vector<ULONG>> sets = {
      ids(0x6000, 0x6030, 1),                                  // more than a table keeps in place
      ids(0x6002, 0x6005, 1),                                  // back to a few
      ids(0x602F, 0x5FFF, static_cast<ULONG>(-1)),             // many, in reverse
      ids(0x6010, 0x6030, 1),                                  // exactly as many as it keeps in place
      {PROP_TAG(PT_LONG, 0x6031), PROP_TAG(PT_LONG, 0x6001)},  // one the rows lack, then one they hold
  };
  // Ids 0x6010 up to but not including 0x6030 are 0x20, or 32, columns. This keeps the boundary
  // case at that size if the list is edited.
  ASSERT_EQ(sets[3].size(), 32u);
  for (const auto& set : sets) {
    SCOPED_TRACE(set.size());
    TagArray columns(set);
    ASSERT_EQ(table->SetColumns(columns.get(), 0), S_OK);
    // There are five sets but only three rows, so without rewinding the later sets would find the
    // table at its end.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    RowsPtr owner(rows);
    ASSERT_EQ(rows->cRows, 1u);
    ASSERT_EQ(rows->aRow[0].cValues, set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
      const SPropValue& v = rows->aRow[0].lpProps[i];
      // The id the rows lack comes first in its set, so the column after it also shows that an
      // error entry does not shift the ones that follow.
      if (PROP_ID(set[i]) == 0x6031) {
        EXPECT_EQ(v.ulPropTag, PROP_TAG(PT_ERROR, 0x6031));
        continue;
      }
      EXPECT_EQ(v.ulPropTag, set[i]);
      EXPECT_EQ(static_cast<ULONG>(v.Value.l), PROP_ID(set[i]));
    }
  }
}

// Rows are read into one bag, reused across calls and tables: a row read by a later call must
// not show what the row of an earlier call had.
TEST(Table, EachRowOfALaterCallStartsFromNothing) {
  ComPtr<IMAPITable> table(CreateTable(
      std::make_shared<SettingSource>(std::vector<SettingSource::Cell>{{"\xCF\xF0", 1251}, {std::nullopt, 0}, {"\xE9", 0}}),
      {PR_ROWID, PR_SUBJECT_W}));
  std::vector<std::u16string> subjects;
  // One row per call, where the batch test above reads its rows in a single call. Row 2 names no
  // code page, so 0xE9 must read as U+00E9 although an earlier call met 1251.
  for (int i = 0; i < 3; ++i) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    RowsPtr owner(rows);
    ASSERT_EQ(rows->cRows, 1u);
    const SPropValue& v = rows->aRow[0].lpProps[1];
    subjects.push_back(PROP_TYPE(v.ulPropTag) == PT_UNICODE ? std::u16string(v.Value.lpszW) : u"<none>");
  }
  EXPECT_EQ(subjects, (std::vector<std::u16string>{u"\u041F\u0440", u"<none>", u"\u00E9"}));
}

// A source that reads another table for each of its rows, as a provider may: the inner table's
// rows must not land in the outer row being read, nor the outer values in the inner rows.
class NestingSource : public TableRowSource {
 public:
  std::size_t RowCount() const override { return 2; }
  bool ReadRow(std::size_t index, PropertyBag& row) const override {
    // The id goes in before the inner table is read and the subject after it, so a bag shared with
    // the inner read would show as a lost or changed id.
    row.Set(PR_ROWID, static_cast<std::int32_t>(index));
    // The inner id, 10, differs from both outer ids, so a mix-up in either direction can be seen.
    auto inner = MakeTable({Row(10, u"inner")});
    LPSRowSet rows = nullptr;
    // Returning false makes the outer row unreadable, so trouble with the inner table surfaces as
    // error columns in the test below.
    if (inner->QueryRows(1, 0, &rows) != S_OK) return false;
    RowsPtr owner(rows);
    const SPropValue& subject = rows->aRow[0].lpProps[1];
    if (rows->cRows != 1 || rows->aRow[0].lpProps[0].Value.l != 10 || subject.ulPropTag != PR_SUBJECT_W) return false;
    // The text is copied into the outer row while owner still holds the inner row set it points
    // into.
    row.Set(PR_SUBJECT_W, std::u16string(subject.Value.lpszW) + u" of outer");
    return true;
  }
};

TEST(Table, ARowSourceMayReadAnotherTableWhileItsRowIsRead) {
  ComPtr<IMAPITable> outer(CreateTable(std::make_shared<NestingSource>(), {PR_ROWID, PR_SUBJECT_W}));
  LPSRowSet rows = nullptr;
  ASSERT_EQ(outer->QueryRows(2, 0, &rows), S_OK);
  RowsPtr owner(rows);
  ASSERT_EQ(rows->cRows, 2u);
  for (ULONG i = 0; i < 2; ++i) {
    // Comparing the whole tag also rules out an error entry, whose type would be PT_ERROR, before
    // the value is read.
    ASSERT_EQ(rows->aRow[i].lpProps[0].ulPropTag, PR_ROWID);
    EXPECT_EQ(rows->aRow[i].lpProps[0].Value.l, static_cast<LONG>(i));
    ASSERT_EQ(rows->aRow[i].lpProps[1].ulPropTag, PR_SUBJECT_W);
    EXPECT_EQ(std::u16string(rows->aRow[i].lpProps[1].Value.lpszW), u"inner of outer");
  }
  // The next table's rows start from nothing after the nested reads.
  EXPECT_EQ(ReadAll(MakeTable({Row(3)}).get()), std::vector<int>{3});
}

// A source whose plan is the column count it was made for: each row tells the plan it was read
// with, so a row read with a plan of other columns (a plan kept across SetColumns) shows.
class PlanningSource : public TableRowSource {
 public:
  std::size_t RowCount() const override { return 4; }
  bool ReadRow(std::size_t index, PropertyBag& row) const override {
    row.Set(PR_ROWID, static_cast<std::int32_t>(index));
    return true;
  }
  void PlanColumns(std::span<const ULONG> columns, ColumnPlan& plan) const override {
    ++plans;
    // Records the number of columns as the plan's only entry, so that ReadPlanned can tell which
    // set of columns a plan was made for.
    plan.Add(columns.size());
  }
  bool ReadPlanned(std::size_t index, std::span<const ULONG> columns, const ColumnPlan& plan,
                   PropertyBag& row) const override {
    std::size_t planned = 0;
    plan.ForEach([&](std::size_t at) { planned = at; });
    row.Set(PR_ROWID, static_cast<std::int32_t>(index));
    // Answers 1 when the plan's single entry equals the number of columns of this read. A plan
    // made for two columns and kept for three would compare 2 with 3 and answer 0.
    row.Set(PR_ATTACH_NUM, static_cast<std::int32_t>(plan.Count() == 1 && planned == columns.size() ? 1 : 0));
    return true;
  }
  mutable int plans = 0;
};

// A batch is planned once, before its rows, and each of its rows is read with that plan; a
// batch after SetColumns is planned for the new columns.
TEST(Table, EachBatchIsReadWithThePlanOfItsColumns) {
  auto source = std::make_shared<PlanningSource>();
  ComPtr<IMAPITable> table(CreateTable(source, {PR_ROWID, PR_ATTACH_NUM}));
  // Three rows take one plan between them. After SetColumns the fourth row needs a second, and the
  // last batch finds no rows, so the total stays at 2.
  const struct {
    std::vector<ULONG> columns;  // empty: as before
    LONG count;
    int plans;  // the source's plans after the batch
  } batches[] = {
      {{}, 3, 1},
      {{PR_ATTACH_NUM, PR_ROWID, PR_SUBJECT_W}, 1, 2},
      {{}, 5, 2},  // the table's end: no rows, nothing to plan
  };
  // Runs on across the batches, because changing the columns must not move the cursor: the second
  // batch has to start at row 3.
  ULONG row = 0;
  for (const auto& batch : batches) {
    if (!batch.columns.empty()) {
      TagArray tags(batch.columns);
      ASSERT_EQ(table->SetColumns(tags.get(), 0), S_OK);
    }
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(batch.count, 0, &rows), S_OK);
    RowsPtr owner(rows);
    for (ULONG i = 0; i < rows->cRows; ++i, ++row) {
      const SRow& read = rows->aRow[i];
      for (ULONG c = 0; c < read.cValues; ++c) {
        // Columns are found by tag because their order changes between the batches.
        if (read.lpProps[c].ulPropTag == PR_ROWID) {
          EXPECT_EQ(read.lpProps[c].Value.l, static_cast<LONG>(row));
        }
        if (read.lpProps[c].ulPropTag == PR_ATTACH_NUM) {
          EXPECT_EQ(read.lpProps[c].Value.l, 1) << "row " << row;
        }
      }
    }
    EXPECT_EQ(source->plans, batch.plans);
  }
  // 3 + 1 + 0 rows, which shows that the checks inside the loop really ran for each row.
  EXPECT_EQ(row, 4u);
}

// A sort the table refuses leaves the order it had, and sorting a table of one row or none
// answers it as it is.
TEST(Table, ARefusedSortKeepsTheOrderBefore) {
  auto table = MakeTable({Row(0, u"b"), Row(1, u"c"), Row(2, u"a")});
  SortOrder descending{{PR_SUBJECT_W, TABLE_SORT_DESCEND}};
  ASSERT_EQ(table->SortTable(descending.get(), 0), S_OK);
  // The first key is fine and only the second is refused. A table that changed its order before
  // checking all the keys would answer 2, 0, 1 below.
  SortOrder refused{{PR_SUBJECT_W, TABLE_SORT_ASCEND}, {PROP_TAG(PT_MV_UNICODE, 0x8001), TABLE_SORT_ASCEND}};
  EXPECT_EQ(table->SortTable(refused.get(), 0), MAPI_E_TOO_COMPLEX);
  // Rewinds explicitly, so the check depends on the order alone and not on what a refused sort
  // does to the cursor.
  ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  EXPECT_EQ(ReadAll(table.get()), (std::vector<int>{1, 0, 2}));

  // With no row or a single one there is nothing to compare, yet the sort must still succeed and
  // leave the table readable.
  for (std::vector<PropertyBag> rows : {std::vector<PropertyBag>{}, std::vector<PropertyBag>{Row(7, u"x")}}) {
    auto small = MakeTable(rows);
    ASSERT_EQ(small->SortTable(descending.get(), 0), S_OK);
    EXPECT_EQ(ReadAll(small.get()), rows.empty() ? std::vector<int>{} : std::vector<int>{7});
  }
}

}  // namespace
}  // namespace Morwick::platform
