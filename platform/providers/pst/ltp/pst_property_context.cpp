#include "platform/providers/pst/ltp/pst_property_context.h"

#include <algorithm>

#include "platform/providers/pst/ltp/pst_bth.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint16_t kTypeI2 = 0x0002, kTypeLong = 0x0003, kTypeR4 = 0x0004, kTypeError = 0x000A,
                        kTypeBoolean = 0x000B;

}  // namespace

bool IsInlineType(std::uint16_t type) {
  return type == kTypeI2 || type == kTypeLong || type == kTypeR4 || type == kTypeError ||
         type == kTypeBoolean;
}

std::array<std::uint8_t, 4> InlineValue(const PcEntry& entry) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(entry.hnid >> (8 * i));
  return bytes;
}

PropertyContext::PropertyContext(Node&& node) : heap_(std::move(node)) {
  if (heap_.Client() != HeapClient::kProperties) throw CorruptData("not a property context");
  BthInfo info;
  bool shaped = true;
  // A message's properties fill one leaf page of some forty records.
  entries_.reserve(64);
  VisitBth(
      heap_, heap_.UserRoot(),
      [this, &info, &shaped](std::uint32_t key, ByteSpan data) {
        shaped = shaped && info.keySize == 2 && info.dataSize == 6;
        if (shaped) entries_.push_back({static_cast<std::uint16_t>(key), Le16(data, 0), Le32(data, 2)});
      },
      &info);
  if (!shaped || info.keySize != 2 || info.dataSize != 6) throw CorruptData("property context of a wrong shape");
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
  if (value.data() == scratch.data()) return scratch;
  return ByteVector(value.begin(), value.end());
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
  scratch.resize(static_cast<std::size_t>(size));
  if (sub->Read(0, scratch) != scratch.size()) throw CorruptData("value subnode cut short");
  return scratch;
}

std::optional<Node> PropertyContext::ValueNode(const PcEntry& entry) const {
  if (IsInlineType(entry.type) || IsHeapId(entry.hnid)) return std::nullopt;
  return GetNode().Subnode(entry.hnid);
}

}  // namespace Morwick::platform::pst
