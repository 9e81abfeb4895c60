// Owned property values, and the answer of a GetProps call made from them. Providers keep their
// objects' properties in bags; the platform turns them into MAPI answers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/prop_id_index.h"

namespace Morwick::platform {

using Bytes = std::vector<BYTE>;

// Text and bytes a bag keeps in its own buffer (ValueArena) instead of an allocation each: a
// store's reader fills a bag with many short strings for every item it opens. The view points
// into the bag holding the value and lasts until that bag is cleared or destroyed; copying the
// value into another bag copies the bytes into that bag's buffer.
struct HeldText {
  std::string_view text;
};
struct HeldWideText {
  std::u16string_view text;
};
struct HeldBytes {
  std::span<const BYTE> bytes;
};

// One stored value. The alternative held must fit PROP_TYPE(tag):
//   PT_I2 int16_t, PT_LONG int32_t, PT_I8 int64_t, PT_R4 float, PT_DOUBLE/PT_APPTIME double,
//   PT_CURRENCY CURRENCY (as int64_t), PT_BOOLEAN bool, PT_SYSTIME FILETIME, PT_CLSID GUID,
//   PT_STRING8 std::string (bytes in the object's code page), PT_UNICODE std::u16string,
//   PT_BINARY Bytes, PT_ERROR SCODE (as int32_t), and each PT_MV_* a vector of the single type.
//   PT_STRING8, PT_UNICODE and PT_BINARY may also be HeldText, HeldWideText and HeldBytes: read
//   them through StoredText, StoredWideText and StoredBytes, which take either form.
using PropData = std::variant<std::monostate, std::int16_t, std::int32_t, std::int64_t, float, double,
                              bool, FILETIME, GUID, std::string, std::u16string, Bytes,
                              std::vector<std::int16_t>, std::vector<std::int32_t>,
                              std::vector<std::int64_t>, std::vector<float>, std::vector<double>,
                              std::vector<FILETIME>, std::vector<GUID>, std::vector<std::string>,
                              std::vector<std::u16string>, std::vector<Bytes>, HeldText, HeldWideText,
                              HeldBytes>;

// The 8-bit text, UTF-16 text or bytes of a value in either of its forms; nullopt for a value
// of another kind.
std::optional<std::string_view> StoredText(const PropData& data);
std::optional<std::u16string_view> StoredWideText(const PropData& data);
std::optional<std::span<const BYTE>> StoredBytes(const PropData& data);
// The value with held text and bytes turned into owned strings and vectors, for keeping it
// past the life of its bag.
PropData OwnedCopy(const PropData& data);

// One growing buffer that held values point into. What it gave out never moves, so a view stays
// valid while the arena grows; Reset keeps the newest (largest) block for the next fill.
class ValueArena {
 public:
  ValueArena() = default;
  ValueArena(const ValueArena&) = delete;
  ValueArena& operator=(const ValueArena&) = delete;
  ValueArena(ValueArena&&) noexcept = default;
  ValueArena& operator=(ValueArena&&) noexcept = default;

  // Room for `size` bytes, aligned for UTF-16 code units.
  BYTE* Allocate(std::size_t size);
  // One block of at least `size` bytes for a fill about to start, instead of blocks growing.
  void Reserve(std::size_t size);
  void Reset();
  std::size_t Capacity() const { return capacity_; }

 private:
  static constexpr std::size_t kFirstBlock = 2048;
  std::unique_ptr<BYTE[]> current_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::vector<std::unique_ptr<BYTE[]>> full_;  // earlier blocks, still pointed into
};

struct StoredProp {
  StoredProp() = default;
  // Constructors rather than an aggregate: a bag builds each value in its place, one move of
  // the variant instead of a temporary moved in and destroyed.
  StoredProp(ULONG t, PropData&& d) : tag(t), data(std::move(d)) {}
  StoredProp(ULONG t, const PropData& d) : tag(t), data(d) {}

  ULONG tag = PR_NULL;
  PropData data;
};

class PropertyBag {
 public:
  PropertyBag() = default;
  // A copy holds its own copies of the held values.
  PropertyBag(const PropertyBag& other);
  PropertyBag& operator=(const PropertyBag& other);
  PropertyBag(PropertyBag&&) noexcept = default;
  PropertyBag& operator=(PropertyBag&&) noexcept = default;

  // Replaces any value with the same property id, whatever its type. Held text and bytes are
  // copied into this bag's buffer, wherever the view points.
  void Set(ULONG tag, PropData data);
  // The value of a PT_STRING8, PT_UNICODE (UTF-16LE bytes, an odd last byte dropped) or
  // PT_BINARY tag from the bytes a file stores, copied into the bag's buffer; false for a tag
  // of another type.
  bool SetFromBytes(ULONG tag, std::span<const BYTE> bytes);
  void Remove(ULONG propId);
  // The value stored under the id of `tag`, or null. The stored type may differ from the tag's.
  const StoredProp* Find(ULONG tag) const {
    const ULONG id = PROP_ID(tag);
    std::size_t at = 0;
    switch (ids_.Find(id, &at)) {
      case PropIdIndex::Answer::kAbsent: return nullptr;
      case PropIdIndex::Answer::kAt: return PROP_ID(props_[at].tag) == id ? &props_[at] : nullptr;
      case PropIdIndex::Answer::kSearch: break;
    }
    return Search(id);
  }
  bool Has(ULONG tag) const { return Find(tag) != nullptr; }
  std::vector<ULONG> Tags() const;  // stored tags in id order
  std::size_t Size() const { return props_.size(); }
  // Room for `count` values, for a bag about to be filled from a known list.
  void Reserve(std::size_t count) { props_.reserve(count); }
  // Room for `bytes` of text and binary values in the bag's buffer.
  void ReserveBytes(std::size_t bytes) { arena_.Reserve(bytes); }
  // The room of the buffer's newest block, which Clear keeps.
  std::size_t ReservedBytes() const { return arena_.Capacity(); }
  // Empty again, as a new bag, but keeping the room: a table reads its rows one after another
  // into one bag.
  void Clear() {
    props_.clear();
    ids_.Clear();
    arena_.Reset();
    codePage_ = kDefaultCodePage;
  }

  // Code page of the PT_STRING8 values (PR_MESSAGE_CODEPAGE when the bag has none is 1252).
  void SetCodePage(ULONG codePage) { codePage_ = codePage; }
  ULONG CodePage() const { return codePage_; }

 private:
  // Sorted by property id: a bag is filled once in about that order and then read, which a
  // sorted array serves without a node to allocate for every value.
  static constexpr ULONG kDefaultCodePage = 1252;
  PropData Held(const PropData& data);
  PropData HoldCopy(std::span<const std::byte> bytes, ULONG type);
  PropData HoldUtf16(std::span<const BYTE> bytes);
  void Place(ULONG tag, PropData&& data);
  const StoredProp* Search(ULONG propId) const;
  void Reindex();

  ValueArena arena_;
  std::vector<StoredProp> props_;
  PropIdIndex ids_;  // where each id of props_ is
  ULONG codePage_ = kDefaultCodePage;
};

// Answers a GetProps call as MAPI does. Every asked tag gets one value in the asked order: the
// stored value, the value converted where MAPI converts it (PT_STRING8 <-> PT_UNICODE through
// the bag's code page; PT_UNSPECIFIED takes the stored type, 8-bit text as PT_UNICODE when flags
// has MAPI_UNICODE), or PT_ERROR with MAPI_E_NOT_FOUND
// for what is missing; then the result is MAPI_W_ERRORS_RETURNED. A null tag array asks for
// every stored property (PT_STRING8 values come as PT_UNICODE when flags has MAPI_UNICODE).
// Values larger than `maxInline` bytes answer PT_ERROR with MAPI_E_NOT_ENOUGH_MEMORY, as a real
// provider does, so that callers open them as streams. The array is one MAPIAllocateBuffer chain.
HRESULT AnswerGetProps(const PropertyBag& bag, const SPropTagArray* tags, ULONG flags,
                       ULONG* count, LPSPropValue* props, std::size_t maxInline = SIZE_MAX);

// Unused room at the end of an answer's own block. Values that fit are placed there instead of
// in a block of their own, which keeps an answer of many strings to one allocation; the room
// belongs to the block, so it goes with the same MAPIFreeBuffer.
struct AnswerSpace {
  static constexpr std::size_t kAlignment = 8;  // enough for every type an answer points to
  BYTE* next = nullptr;
  BYTE* end = nullptr;
};

// Copies one stored value into `out`, taking room from `space` (may be null) while it lasts and
// allocating with MAPIAllocateMore on `parent` after that.
HRESULT CopyStoredProp(const StoredProp& prop, ULONG askedTag, ULONG codePage, LPVOID parent,
                       SPropValue& out, AnswerSpace* space = nullptr);

// Room the answer of `prop` as `askedType` takes in an AnswerSpace when no conversion makes it
// longer; a guess only, as a value that does not fit goes to its own block.
std::size_t AnswerSpaceFor(const StoredProp& prop, ULONG askedType);

}  // namespace Morwick::platform
