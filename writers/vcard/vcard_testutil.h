// Contacts of a memory store for the vCard writer tests, and reading cards back with
// python3-vobject, which nobody here wrote.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/providers/memory/memory_store.h"
#include "platform/win32/utc_time_testutil.h"

namespace Morwick::vcard_test {

namespace memory = Morwick::platform::memory;
using Morwick::platform::Bytes;

// The contact tags the tests set, spelled out here rather than taken from the writer's table.
enum ContactTag : ULONG {
  kSubject = 0x0037001F,
  kBody = 0x1000001F,
  kSurname = 0x3A11001F,
  kGivenName = 0x3A06001F,
  kMiddleName = 0x3A44001F,
  kPrefix = 0x3A45001F,
  kNickname = 0x3A4F001F,
  kGeneration = 0x3A05001F,
  kCompany = 0x3A16001F,
  kDepartment = 0x3A18001F,
  kTitle = 0x3A17001F,
  kProfession = 0x3A46001F,
  kHomeCity = 0x3A59001F,
  kHomeCountry = 0x3A5A001F,
  kHomeStreet = 0x3A5D001F,
  kHomePostalCode = 0x3A5B001F,
  kHomeState = 0x3A5C001F,
  kHomePoBox = 0x3A5E001F,
  kOtherCity = 0x3A5F001F,
  kOtherStreet = 0x3A63001F,
  kBusinessPhone = 0x3A08001F,
  kCompanyMainPhone = 0x3A57001F,
  kHomePhone = 0x3A09001F,
  kHome2Phone = 0x3A2F001F,
  kPrimaryPhone = 0x3A1A001F,
  kMobilePhone = 0x3A1C001F,
  kRadioPhone = 0x3A1D001F,
  kTelex = 0x3A2C001F,
  kTtyTdd = 0x3A4B001F,
  kHomeFax = 0x3A25001F,
  kPersonalHomePage = 0x3A50001F,
  kBirthday = 0x3A420040,
  kAnniversary = 0x3A410040,
  kSpouse = 0x3A48001F,
  kChildren = 0x3A58101F,
  kCertificate = 0x3A701102,
  kManager = 0x3A4E001F,
  kGender = 0x3A4D0002,
  kAssistant = 0x3A30001F,
  kAssistantPhone = 0x3A2E001F,
  kHobbies = 0x3A43001F,
  kAccount = 0x3A00001F,
  kCustomerId = 0x3A4A001F,
  kInternetCpid = 0x3FDE0003,
  kAttachExtension = 0x3703001F,
  kAttachContactPhoto = 0x7FFF000B,
  kAttachMethod = 0x37050003,
};

// Named properties by their PSETID_Address ids.
enum AddressLid : LONG {
  kPostalAddressId = 0x8022,
  kHomeAddressLabel = 0x801A,
  kWorkAddressLabel = 0x801B,
  kOtherAddressLabel = 0x801C,
  kWorkCity = 0x8046,
  kWorkStreet = 0x8045,
  kWorkPostalCode = 0x8048,
  kEmail1OriginalDisplayName = 0x8084,
  kEmail1AddressType = 0x8082,
  kEmail1Address = 0x8083,
  kEmail2AddressType = 0x8092,
  kEmail2Address = 0x8093,
  kEmail3AddressType = 0x80A2,
  kEmail3Address = 0x80A3,
};
inline constexpr LONG kBillingLid = 0x8535;  // PSETID_Common

using Morwick::platform::testing::FileTimeOf;
Bytes BytesOf(std::string_view text);
std::string Utf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
// UTF-16BE bytes as text, and back.
std::string ToUtf16BE(std::u16string_view text);
std::u16string FromUtf16BE(std::string_view bytes);

void SetAddressText(memory::Message& contact, LONG lid, const char16_t* text);
void SetKeywords(memory::Message& contact, std::vector<std::u16string> keywords);
// A photo attachment with its extension (none when empty), flagged as the contact photo.
memory::Attachment& AddPhoto(memory::Message& contact, std::u16string extension, Bytes data);

// The cards a reader read from the bytes (decoded from `encoding` first, "utf-16" for the wide
// cards): one list of lines per card, each line "name;param=value...=value" as
// testdata/read_vcards.py prints it. vobject runs in its default mode (no quoted-printable, no
// line ends mended); ical.js is the npm package installed under tools/readers.
struct VobjectAnswer {
  bool readable = false;
  std::string output;
  std::vector<std::vector<std::string>> cards;
};
using ReaderAnswer = VobjectAnswer;
bool HaveVobject();
VobjectAnswer ReadWithVobject(std::string_view bytes, const char* encoding = "utf-8");
bool HaveIcalJs();
// The readers' lines as they can be held against each other: they differ only in whether they
// show the empty components at the end of a structured value.
std::vector<std::vector<std::string>> WithoutTrailingEmptyComponents(std::vector<std::vector<std::string>> cards);
ReaderAnswer ReadWithIcalJs(std::string_view bytes, const char* encoding = "utf-8");

// The text with its folds (CR LF and a blank) taken out.
std::string Unfolded(std::string text);
// The longest line of the text, in octets, its lines split at `lineEnd`.
std::size_t LongestLine(std::string_view text, std::string_view lineEnd = "\r\n");

// The lines of a card, split at every CR LF (folds stay as lines of their own).
std::vector<std::string> SplitLines(std::string_view text, std::string_view lineEnd = "\r\n");

class ContactStoreTest : public ::testing::Test {
 protected:
  memory::Message& NewContact() { return _contacts.AddMessage().Set(0x001A001F, u"IPM.Contact"); }

  std::shared_ptr<memory::Store> _store = memory::Store::Create(u"Contacts store");
  memory::Folder& _contacts = _store->Root().AddFolder(u"Contacts", u"IPF.Contact");
};

}  // namespace Morwick::vcard_test
