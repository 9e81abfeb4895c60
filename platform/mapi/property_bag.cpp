#include "platform/mapi/property_bag.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Morwick::platform {
namespace {

// The first value whose id is not below `id`.
template <class Props>
auto LowerBound(Props& props, ULONG id) {
  // The last value is checked first: values mostly come in id order, each after the last.
  if (props.empty() || PROP_ID(props.back().tag) < id) return props.end();
  // Halving without a branch on the comparison, which a lookup of every asked tag would guess
  // wrong half the time; the answer stays within [base, base + count].
  std::size_t base = 0;
  std::size_t count = props.size();
  while (count > 1) {
    const std::size_t half = count / 2;
    base = PROP_ID(props[base + half].tag) < id ? base + half : base;
    count -= half;
  }
  return props.begin() + static_cast<std::ptrdiff_t>(base + (PROP_ID(props[base].tag) < id ? 1 : 0));
}

constexpr std::size_t kUnitAlignment = alignof(char16_t);

bool IsHeld(const PropData& data) {
  return std::holds_alternative<HeldText>(data) || std::holds_alternative<HeldWideText>(data) ||
         std::holds_alternative<HeldBytes>(data);
}

}  // namespace

std::optional<std::string_view> StoredText(const PropData& data) {
  if (const auto* held = std::get_if<HeldText>(&data)) return held->text;
  if (const auto* owned = std::get_if<std::string>(&data)) return std::string_view(*owned);
  return std::nullopt;
}

std::optional<std::u16string_view> StoredWideText(const PropData& data) {
  if (const auto* held = std::get_if<HeldWideText>(&data)) return held->text;
  if (const auto* owned = std::get_if<std::u16string>(&data)) return std::u16string_view(*owned);
  return std::nullopt;
}

std::optional<std::span<const BYTE>> StoredBytes(const PropData& data) {
  if (const auto* held = std::get_if<HeldBytes>(&data)) return held->bytes;
  if (const auto* owned = std::get_if<Bytes>(&data)) return std::span<const BYTE>(*owned);
  return std::nullopt;
}

PropData OwnedCopy(const PropData& data) {
  if (const auto* held = std::get_if<HeldText>(&data)) return std::string(held->text);
  if (const auto* held = std::get_if<HeldWideText>(&data)) return std::u16string(held->text);
  if (const auto* held = std::get_if<HeldBytes>(&data)) return Bytes(held->bytes.begin(), held->bytes.end());
  return data;
}

BYTE* ValueArena::Allocate(std::size_t size) {
  used_ = (used_ + kUnitAlignment - 1) / kUnitAlignment * kUnitAlignment;
  if (current_ == nullptr || size > capacity_ - std::min(used_, capacity_)) {
    if (current_ != nullptr) full_.push_back(std::move(current_));
    capacity_ = std::max({kFirstBlock, 2 * capacity_, size});
    current_ = std::make_unique_for_overwrite<BYTE[]>(capacity_);
    used_ = 0;
  }
  BYTE* out = current_.get() + used_;
  used_ += size;
  return out;
}

void ValueArena::Reserve(std::size_t size) {
  const bool unused = used_ == 0 && full_.empty();
  if (!unused || size <= capacity_) return;
  capacity_ = size;
  current_ = std::make_unique_for_overwrite<BYTE[]>(capacity_);
}

void ValueArena::Reset() {
  full_.clear();
  used_ = 0;
}

PropertyBag::PropertyBag(const PropertyBag& other) : ids_(other.ids_), codePage_(other.codePage_) {
  props_.reserve(other.props_.size());
  for (const StoredProp& prop : other.props_) props_.emplace_back(prop.tag, Held(prop.data));
}

PropertyBag& PropertyBag::operator=(const PropertyBag& other) {
  if (this != &other) *this = PropertyBag(other);
  return *this;
}

// `data`, its held text or bytes (if any) copied into this bag's arena.
PropData PropertyBag::Held(const PropData& data) {
  if (const auto* text = std::get_if<HeldText>(&data))
    return HoldCopy(std::as_bytes(std::span(text->text.data(), text->text.size())), PT_STRING8);
  if (const auto* wide = std::get_if<HeldWideText>(&data)) {
    // A view's code units are in this machine's order already: copied as they are.
    const std::size_t size = wide->text.size() * sizeof(char16_t);
    auto* out = reinterpret_cast<char16_t*>(arena_.Allocate(size));
    if (size != 0) std::memcpy(out, wide->text.data(), size);
    return HeldWideText{std::u16string_view(out, wide->text.size())};
  }
  if (const auto* bytes = std::get_if<HeldBytes>(&data)) return HoldCopy(std::as_bytes(bytes->bytes), PT_BINARY);
  return data;
}

// 8-bit text or binary bytes copied into the arena, as the value of `type`.
PropData PropertyBag::HoldCopy(std::span<const std::byte> bytes, ULONG type) {
  BYTE* out = arena_.Allocate(bytes.size());
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  if (type == PT_STRING8) return HeldText{std::string_view(reinterpret_cast<const char*>(out), bytes.size())};
  return HeldBytes{std::span<const BYTE>(out, bytes.size())};
}

PropData PropertyBag::HoldUtf16(std::span<const BYTE> bytes) {
  const std::size_t units = bytes.size() / 2;
  auto* out = reinterpret_cast<char16_t*>(arena_.Allocate(units * sizeof(char16_t)));
  if constexpr (std::endian::native == std::endian::little) {
    // UTF-16LE is the code units' own layout here.
    if (units != 0) std::memcpy(out, bytes.data(), units * sizeof(char16_t));
  } else {
    for (std::size_t i = 0; i < units; ++i)
      out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return HeldWideText{std::u16string_view(out, units)};
}

bool PropertyBag::SetFromBytes(ULONG tag, std::span<const BYTE> bytes) {
  switch (PROP_TYPE(tag)) {
    case PT_STRING8:
    case PT_BINARY: Place(tag, HoldCopy(std::as_bytes(bytes), PROP_TYPE(tag))); return true;
    case PT_UNICODE: Place(tag, HoldUtf16(bytes)); return true;
    default: return false;
  }
}

void PropertyBag::Set(ULONG tag, PropData data) {
  // A held view may point anywhere, this bag's own buffer included, which never moves.
  if (IsHeld(data))
    Place(tag, Held(data));
  else
    Place(tag, std::move(data));
}

// Each move of a value is a dispatch on its alternative: the value is moved once, into place.
void PropertyBag::Place(ULONG tag, PropData&& data) {
  const ULONG id = PROP_ID(tag);
  auto it = LowerBound(props_, id);
  if (it != props_.end() && PROP_ID(it->tag) == id) {
    it->tag = tag;
    it->data = std::move(data);
    return;
  }
  const auto at = static_cast<std::size_t>(it - props_.begin());
  props_.emplace(it, tag, std::move(data));
  // A table row's cells come in column order: the values after the new one moved up a place.
  for (std::size_t later = at + 1; later < props_.size(); ++later) ids_.Moved(PROP_ID(props_[later].tag), later);
  ids_.Add(id, at);
}

void PropertyBag::Reindex() {
  ids_.Clear();
  for (std::size_t i = 0; i < props_.size(); ++i) ids_.Add(PROP_ID(props_[i].tag), i);
}

void PropertyBag::Remove(ULONG propId) {
  const ULONG id = propId;
  auto it = LowerBound(props_, id);
  if (it == props_.end() || PROP_ID(it->tag) != id) return;
  props_.erase(it);
  // The values after it moved down, and another id may share its slot.
  Reindex();
}

const StoredProp* PropertyBag::Search(ULONG id) const {
  const auto it = LowerBound(props_, id);
  return it != props_.end() && PROP_ID(it->tag) == id ? &*it : nullptr;
}

std::vector<ULONG> PropertyBag::Tags() const {
  std::vector<ULONG> tags;
  tags.reserve(props_.size());
  for (const StoredProp& prop : props_) tags.push_back(prop.tag);
  return tags;
}

}  // namespace Morwick::platform
