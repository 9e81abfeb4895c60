#include "writers/vcard/contact_values.h"

#include <string_view>

#include "encoding/date_formats.h"
#include "encoding/email_address.h"
#include "encoding/stable_uid.h"
#include "encoding/stream_pieces.h"
#include "encoding/text_escape.h"
#include "platform/win32/win32_time.h"
#include "writers/vcard/card_text.h"
#include "writers/vcard/contact_tags.h"
#include "writers/vcard/vcard_holders.h"

namespace Morwick::vcard_detail {

namespace {

constexpr std::size_t kDateBytes = 32;

std::string DayText(const ContactProps& props, ContactPropIndex instant, ContactNamedIndex local) {
  char date[kDateBytes] = {};
  if (const SPropValue* day = props.NamedValue(local)) {
    FileTimeToStringVCARD(&day->Value.ft, date, sizeof date);
  } else if (const SPropValue* value = props.Value(instant)) {
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    FileTimeToDayVCARD(&value->Value.ft, &zone, date, sizeof date);
  }
  return date;
}

std::basic_string_view<std::uint8_t> BytesOf(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) != PT_BINARY || value.Value.bin.lpb == nullptr) return {};
  return {value.Value.bin.lpb, value.Value.bin.cb};
}

const SBinaryArray* BinaryList(const ContactProps& props, ContactNamedIndex index) {
  const SPropValue* value = props.NamedValue(index);
  return value != nullptr ? &value->Value.MVbin : nullptr;
}

}  // namespace

std::string BirthdayText(const ContactProps& props) { return DayText(props, kBirthdayIndx, kBirthdayLocalIndx); }

std::string AnniversaryText(const ContactProps& props) {
  return DayText(props, kWeddingAnniversaryIndx, kWeddingAnniversaryLocalIndx);
}

std::u16string ContactUid(IMessage* pMessage) {
  if (pMessage == nullptr) return {};
  SizedSPropTagArray(2, tags) = {2, {kStoreRecordKeyTag, kEntryIdTag}};
  HeldBuffer<SPropValue> values;
  ULONG count = 0;
  if (FAILED(pMessage->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, values.Put())) || count != 2)
    return {};
  const auto entryId = BytesOf(values.Get()[1]);
  if (entryId.empty()) return {};
  const std::string uid = StableUid({BytesOf(values.Get()[0]), entryId});
  return std::u16string(uid.begin(), uid.end());
}

bool IsDistributionList(IMessage* pMessage) {
  if (pMessage == nullptr) return false;
  SizedSPropTagArray(1, tags) = {1, {kMessageClassTag}};
  HeldBuffer<SPropValue> values;
  ULONG count = 0;
  if (FAILED(pMessage->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, values.Put())) ||
      count != 1 || values.Get()[0].ulPropTag != kMessageClassTag || values.Get()[0].Value.lpszW == nullptr)
    return false;
  constexpr std::u16string_view kDistList = u"IPM.DistList";
  const std::u16string_view messageClass(values.Get()[0].Value.lpszW);
  return messageClass.substr(0, kDistList.size()) == kDistList &&
         (messageClass.size() == kDistList.size() || messageClass[kDistList.size()] == u'.');
}

ListMembersFound MembersOf(const ContactProps& props) {
  ListMembersFound found;
  found.members = ListMembers(BinaryList(props, kDistributionListOneOffMembersIndx),
                              BinaryList(props, kDistributionListMembersIndx), found.unreadable);
  return found;
}

std::u16string MemberText(const ListMember& member) {
  const std::u16string address = MemberMailAddress(member);
  if (member.displayName.empty() || member.displayName == address) return address;
  if (address.empty()) return member.displayName;
  return member.displayName + u" <" + address + u">";
}

std::u16string MemberMailAddress(const ListMember& member) {
  if (!IsSmtpAddressType(member.addressType) && !member.addressType.empty()) return {};
  return IsEmailAddressW(member.address.c_str()) ? member.address : std::u16string();
}

// The group form Apple's and other address books read; the members' addresses also go into the
// note, for the readers that know no groups.
void AppendGroupLines(const ContactProps& props, std::u16string& card, std::u16string& note) {
  card.append(u"\r\nX-ADDRESSBOOKSERVER-KIND:group");
  const ListMembersFound found = MembersOf(props);
  for (const ListMember& member : found.members) {
    if (const std::u16string address = MemberMailAddress(member); !address.empty())
      card.append(u"\r\nX-ADDRESSBOOKSERVER-MEMBER:mailto:").append(Escaped(address, false));
    AddNoteEntry(note, u"Member : ", MemberText(member));
  }
  if (found.unreadable > 0) AddNoteEntry(note, u"Members not readable : ", Widened(std::to_string(found.unreadable)));
}

void AppendEscapedBody(IStream* body, ContentLineWriter& lines) {
  if (!encoding_detail::RewindStream(body)) return;
  encoding_detail::Utf16Pieces<4096> pieces(body);
  std::u16string escaped;
  // A CR LF split between two pieces stays one line break: the CR waits for the next piece.
  bool pendingCr = false;
  for (auto units = pieces.Next(); !units.empty() && !lines.OutputFailed(); units = pieces.Next()) {
    std::u16string text;
    if (pendingCr) text.push_back(u'\r');
    text.append(units);
    pendingCr = !text.empty() && text.back() == u'\r';
    if (pendingCr) text.pop_back();
    escaped.clear();
    AppendEscapedText(escaped, text, false);
    lines.Append(escaped);
  }
  if (pendingCr) lines.AppendAscii("\\n");
}

}  // namespace Morwick::vcard_detail
