// The values vCard has no line for: X- lines for the Entourage variant, note entries for every
// other target; then the entries that always go into the note, and the NOTE line itself.
#include "encoding/content_lines.h"
#include "writers/vcard/card_text.h"
#include "writers/vcard/contact_layout.h"
#include "writers/vcard/contact_props.h"
#include "writers/vcard/contact_values.h"
#include "writers/vcard/mime_contact_writer.h"
#include "writers/vcard/property_stream.h"

namespace Morwick {

using namespace vcard_detail;

void MIMEContactWriter::AppendExtendedLines(const ContactProps& props, std::u16string& card,
                                            std::u16string& note) const {
  if (TargetFormat() != kTargetContactFormatEntourage) {
    AppendExtendedNotes(props, note);
    return;
  }
  const auto textLine = [&](ContactPropIndex index, const char16_t* start) {
    const std::u16string value = Value(props.Ordinary(), index);
    if (!value.empty()) card.append(Line(start, u":")).append(value);
  };
  textLine(kHobbiesIndx, u"\r\nX-interests;charset=");
  textLine(kAssistantIndx, u"\r\nX-assistant;charset=");
  if (const SPropValue* gender = props.Value(kGenderIndx); gender != nullptr && gender->Value.i == kGenderFemale)
    card.append(u"\r\nX-gender:Female");
  if (const std::string anniversary = AnniversaryText(props); !anniversary.empty())
    card.append(u"\r\nX-anniversary:").append(Widened(anniversary));
  textLine(kSpouseNameIndx, u"\r\nX-spouse;charset=");
  if (const SPropValue* children = props.Value(kChildrensNamesIndx);
      children != nullptr && children->Value.MVszW.lppszW != nullptr) {
    for (ULONG i = 0; i < children->Value.MVszW.cValues; ++i) {
      const char16_t* name = children->Value.MVszW.lppszW[i];
      if (name == nullptr || name[0] == u'\0') continue;
      card.append(Line(u"\r\nX-child;charset=", u":")).append(Escaped(name, false));
    }
  }
  textLine(kManagerNameIndx, u"\r\nX-manager;charset=");
}

// Note values go in unescaped: the note is escaped as a whole when it is written.
void MIMEContactWriter::AppendExtendedNotes(const ContactProps& props, std::u16string& note) const {
  const auto textEntry = [&](ContactPropIndex index, const char16_t* label) {
    if (const char16_t* text = props.Text(index)) AddNoteEntry(note, label, text);
  };
  textEntry(kHobbiesIndx, u"Hobbies : ");
  textEntry(kAssistantIndx, u"Assistant : ");
  // 0 is "unspecified": calling such a contact male would invent what the user never said.
  if (const SPropValue* gender = props.Value(kGenderIndx)) {
    if (gender->Value.i == kGenderFemale) AddNoteEntry(note, u"Gender : ", u"Female");
    if (gender->Value.i == kGenderMale) AddNoteEntry(note, u"Gender : ", u"Male");
  }
  if (const std::string anniversary = AnniversaryText(props); !anniversary.empty())
    AddNoteEntry(note, u"Anniversary : ", Widened(anniversary));
  textEntry(kSpouseNameIndx, u"Spouse Name : ");
  if (const SPropValue* children = props.Value(kChildrensNamesIndx)) {
    std::u16string names;
    const SWStringArray& list = children->Value.MVszW;
    for (ULONG i = 0; list.lppszW != nullptr && i < list.cValues; ++i) {
      if (list.lppszW[i] == nullptr || list.lppszW[i][0] == u'\0') continue;
      if (!names.empty()) names.append(u", ");
      names.append(list.lppszW[i]);
    }
    AddNoteEntry(note, u"Children : ", names);
  }
  textEntry(kManagerNameIndx, u"Manager : ");
}

void MIMEContactWriter::AppendNoteOnlyEntries(const ContactProps& props, std::u16string& note) const {
  for (const NoteEntry& entry : kNoteOnlyEntries) {
    const char16_t* text = entry.named ? props.NamedText(static_cast<ContactNamedIndex>(entry.index))
                                       : props.Text(static_cast<ContactPropIndex>(entry.index));
    if (text != nullptr) AddNoteEntry(note, Widened(entry.label), text);
  }
}

// vCard 3.0 text, escaped and folded: quoted-printable is no encoding of vCard 3.0, and its
// soft line breaks are no continuation lines, so readers would take them for lines of their own.
// Semicolons stay bare, as in every text value: ical.js keeps the backslash of an escaped one.
void MIMEContactWriter::WriteNote(std::ostream& out, IMessage* pMessage, std::u16string& noteFields) {
  Held<IStream> body;
  OpenPropertyStream(pMessage, kBodyTag, body);
  if (noteFields.empty() && !body) return;
  ContentLineWriter lines(out, _codePage);
  lines.Append(Line(u"note;charset=", u":"));
  lines.Append(Escaped(noteFields, false));
  if (!noteFields.empty() && body) lines.AppendAscii("\\n");
  if (body) AppendEscapedBody(body.Get(), lines);
  lines.EndLine();
}

}  // namespace Morwick
