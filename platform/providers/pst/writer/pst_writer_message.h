// One message as the nodes of the file hold it: its property context, and in its subnodes the
// recipient table, the attachment table and each attachment, embedded messages nested inside.
#pragma once

#include <vector>

#include "platform/providers/pst/writer/pst_writer.h"

namespace Morwick::platform::pst {

NodeRef WriteMessageNode(NdbWriter& ndb, const MessageSpec& message);

// The columns of a folder's contents table, and a message's cells in them.
const std::vector<ULONG>& ContentsTableColumns();
TcRowData ContentsRow(std::uint32_t nid, const MessageSpec& message);

// The properties of a bag as property-context values (PT_OBJECT values left out).
std::vector<PcProp> PcPropsOf(const PropertyBag& bag);

}  // namespace Morwick::platform::pst
