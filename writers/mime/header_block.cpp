// The header block built from the message's properties, for messages without stored
// transport headers and for the calendar's mail rendering.
#include <string_view>

#include "encoding/date_formats.h"
#include "writers/mime/address_text.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/message_id.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_tags.h"
#include "writers/mime/prop_view.h"
#include "writers/mime/zone_suffix.h"

namespace Morwick {
namespace {

using namespace mime_detail;

constexpr std::string_view kMimeVersionLine = "MIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)";

// A rows batch when the table cannot say how many rows it has.
constexpr LONG kRecipientBatch = 100;

struct HeaderProps {
  PropView view;
  const char16_t* String(HeaderPropIndex index) const { return view.String(index, kHeaderPropTags[index]); }
  std::optional<LONG> Long(HeaderPropIndex index) const { return view.Long(index, kHeaderPropTags[index]); }
  const FILETIME* Time(HeaderPropIndex index) const { return view.Time(index, kHeaderPropTags[index]); }
};

struct RecipientRow {
  PropView view;
  const char16_t* String(RecipientColumnIndex index) const {
    return view.String(index, kRecipientColumnTags[index]);
  }
};

// One line of addresses: the header name before the first entry, a folded line start before
// every further one.
class AddressLine {
 public:
  // `text` is storage the line may use and leave as it likes.
  AddressLine(std::string_view header, const std::string& lineEnd, std::string& text)
      : _header(header), _lineEnd(lineEnd), _text(text) {
    _text.clear();
  }
  std::string& NextEntry() {
    if (_text.empty())
      _text.append(_header);
    else
      _text.append(",").append(_lineEnd).push_back(' ');
    return _text;
  }
  void AppendTo(std::string& block) const {
    if (!_text.empty()) block.append(_text).append(_lineEnd);
  }

 private:
  std::string_view _header;
  const std::string& _lineEnd;
  std::string& _text;
};

// Texts a header block is built from, kept for the next message of the thread so that their
// room is not asked for again each time; no header block is built inside another.
struct HeaderScratch {
  std::string lines[3];
  std::string entry;
  std::string address;
  std::u16string joined;
};

HeaderScratch& Scratch() {
  thread_local HeaderScratch scratch;
  return scratch;
}

void AppendValueLine(std::string_view header, const char16_t* value, const std::string& lineEnd,
                     std::string& block) {
  if (value == nullptr) return;
  block.append(header);
  AppendHeaderWord(value, false, block);
  block.append(lineEnd);
}

// Ids are ASCII: the value's encoded text, made valid as RFC 5322 wants ids.
void AppendIdLine(std::string_view header, const char16_t* value, std::string (*valid)(std::string_view),
                  const std::string& lineEnd, std::string& block) {
  if (value == nullptr || *value == u'\0') return;
  std::string& text = Scratch().address;
  text.clear();
  AppendHeaderWord(value, false, text);
  block.append(header).append(valid(text)).append(lineEnd);
}

void AppendPriorityLines(LONG priority, const std::string& lineEnd, std::string& block) {
  if (priority == -1)
    block.append("Priority: nourgent").append(lineEnd).append("X-Priority: 5 (Low)");
  else if (priority == 1)
    block.append("Priority: urgent").append(lineEnd).append("X-Priority: 1 (High)");
  else
    block.append("Priority: normal").append(lineEnd).append("X-Priority: 3 (Normal)");
  block.append(lineEnd);
}

void AppendImportanceLine(LONG importance, const std::string& lineEnd, std::string& block) {
  block.append(importance == 0 ? "Importance: Low" : importance == 2 ? "Importance: High" : "Importance: Normal");
  block.append(lineEnd);
}

bool AppendRecipientEntry(const RecipientRow& row, std::string& entry) {
  AddressSource source;
  source.name = row.String(kRecipDisplayNameIndx);
  source.address = row.String(kRecipEmailIndx);
  source.addressType = row.String(kRecipAddrTypeIndx);
  source.firstFallback = row.String(kRecipSmtpIndx);
  source.secondFallback = row.String(kRecipAltAddressIndx);
  return AppendAddress(source, entry);
}

AddressSource SentRepresenting(const HeaderProps& p) {
  return {p.String(kSentRepNameIndx), p.String(kSentRepEmailIndx), p.String(kSentRepAddrTypeIndx),
          p.String(kSentRepSmtpIndx)};
}

AddressSource Sender(const HeaderProps& p) {
  return {p.String(kSenderNameIndx), p.String(kSenderEmailIndx), p.String(kSenderAddrTypeIndx),
          p.String(kSenderSmtpIndx)};
}

// Every mail has a From line (RFC 5322): the one it was sent for, else its sender, else, for a
// draft nobody sent, a placeholder. The Sender line only when it names someone else.
void AppendOriginatorLines(const HeaderProps& p, const std::string& lineEnd, std::string& block) {
  const AddressSource representing = SentRepresenting(p);
  const AddressSource sender = Sender(p);
  std::string& from = Scratch().address;
  from.clear();
  const bool fromRepresenting = AppendAddress(representing, from);
  if (!fromRepresenting && !AppendAddress(sender, from)) from = PlaceholderAddress(u"unknown");
  block.append("From: ").append(from).append(lineEnd);
  if (!fromRepresenting || sender.name == nullptr) return;
  if (representing.name != nullptr && std::u16string_view(representing.name) == sender.name) return;
  std::string& line = Scratch().address;
  line.clear();
  if (AppendAddress(sender, line)) block.append("Sender: ").append(line).append(lineEnd);
}

// A message is dated when it was sent; one never sent, when it arrived, was made or last
// changed; one with no time at all, now.
FILETIME DateOf(const HeaderProps& p) {
  for (const HeaderPropIndex index :
       {kSubmitTimeIndx, kHeaderDeliveryTimeIndx, kCreationTimeIndx, kLastModificationTimeIndx})
    if (const FILETIME* time = p.Time(index)) return *time;
  return CurrentFileTime();
}

}  // namespace

bool MIMEMailWriter::HeaderBlock(IMessage* pMessage, const char16_t* subjectPrefix, std::string& block) {
  auto tags = MakeTagList(kHeaderPropTags);
  ULONG count = 0;
  HeldProps props;
  pMessage->GetProps(tags.Get(), MAPI_UNICODE, &count, props.Put());
  if (props.Get() == nullptr) return false;
  const HeaderProps p{PropView(props.Get(), count)};

  if (const char16_t* returnPath = p.String(kReturnPathIndx)) {
    block.append("Return-Path: <");
    AppendHeaderWord(returnPath, false, block);
    block.append(">").append(_lineEnd);
  }
  AppendOriginatorLines(p, _lineEnd, block);
  AppendRecipientLines(pMessage, block);
  std::string& replyTo = Scratch().address;
  replyTo.clear();
  if (AppendReplyList(p.String(kReplyNamesIndx), p.String(kReplyAddressesIndx), _lineEnd, replyTo))
    block.append("Reply-To: ").append(replyTo).append(_lineEnd);
  AppendDateLine(DateOf(p), block);
  const char16_t* subject = p.String(kSubjectIndx);
  if (subjectPrefix == nullptr) {
    AppendValueLine("Subject: ", subject, _lineEnd, block);
  } else {
    // Joined whole: a long prefix and subject are not cut.
    std::u16string& joined = Scratch().joined;
    joined.assign(subjectPrefix);
    joined.append(subject != nullptr ? subject : u"");
    AppendValueLine("Subject: ", joined.c_str(), _lineEnd, block);
  }
  AppendIdLine("Message-ID: ", p.String(kMessageIdIndx), ValidMessageId, _lineEnd, block);
  if (const auto priority = p.Long(kPriorityIndx)) AppendPriorityLines(*priority, _lineEnd, block);
  if (const auto importance = p.Long(kImportanceIndx)) AppendImportanceLine(*importance, _lineEnd, block);
  AppendIdLine("In-Reply-To: ", p.String(kInReplyToIndx), ValidMessageIdList, _lineEnd, block);
  AppendIdLine("References: ", p.String(kReferencesIndx), ValidMessageIdList, _lineEnd, block);
  block.append(kMimeVersionLine).append(_lineEnd);
  return true;
}

// A table that does not open or read is lost; the mail goes out with the lines it has.
void MIMEMailWriter::AppendRecipientLines(IMessage* pMessage, std::string& block) {
  Held<IMAPITable> table;
  if (pMessage->GetRecipientTable(MAPI_UNICODE, table.Put()) != S_OK || !table) {
    ++_partsLost.recipientTables;
    return;
  }
  auto columns = MakeTagList(kRecipientColumnTags);
  if (table->SetColumns(columns.Get(), 0) != S_OK) {
    ++_partsLost.recipientTables;
    return;
  }
  ULONG rowCount = 0;
  const LONG batch = table->GetRowCount(0, &rowCount) == S_OK && rowCount > 0 && rowCount < 0x7FFFFFFF
                         ? static_cast<LONG>(rowCount)
                         : kRecipientBatch;

  HeaderScratch& scratch = Scratch();
  AddressLine to("To: ", _lineEnd, scratch.lines[0]);
  AddressLine cc("Cc: ", _lineEnd, scratch.lines[1]);
  AddressLine bcc("Bcc: ", _lineEnd, scratch.lines[2]);
  // One read normally gives every row; a provider may answer in smaller batches, and a
  // recipient must not be lost for it.
  for (;;) {
    HeldRows rows;
    if (table->QueryRows(batch, 0, rows.Put()) != S_OK) {
      ++_partsLost.recipientTables;
      break;
    }
    if (rows.Count() == 0) break;
    for (ULONG i = 0; i < rows.Count(); ++i) {
      const RecipientRow row{PropView(rows.Get()->aRow[i])};
      const LONG kind = row.view.Long(kRecipTypeIndx, kRecipientColumnTags[kRecipTypeIndx]).value_or(kRecipientTo);
      AddressLine* line = kind == kRecipientTo ? &to : kind == kRecipientCc ? &cc : kind == kRecipientBcc ? &bcc : nullptr;
      std::string& entry = scratch.entry;
      entry.clear();
      // A row with neither a name nor an address tells a reader nothing.
      if (line != nullptr && AppendRecipientEntry(row, entry)) line->NextEntry().append(entry);
    }
  }
  to.AppendTo(block);
  cc.AppendTo(block);
  bcc.AppendTo(block);
}

void MIMEMailWriter::AppendDateLine(const FILETIME& submitTime, std::string& block) const {
  SYSTEMTIME local{};
  std::string zone;
  block.append("Date: ");
  if (LocalDate(submitTime, MachineZone(), local, zone)) AppendDateRFC822(local, zone, block);
  block.append(_lineEnd);
}

}  // namespace Morwick
