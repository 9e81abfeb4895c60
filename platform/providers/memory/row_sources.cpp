/*
 * Adds to a row the values that depend on its place in the table, and instantiates the row source
 * for the node types the header declares extern.
 */
#include "platform/providers/memory/row_sources.h"

#include "platform/providers/memory/memory_tags.h"

namespace Morwick::platform::memory {

// Every row has a PR_INSTANCE_KEY unique within its table, as MAPI tables give.
template <class Node>
void NodeRows<Node>::AddRowKeys(std::size_t index, PropertyBag& row) const {
  if (!row.Has(PR_INSTANCE_KEY)) {
    // The index as four bytes, lowest first: row 258 gets 02 01 00 00.
    const auto key = static_cast<ULONG>(index);
    row.Set(PR_INSTANCE_KEY, Bytes{static_cast<BYTE>(key), static_cast<BYTE>(key >> 8),
                                   static_cast<BYTE>(key >> 16), static_cast<BYTE>(key >> 24)});
  }
  // An empty depths_ means a table without depths; otherwise it runs parallel to the nodes and
  // shares their index.
  if (!depths_.empty() && !row.Has(kTagDepth)) row.Set(kTagDepth, static_cast<std::int32_t>(depths_[index]));
}

template class NodeRows<Folder>;
template class NodeRows<Message>;
template class NodeRows<Attachment>;
template class NodeRows<Recipient>;
template class NodeRows<ABContainer>;
template class NodeRows<MailUser>;

}  // namespace Morwick::platform::memory
