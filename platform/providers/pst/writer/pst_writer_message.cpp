/*
 * Turns a message with its recipients and attachments into a node of the store. WriteMessageNode
 * writes the recipient table first, then each attachment and the attachment table, and the
 * property context last; the subnode list they share is written after that, because the property
 * context is handed the list too. An embedded message goes through WriteMessageNode again from
 * inside its attachment. ContentsRow makes the folder's table row from the same spec.
 */
#include "platform/providers/pst/writer/pst_writer_message.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/writer/pst_writer_value.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::int32_t kMsgFlagHasAttach = 0x10;
constexpr ULONG kRenderingPosition = PROP_TAG(PT_LONG, 0x370B);
constexpr std::uint32_t kNidTypeAttachment = 0x05;

// The attachment table's columns, as Outlook lays them out.
enum AttachColumn { kAttachSize, kAttachFilename, kAttachMethod, kAttachRendering, kAttachColumnCount };
constexpr std::array<ULONG, kAttachColumnCount> kAttachColumns{PR_ATTACH_SIZE, PR_ATTACH_FILENAME_W, PR_ATTACH_METHOD,
                                                               kRenderingPosition};
static_assert(kAttachColumns.size() == kAttachColumnCount);

// A folder's contents table: what a list view of the folder shows.
enum ContentsColumn {
  kImportance, kMessageClass, kSensitivity, kSubject, kSubmitTime, kSentRepresenting, kDisplayCc, kDisplayTo,
  kDeliveryTime, kMessageFlags, kMessageSize, kMessageStatus, kLastModified, kContentsColumnCount
};
constexpr std::array<ULONG, kContentsColumnCount> kContentsColumns{
    PROP_TAG(PT_LONG, 0x0017),    PR_MESSAGE_CLASS_W,           PROP_TAG(PT_LONG, 0x0036),
    PR_SUBJECT_W,                 PR_CLIENT_SUBMIT_TIME,        PROP_TAG(PT_UNICODE, 0x0042),
    PROP_TAG(PT_UNICODE, 0x0E03), PROP_TAG(PT_UNICODE, 0x0E04), PR_MESSAGE_DELIVERY_TIME,
    PR_MESSAGE_FLAGS,             PR_MESSAGE_SIZE,              PROP_TAG(PT_LONG, 0x0E17),
    PROP_TAG(PT_SYSTIME, 0x3008)};
static_assert(kContentsColumns.size() == kContentsColumnCount);

// Types a table cell can hold as the readers expect; a GUID cell is read as four bytes.
bool IsTableType(ULONG type) { return type != PT_OBJECT && type != PT_CLSID && type != PT_MV_CLSID; }

// A property that comes back under a different tag, type included, leaves the cell empty, since
// its bytes would not suit the column's type.
std::optional<ByteVector> CellOf(const PropertyBag& bag, ULONG tag) {
  const StoredProp* p = bag.Find(tag);
  if (p == nullptr || p->tag != tag) return std::nullopt;
  return EncodePropValue(p->tag, p->data);
}

// Gives one cell per column in column order; a property the bag lacks stays an empty optional, so
// later cells keep their places.
TcRowData RowOf(std::uint32_t rowId, const PropertyBag& bag, const std::vector<ULONG>& columns) {
  TcRowData row{rowId, {}};
  row.cells.reserve(columns.size());
  for (ULONG tag : columns) row.cells.push_back(CellOf(bag, tag));
  return row;
}

NodeRef WriteTableNode(NdbWriter& ndb, const std::vector<ULONG>& columns, const std::vector<TcRowData>& rows) {
  SubnodeList subnodes;
  const std::uint64_t data = WriteTableContext(ndb, columns, rows, subnodes);
  return {data, subnodes.Write(ndb)};
}

// The columns are the union of the recipients' tags: the set drops repeats and sorts them. With no
// recipients the table still gets its PR_ROWID column, and no rows.
NodeRef WriteRecipientTable(NdbWriter& ndb, const std::vector<PropertyBag>& recipients) {
  std::set<ULONG> tags;
  for (const auto& r : recipients)
    for (ULONG tag : r.Tags())
      if (IsTableType(PROP_TYPE(tag))) tags.insert(tag);
  tags.insert(PR_ROWID);
  const std::vector<ULONG> columns(tags.begin(), tags.end());
  std::vector<TcRowData> rows;
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    PropertyBag r = recipients[i];
    if (!r.Has(PR_ROWID)) r.Set(PR_ROWID, static_cast<std::int32_t>(i));
    // The row id and the PR_ROWID cell come from the same value; it must be held as a 32-bit
    // integer, or std::get throws.
    const auto id = static_cast<std::uint32_t>(std::get<std::int32_t>(r.Find(PR_ROWID)->data));
    rows.push_back(RowOf(id, r, columns));
  }
  return WriteTableNode(ndb, columns, rows);
}

// An object value: the subnode that holds the object, and the object's size.
ByteVector ObjectValue(std::uint32_t nid, std::uint64_t size) {
  // The field is 32 bits wide, so a larger size is recorded as UINT32_MAX instead of wrapping
  // round.
  const auto size32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
  // Both halves are little-endian: nid 0x8025 with size 0x1234 gives 25 80 00 00 34 12 00 00.
  ByteVector object(8, 0);
  for (int i = 0; i < 4; ++i) {
    object[i] = static_cast<std::uint8_t>(nid >> (8 * i));
    object[4 + i] = static_cast<std::uint8_t>(size32 >> (8 * i));
  }
  return object;
}

NodeRef WriteAttachment(NdbWriter& ndb, const AttachmentSpec& attachment) {
  SubnodeList subnodes;
  std::vector<PcProp> props = PcPropsOf(attachment.props);
  if (attachment.data) props.push_back({PR_ATTACH_DATA_BIN, {}, attachment.data});
  if (attachment.embedded) {
    // The object property holds just a node id and a size, so the message itself goes in as a
    // subnode of the attachment, with a subnode list of its own.
    const std::uint32_t nid = subnodes.NewNid(kNidMessage);
    subnodes.Add(nid, WriteMessageNode(ndb, *attachment.embedded));
    props.push_back({PR_ATTACH_DATA_OBJ, ObjectValue(nid, 0), nullptr});
  }
  if (attachment.storage) {
    const std::uint32_t nid = WriteValueSubnode(ndb, {PR_ATTACH_DATA_OBJ, {}, attachment.storage}, subnodes);
    props.push_back({PR_ATTACH_DATA_OBJ, ObjectValue(nid, attachment.storage->size), nullptr});
  }
  const std::uint64_t data = WritePropertyContext(ndb, std::move(props), subnodes);
  return {data, subnodes.Write(ndb)};
}

// The size the attachment table shows, when the caller gave none.
PropertyBag AttachmentRowProps(const AttachmentSpec& attachment) {
  // Works on a copy, so the size worked out here reaches the table row but not the attachment's
  // own property context.
  PropertyBag bag = attachment.props;
  if (!bag.Has(PR_ATTACH_SIZE)) {
    std::uint64_t size = attachment.data ? attachment.data->size : attachment.storage ? attachment.storage->size : 0;
    // Bytes held in the bag win over the size of a data source or storage; with none of the three
    // the size is 0.
    if (const StoredProp* p = bag.Find(PR_ATTACH_DATA_BIN); p != nullptr)
      if (const auto* b = std::get_if<Bytes>(&p->data)) size = b->size();
    // PT_LONG is signed, so 3 GiB is shown as 2147483647 rather than as a negative number.
    bag.Set(PR_ATTACH_SIZE, static_cast<std::int32_t>(std::min<std::uint64_t>(size, INT32_MAX)));
  }
  return bag;
}

}  // namespace

std::vector<PcProp> PcPropsOf(const PropertyBag& bag) {
  std::vector<PcProp> props;
  for (ULONG tag : bag.Tags()) {
    // An object value needs a subnode, which a bag alone cannot supply; WriteAttachment adds
    // PR_ATTACH_DATA_OBJ itself.
    if (PROP_TYPE(tag) == PT_OBJECT) continue;
    props.push_back({tag, EncodePropValue(tag, bag.Find(tag)->data), nullptr});
  }
  return props;
}

NodeRef WriteMessageNode(NdbWriter& ndb, const MessageSpec& message) {
  SubnodeList subnodes;
  subnodes.Add(kRecipientTableNid, WriteRecipientTable(ndb, message.recipients));
  PropertyBag props = message.props;
  if (!message.attachments.empty()) {
    std::vector<TcRowData> rows;
    const std::vector<ULONG> columns(kAttachColumns.begin(), kAttachColumns.end());
    for (const AttachmentSpec& a : message.attachments) {
      // The attachment's subnode id doubles as its row id, which is how a table row leads to its
      // attachment.
      const std::uint32_t nid = subnodes.NewNid(kNidTypeAttachment);
      subnodes.Add(nid, WriteAttachment(ndb, a));
      rows.push_back(RowOf(nid, AttachmentRowProps(a), columns));
    }
    subnodes.Add(kAttachmentTableNid, WriteTableNode(ndb, columns, rows));
    // Missing flags, or flags not held as a 32-bit integer, count as 0; otherwise the bits already
    // set are kept, so 0x01 becomes 0x11.
    std::int32_t flags = 0;
    if (const StoredProp* p = props.Find(PR_MESSAGE_FLAGS))
      if (const auto* v = std::get_if<std::int32_t>(&p->data)) flags = *v;
    props.Set(PR_MESSAGE_FLAGS, flags | kMsgFlagHasAttach);
  }
  const std::uint64_t data = WritePropertyContext(ndb, PcPropsOf(props), subnodes);
  return {data, subnodes.Write(ndb)};
}

const std::vector<ULONG>& ContentsTableColumns() {
  static const std::vector<ULONG> columns(kContentsColumns.begin(), kContentsColumns.end());
  return columns;
}

TcRowData ContentsRow(std::uint32_t nid, const MessageSpec& message) {
  PropertyBag bag = message.props;
  // Repeats the change WriteMessageNode makes to its own copy, so that the folder's list and the
  // message agree on the attachment flag; both places must change together.
  if (!message.attachments.empty()) {
    std::int32_t flags = 0;
    if (const StoredProp* p = bag.Find(PR_MESSAGE_FLAGS))
      if (const auto* v = std::get_if<std::int32_t>(&p->data)) flags = *v;
    bag.Set(PR_MESSAGE_FLAGS, flags | kMsgFlagHasAttach);
  }
  return RowOf(nid, bag, ContentsTableColumns());
}

}  // namespace Morwick::platform::pst
