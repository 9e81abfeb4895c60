// One MAPI message as an Internet message: an RFC 822 header block and a MIME multipart body,
// in EML style (CR LF) or mbox style (LF, a "From - " separator line, ">From " quoting).
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/win32_types.h"
#include "writers/mime/mail_writer.h"

namespace Morwick {

class MIMEMailWriter : public IMailWriter {
 public:
  // writeSeparator: the mbox separator line goes in front of each message (only in mbox
  // style). mboxFormat: mbox style instead of EML style. The machine zone is read here; every
  // date the writer prints is local time in it.
  MIMEMailWriter(bool writeSeparator, bool mboxFormat);

  using IMailWriter::WriteMail;
  // WriteMessage without a subject prefix.
  HRESULT WriteMail(std::ostream& out, IMessage* pMessage) override;
  // S_OK once written; E_FAIL, with nothing written, for a null message or one whose
  // properties cannot be read (in mbox style the separator line may already be out). A
  // subject prefix goes in front of the subject and makes the header block be built from
  // properties even for a message that keeps its transport headers.
  virtual HRESULT WriteMessage(std::ostream& out, IMessage* pMessage, const char16_t* subjectPrefix);
  HRESULT WriteMessage(std::ofstream& out, IMessage* pMessage, const char16_t* subjectPrefix) {
    return WriteMessage(static_cast<std::ostream&>(out), pMessage, subjectPrefix);
  }

  // A boundary or a delimiter line as it is written out; made for each line, held by none.
  struct BoundaryText {
    std::string_view lead;
    std::string_view prefix;
    // The message's number in decimal.
    std::string_view number;
    std::string_view tail;
    friend std::ostream& operator<<(std::ostream& out, const BoundaryText& text);
    friend std::string& operator<<(std::string& out, const BoundaryText& text);
  };

  // Embedded messages left out of all this writer wrote, nested too deep to be written, those
  // below other embedded messages included: items the caller counts as lost.
  std::uint32_t EmbeddedLeftOut() const { return _embeddedLeftOut; }

  // What the store announced of the messages this writer wrote (embedded ones included) and
  // that is not in them, the mails being written with the rest.
  struct PartsLost {
    // Attachments that did not open or whose data could not all be read; a table of
    // attachments that could not be read counts as one.
    std::uint32_t attachments = 0;
    // Tables of recipients that could not be read: the mail goes out without its addressees.
    std::uint32_t recipientTables = 0;
    std::uint32_t Total() const { return attachments + recipientTables; }
    friend PartsLost operator-(const PartsLost& a, const PartsLost& b) {
      return {a.attachments - b.attachments, a.recipientTables - b.recipientTables};
    }
  };
  const PartsLost& PartsLeftOut() const { return _partsLost; }

 private:
  enum StructureFlag : std::uint32_t { kRelatedFlag = 1, kMixedFlag = 2, kAlternativeFlag = 4 };
  enum class PartKind { kMixed, kRelated, kAlternative };

  static constexpr std::string_view _mixedBoundary = "----=_NEXTPART_MIXED_";
  static constexpr std::string_view _relatedBoundary = "----=_NEXTPART_RELATED_";
  static constexpr std::string_view _alternateBoundary = "----=_NEXTPART_ALTERNATE_";

  // WriteMessage with `lead` written just before the header block, and only when the message
  // can be written: the part header of an embedded message.
  HRESULT WriteMessageAfter(std::ostream& out, IMessage* pMessage, const char16_t* subjectPrefix,
                            std::string_view lead);

  // Before anything is written.
  void ScanStructure(IMessage* pMessage);
  PartKind TopKind() const;
  bool HasFlag(StructureFlag flag) const { return (_structureFlags & flag) != 0; }

  // Header blocks.
  void AppendSeparatorLine(const FILETIME* deliveryTime, std::string& out) const;
  // Appended to `block`; false when the message's properties cannot be read.
  bool HeaderBlock(IMessage* pMessage, const char16_t* subjectPrefix, std::string& block);
  void AppendRecipientLines(IMessage* pMessage, std::string& block);
  void AppendDateLine(const FILETIME& submitTime, std::string& block) const;

  // The MIME skeleton and its parts.
  BoundaryText Boundary(PartKind kind) const;
  BoundaryText Delimiter(PartKind kind) const;
  BoundaryText ClosingDelimiter(PartKind kind) const;
  // The texts between the bodies are appended to `out`, which is written to the stream before
  // each body and at the end.
  void AppendMultipartHeader(std::string& out);
  void WriteBodySection(std::ostream& stream, IMessage* pMessage, std::string& out) const;
  static void WriteOut(std::ostream& stream, std::string& text);
  void WriteAttachmentSection(std::ostream& out, IMessage* pMessage);
  void WriteAttachment(std::ostream& out, IMessage* pMessage, const SRow& row, bool related);
  // False when the attachment's properties or data could not all be read; `method` is its
  // PR_ATTACH_METHOD.
  bool WriteAttachmentPart(std::ostream& out, IAttach* pAttach, ULONG method) const;
  void WriteEmbeddedMessage(std::ostream& out, IAttach* pAttach);
  void CloseRelatedPart(std::ostream& out);
  void CloseRelatedPart(std::string& out);
  void AppendClosingDelimiter(std::string& out);

  // The boundary numbers of the writers of one thread, whose messages nest; a new outermost
  // writer sets it from the clock, the writers of embedded messages go on from where it is.
  static thread_local std::uint32_t _boundaryFixer;
  // How deep the writers of embedded messages are nested right now.
  static thread_local unsigned _embeddingDepth;

  bool _writeSeparator;
  bool _mboxFormat;
  std::string _lineEnd;
  // The machine zone, read when the first date is written in local time: finding its rules
  // costs more than a small export's first message, and many runs write no such date.
  const TIME_ZONE_INFORMATION& MachineZone() const;
  mutable std::optional<TIME_ZONE_INFORMATION> _timeZone;

  // The header block of the message being written, and the texts written around its bodies;
  // their room is kept for the next message.
  std::string _headerBlock;
  std::string _partText;

  std::uint32_t _structureFlags = 0;
  // The number of the message being written, in decimal, written once for all its boundaries.
  char _boundaryDigits[10] = {};
  std::size_t _boundaryDigitCount = 0;
  std::uint32_t _codePage = 0;
  // The related part nested in a mixed message, from its opening until it is closed.
  bool _relatedOpen = false;
  std::uint32_t _embeddedLeftOut = 0;
  PartsLost _partsLost;
};

}  // namespace Morwick
