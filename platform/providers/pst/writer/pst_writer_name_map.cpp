/*
 * Hands out ids for named properties and lays out the map that resolves them. IdOf turns the GUID
 * into a small index, looks up the pair of index and name, and for a new pair has Add append an
 * entry whose position gives the id; asking again returns the same id. Props turns the collected
 * entries, GUIDs and strings into streams and hash buckets, so it belongs after the last IdOf
 * call.
 */
#include "platform/providers/pst/writer/pst_writer_name_map.h"

#include <cstring>

#include "platform/mapi/mapi_guids.h"
#include "platform/providers/pst/ndb/pst_crc.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint16_t kFirstNamedId = 0x8000;
constexpr std::uint16_t kFirstStreamGuid = 3;
constexpr std::uint32_t kBucketCount = 251;
constexpr std::uint16_t kBucketCountId = 0x0001, kGuidStreamId = 0x0002, kEntryStreamId = 0x0003,
                        kStringStreamId = 0x0004, kFirstBucketId = 0x1000;

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }


}  // namespace

// Indexes 1 and 2 stand for the two well-known sets, which are not stored in the stream; the first
// other GUID gets 3, the next 4.
std::uint16_t NameMapWriter::GuidIndex(const GUID& guid) {
  if (SameGuid(guid, PS_MAPI)) return 1;
  if (SameGuid(guid, PS_PUBLIC_STRINGS)) return 2;
  for (std::size_t i = 0; i < guids_.size(); ++i)
    if (SameGuid(guids_[i], guid)) return static_cast<std::uint16_t>(kFirstStreamGuid + i);
  guids_.push_back(guid);
  return static_cast<std::uint16_t>(kFirstStreamGuid + guids_.size() - 1);
}

std::uint16_t NameMapWriter::Add(std::uint32_t value, std::uint16_t guidField, std::uint32_t hash) {
  // Keeps the last id at 0xFFFE, inside 16 bits.
  if (entries_.size() >= 0x7FFF) throw PstWriteError("too many named properties");
  const auto index = static_cast<std::uint16_t>(entries_.size());
  entries_.push_back({value, guidField, index, hash});
  return static_cast<std::uint16_t>(kFirstNamedId + index);
}

std::uint16_t NameMapWriter::IdOf(const GUID& guid, std::uint32_t lid) {
  const std::uint16_t g = GuidIndex(guid);
  auto [it, added] = numbers_.try_emplace({g, lid}, 0);
  // The low bit tells the kinds apart: with GUID index 3 a number gets 6 and a name gets 7.
  if (added) it->second = Add(lid, static_cast<std::uint16_t>(g << 1), lid);
  return it->second;
}

std::uint16_t NameMapWriter::IdOf(const GUID& guid, const std::u16string& name) {
  const std::uint16_t g = GuidIndex(guid);
  auto [it, added] = names_.try_emplace({g, name}, 0);
  if (!added) return it->second;
  ByteVector text;
  for (char16_t c : name) AppendLe<std::uint16_t>(text, static_cast<std::uint16_t>(c));
  // The offset points at the length prefix, which counts bytes. A three-letter name takes 4 + 6
  // bytes, padded to 12, so if it starts at 0 the next one starts at 12.
  const auto offset = static_cast<std::uint32_t>(strings_.size());
  AppendLe<std::uint32_t>(strings_, static_cast<std::uint32_t>(text.size()));
  strings_.insert(strings_.end(), text.begin(), text.end());
  while (strings_.size() % 4 != 0) strings_.push_back(0);
  it->second = Add(offset, static_cast<std::uint16_t>((g << 1) | 1), ComputeCrc(0, text));
  return it->second;
}

std::vector<PcProp> NameMapWriter::Props() const {
  std::vector<PcProp> props;
  ByteVector count;
  AppendLe<std::uint32_t>(count, kBucketCount);
  props.push_back({PROP_TAG(PT_LONG, kBucketCountId), count, nullptr});
  ByteVector guids;
  for (const GUID& g : guids_) {
    AppendLe<std::uint32_t>(guids, g.Data1);
    AppendLe<std::uint16_t>(guids, g.Data2);
    AppendLe<std::uint16_t>(guids, g.Data3);
    guids.insert(guids.end(), g.Data4, g.Data4 + 8);
  }
  props.push_back({PROP_TAG(PT_BINARY, kGuidStreamId), guids, nullptr});
  ByteVector entries;
  std::vector<ByteVector> buckets(kBucketCount);
  for (const Entry& e : entries_) {
    AppendLe<std::uint32_t>(entries, e.value);
    AppendLe<std::uint16_t>(entries, e.guidField);
    AppendLe<std::uint16_t>(entries, e.index);
    // Number 0x8005 with guidField 6 gives 0x8003, and 32771 % 251 is 141, so it lands in property
    // 0x108D.
    ByteVector& bucket = buckets[(e.hash ^ e.guidField) % kBucketCount];
    // Holds the hash where the entry stream holds the value, so for a name the CRC stands here
    // instead of the offset.
    AppendLe<std::uint32_t>(bucket, e.hash);
    AppendLe<std::uint16_t>(bucket, e.guidField);
    AppendLe<std::uint16_t>(bucket, e.index);
  }
  props.push_back({PROP_TAG(PT_BINARY, kEntryStreamId), entries, nullptr});
  props.push_back({PROP_TAG(PT_BINARY, kStringStreamId), strings_, nullptr});
  for (std::uint32_t i = 0; i < kBucketCount; ++i)
    props.push_back({PROP_TAG(PT_BINARY, kFirstBucketId + i), buckets[i], nullptr});
  return props;
}

}  // namespace Morwick::platform::pst
