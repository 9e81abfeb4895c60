// One MAPI contact as a vCard 3.0 record of 8-bit text, appended to a stream its caller owns.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/win32_types.h"

namespace Morwick {

namespace vcard_detail {
class ContactProps;
}

// Which program the cards are for: the Entourage variant has X- lines for the values that
// vCard has no line for; every other target keeps them in the note.
enum TargetContactFormat : std::int32_t {
  kTargetContactFormatStandard = 0,
  kTargetContactFormatEntourage = 1,
};

class MIMEContactWriter {
 public:
  // forceUnicode: every contact in UTF-8, whatever code page it carries.
  MIMEContactWriter(TargetContactFormat targetFormat, bool forceUnicode);
  // The exporter deletes either writer through this type.
  virtual ~MIMEContactWriter() = default;
  MIMEContactWriter(const MIMEContactWriter&) = delete;
  MIMEContactWriter& operator=(const MIMEContactWriter&) = delete;

  // Always 0: the caller judges the contact by its stream. `uid`, when given, is written as the
  // UID line; without one the card gets a UID made from the contact's place in its store. The
  // card ends with a line end.
  virtual HRESULT WriteContact(std::ostream& out, IMessage* pMessage, const char16_t* uid);
  // The PHOTO line of each contact-photo attachment.
  virtual void WritePhoto(std::ostream& out, IMessage* pMessage);
  // The attachment's data in Base64, as text of the line the caller started; false when the
  // data could not all be read.
  virtual bool WritePhotoData(std::ostream& out, IAttach* pAttach);
  // One KEY line per certificate of PR_USER_X509_CERTIFICATE.
  virtual void WriteCertificates(std::ostream& out, const SBinaryArray& certificates);
  // The NOTE line: the note fields, then the body, as escaped text.
  virtual void WriteNote(std::ostream& out, IMessage* pMessage, std::u16string& noteFields);

  // The code page the last card was written in, 65001 for UTF-8.
  UINT CodePage() const { return _codePage; }
  // Contact photos of all cards written that are not in them, as they could not be read.
  std::uint32_t PhotosLeftOut() const { return _photosLost; }

 protected:
  TargetContactFormat TargetFormat() const { return _targetFormat; }
  void SetCodePage(UINT codePage) { _codePage = codePage; }
  void CountPhotoLost() { ++_photosLost; }
  // The PHOTO line of each contact-photo attachment that has an image, each starting with
  // `lineStart` and the image type; every other photo is counted as lost.
  void WritePhotoLines(std::ostream& out, IMessage* pMessage, UINT codePage, std::string_view lineStart,
                       bool lowerCaseType);
  // The rest of `data` in Base64; false when it could not all be read.
  static bool WritePhotoStream(std::ostream& out, IStream* data);
  // The card's content lines, then its note, certificates and photos, and its last line, all
  // in the writer's code page.
  void WriteCardParts(std::ostream& out, IMessage* pMessage, const vcard_detail::ContactProps& props,
                      std::u16string_view card, std::u16string& note, std::string_view endLine);

 private:
  void ChooseCodePage(const vcard_detail::ContactProps& props);
  void UseUtf8();
  void BuildCard(const vcard_detail::ContactProps& props, const std::u16string& uid, bool group,
                 std::u16string& card, std::u16string& note) const;
  void AppendNameLines(const vcard_detail::ContactProps& props, std::u16string& card) const;
  void AppendAddressLines(const vcard_detail::ContactProps& props, std::u16string& card) const;
  void AppendWorkLines(const vcard_detail::ContactProps& props, std::u16string& card) const;
  void AppendPhoneLines(const vcard_detail::ContactProps& props, std::u16string& card) const;
  void AppendEmailLines(const vcard_detail::ContactProps& props, std::u16string& card) const;
  void AppendCategoriesLine(const vcard_detail::ContactProps& props, std::u16string& card) const;
  void AppendExtendedLines(const vcard_detail::ContactProps& props, std::u16string& card,
                           std::u16string& note) const;
  void AppendExtendedNotes(const vcard_detail::ContactProps& props, std::u16string& note) const;
  void AppendNoteOnlyEntries(const vcard_detail::ContactProps& props, std::u16string& note) const;

  // A line start with the charset filled in: Line(u"\r\nfn;charset=", u":").
  std::u16string Line(std::u16string_view start, std::u16string_view end) const;

  UINT _codePage = 65001;
  const char* _charsetName = "utf-8";
  TargetContactFormat _targetFormat;
  bool _forceUnicode;
  std::uint32_t _photosLost = 0;
};

}  // namespace Morwick
