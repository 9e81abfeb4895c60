/*
 * Sorts property values in two steps: SortKeyOf turns a stored property into a key, and
 * CompareSortKeys orders two keys as -1, 0 or 1. Text becomes case-folded UTF-16 in the first
 * step, so comparing needs no code page. A missing or PT_ERROR property gives no key, and the
 * caller has to place such rows itself.
 */
#include "platform/mapi/prop_compare.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/mapi/prop_convert.h"
#include "platform/mapi/prop_types.h"
#include "platform/mapi/text_codepage.h"

namespace Morwick::platform {
namespace {

template <class T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class F>
int CompareFloat(F a, F b) {
  const bool nanA = std::isnan(a);
  const bool nanB = std::isnan(b);
  // NaN sorts after every number and equals another NaN: for NaN against 1.0 this compares true
  // with false and gives 1. With plain `<`, NaN would tie with everything, which breaks the
  // ordering a sort relies on.
  if (nanA || nanB) return ThreeWay(nanA, nanB);
  return ThreeWay(a, b);
}

std::uint64_t Ticks(const FILETIME& ft) {
  // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

struct Comparer {
  int operator()(const std::u16string& a, const std::u16string& b) const { return ThreeWay(a, b); }
  int operator()(const Bytes& a, const Bytes& b) const { return CompareBytes(a, b); }
  int operator()(const HeldBytes& a, const HeldBytes& b) const { return CompareBytes(a.bytes, b.bytes); }
  int operator()(const HeldText& a, const HeldText& b) const { return ThreeWay(a.text, b.text); }
  int operator()(const HeldWideText& a, const HeldWideText& b) const { return ThreeWay(a.text, b.text); }
  static int CompareBytes(std::span<const BYTE> a, std::span<const BYTE> b) {
    const std::size_t n = std::min(a.size(), b.size());
    // An empty span may have a null data pointer, which memcmp must not be given even for zero
    // bytes.
    const int order = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    // On a shared prefix the shorter value comes first: {1, 2} against {1, 2, 0} compares 2 with 3
    // and gives -1.
    return order != 0 ? ThreeWay(order, 0) : ThreeWay(a.size(), b.size());
  }
  int operator()(float a, float b) const { return CompareFloat(a, b); }
  int operator()(double a, double b) const { return CompareFloat(a, b); }
  int operator()(const FILETIME& a, const FILETIME& b) const { return ThreeWay(Ticks(a), Ticks(b)); }
  int operator()(const GUID& a, const GUID& b) const {
    if (a.Data1 != b.Data1) return ThreeWay(a.Data1, b.Data1);
    if (a.Data2 != b.Data2) return ThreeWay(a.Data2, b.Data2);
    if (a.Data3 != b.Data3) return ThreeWay(a.Data3, b.Data3);
    return ThreeWay(std::memcmp(a.Data4, b.Data4, sizeof a.Data4), 0);
  }
  int operator()(const std::string& a, const std::string& b) const { return ThreeWay(a, b); }
  // Multi-valued properties all tie, so sorting on one does not separate rows.
  template <class T>
  int operator()(const std::vector<T>&, const std::vector<T>&) const { return 0; }
  template <class T>
  int operator()(const T& a, const T& b) const { return ThreeWay(a, b); }
  // std::visit needs an overload for every pair of types; CompareSortKeys settles mixed pairs
  // before visiting.
  template <class T, class U>
  int operator()(const T&, const U&) const { return 0; }
};

}  // namespace

std::optional<PropData> SortKeyOf(const PropertyBag& bag, ULONG tag) {
  const StoredProp* stored = bag.Find(tag);
  if (stored == nullptr || PROP_TYPE(stored->tag) == PT_ERROR) return std::nullopt;
  ULONG type = PROP_TYPE(tag);
  if (type == PT_UNSPECIFIED) type = PROP_TYPE(stored->tag);
  if (type == PT_STRING8) type = PT_UNICODE;
  std::optional<PropData> key = ValueAs(*stored, type, bag.CodePage());
  // Text is folded once here, so that the sort compares plain code units.
  if (key && type == PT_UNICODE) key = FoldCase(std::get<std::u16string>(*key));
  return key;
}

int CompareSortKeys(const PropData& a, const PropData& b) {
  if (a.index() != b.index()) return ThreeWay(a.index(), b.index());
  return std::visit(Comparer{}, a, b);
}

}  // namespace Morwick::platform
