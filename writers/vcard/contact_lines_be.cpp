// The lines of the wide card, group by group in the order they are written; lengths count
// UTF-16 units.
#include <array>

#include "encoding/email_address.h"
#include "writers/vcard/card_text.h"
#include "writers/vcard/contact_layout.h"
#include "writers/vcard/contact_props.h"
#include "writers/vcard/contact_values.h"
#include "writers/vcard/mime_contact_writer_be.h"

namespace Morwick {

using namespace vcard_detail;

namespace {

struct WideLine {
  ContactPropIndex index;
  const char16_t* start;
};
constexpr std::array<WideLine, 15> kPhoneLines = {{
    {kPrimaryPhoneIndx, u"\r\nTEL;TYPE=PREF:"},
    {kHomePhoneIndx, u"\r\nTEL;TYPE=HOME,PREF:"},
    {kHome2PhoneIndx, u"\r\nTEL;TYPE=HOME:"},
    {kMobilePhoneIndx, u"\r\nTEL;TYPE=CELL:"},
    {kCarPhoneIndx, u"\r\nTEL;TYPE=CAR:"},
    {kPagerPhoneIndx, u"\r\nTEL;TYPE=PAGER:"},
    {kIsdnNumberIndx, u"\r\nTEL;TYPE=ISDN:"},
    {kHomeFaxIndx, u"\r\nTEL;TYPE=FAX,HOME:"},
    {kCompanyMainPhoneIndx, u"\r\ntel;TYPE=WORK,PREF:"},
    {kBusinessPhoneIndx, u"\r\nTEL;TYPE=WORK:"},
    {kBusiness2PhoneIndx, u"\r\nTEL;TYPE=WORK:"},
    {kPrimaryFaxIndx, u"\r\nTEL;TYPE=FAX,PREF:"},
    {kBusinessFaxIndx, u"\r\nTEL;TYPE=FAX,WORK:"},
    {kPersonalHomePageIndx, u"\r\nURL;TYPE=HOME:"},
    {kBusinessHomePageIndx, u"\r\nURL;TYPE=WORK:"},
}};

}  // namespace

void MIMEContactWriterBE::AppendNameLines(const ContactProps& props, std::u16string& card) {
  const std::u16string name = Structured(props.Ordinary(), kNameParts);
  if (name.size() > kNameParts.size() - 1) card.append(u"\r\nN:").append(name);
  if (const std::u16string fn = Value(props.Ordinary(), kSubjectIndx); !fn.empty()) card.append(u"\r\nFN:").append(fn);
  if (const std::u16string nickname = Value(props.Ordinary(), kNicknameIndx); !nickname.empty())
    card.append(u"\r\nNICKNAME:").append(nickname);
}

void MIMEContactWriterBE::AppendAddressLines(const ContactProps& props, std::u16string& card) {
  struct AddressLines {
    const SPropValue* values;
    const Components<7>& parts;
    const char16_t* type;
    ContactNamedIndex label;
    PreferredAddress which;
  };
  const AddressLines addresses[] = {
      {props.Ordinary(), kHomeAddress, u";TYPE=HOME", kHomeAddressIndx, PreferredAddress::kHome},
      {props.Named(), kWorkAddress, u";TYPE=WORK", kWorkAddressIndx, PreferredAddress::kWork},
      {props.Ordinary(), kOtherAddress, u";TYPE=OTHER", kOtherAddressIndx, PreferredAddress::kOther},
  };
  const PreferredAddress preferred = PreferredAddressOf(props);
  for (const AddressLines& address : addresses) {
    const char16_t* end = preferred == address.which ? u";TYPE=PREF:" : u":";
    const std::u16string value = Structured(address.values, address.parts);
    if (value.size() > address.parts.size() - 1) card.append(u"\r\nADR").append(address.type).append(end).append(value);
    const std::u16string label = Value(props.Named(), address.label);
    if (!label.empty()) card.append(u"\r\nLABEL").append(address.type).append(end).append(label);
  }
}

void MIMEContactWriterBE::AppendWorkLines(const ContactProps& props, std::u16string& card) {
  const std::u16string org =
      Component(props.Ordinary(), kCompanyNameIndx) + u";" + Component(props.Ordinary(), kDepartmentNameIndx);
  if (org.size() > 1) card.append(u"\r\nORG:").append(org);
  if (const std::u16string title = Value(props.Ordinary(), kTitleIndx); !title.empty())
    card.append(u"\r\nTITLE:").append(title);
  if (const std::u16string role = Value(props.Ordinary(), kProfessionIndx); !role.empty())
    card.append(u"\r\nROLE:").append(role);
  if (const std::string birthday = BirthdayText(props); !birthday.empty())
    card.append(u"\r\nBDAY:").append(Widened(birthday));
}

void MIMEContactWriterBE::AppendPhoneLines(const ContactProps& props, std::u16string& card) {
  for (const WideLine& phone : kPhoneLines) {
    const std::u16string value = Value(props.Ordinary(), phone.index);
    if (!value.empty()) card.append(phone.start).append(value);
  }
}

void MIMEContactWriterBE::AppendEmailLines(const ContactProps& props, std::u16string& card) {
  if (!props.HasNamed()) return;
  for (const EmailProps& email : kEmails) {
    const char16_t* addressType = props.NamedText(email.addressType);
    std::u16string value;
    if (addressType == nullptr || IsSmtpAddressType(addressType)) {
      value = Value(props.Named(), email.address);
    } else {
      value = Value(props.Named(), email.fallback);
      if (!IsEmailAddressW(value.c_str())) value.clear();
    }
    if (!value.empty()) card.append(u"\r\nEMAIL;TYPE=INTERNET:").append(value);
  }
}

void MIMEContactWriterBE::AppendCategoriesLine(const ContactProps& props, std::u16string& card) {
  const SPropValue* keywords = props.NamedValue(kKeywordsIndx);
  if (keywords == nullptr) return;
  const SWStringArray& values = keywords->Value.MVszW;
  std::u16string list;
  for (ULONG i = 0; values.lppszW != nullptr && i < values.cValues; ++i) {
    if (values.lppszW[i] == nullptr || values.lppszW[i][0] == u'\0') continue;
    if (!list.empty()) list.push_back(u',');
    list.append(Escaped(values.lppszW[i], false));
  }
  if (!list.empty()) card.append(u"\r\nCATEGORIES:").append(list);
}

void MIMEContactWriterBE::AppendExtendedLines(const ContactProps& props, std::u16string& card) {
  const auto textLine = [&](ContactPropIndex index, const char16_t* start) {
    const std::u16string value = Value(props.Ordinary(), index);
    if (!value.empty()) card.append(start).append(value);
  };
  textLine(kHobbiesIndx, u"\r\nX-INTERESTS:");
  textLine(kAssistantIndx, u"\r\nX-ASSISTANT:");
  if (const SPropValue* gender = props.Value(kGenderIndx); gender != nullptr && gender->Value.i == kGenderFemale)
    card.append(u"\r\nX-GENDER:Female");
  if (const std::string anniversary = AnniversaryText(props); !anniversary.empty())
    card.append(u"\r\nX-ANNIVERSARY:").append(Widened(anniversary));
  textLine(kSpouseNameIndx, u"\r\nX-SPOUSE:");
  if (const SPropValue* children = props.Value(kChildrensNamesIndx);
      children != nullptr && children->Value.MVszW.lppszW != nullptr) {
    for (ULONG i = 0; i < children->Value.MVszW.cValues; ++i) {
      const char16_t* name = children->Value.MVszW.lppszW[i];
      if (name == nullptr || name[0] == u'\0') continue;
      card.append(u"\r\nX-CHILD:").append(Escaped(name, false));
    }
  }
  textLine(kManagerNameIndx, u"\r\nX-MANAGER:");
}

void MIMEContactWriterBE::AppendNoteOnlyEntries(const ContactProps& props, std::u16string& note) {
  for (const NoteEntry& entry : kNoteOnlyEntries) {
    const char16_t* text = entry.named ? props.NamedText(static_cast<ContactNamedIndex>(entry.index))
                                       : props.Text(static_cast<ContactPropIndex>(entry.index));
    if (text == nullptr) continue;
    AddNoteEntry(note, Widened(entry.label), text);
  }
}

}  // namespace Morwick
