// Contacts and appointments of the sample; their fields are named properties.
#include "platform/mapi/mapi_guids.h"
#include "tools/pstgen/pstgen_props.h"
#include "tools/pstgen/pstgen_sample.h"

namespace Morwick::pstgen {
namespace {

using platform::Bytes;
using platform::pst::AttachmentSpec;
using platform::pst::MessageSpec;
using platform::pst::PstWriter;

// The order is shared with kNamed, where each value is the index of its row. New fields go before
// kNamedFieldCount, which stays last to give the count.
enum NamedField {
  kEmail1DisplayName, kEmail1AddressType, kEmail1Address, kFileUnder, kHasPicture,
  kLocation, kStartWhole, kEndWhole, kAllDay, kBusyStatus,
  kReminderSet, kReminderDelta, kCommonStart, kCommonEnd, kNamedFieldCount
};
constexpr NamedProp kNamed[] = {
    {&PSETID_Address, 0x8080, PT_UNICODE},     {&PSETID_Address, 0x8082, PT_UNICODE},
    {&PSETID_Address, 0x8083, PT_UNICODE},     {&PSETID_Address, 0x8005, PT_UNICODE},
    {&PSETID_Address, 0x8015, PT_BOOLEAN},     {&PSETID_Appointment, 0x8208, PT_UNICODE},
    {&PSETID_Appointment, 0x820D, PT_SYSTIME}, {&PSETID_Appointment, 0x820E, PT_SYSTIME},
    {&PSETID_Appointment, 0x8215, PT_BOOLEAN}, {&PSETID_Appointment, 0x8205, PT_LONG},
    {&PSETID_Common, 0x8503, PT_BOOLEAN},      {&PSETID_Common, 0x8501, PT_LONG},
    {&PSETID_Common, 0x8516, PT_SYSTIME},      {&PSETID_Common, 0x8517, PT_SYSTIME},
};
// Catches a missing or an extra row. The order of the rows has to be kept by hand, as two swapped
// ones would still compile.
static_assert(std::size(kNamed) == kNamedFieldCount);

// A named property has no fixed tag, only a set and a long id, for which the writer supplies the
// tag. An item therefore has to be built with the writer it is added to.
ULONG Tag(PstWriter& w, NamedField f) { return w.NamedTag(*kNamed[f].guid, kNamed[f].lid, kNamed[f].type); }

// A tiny JPEG-like payload: the exporters pass photo bytes through, whatever they hold.
Bytes Photo(std::uint8_t seed) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  // Wraps at 8 bits: with seed 11, i = 35 gives 256 and so 0. As 7 and 256 share no factor, each
  // byte value occurs once in the run, and the seed sets only where it begins.
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(seed + i * 7));
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

// The combined names are derived from the parts: Jörg and Müller give the file-under name "Müller,
// Jörg". A photoSeed of 0 leaves out both the picture and the certificate.
MessageSpec Contact(PstWriter& w, const std::u16string& given, const std::u16string& surname,
                    const std::u16string& email, const std::u16string& company, std::uint8_t photoSeed) {
  MessageSpec m;
  const std::u16string name = given + u" " + surname;
  m.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Contact"));
  m.props.Set(PR_SUBJECT_W, name);
  m.props.Set(PR_DISPLAY_NAME_W, name);
  m.props.Set(kGivenName, given);
  m.props.Set(kSurname, surname);
  m.props.Set(kCompanyName, company);
  m.props.Set(kJobTitle, std::u16string(u"Engineer"));
  m.props.Set(kBusinessPhone, std::u16string(u"+49 221 555 0100"));
  m.props.Set(kMobilePhone, std::u16string(u"+49 171 555 0199"));
  m.props.Set(Tag(w, kEmail1DisplayName), name + u" (" + email + u")");
  m.props.Set(Tag(w, kEmail1AddressType), std::u16string(u"SMTP"));
  m.props.Set(Tag(w, kEmail1Address), email);
  m.props.Set(Tag(w, kFileUnder), surname + u", " + given);
  m.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  if (photoSeed != 0) {
    // The flag on the contact and the photo mark on the attachment belong together and are set
    // only as a pair.
    m.props.Set(Tag(w, kHasPicture), true);
    AttachmentSpec photo;
    photo.props.Set(PR_ATTACH_METHOD, kAttachByValue);
    photo.props.Set(PR_ATTACH_FILENAME_W, std::u16string(u"ContactPicture.jpg"));
    photo.props.Set(PR_ATTACH_MIME_TAG_W, std::u16string(u"image/jpeg"));
    photo.props.Set(kAttachContactPhoto, true);
    photo.props.Set(PR_ATTACH_DATA_BIN, Photo(photoSeed));
    m.attachments.push_back(std::move(photo));
    // A certificate-shaped value: the exporters carry it as the card's KEY.
    Bytes cert = {0x30, 0x82, 0x01, 0x0A};
    // The bytes above give a DER length of 0x010A = 266, so the loop has to add just as many. From
    // i = 256 on the cast drops the high bit and the values start over.
    for (int i = 0; i < 266; ++i) cert.push_back(static_cast<std::uint8_t>(photoSeed ^ i));
    m.props.Set(kUserX509Certificate, std::vector<Bytes>{cert});
  }
  return m;
}

}  // namespace

// Start and end are each stored twice, under the appointment set and under the common set, and the
// two have to stay equal.
MessageSpec Appointment(PstWriter& w, const std::u16string& subject, const std::u16string& location, FILETIME start,
                        FILETIME end, bool allDay, std::int32_t reminderMinutes) {
  MessageSpec m;
  m.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Appointment"));
  m.props.Set(PR_SUBJECT_W, subject);
  m.props.Set(PR_BODY_W, subject + u"\r\n");
  m.props.Set(Tag(w, kLocation), location);
  m.props.Set(Tag(w, kStartWhole), start);
  m.props.Set(Tag(w, kEndWhole), end);
  m.props.Set(Tag(w, kCommonStart), start);
  m.props.Set(Tag(w, kCommonEnd), end);
  m.props.Set(Tag(w, kAllDay), allDay);
  // All-day items are entered as free (0), timed ones as busy (2).
  m.props.Set(Tag(w, kBusyStatus), std::int32_t{allDay ? 0 : 2});
  m.props.Set(Tag(w, kReminderSet), reminderMinutes >= 0);
  // A reminder of 0 is a real one, due at the start. With a negative value the flag above is false
  // and no lead time is stored.
  if (reminderMinutes >= 0) m.props.Set(Tag(w, kReminderDelta), reminderMinutes);
  m.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  return m;
}

namespace {

// For a meeting, type 1 is a required attendee and 2 an optional one.
PropertyBag Attendee(const std::u16string& name, const std::u16string& address, std::int32_t type) {
  PropertyBag r;
  r.Set(PR_DISPLAY_NAME_W, name);
  r.Set(PR_EMAIL_ADDRESS_W, address);
  r.Set(PR_ADDRTYPE_W, std::u16string(u"SMTP"));
  r.Set(kSmtpAddress, address);
  r.Set(PR_RECIPIENT_TYPE, type);
  return r;
}

}  // namespace

void WriteSampleContacts(PstWriter& w) {
  const auto contacts = w.AddFolder(w.IpmSubtree(), u"Contacts", u"IPF.Contact");
  w.AddMessage(contacts, Contact(w, u"Jörg", u"Müller", u"joerg.mueller@example.de", u"Beispiel GmbH", 11));
  w.AddMessage(contacts, Contact(w, u"Ana", u"Ibáñez", u"ana@example.org", u"Ejemplo S.L.", 0));
  w.AddMessage(contacts, Contact(w, u"伟", u"李", u"li.wei@example.cn", u"示例公司", 23));
  w.AddMessage(contacts, Contact(w, u"Олег", u"Петров", u"oleg@example.ru", u"Пример", 0));
}

void WriteSampleCalendar(PstWriter& w) {
  const auto calendar = w.AddFolder(w.IpmSubtree(), u"Calendar", u"IPF.Appointment");
  MessageSpec meeting = Appointment(w, u"Projektbesprechung", u"Raum 3.14, Köln", FileTimeOf(2024, 3, 12, 9, 0),
                                    FileTimeOf(2024, 3, 12, 10, 30), false, 15);
  meeting.recipients.push_back(Attendee(u"Ana Ibáñez", u"ana@example.org", 1));
  meeting.recipients.push_back(Attendee(u"Li Wei", u"li.wei@example.cn", 2));
  w.AddMessage(calendar, meeting);
  // The end is midnight of the following day, so the whole of 8 February is covered.
  w.AddMessage(calendar, Appointment(w, u"Karneval (ganztägig)", u"Köln", FileTimeOf(2024, 2, 8, 0, 0),
                                     FileTimeOf(2024, 2, 9, 0, 0), true, -1));
  w.AddMessage(calendar, Appointment(w, u"Dentist", u"Dr. Smile", FileTimeOf(2024, 7, 2, 14, 0),
                                     FileTimeOf(2024, 7, 2, 14, 45), false, 60));
  // The series go into this same folder, so its id is handed on instead of a second calendar being
  // created.
  WriteSampleSeries(w, calendar);
}

}  // namespace Morwick::pstgen
