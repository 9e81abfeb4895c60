// Contacts, distribution lists and appointments that a store keeps in a mail folder (as some
// stores keep contacts in an IPF.Note folder). Each is written by its own class's writer rather
// than as a mail that would lose its fields: the cards into one "<folder>.vcf" and the events
// into one calendar "<folder>.ics" beside the folder's mail, every event's reference mail
// among that mail as the calendar exporter writes it. Files are made only for a folder that
// holds such items.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/export_interfaces.h"
#include "export/folder_item_loop.h"

namespace Morwick {

class MAPIFolder;
class Message;
class MIMEContactWriter;
class MIMECalendarWriter;
struct FolderExportRun;

enum class ItemClass { kMail, kCard, kEvent };
// By the message class, as MAPI compares it: without regard to case, the class itself or one
// derived from it ("IPM.Contact.Custom").
ItemClass ItemClassOf(std::u16string_view messageClass);

class NonMailItems {
 public:
  // `directory` is where the folder's mail goes; `mboxReferences` when that mail is MBOX. Each
  // item tells `presenter` what it is as the contact and calendar exporters tell theirs, so
  // that a host counts it by its kind.
  NonMailItems(FolderExportRun& run, IProgressPresenter& presenter, const MAPIFolder& folder,
               std::filesystem::path directory, bool mboxReferences);
  ~NonMailItems();
  NonMailItems(const NonMailItems&) = delete;
  NonMailItems& operator=(const NonMailItems&) = delete;

  // Nullopt, with nothing written, for a mail (and for an event whose values cannot be read:
  // the caller writes it as the mail it then is). Else the outcome of writing the item: an
  // event's reference mail goes into `mbox`, whose file `mboxFile` is.
  std::optional<ItemOutcome> WriteIntoMbox(Message& message, std::ostream& mbox,
                                            const std::filesystem::path& mboxFile);
  // As WriteIntoMbox, with an event's reference mail a file of its own in `emlDirectory`.
  std::optional<ItemOutcome> WriteBesideEml(Message& message, const std::filesystem::path& emlDirectory);

  // Closes the files; false when one of them did not close cleanly.
  bool Close();
  // What went where, before the folder's own count; nothing for a folder of mail only.
  void LogDone(ILogger& logger) const;
  // Embedded messages left out of the events' reference mails, nested too deep to be written.
  std::uint32_t EmbeddedLeftOut() const;

 private:
  ItemOutcome WriteCard(Message& message);
  std::optional<ItemOutcome> WriteEvent(Message& message, std::ostream& reference, std::u16string_view location);
  std::optional<ItemOutcome> WriteEventBesideEml(Message& message, const std::filesystem::path& emlDirectory);
  bool OpenCards();
  bool OpenEvents();

  FolderExportRun& _run;
  IProgressPresenter& _presenter;
  std::filesystem::path _directory;
  std::u16string _fileName;
  bool _mboxReferences;
  std::unique_ptr<MIMEContactWriter> _cardWriter;
  std::unique_ptr<MIMECalendarWriter> _eventWriter;
  std::ofstream _cards;
  std::ofstream _events;
  std::filesystem::path _cardsPath;
  std::filesystem::path _eventsPath;
  std::vector<std::string> _writtenZones;
  std::int32_t _cardCount = 0;
  std::int32_t _eventCount = 0;
  std::int32_t _unreadableEvents = 0;
};

}  // namespace Morwick
