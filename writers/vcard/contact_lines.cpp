// The lines of the 8-bit card, group by group in the order they are written.
#include <array>

#include "encoding/email_address.h"
#include "writers/vcard/card_text.h"
#include "writers/vcard/contact_layout.h"
#include "writers/vcard/contact_props.h"
#include "writers/vcard/contact_values.h"
#include "writers/vcard/mime_contact_writer.h"

namespace Morwick {

using namespace vcard_detail;

namespace {

struct PhoneLine {
  ContactPropIndex index;
  const char16_t* start;
};
constexpr std::array<PhoneLine, 15> kPhoneLines = {{
    {kPrimaryPhoneIndx, u"\r\ntel;type=pref;charset="},
    {kHomePhoneIndx, u"\r\ntel;type=home;charset="},
    {kHome2PhoneIndx, u"\r\ntel;type=home;charset="},
    {kMobilePhoneIndx, u"\r\ntel;type=cell;charset="},
    {kCarPhoneIndx, u"\r\ntel;type=car;charset="},
    {kPagerPhoneIndx, u"\r\ntel;type=pager;charset="},
    {kIsdnNumberIndx, u"\r\ntel;type=isdn;charset="},
    {kHomeFaxIndx, u"\r\ntel;type=fax,home;charset="},
    {kCompanyMainPhoneIndx, u"\r\ntel;type=work,pref;charset="},
    {kBusinessPhoneIndx, u"\r\ntel;type=work;charset="},
    {kBusiness2PhoneIndx, u"\r\ntel;type=work;charset="},
    {kPrimaryFaxIndx, u"\r\ntel;type=fax,pref;charset="},
    {kBusinessFaxIndx, u"\r\ntel;type=fax,work;charset="},
    {kPersonalHomePageIndx, u"\r\nurl;type=home;charset="},
    {kBusinessHomePageIndx, u"\r\nurl;type=work;charset="},
}};

constexpr const char16_t* kPref = u";type=pref:";

}  // namespace

void MIMEContactWriter::AppendNameLines(const ContactProps& props, std::u16string& card) const {
  const std::u16string name = Structured(props.Ordinary(), kNameParts);
  if (name.size() > kNameParts.size() - 1) card.append(Line(u"\r\nn;charset=", u":")).append(name);
  if (const std::u16string fn = Value(props.Ordinary(), kSubjectIndx); !fn.empty())
    card.append(Line(u"\r\nfn;charset=", u":")).append(fn);
  if (const std::u16string nickname = Value(props.Ordinary(), kNicknameIndx); !nickname.empty())
    card.append(Line(u"\r\nnickname;charset=", u":")).append(nickname);
}

void MIMEContactWriter::AppendAddressLines(const ContactProps& props, std::u16string& card) const {
  struct AddressLines {
    const SPropValue* values;
    const Components<7>& parts;
    const char16_t* adrStart;
    const char16_t* labelStart;
    const char16_t* afterCharset;
    ContactNamedIndex label;
    PreferredAddress which;
  };
  const AddressLines addresses[] = {
      {props.Ordinary(), kHomeAddress, u"\r\nadr;charset=", u"\r\nlabel;charset=", u";type=home", kHomeAddressIndx,
       PreferredAddress::kHome},
      {props.Named(), kWorkAddress, u"\r\nadr;charset=", u"\r\nlabel;charset=", u";type=work", kWorkAddressIndx,
       PreferredAddress::kWork},
      {props.Ordinary(), kOtherAddress, u"\r\nadr;type=postal;charset=", u"\r\nlabel;type=postal;charset=", u"",
       kOtherAddressIndx, PreferredAddress::kOther},
  };
  const PreferredAddress preferred = PreferredAddressOf(props);
  for (const AddressLines& address : addresses) {
    const std::u16string end = std::u16string(address.afterCharset) + (preferred == address.which ? kPref : u":");
    const std::u16string value = Structured(address.values, address.parts);
    if (value.size() > address.parts.size() - 1) card.append(Line(address.adrStart, end)).append(value);
    const std::u16string label = Value(props.Named(), address.label);
    if (!label.empty()) card.append(Line(address.labelStart, end)).append(label);
  }
}

void MIMEContactWriter::AppendWorkLines(const ContactProps& props, std::u16string& card) const {
  const std::u16string org =
      Component(props.Ordinary(), kCompanyNameIndx) + u";" + Component(props.Ordinary(), kDepartmentNameIndx);
  if (org.size() > 1) card.append(Line(u"\r\norg;charset=", u":")).append(org);
  if (const std::u16string title = Value(props.Ordinary(), kTitleIndx); !title.empty())
    card.append(Line(u"\r\ntitle;charset=", u":")).append(title);
  if (const std::u16string role = Value(props.Ordinary(), kProfessionIndx); !role.empty())
    card.append(Line(u"\r\nrole;charset=", u":")).append(role);
  if (const std::string birthday = BirthdayText(props); !birthday.empty())
    card.append(u"\r\nbday:").append(Widened(birthday));
}

void MIMEContactWriter::AppendPhoneLines(const ContactProps& props, std::u16string& card) const {
  for (const PhoneLine& phone : kPhoneLines) {
    const std::u16string value = Value(props.Ordinary(), phone.index);
    if (!value.empty()) card.append(Line(phone.start, u":")).append(value);
  }
}

// An address of another type (an Exchange one) is written only when its display text is an
// Internet address after all.
void MIMEContactWriter::AppendEmailLines(const ContactProps& props, std::u16string& card) const {
  if (!props.HasNamed()) return;
  for (const EmailProps& email : kEmails) {
    const char16_t* addressType = props.NamedText(email.addressType);
    std::u16string value;
    if (addressType == nullptr || std::u16string_view(addressType) == u"SMTP") {
      value = Value(props.Named(), email.address);
    } else {
      value = Value(props.Named(), email.fallback);
      if (!IsEmailAddressW(value.c_str())) value.clear();
    }
    if (!value.empty()) card.append(Line(u"\r\nemail;type=internet;charset=", u":")).append(value);
  }
}

// A list of keywords, each escaped, so that readers give back each keyword whole. A semicolon
// stays bare: vobject keeps the backslash of an escaped one in a list.
void MIMEContactWriter::AppendCategoriesLine(const ContactProps& props, std::u16string& card) const {
  const SPropValue* keywords = props.NamedValue(kKeywordsIndx);
  if (keywords == nullptr) return;
  const SWStringArray& values = keywords->Value.MVszW;
  std::u16string list;
  for (ULONG i = 0; values.lppszW != nullptr && i < values.cValues; ++i) {
    if (values.lppszW[i] == nullptr || values.lppszW[i][0] == u'\0') continue;
    if (!list.empty()) list.push_back(u',');
    list.append(Escaped(values.lppszW[i], false));
  }
  if (!list.empty()) card.append(Line(u"\r\ncategories;charset=", u":")).append(list);
}

}  // namespace Morwick
