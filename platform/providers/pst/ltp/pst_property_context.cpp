#include "platform/providers/pst/ltp/pst_property_context.h"

#include <algorithm>

#include "platform/providers/pst/ltp/pst_bth.h"

namespace Morwick::platform::pst {
namespace {

// A record: the property id, then its type and its value or HNID.
constexpr std::size_t kKeySize = 2, kDataSize = 6;

}  // namespace

std::array<std::uint8_t, 4> InlineValue(const PcEntry& entry) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(entry.hnid >> (8 * i));
  return bytes;
}

PropertyContext::PropertyContext(Node&& node) : heap_(std::move(node)) {
  if (heap_.Client() != HeapClient::kProperties) throw CorruptData("not a property context");
  BthInfo info;
  // A message's properties fill one leaf page of some forty records.
  entries_.reserve(64);
  VisitBthPages(
      heap_, heap_.UserRoot(),
      [this, &info](ByteSpan page) {
        if (info.keySize != kKeySize || info.dataSize != kDataSize) return;
        for (std::size_t at = 0; at < page.size(); at += kKeySize + kDataSize) {
          // A record of a size known here: the checks of its fields fold away.
          const std::span<const std::uint8_t, kKeySize + kDataSize> record(page.data() + at, kKeySize + kDataSize);
          entries_.push_back({Le16(record, 0), Le16(record, 2), Le32(record, 4)});
        }
      },
      &info);
  if (info.keySize != kKeySize || info.dataSize != kDataSize) throw CorruptData("property context of a wrong shape");
  // A sound tree hands its records out in key order; a sort only for one that does not, as the
  // sort takes a buffer of its own.
  const auto byId = [](const PcEntry& a, const PcEntry& b) { return a.id < b.id; };
  if (!std::is_sorted(entries_.begin(), entries_.end(), byId)) std::stable_sort(entries_.begin(), entries_.end(), byId);
}

const PcEntry* PropertyContext::Find(std::uint16_t id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const PcEntry& e, std::uint16_t key) { return e.id < key; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

ByteVector PropertyContext::Value(const PcEntry& entry) const {
  ByteVector scratch;
  const ByteSpan value = ValueView(entry, scratch);
  if (value.data() != scratch.data()) return ByteVector(value.begin(), value.end());
  scratch.resize(value.size());
  return scratch;
}

ByteSpan PropertyContext::ValueView(const PcEntry& entry, ByteVector& scratch) const {
  if (IsInlineType(entry.type)) {
    const auto bytes = InlineValue(entry);
    scratch.assign(bytes.begin(), bytes.end());
    return scratch;
  }
  if (IsHeapId(entry.hnid)) return heap_.ItemView(entry.hnid);
  auto sub = ValueNode(entry);
  if (!sub) throw CorruptData("value subnode missing");
  const std::uint64_t size = sub->Size();
  if (size > GetNode().Database()->FileSize()) throw CorruptData("value larger than the file");
  // Grown, never shrunk: a buffer kept for many values is not cleared again for each of them
  // before the read overwrites it.
  if (scratch.size() < size) scratch.resize(static_cast<std::size_t>(size));
  const std::span<std::uint8_t> value(scratch.data(), static_cast<std::size_t>(size));
  if (sub->Read(0, value) != value.size()) throw CorruptData("value subnode cut short");
  return value;
}

std::optional<Node> PropertyContext::ValueNode(const PcEntry& entry) const {
  if (IsInlineType(entry.type) || IsHeapId(entry.hnid)) return std::nullopt;
  return GetNode().Subnode(entry.hnid);
}

}  // namespace Morwick::platform::pst
