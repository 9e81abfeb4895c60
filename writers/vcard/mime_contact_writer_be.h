// The same vCard 3.0 record as MIMEContactWriter, as UTF-16 big-endian text: a byte-order mark
// per contact, CR LF line ends as UTF-16BE units, upper-case names, no charset parameters, the
// X- lines for every target and a note in plain folded text.
#pragma once

#include <string>

#include "writers/vcard/mime_contact_writer.h"

namespace Morwick {

class MIMEContactWriterBE : public MIMEContactWriter {
 public:
  // The target format makes no difference to the wide card.
  explicit MIMEContactWriterBE(TargetContactFormat targetFormat);

  HRESULT WriteContact(std::ostream& out, IMessage* pMessage, const char16_t* uid) override;
  void WritePhoto(std::ostream& out, IMessage* pMessage) override;
  void WriteCertificates(std::ostream& out, const SBinaryArray& certificates) override;
  // The wide note, for the parts of the card the base class writes.
  void WriteNote(std::ostream& out, IMessage* pMessage, std::u16string& noteFields) override;
  void WriteNoteBE(std::ostream& out, IMessage* pMessage, std::u16string& noteFields);

 private:
  static void AppendNameLines(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendAddressLines(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendWorkLines(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendPhoneLines(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendEmailLines(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendCategoriesLine(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendExtendedLines(const vcard_detail::ContactProps& props, std::u16string& card);
  static void AppendNoteOnlyEntries(const vcard_detail::ContactProps& props, std::u16string& note);
};

}  // namespace Morwick
