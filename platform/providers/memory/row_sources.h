// Table rows of a memory store: one row per object, read from the object's view when the table
// asks for it. A table lists the objects that were there when it was made.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/mapi/table.h"
#include "platform/providers/memory/computed_props.h"
#include "platform/providers/memory/memory_tags.h"

namespace Morwick::platform::memory {

template <class Node>
class NodeRows final : public TableRowSource {
 public:
  // `depths` is empty, or one PR_DEPTH per node (hierarchy tables with CONVENIENT_DEPTH).
  NodeRows(std::shared_ptr<Store> store, std::vector<Node*> nodes, std::vector<LONG> depths = {})
      : store_(std::move(store)), nodes_(std::move(nodes)), depths_(std::move(depths)) {}

  std::size_t RowCount() const override { return nodes_.size(); }

  bool ReadRow(std::size_t index, PropertyBag& row) const override {
    if (index >= nodes_.size()) return false;
    Node& node = *nodes_[index];
    if (FAILED(node.SharedFaults()->Check("ReadRow"))) return false;
    row = RowOf(ViewOf(node, nullptr));
    AddRowKeys(index, row);
    return true;
  }

 private:
  void AddRowKeys(std::size_t index, PropertyBag& row) const;

  std::shared_ptr<Store> store_;
  std::vector<Node*> nodes_;
  std::vector<LONG> depths_;
};

extern template class NodeRows<Folder>;
extern template class NodeRows<Message>;
extern template class NodeRows<Attachment>;
extern template class NodeRows<Recipient>;
extern template class NodeRows<ABContainer>;
extern template class NodeRows<MailUser>;

// The columns before SetColumns, in 8-bit text without MAPI_UNICODE.
template <std::size_t N>
std::vector<ULONG> DefaultColumns(const std::array<ULONG, N>& columns, ULONG flags) {
  std::vector<ULONG> tags(columns.begin(), columns.end());
  if ((flags & MAPI_UNICODE) == 0)
    for (ULONG& tag : tags)
      if (PROP_TYPE(tag) == PT_UNICODE) tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
  return tags;
}

// A table over `nodes` with `columns`, consulting `faults`; the out pointer gets it.
template <class Node>
HRESULT HandTable(std::shared_ptr<Store> store, std::vector<Node*> nodes, std::vector<ULONG> columns,
                  std::shared_ptr<FaultPlan> faults, LPMAPITABLE* out, std::vector<LONG> depths = {}) {
  auto rows = std::make_shared<const NodeRows<Node>>(std::move(store), std::move(nodes), std::move(depths));
  LPMAPITABLE table = CreateTable(std::move(rows), std::move(columns), std::move(faults));
  if (table == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  *out = table;
  return S_OK;
}

// Table flags the provider knows: MAPI_UNICODE, MAPI_DEFERRED_ERRORS and `more`.
inline HRESULT CheckTableFlags(ULONG flags, ULONG more = 0) {
  return (flags & ~(MAPI_UNICODE | MAPI_DEFERRED_ERRORS | more)) != 0 ? MAPI_E_UNKNOWN_FLAGS : S_OK;
}

// How a folder or an address-book container lists its direct children.
template <class Node>
struct ChildList {
  std::size_t (Node::*count)() const;
  Node& (Node::*at)(std::size_t);
};

// The children below `parent`, depth first, with their depth (direct children are 0).
template <class Node>
void Descendants(Node& parent, ChildList<Node> children, LONG depth, bool all, std::vector<Node*>& nodes,
                 std::vector<LONG>& depths) {
  for (std::size_t i = 0; i < (parent.*children.count)(); ++i) {
    Node& child = (parent.*children.at)(i);
    nodes.push_back(&child);
    depths.push_back(depth);
    if (all) Descendants(child, children, depth + 1, all, nodes, depths);
  }
}

// GetHierarchyTable of a folder or container: direct children, or with CONVENIENT_DEPTH all of
// them with PR_DEPTH.
template <class Node, std::size_t N>
HRESULT HandHierarchyTable(std::shared_ptr<Store> store, Node& parent, ChildList<Node> children,
                           const std::array<ULONG, N>& columns, ULONG flags, LPMAPITABLE* out) {
  if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (HRESULT hr = CheckTableFlags(flags, kConvenientDepth); FAILED(hr)) return hr;
  const bool all = (flags & kConvenientDepth) != 0;
  std::vector<Node*> nodes;
  std::vector<LONG> depths;
  Descendants(parent, children, 0, all, nodes, depths);
  if (!all) depths.clear();
  return HandTable(std::move(store), std::move(nodes), DefaultColumns(columns, flags),
                   parent.SharedHierarchyTableFaults(), out, std::move(depths));
}

}  // namespace Morwick::platform::memory
