// Owned property values, and the answer of a GetProps call made from them. Providers keep their
// objects' properties in bags; the platform turns them into MAPI answers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::platform {

using Bytes = std::vector<BYTE>;

// One stored value. The alternative held must fit PROP_TYPE(tag):
//   PT_I2 int16_t, PT_LONG int32_t, PT_I8 int64_t, PT_R4 float, PT_DOUBLE/PT_APPTIME double,
//   PT_CURRENCY CURRENCY (as int64_t), PT_BOOLEAN bool, PT_SYSTIME FILETIME, PT_CLSID GUID,
//   PT_STRING8 std::string (bytes in the object's code page), PT_UNICODE std::u16string,
//   PT_BINARY Bytes, PT_ERROR SCODE (as int32_t), and each PT_MV_* a vector of the single type.
using PropData = std::variant<std::monostate, std::int16_t, std::int32_t, std::int64_t, float, double,
                              bool, FILETIME, GUID, std::string, std::u16string, Bytes,
                              std::vector<std::int16_t>, std::vector<std::int32_t>,
                              std::vector<std::int64_t>, std::vector<float>, std::vector<double>,
                              std::vector<FILETIME>, std::vector<GUID>, std::vector<std::string>,
                              std::vector<std::u16string>, std::vector<Bytes>>;

struct StoredProp {
  ULONG tag = PR_NULL;
  PropData data;
};

class PropertyBag {
 public:
  // Replaces any value with the same property id, whatever its type.
  void Set(ULONG tag, PropData data);
  void Remove(ULONG propId);
  // The value stored under the id of `tag`, or null. The stored type may differ from the tag's.
  const StoredProp* Find(ULONG tag) const;
  bool Has(ULONG tag) const { return Find(tag) != nullptr; }
  std::vector<ULONG> Tags() const;  // stored tags in id order
  std::size_t Size() const { return props_.size(); }
  // Room for `count` values, for a bag about to be filled from a known list.
  void Reserve(std::size_t count) { props_.reserve(count); }
  // Empty again, as a new bag, but keeping the room: a table reads its rows one after another
  // into one bag.
  void Clear() {
    props_.clear();
    codePage_ = kDefaultCodePage;
  }

  // Code page of the PT_STRING8 values (PR_MESSAGE_CODEPAGE when the bag has none is 1252).
  void SetCodePage(ULONG codePage) { codePage_ = codePage; }
  ULONG CodePage() const { return codePage_; }

 private:
  // Sorted by property id: a bag is filled once in about that order and then read, which a
  // sorted array serves without a node to allocate for every value.
  static constexpr ULONG kDefaultCodePage = 1252;
  std::vector<StoredProp> props_;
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
