/*
 * Turns a content restriction into a RowFilter that is asked about one row at a time.
 * MakeRowFilter hands a RES_CONTENT restriction to MakeContentFilter, which checks the match
 * level, picks the text or the binary filter by the column's type and copies the value into it.
 * Both filters compare through SequenceMatches, and a row without the column does not match.
 */
#include "platform/mapi/table_restrict.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/mapi/prop_convert.h"
#include "platform/mapi/prop_types.h"
#include "platform/mapi/text_codepage.h"

namespace Morwick::platform {
namespace {

// The low 16 bits hold the kind of match and the high ones its modifiers: FL_PREFIX |
// FL_IGNORECASE is 0x00010002, and the mask leaves 2.
constexpr ULONG kMatchMask = 0x0000FFFFu;
constexpr ULONG kKnownModifiers = FL_IGNORECASE | FL_IGNORENONSPACE | FL_LOOSE;

template <class Seq>
bool SequenceMatches(const Seq& value, const Seq& needle, ULONG match) {
  switch (match) {
    case FL_FULLSTRING: return value == needle;
    case FL_PREFIX:
      // The sizes are compared first because std::equal reads as many elements of value as the
      // needle has.
      return value.size() >= needle.size() && std::equal(needle.begin(), needle.end(), value.begin());
    // This is FL_SUBSTRING, since MakeContentFilter lets no level above FL_PREFIX through.
    default:
      return std::search(value.begin(), value.end(), needle.begin(), needle.end()) != value.end();
  }
}

class TextContentFilter final : public RowFilter {
 public:
  TextContentFilter(ULONG tag, ULONG fuzzy, std::u16string needle)
      : tag_(tag), match_(fuzzy & kMatchMask), ignoreCase_((fuzzy & (FL_IGNORECASE | FL_LOOSE)) != 0),
        needle_(ignoreCase_ ? FoldCase(needle) : std::move(needle)) {}

  bool Matches(const PropertyBag& row, const FaultPlan* faults) const override {
    if (faults != nullptr && faults->Dropped(tag_)) return false;
    const StoredProp* stored = row.Find(tag_);
    if (stored == nullptr) return false;
    // The stored type decides, not the one in tag_: narrow text is first converted with the row's
    // own code page.
    const ULONG stype = PROP_TYPE(stored->tag);
    if (stype == PT_STRING8 || stype == PT_UNICODE) {
      const auto text = ValueAs(*stored, PT_UNICODE, row.CodePage());
      return text && One(std::get<std::u16string>(*text));
    }
    if (stype == PT_MV_STRING8 || stype == PT_MV_UNICODE) {
      // A multi-valued column matches when any of its values does.
      const auto texts = ValueAs(*stored, PT_MV_UNICODE, row.CodePage());
      if (!texts) return false;
      const auto& values = std::get<std::vector<std::u16string>>(*texts);
      return std::any_of(values.begin(), values.end(), [this](const auto& v) { return One(v); });
    }
    return false;
  }

 private:
  bool One(const std::u16string& value) const {
    return SequenceMatches(ignoreCase_ ? FoldCase(value) : value, needle_, match_);
  }
  ULONG tag_;
  ULONG match_;
  // Must stay declared before needle_, whose initializer reads it to decide whether to fold the
  // needle. The needle is folded once, each value when it is compared.
  bool ignoreCase_;
  std::u16string needle_;
};

class BinaryContentFilter final : public RowFilter {
 public:
  BinaryContentFilter(ULONG tag, ULONG fuzzy, Bytes needle)
      : tag_(tag), match_(fuzzy & kMatchMask), needle_(std::move(needle)) {}

  bool Matches(const PropertyBag& row, const FaultPlan* faults) const override {
    if (faults != nullptr && faults->Dropped(tag_)) return false;
    const StoredProp* stored = row.Find(tag_);
    // The type check has to precede std::get, which throws when the variant holds another type.
    if (stored == nullptr || !DataFitsType(stored->data, PROP_TYPE(stored->tag))) return false;
    if (PROP_TYPE(stored->tag) == PT_BINARY)
      return SequenceMatches(std::get<Bytes>(OwnedCopy(stored->data)), needle_, match_);
    if (PROP_TYPE(stored->tag) == PT_MV_BINARY) {
      const auto& values = std::get<std::vector<Bytes>>(stored->data);
      return std::any_of(values.begin(), values.end(),
                         [this](const Bytes& v) { return SequenceMatches(v, needle_, match_); });
    }
    return false;
  }

 private:
  ULONG tag_;
  ULONG match_;
  Bytes needle_;
};

HRESULT MakeContentFilter(const SContentRestriction& content, std::unique_ptr<RowFilter>& filter) {
  const ULONG match = content.ulFuzzyLevel & kMatchMask;
  // Level 3 is refused as no kind of match, and 0x00080000 as an unknown modifier.
  if (match > FL_PREFIX || (content.ulFuzzyLevel & ~(kMatchMask | kKnownModifiers)) != 0)
    return MAPI_E_INVALID_PARAMETER;
  const SPropValue* value = content.lpProp;
  if (value == nullptr) return MAPI_E_INVALID_PARAMETER;
  // Without MV_FLAG a multi-valued column takes the branch of its single type. The value's type
  // keeps the flag, so a multi-valued value is refused.
  const ULONG columnType = PROP_TYPE(content.ulPropTag) & ~MV_FLAG;
  const ULONG valueType = PROP_TYPE(value->ulPropTag);
  if (columnType == PT_STRING8 || columnType == PT_UNICODE) {
    if (valueType == PT_UNICODE && value->Value.lpszW != nullptr) {
      filter = std::make_unique<TextContentFilter>(content.ulPropTag, content.ulFuzzyLevel,
                                                   std::u16string(value->Value.lpszW));
      return S_OK;
    }
    if (valueType == PT_STRING8 && value->Value.lpszA != nullptr) {
      filter = std::make_unique<TextContentFilter>(content.ulPropTag, content.ulFuzzyLevel,
                                                   DecodeCodePage(value->Value.lpszA, SystemCodePage()));
      return S_OK;
    }
    return MAPI_E_INVALID_PARAMETER;
  }
  if (columnType == PT_BINARY) {
    // A null pointer is accepted only with a length of zero and gives an empty needle.
    if (valueType != PT_BINARY || (value->Value.bin.cb != 0 && value->Value.bin.lpb == nullptr))
      return MAPI_E_INVALID_PARAMETER;
    const BYTE* begin = value->Value.bin.lpb;
    Bytes needle = begin == nullptr ? Bytes{} : Bytes(begin, begin + value->Value.bin.cb);
    filter = std::make_unique<BinaryContentFilter>(content.ulPropTag, content.ulFuzzyLevel,
                                                   std::move(needle));
    return S_OK;
  }
  // Substring matching means nothing for numbers, times or flags.
  return MAPI_E_TOO_COMPLEX;
}

}  // namespace

HRESULT MakeRowFilter(const SRestriction& restriction, std::unique_ptr<RowFilter>& filter) {
  if (restriction.rt == RES_CONTENT) return MakeContentFilter(restriction.res.resContent, filter);
  // Other kinds, RES_AND among them, leave filter untouched.
  return MAPI_E_TOO_COMPLEX;
}

}  // namespace Morwick::platform
