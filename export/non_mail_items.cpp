#include "export/non_mail_items.h"

#include <array>
#include <system_error>

#include "export/calendar_reference_text.h"
#include "export/file_names.h"
#include "export/folder_export_run.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "export/vcf_export.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "writers/ical/mime_calendar_writer.h"
#include "writers/vcard/mime_contact_writer.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

struct ClassPrefix {
  std::u16string_view name;
  ItemClass kind;
};
enum ClassPrefixIndex : std::size_t { kContactPrefix, kDistListPrefix, kAppointmentPrefix, kClassPrefixCount };
constexpr std::array<ClassPrefix, kClassPrefixCount> kClassPrefixes = {{
    {u"IPM.Contact", ItemClass::kCard},
    {u"IPM.DistList", ItemClass::kCard},
    {u"IPM.Appointment", ItemClass::kEvent},
}};
static_assert(kClassPrefixes.size() == kClassPrefixCount);

// ".vcf", ".ics" or ".eml" behind a name.
constexpr std::size_t kExtensionBytes = 4;

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool IsClassOrDerived(std::u16string_view messageClass, std::u16string_view base) {
  if (messageClass.size() < base.size() || !SameAscii(messageClass.substr(0, base.size()), base)) return false;
  return messageClass.size() == base.size() || messageClass[base.size()] == u'.';
}

ItemClass ClassOf(const Message& message) { return ItemClassOf(message.MessageClass()); }

}  // namespace

ItemClass ItemClassOf(std::u16string_view messageClass) {
  for (const ClassPrefix& prefix : kClassPrefixes)
    if (IsClassOrDerived(messageClass, prefix.name)) return prefix.kind;
  return ItemClass::kMail;
}

NonMailItems::NonMailItems(FolderExportRun& run, IProgressPresenter& presenter, const MAPIFolder& folder,
                           fs::path directory, bool mboxReferences)
    : _run(run),
      _presenter(presenter),
      _directory(std::move(directory)),
      _fileName(Utilities::FitComponent(Utilities::SanitizeFileName(folder.FolderName, Utilities::kFolderNameLimit),
                                        kExtensionBytes)),
      _mboxReferences(mboxReferences) {}

NonMailItems::~NonMailItems() = default;

std::optional<ItemOutcome> NonMailItems::WriteIntoMbox(Message& message, std::ostream& mbox,
                                                        const fs::path& mboxFile) {
  switch (ClassOf(message)) {
    case ItemClass::kMail: return std::nullopt;
    case ItemClass::kCard: return WriteCard(message);
    case ItemClass::kEvent: return WriteEvent(message, mbox, ExportText::PathText(mboxFile.filename()));
  }
  return std::nullopt;
}

std::optional<ItemOutcome> NonMailItems::WriteBesideEml(Message& message, const fs::path& emlDirectory) {
  switch (ClassOf(message)) {
    case ItemClass::kMail: return std::nullopt;
    case ItemClass::kCard: return WriteCard(message);
    case ItemClass::kEvent: return WriteEventBesideEml(message, emlDirectory);
  }
  return std::nullopt;
}

bool NonMailItems::OpenCards() {
  if (_cardWriter) return !_cards.fail();
  _cardWriter = MakeContactWriter(_run.settings, false);
  _cardsPath = _run.openShared(_cards, JoinName(_directory, _fileName + u".vcf"), nullptr);
  return !_cards.fail();
}

bool NonMailItems::OpenEvents() {
  if (_eventWriter) return !_events.fail();
  _eventWriter = std::make_unique<MIMECalendarWriter>(_mboxReferences);
  _eventsPath = _run.openShared(_events, JoinName(_directory, _fileName + u".ics"), nullptr);
  if (!_events.fail()) _eventWriter->BeginCalendarProps(_events);
  return !_events.fail();
}

ItemOutcome NonMailItems::WriteCard(Message& message) {
  if (!OpenCards()) return ItemOutcome::kFailed;
  const std::u16string subject(detail::SubjectText(message));
  _presenter.SetItemKind(ExportedItemKind::kContact);
  if (_presenter.WantsItemText()) _presenter.SetProgressMessage(u"\r\n\t\t\t\tContact\r\nName : " + subject);
  if (_run.reporting) _run.writeReport(u"\r\nContact : Name : " + subject);
  _cardWriter->WriteContact(_cards, message.GetIMessage(), nullptr);
  // The separator the merged contact files have between cards.
  _cards.write("\r\n\r\n", 4);
  const bool written = detail::WroteCleanly(_cards);
  if (!written) return ItemOutcome::kFailed;
  ++_cardCount;
  return ItemOutcome::kWritten;
}

std::optional<ItemOutcome> NonMailItems::WriteEvent(Message& message, std::ostream& reference,
                                                     std::u16string_view location) {
  if (!OpenEvents()) return ItemOutcome::kFailed;
  const std::u16string subjectPrefix = detail::CalendarReferenceSubject(_run.numbers.refUID, _run.numbers.calendarSuffix);
  const std::u16string note = detail::CalendarReferenceNote(_run.numbers.refUID, _run.numbers.calendarSuffix, location);
  if (_eventWriter->WriteEvent(_events, &reference, message.GetIMessage(), subjectPrefix.c_str(), note.c_str(),
                               &_writtenZones) != 0) {
    ++_unreadableEvents;
    return std::nullopt;
  }
  const std::u16string sender(detail::SenderText(message));
  const std::u16string subject(detail::SubjectText(message));
  _presenter.SetItemKind(ExportedItemKind::kEvent);
  if (_presenter.WantsItemText())
    _presenter.SetProgressMessage(u"\t\t\tCalendar Event\r\nFrom : " + sender + u"\r\nSubject : " + subject);
  if (_run.reporting) _run.writeReport(u"\r\nCalendar Event :\r\n From : " + sender + u"\r\nSubject : " + subject);
  _events << "\r\n\r\n";
  reference.flush();
  const bool written = detail::WroteCleanly(_events) && !reference.fail();
  if (!written) return ItemOutcome::kFailed;
  ++_eventCount;
  ++_run.numbers.calendarSuffix;
  return ItemOutcome::kWritten;
}

std::optional<ItemOutcome> NonMailItems::WriteEventBesideEml(Message& message, const fs::path& emlDirectory) {
  const std::u16string subjectPrefix = detail::CalendarReferenceSubject(_run.numbers.refUID, _run.numbers.calendarSuffix);
  const std::u16string subjectName =
      Utilities::SanitizeFileName(detail::SubjectText(message), Utilities::kSubjectNameLimit);
  std::ofstream reference;
  // A file of one reference: an existing one is never appended to.
  const fs::path path = detail::OpenNewFile(
      reference, JoinName(emlDirectory, Utilities::FitComponent(subjectPrefix + subjectName, kExtensionBytes) + u".eml"));
  if (reference.fail()) return ItemOutcome::kFailed;
  const auto outcome = WriteEvent(message, reference, ExportText::PathText(emlDirectory.filename()) + u" Folder");
  reference.close();
  if (!outcome) {
    // Nothing was written into it: the item goes out as a mail instead.
    std::error_code ignored;
    fs::remove(path, ignored);
    return std::nullopt;
  }
  if (reference.fail()) return ItemOutcome::kFailed;
  return outcome;
}

std::uint32_t NonMailItems::EmbeddedLeftOut() const {
  return _eventWriter ? _eventWriter->EmbeddedLeftOut() + _eventWriter->PartsLeftOut() : 0;
}

bool NonMailItems::Close() {
  bool clean = true;
  if (_cardWriter) {
    _cards.close();
    clean = !_cards.fail();
  }
  if (_eventWriter) {
    if (!_events.fail()) _eventWriter->EndCalendarProps(_events);
    _events.close();
    clean = clean && !_events.fail();
  }
  return clean;
}

void NonMailItems::LogDone(ILogger& logger) const {
  const auto where = [](const fs::path& file) { return ExportText::PathText(fs::absolute(file)); };
  if (_cardCount > 0)
    logger.WriteLog(u"Contacts in this mail folder : " + Decimal(_cardCount) + u", saved in : " + where(_cardsPath) +
                    u"\r\n");
  if (_eventCount > 0)
    logger.WriteLog(u"Calendar events in this mail folder : " + Decimal(_eventCount) + u", saved in : " +
                    where(_eventsPath) + u"\r\n");
  if (_unreadableEvents > 0)
    logger.WriteLog(u"Calendar events in this mail folder whose calendar values could not be read, saved as mail : " +
                    Decimal(_unreadableEvents) + u"\r\n");
}

}  // namespace Morwick
