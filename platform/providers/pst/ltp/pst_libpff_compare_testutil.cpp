/*
 * Walks a store from its root folder down through libpff and checks each reading against our own.
 * Folders and messages are found again in our node database by the node id libpff reports,
 * recipients and attachments through subnodes of their message. A single LibpffTally is passed by
 * reference through the whole walk, and differences are raised as gtest failures on the spot. An
 * ASSERT leaves just the function it stands in, so the walk goes on with the caller's next step.
 */
#include "platform/providers/pst/ltp/pst_libpff_compare_testutil.h"

#ifdef TESSALY_HAVE_LIBPFF
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/mapi/mapi_types.h"
#include "platform/providers/pst/ltp/pst_property_context.h"
#include "platform/providers/pst/ltp/pst_table_context.h"
#include "platform/providers/pst/ndb/pst_libpff_testutil.h"

namespace Morwick::platform::pst {
namespace {

// An entry copied out of libpff, with its own bytes, so that it outlives the handles it came from.
// Id and type keep libpff's 32 bits and are narrowed where our side takes 16.
struct LibpffValue {
  std::uint32_t id = 0;
  std::uint32_t type = 0;
  ByteVector data;
};

// Set 0 holds an item's own properties; for a recipient table each set is a row. A set that cannot
// be had gives an empty list, so the callers' loops have nothing to compare.
std::vector<LibpffValue> LibpffRecordSet(libpff_item_t* item, int set) {
  std::vector<LibpffValue> values;
  libpff_record_set_t* records = nullptr;
  if (libpff_item_get_record_set_by_index(item, set, &records, nullptr) != 1) return values;
  int count = 0;
  libpff_record_set_get_number_of_entries(records, &count, nullptr);
  for (int i = 0; i < count; ++i) {
    libpff_record_entry_t* entry = nullptr;
    if (libpff_record_set_get_entry_by_index(records, i, &entry, nullptr) != 1) continue;
    LibpffValue v;
    size_t size = 0;
    libpff_record_entry_get_entry_type(entry, &v.id, nullptr);
    libpff_record_entry_get_value_type(entry, &v.type, nullptr);
    // An entry whose bytes cannot be read stays in the list with empty data, so its id and type
    // are still checked.
    if (libpff_record_entry_get_data_size(entry, &size, nullptr) == 1 && size > 0) {
      v.data.resize(size);
      if (libpff_record_entry_get_data(entry, v.data.data(), size, nullptr) != 1) v.data.clear();
    }
    values.push_back(std::move(v));
    libpff_record_entry_free(&entry, nullptr);
  }
  libpff_record_set_free(&records, nullptr);
  return values;
}

// The small fixed types are compared by their meaningful bytes, since the two readers keep
// them in containers of different widths; everything else byte for byte.
bool SameValue(std::uint16_t type, ByteSpan ours, ByteSpan theirs) {
  std::size_t width = 0;
  // Booleans agree on truth alone: 01 matches 01 00 00 00, and an empty value on either side is a
  // difference.
  if (type == PT_BOOLEAN) return !ours.empty() && !theirs.empty() && (ours[0] != 0) == (theirs[0] != 0);
  if (type == PT_I2) width = 2;
  if (type == PT_LONG || type == PT_R4 || type == PT_ERROR) width = 4;
  // Width 0 means no fixed width was chosen above. The four-iterator form compares lengths as
  // well, so two empty values match.
  if (width == 0) return std::equal(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  // Both lengths are checked before this form of std::equal, which does not know where the second
  // range ends. A PT_I2 of 05 00 matches 05 00 00 00, since two bytes count.
  return ours.size() >= width && theirs.size() >= width && std::equal(ours.begin(), ours.begin() + width, theirs.begin());
}


// libpff's entries drive the loop and ours are looked up by id, so a property that we alone hold
// is not reported here.
void CompareContext(const PropertyContext& pc, libpff_item_t* item, const std::string& what, LibpffTally& tally) {
  for (const LibpffValue& theirs : LibpffRecordSet(item, 0)) {
    if (theirs.type == PT_OBJECT) continue;  // an embedded message, compared as a message
    const PcEntry* ours = pc.Find(static_cast<std::uint16_t>(theirs.id));
    // A missing property ends this context, as the entry is dereferenced below; a differing type
    // is reported and the loop goes on.
    ASSERT_NE(ours, nullptr) << what << " property " << std::hex << theirs.id;
    EXPECT_EQ(ours->type, theirs.type) << what << " property " << std::hex << theirs.id;
    const ByteVector value = pc.Value(*ours);
    // The excuse holds only when libpff is empty and we are not. Two empty multi-values, or a
    // filled one from libpff, are compared as usual.
    if ((theirs.type & MV_FLAG) != 0 && theirs.data.empty() && !value.empty()) {
      ++tally.libpffEmptyMultiValues;
      continue;
    }
    ++tally.compared;
    if (!SameValue(ours->type, value, theirs.data)) {
      ++tally.mismatches;
      ADD_FAILURE() << what << " property " << std::hex << theirs.id << " type " << theirs.type;
    }
  }
}

void CompareProperties(const std::shared_ptr<const NodeDatabase>& db, libpff_item_t* item, LibpffTally& tally) {
  std::uint32_t nid = 0;
  ASSERT_EQ(libpff_item_get_identifier(item, &nid, nullptr), 1);
  auto node = Node::Find(db, nid);
  ASSERT_TRUE(node.has_value()) << "nid " << nid;
  CompareContext(PropertyContext(*node), item, "nid " + std::to_string(nid), tally);
}

// Row r of our table is paired with record set r of libpff, so both must list the recipients in
// the same order.
void CompareRecipients(const std::shared_ptr<const NodeDatabase>& db, libpff_item_t* message, LibpffTally& tally) {
  std::uint32_t nid = 0;
  libpff_item_get_identifier(message, &nid, nullptr);
  libpff_item_t* recipients = nullptr;
  if (libpff_message_get_recipients(message, &recipients, nullptr) != 1) return;
  int sets = 0;
  libpff_item_get_number_of_record_sets(recipients, &sets, nullptr);
  auto node = Node::Find(db, nid);
  ASSERT_TRUE(node.has_value());
  auto tableNode = node->Subnode(0x692);
  ASSERT_TRUE(tableNode.has_value()) << "recipient table of nid " << nid;
  TableContext table(*tableNode);
  // Rows are paired by index, so the counts must agree before the loop uses libpff's count to
  // index our table.
  ASSERT_EQ(table.RowCount(), static_cast<std::size_t>(sets)) << "recipients of nid " << nid;
  for (int r = 0; r < sets; ++r) {
    const ByteVector row = table.Row(static_cast<std::size_t>(r));
    for (const LibpffValue& theirs : LibpffRecordSet(recipients, r)) {
      const TcColumn* column = nullptr;
      // A column tag holds the id in its high 16 bits and the type in the low ones: id 0x3001 with
      // type 0x1F gives 0x3001001F. A column of the same id but another type does not match.
      for (const auto& c : table.Columns())
        if (c.tag == ((theirs.id << 16) | theirs.type)) column = &c;
      ASSERT_NE(column, nullptr) << std::hex << theirs.id;
      const auto cell = table.Cell(row, *column);
      if (!cell) {
        // libpff ignores the cell existence bitmap and answers a cleared cell as zeros.
        const bool zeros = std::all_of(theirs.data.begin(), theirs.data.end(), [](auto b) { return b == 0; });
        // An empty libpff value passes too, since all_of over nothing is true. Such cells do not
        // count as compared.
        EXPECT_TRUE(zeros) << "recipient " << r << " of nid " << nid << " property " << std::hex << theirs.id;
        ++tally.libpffClearedCells;
        continue;
      }
      ++tally.compared;
      if (!SameValue(static_cast<std::uint16_t>(theirs.type), *cell, theirs.data)) {
        ++tally.mismatches;
        ADD_FAILURE() << "recipient " << r << " of nid " << nid << " property " << std::hex << theirs.id;
      }
    }
  }
  libpff_item_free(&recipients, nullptr);
}

// Takes the message's node rather than its id, because an embedded message lives in a subnode of
// its attachment and is not looked up in the database. Both arguments must stand for the same
// message.
void CompareAttachments(const Node& messageNode, libpff_item_t* message, const std::string& what, int depth,
                        LibpffTally& tally) {
  int count = 0;
  // Returns before asking for the table, so a message without attachments need not have one.
  if (libpff_message_get_number_of_attachments(message, &count, nullptr) != 1 || count == 0) return;
  auto tableNode = messageNode.Subnode(0x671);
  ASSERT_TRUE(tableNode.has_value()) << "attachment table of " << what;
  TableContext table(*tableNode);
  ASSERT_EQ(table.RowCount(), static_cast<std::size_t>(count)) << "attachments of " << what;
  for (int a = 0; a < count; ++a) {
    libpff_item_t* attachment = nullptr;
    if (libpff_message_get_attachment(message, a, &attachment, nullptr) != 1) continue;
    // The row's id is the id of the attachment's subnode within the message's node.
    auto attachNode = messageNode.Subnode(table.RowId(table.Row(static_cast<std::size_t>(a))));
    ASSERT_TRUE(attachNode.has_value());
    const PropertyContext pc(*attachNode);
    const std::string label = what + " attachment " + std::to_string(a);
    CompareContext(pc, attachment, label, tally);
    int type = 0;
    libpff_item_t* inner = nullptr;
    // The depth bounds the recursion: with the outer message at 0, eight levels of embedded
    // messages are opened. Attachments of the eighth are still compared, but messages inside them
    // are not opened.
    if (depth < 8 && libpff_attachment_get_type(attachment, &type, nullptr) == 1 && type == LIBPFF_ATTACHMENT_TYPE_ITEM &&
        libpff_attachment_get_item(attachment, &inner, nullptr) == 1) {
      const PcEntry* object = pc.Find(0x3701);
      ASSERT_NE(object, nullptr) << label;
      ASSERT_EQ(object->type, PT_OBJECT) << label;
      // CompareContext passes over PT_OBJECT, so the link is followed here. The value's first four
      // bytes, low byte first, are the subnode id: 45 00 20 00 gives 0x00200045.
      auto embedded = attachNode->Subnode(Le32(pc.Value(*object), 0));
      ASSERT_TRUE(embedded.has_value()) << label;
      CompareContext(PropertyContext(*embedded), inner, label + " message", tally);
      ++tally.embedded;
      CompareAttachments(*embedded, inner, label + " message", depth + 1, tally);
      libpff_item_free(&inner, nullptr);
    }
    libpff_item_free(&attachment, nullptr);
  }
}

void CompareFolder(const std::shared_ptr<const NodeDatabase>& db, libpff_item_t* folder, LibpffTally& tally) {
  CompareProperties(db, folder, tally);
  std::uint32_t nid = 0;
  libpff_item_get_identifier(folder, &nid, nullptr);
  int messages = 0;
  libpff_folder_get_number_of_sub_messages(folder, &messages, nullptr);
  // The contents table's id is the folder's with the low five bits replaced: 0x8022 becomes
  // 0x802E. A folder without that node skips the count check.
  if (auto contents = Node::Find(db, (nid & ~0x1Fu) | 0x0E)) {
    EXPECT_EQ(TableContext(*contents).RowCount(), static_cast<std::size_t>(messages)) << "folder " << nid;
  }
  for (int i = 0; i < messages; ++i) {
    libpff_item_t* message = nullptr;
    if (libpff_folder_get_sub_message(folder, i, &message, nullptr) != 1) {
      ++tally.libpffUnreadable;  // ours are read through the MAPI objects by the store tests
      continue;
    }
    CompareProperties(db, message, tally);
    CompareRecipients(db, message, tally);
    std::uint32_t messageNid = 0;
    libpff_item_get_identifier(message, &messageNid, nullptr);
    // No failure is raised for a missing node, because CompareProperties has already reported it
    // for the same id.
    if (auto messageNode = Node::Find(db, messageNid)) {
      CompareAttachments(*messageNode, message, "nid " + std::to_string(messageNid), 0, tally);
    }
    libpff_item_free(&message, nullptr);
  }
  int folders = 0;
  libpff_folder_get_number_of_sub_folders(folder, &folders, nullptr);
  for (int i = 0; i < folders; ++i) {
    libpff_item_t* sub = nullptr;
    if (libpff_folder_get_sub_folder(folder, i, &sub, nullptr) != 1) continue;
    CompareFolder(db, sub, tally);
    libpff_item_free(&sub, nullptr);
  }
}

}  // namespace

// Uses EXPECT and early returns because gtest's ASSERT macros need a void function. When either
// reader cannot open the store, the failure is recorded and the tally comes back all zeros.
LibpffTally CompareStoreWithLibpff(const std::filesystem::path& path) {
  LibpffTally tally;
  std::shared_ptr<const NodeDatabase> db;
  EXPECT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
  if (!db) return tally;
  libpff_file_t* file = nullptr;
  EXPECT_EQ(libpff_file_initialize(&file, nullptr), 1);
  if (libpff_file_open(file, path.c_str(), LIBPFF_OPEN_READ, nullptr) != 1) {
    ADD_FAILURE() << "libpff cannot open " << path;
    libpff_file_free(&file, nullptr);
    return tally;
  }
  libpff_item_t* root = nullptr;
  if (libpff_file_get_root_folder(file, &root, nullptr) == 1) {
    CompareFolder(db, root, tally);
    libpff_item_free(&root, nullptr);
  } else {
    ADD_FAILURE() << "libpff finds no root folder in " << path;
  }
  // Release runs backwards: items first, then the open file, then its handle. The failed open
  // above has nothing to close and frees the handle only.
  libpff_file_close(file, nullptr);
  libpff_file_free(&file, nullptr);
  return tally;
}

}  // namespace Morwick::platform::pst
#endif
