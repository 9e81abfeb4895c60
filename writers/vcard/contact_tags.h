// The properties the contact writers read: the ordinary ones in one GetProps call, the named
// ones by name, and the columns of the attachment table that find the contact photo.
#pragma once

#include <array>
#include <cstddef>

#include "platform/mapi/mapi_guids.h"
#include "mapi/tag_list.h"
#include "platform/mapi/mapi_types.h"

namespace Morwick::vcard_detail {

using mapi_detail::MakeTagList;
using mapi_detail::TagList;

enum ContactPropIndex : ULONG {
  kSubjectIndx,
  kSurnameIndx,
  kGivenNameIndx,
  kMiddleNameIndx,
  kDisplayNamePrefixIndx,
  kNicknameIndx,
  kGenerationIndx,
  kCompanyNameIndx,
  kDepartmentNameIndx,
  kTitleIndx,
  kProfessionIndx,
  kHomeCityIndx,
  kHomeCountryIndx,
  kHomeStreetIndx,
  kHomePostalCodeIndx,
  kHomeStateIndx,
  kHomePostOfficeBoxIndx,
  kOtherCityIndx,
  kOtherCountryIndx,
  kOtherStreetIndx,
  kOtherPostalCodeIndx,
  kOtherStateIndx,
  kOtherPostOfficeBoxIndx,
  kBusinessPhoneIndx,
  kBusiness2PhoneIndx,
  kCompanyMainPhoneIndx,
  kHomePhoneIndx,
  kHome2PhoneIndx,
  kPrimaryPhoneIndx,
  kMobilePhoneIndx,
  kRadioPhoneIndx,
  kCarPhoneIndx,
  kPagerPhoneIndx,
  kIsdnNumberIndx,
  kTtyTddPhoneIndx,
  kTelexNumberIndx,
  kOtherPhoneIndx,
  kCallbackPhoneIndx,
  kPersonalHomePageIndx,
  kBusinessHomePageIndx,
  kPrimaryFaxIndx,
  kBusinessFaxIndx,
  kHomeFaxIndx,
  kBirthdayIndx,
  kWeddingAnniversaryIndx,
  kSpouseNameIndx,
  kChildrensNamesIndx,
  kHasAttachIndx,
  kUserX509CertificateIndx,
  kEmailAddressIndx,
  kManagerNameIndx,
  kGenderIndx,
  kAssistantIndx,
  kAssistantPhoneIndx,
  kHobbiesIndx,
  kPreferredByNameIndx,
  kOrganizationalIdIndx,
  kOfficeLocationIndx,
  kLocationIndx,
  kKeywordIndx,
  kLanguageIndx,
  kGovernmentIdIndx,
  kFtpSiteIndx,
  kCustomerIdIndx,
  kAccountIndx,
  kInitialsIndx,
  kInternetCpidIndx,
  kContactPropCount
};

inline constexpr std::array<ULONG, kContactPropCount> kContactPropTags = {
    0x0037001F,  // PR_SUBJECT_W
    0x3A11001F,  // PR_SURNAME_W
    0x3A06001F,  // PR_GIVEN_NAME_W
    0x3A44001F,  // PR_MIDDLE_NAME_W
    0x3A45001F,  // PR_DISPLAY_NAME_PREFIX_W
    0x3A4F001F,  // PR_NICKNAME_W
    0x3A05001F,  // PR_GENERATION_W
    0x3A16001F,  // PR_COMPANY_NAME_W
    0x3A18001F,  // PR_DEPARTMENT_NAME_W
    0x3A17001F,  // PR_TITLE_W
    0x3A46001F,  // PR_PROFESSION_W
    0x3A59001F,  // PR_HOME_ADDRESS_CITY_W
    0x3A5A001F,  // PR_HOME_ADDRESS_COUNTRY_W
    0x3A5D001F,  // PR_HOME_ADDRESS_STREET_W
    0x3A5B001F,  // PR_HOME_ADDRESS_POSTAL_CODE_W
    0x3A5C001F,  // PR_HOME_ADDRESS_STATE_OR_PROVINCE_W
    0x3A5E001F,  // PR_HOME_ADDRESS_POST_OFFICE_BOX_W
    0x3A5F001F,  // PR_OTHER_ADDRESS_CITY_W
    0x3A60001F,  // PR_OTHER_ADDRESS_COUNTRY_W
    0x3A63001F,  // PR_OTHER_ADDRESS_STREET_W
    0x3A61001F,  // PR_OTHER_ADDRESS_POSTAL_CODE_W
    0x3A62001F,  // PR_OTHER_ADDRESS_STATE_OR_PROVINCE_W
    0x3A64001F,  // PR_OTHER_ADDRESS_POST_OFFICE_BOX_W
    0x3A08001F,  // PR_BUSINESS_TELEPHONE_NUMBER_W
    0x3A1B001F,  // PR_BUSINESS2_TELEPHONE_NUMBER_W
    0x3A57001F,  // PR_COMPANY_MAIN_PHONE_NUMBER_W
    0x3A09001F,  // PR_HOME_TELEPHONE_NUMBER_W
    0x3A2F001F,  // PR_HOME2_TELEPHONE_NUMBER_W
    0x3A1A001F,  // PR_PRIMARY_TELEPHONE_NUMBER_W
    0x3A1C001F,  // PR_MOBILE_TELEPHONE_NUMBER_W
    0x3A1D001F,  // PR_RADIO_TELEPHONE_NUMBER_W
    0x3A1E001F,  // PR_CAR_TELEPHONE_NUMBER_W
    0x3A21001F,  // PR_PAGER_TELEPHONE_NUMBER_W
    0x3A2D001F,  // PR_ISDN_NUMBER_W
    0x3A4B001F,  // PR_TTYTDD_PHONE_NUMBER_W
    0x3A2C001F,  // PR_TELEX_NUMBER_W
    0x3A1F001F,  // PR_OTHER_TELEPHONE_NUMBER_W
    0x3A02001F,  // PR_CALLBACK_TELEPHONE_NUMBER_W
    0x3A50001F,  // PR_PERSONAL_HOME_PAGE_W
    0x3A51001F,  // PR_BUSINESS_HOME_PAGE_W
    0x3A23001F,  // PR_PRIMARY_FAX_NUMBER_W
    0x3A24001F,  // PR_BUSINESS_FAX_NUMBER_W
    0x3A25001F,  // PR_HOME_FAX_NUMBER_W
    0x3A420040,  // PR_BIRTHDAY
    0x3A410040,  // PR_WEDDING_ANNIVERSARY
    0x3A48001F,  // PR_SPOUSE_NAME_W
    0x3A58101F,  // PR_CHILDRENS_NAMES_W
    0x0E1B000B,  // PR_HASATTACH
    0x3A701102,  // PR_USER_X509_CERTIFICATE
    0x3003001F,  // PR_EMAIL_ADDRESS_W, read but not written: contacts keep their addresses by name
    0x3A4E001F,  // PR_MANAGER_NAME_W
    0x3A4D0002,  // PR_GENDER
    0x3A30001F,  // PR_ASSISTANT_W
    0x3A2E001F,  // PR_ASSISTANT_TELEPHONE_NUMBER_W
    0x3A43001F,  // PR_HOBBIES_W
    0x3A47001F,  // PR_PREFERRED_BY_NAME_W
    0x3A10001F,  // PR_ORGANIZATIONAL_ID_NUMBER_W
    0x3A19001F,  // PR_OFFICE_LOCATION_W
    0x3A0D001F,  // PR_LOCATION_W
    0x3A0B001F,  // PR_KEYWORD_W, read but not written: the categories come from the keywords by name
    0x3A0C001F,  // PR_LANGUAGE_W
    0x3A07001F,  // PR_GOVERNMENT_ID_NUMBER_W
    0x3A4C001F,  // PR_FTP_SITE_W
    0x3A4A001F,  // PR_CUSTOMER_ID_W
    0x3A00001F,  // PR_ACCOUNT_W
    0x3A0A001F,  // PR_INITIALS_W, read but not written
    0x3FDE0003,  // PR_INTERNET_CPID
};
static_assert(kContactPropTags.size() == kContactPropCount);
static_assert(kContactPropCount == 67);

enum ContactNamedIndex : ULONG {
  kPostalAddressIdIndx,
  kHomeAddressIndx,
  kWorkAddressIndx,
  kOtherAddressIndx,
  kWorkCityIndx,
  kWorkCountryIndx,
  kWorkStreetIndx,
  kWorkPostalCodeIndx,
  kWorkStateIndx,
  kWorkPostOfficeBoxIndx,
  kEmail1OriginalDisplayNameIndx,
  kEmail2OriginalDisplayNameIndx,
  kEmail3OriginalDisplayNameIndx,
  kInstantMessagingAddressIndx,
  kReferredByIndx,
  kEmail1DisplayNameIndx,
  kEmail1AddressTypeIndx,
  kEmail1AddressIndx,
  kEmail2DisplayNameIndx,
  kEmail2AddressTypeIndx,
  kEmail2AddressIndx,
  kEmail3DisplayNameIndx,
  kEmail3AddressTypeIndx,
  kEmail3AddressIndx,
  kKeywordsIndx,
  kBillingIndx,
  kBirthdayLocalIndx,
  kWeddingAnniversaryLocalIndx,
  kDistributionListMembersIndx,
  kDistributionListOneOffMembersIndx,
  kContactNamedCount
};

// One named property: a numeric id, or (for a null id name) a string name, in a property set,
// with the type it is read as.
struct ContactNamedProp {
  LONG lid;
  const char16_t* name;
  const GUID* propertySet;
  ULONG type;
};

inline constexpr std::array<ContactNamedProp, kContactNamedCount> gContactProps = {{
    {0x8022, nullptr, &PSETID_Address, PT_LONG},          // PidLidPostalAddressId
    {0x801A, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidHomeAddress
    {0x801B, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddress
    {0x801C, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidOtherAddress
    {0x8046, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddressCity
    {0x8049, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddressCountry
    {0x8045, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddressStreet
    {0x8048, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddressPostalCode
    {0x8047, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddressState
    {0x804A, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidWorkAddressPostOfficeBox
    {0x8084, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail1OriginalDisplayName
    {0x8094, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail2OriginalDisplayName
    {0x80A4, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail3OriginalDisplayName
    {0x8062, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidInstantMessagingAddress
    {0x800E, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidReferredBy
    {0x8080, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail1DisplayName
    {0x8082, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail1AddressType
    {0x8083, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail1EmailAddress
    {0x8090, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail2DisplayName
    {0x8092, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail2AddressType
    {0x8093, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail2EmailAddress
    {0x80A0, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail3DisplayName
    {0x80A2, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail3AddressType
    {0x80A3, nullptr, &PSETID_Address, PT_UNICODE},       // PidLidEmail3EmailAddress
    {0, u"Keywords", &PS_PUBLIC_STRINGS, PT_MV_UNICODE},  // PidNameKeywords
    {0x8535, nullptr, &PSETID_Common, PT_UNICODE},        // PidLidBilling
    // The days as entered, kept beside the UTC instants without any zone conversion.
    {0x80DE, nullptr, &PSETID_Address, PT_SYSTIME},     // PidLidBirthdayLocal
    {0x80DF, nullptr, &PSETID_Address, PT_SYSTIME},     // PidLidWeddingAnniversaryLocal
    {0x8055, nullptr, &PSETID_Address, PT_MV_BINARY},   // PidLidDistributionListMembers
    {0x8054, nullptr, &PSETID_Address, PT_MV_BINARY},   // PidLidDistributionListOneOffMembers
}};
static_assert(gContactProps.size() == kContactNamedCount);
static_assert(kContactNamedCount == 30);

// Columns of the attachment table that find the contact photo. A store's attachment table may
// hold only the columns of its template (Outlook's own files do not keep the photo flag there):
// then the attachment itself is asked.
enum PhotoColumnIndex : ULONG {
  kAttachNumIndx,
  kAttachMethodIndx,
  kContactPhotoIndx,
  kAttachExtensionIndx,
  kPhotoColumnCount
};
inline constexpr std::array<ULONG, kPhotoColumnCount> kPhotoColumnTags = {
    0x0E210003,  // PR_ATTACH_NUM
    0x37050003,  // PR_ATTACH_METHOD
    0x7FFF000B,  // PR_ATTACHMENT_CONTACTPHOTO
    0x3703001F,  // PR_ATTACH_EXTENSION_W
};
static_assert(kPhotoColumnTags.size() == kPhotoColumnCount);

inline constexpr ULONG kBodyTag = 0x1000001F;           // PR_BODY_W
inline constexpr ULONG kEntryIdTag = 0x0FFF0102;        // PR_ENTRYID
inline constexpr ULONG kStoreRecordKeyTag = 0x0FFA0102; // PR_STORE_RECORD_KEY
inline constexpr ULONG kMessageClassTag = 0x001A001F;   // PR_MESSAGE_CLASS_W
inline constexpr ULONG kAttachDataBinTag = 0x37010102;  // PR_ATTACH_DATA_BIN
inline constexpr ULONG kAttachDataObjTag = 0x3701000D;  // PR_ATTACH_DATA_OBJ
inline constexpr LONG kAttachByValue = 1;
inline constexpr LONG kAttachOle = 6;

}  // namespace Morwick::vcard_detail
