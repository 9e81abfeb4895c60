// The attachments of a message: files by value and OLE objects in Base64, files attached by
// reference as the place they were kept, and embedded messages written whole by a writer of
// their own.
#include <string_view>

#include "encoding/base64.h"
#include "encoding/stream_pieces.h"
#include "platform/win32/win32_shell.h"
#include "writers/mime/address_text.h"
#include "writers/mime/attachment_reference.h"
#include "writers/mime/attachment_type.h"
#include "writers/mime/mapi_holders.h"
#include "writers/mime/mime_mail_writer.h"
#include "writers/mime/mime_parameter.h"
#include "writers/mime/mime_tags.h"
#include "writers/mime/prop_view.h"

namespace Morwick {
namespace {

using namespace mime_detail;

// Embedded messages nest writers on the stack; a damaged store must not nest them without end.
constexpr unsigned kMaxEmbeddingDepth = 32;

struct AttachRow {
  PropView view;
  bool Has(AttachColumnIndex index) const { return view.Has(index, kAttachColumnTags[index]); }
  std::optional<LONG> Long(AttachColumnIndex index) const { return view.Long(index, kAttachColumnTags[index]); }
};

struct AttachProps {
  PropView view;
  const char16_t* String(AttachPropIndex index) const { return view.String(index, kAttachPropTags[index]); }
};

bool NonEmpty(const char16_t* text) { return text != nullptr && *text != u'\0'; }

// The name a reader saves the part under. An OLE object is kept for the user to open, so it
// has a name even when the store gave it none.
const char16_t* FileNameOf(const AttachProps& p, ULONG method) {
  if (const char16_t* longName = p.String(kPartLongFileNameIndx); NonEmpty(longName)) return longName;
  if (method == ATTACH_BY_VALUE) return nullptr;
  if (const char16_t* shortName = p.String(kPartFileNameIndx); NonEmpty(shortName)) return shortName;
  return method == ATTACH_OLE ? u"ole-object.bin" : nullptr;
}

HRESULT OpenStreamOf(IAttach* pAttach, ULONG tag, Held<IStream>& data) {
  IUnknown* opened = nullptr;
  const HRESULT hr = pAttach->OpenProperty(tag, &IID_IStream, 0, 0, &opened);
  if (hr == S_OK && opened == nullptr) return E_FAIL;
  if (hr == S_OK) data.Reset(static_cast<IStream*>(opened));
  return hr;
}

// S_OK with the attachment's data; MAPI_E_NOT_FOUND for a file by value that holds none, which
// is no loss. An OLE object's storage is its object value, read as a stream; an OLE 1 object
// keeps its bytes as binary data instead. Any other attachment is written with the data it
// holds, and is lost without any.
HRESULT OpenAttachmentData(IAttach* pAttach, ULONG method, Held<IStream>& data) {
  if (method == ATTACH_OLE && OpenStreamOf(pAttach, kAttachDataObjTag, data) == S_OK) return S_OK;
  const HRESULT hr = OpenStreamOf(pAttach, kAttachDataBinTag, data);
  return hr == MAPI_E_NOT_FOUND && method != ATTACH_BY_VALUE ? E_FAIL : hr;
}

// Related attachments (with a content id or location) first, so that the related part can be
// closed when the first other one comes.
HRESULT SortRelatedFirst(IMAPITable* table) {
  SizedSSortOrderSet(2, order) = {2, 0, 0, {{kAttachColumnTags[kAttachContentIdIndx], TABLE_SORT_DESCEND},
                                            {kAttachColumnTags[kAttachContentLocationIndx], TABLE_SORT_DESCEND}}};
  return table->SortTable(reinterpret_cast<LPSSortOrderSet>(&order), 0);
}

}  // namespace

// Called for a message that says it has attachments: a table that does not open or read has lost
// at least one.
void MIMEMailWriter::WriteAttachmentSection(std::ostream& out, IMessage* pMessage) {
  Held<IMAPITable> table;
  if (pMessage->GetAttachmentTable(MAPI_UNICODE, table.Put()) != S_OK || !table) {
    ++_partsLost.attachments;
    return;
  }
  auto columns = MakeTagList(kAttachColumnTags);
  if (table->SetColumns(columns.Get(), 0) != S_OK) {
    ++_partsLost.attachments;
    return;
  }
  // Without the order the parts are still written; WriteAttachment keeps each inside a part
  // that is open.
  SortRelatedFirst(table.Get());
  for (;;) {
    HeldRows rows;
    if (table->QueryRows(1, 0, rows.Put()) != S_OK) {
      ++_partsLost.attachments;
      break;
    }
    if (rows.Count() == 0) break;
    const AttachRow row{PropView(rows.Get()->aRow[0])};
    if ((row.Long(kAttachFlagsIndx).value_or(0) & kAttachmentIgnoredFlag) != 0) continue;
    const bool related = row.Has(kAttachContentIdIndx) || row.Has(kAttachContentLocationIndx);
    WriteAttachment(out, pMessage, rows.Get()->aRow[0], related);
  }
}

void MIMEMailWriter::WriteAttachment(std::ostream& out, IMessage* pMessage, const SRow& tableRow, bool related) {
  const AttachRow row{PropView(tableRow)};
  if (!related && _relatedOpen) CloseRelatedPart(out);

  Held<IAttach> attach;
  if (const auto number = row.Long(kAttachNumIndx))
    pMessage->OpenAttach(static_cast<ULONG>(*number), nullptr, 0, attach.Put());
  // No part at all: an empty one would read as a text part of no lines.
  if (!attach) {
    ++_partsLost.attachments;
    return;
  }

  // The delimiter of the part the attachment belongs in, or else of the one that is open, so
  // that no attachment lands outside every part.
  const PartKind top = TopKind();
  const PartKind part = related && (top == PartKind::kRelated || _relatedOpen) ? PartKind::kRelated : top;
  out << _lineEnd << Delimiter(part) << _lineEnd;

  const auto method = static_cast<ULONG>(row.Long(kAttachMethodIndx).value_or(ATTACH_NO_ATTACHMENT));
  switch (method) {
    case ATTACH_BY_REFERENCE:
    case ATTACH_BY_REF_RESOLVE:
    case ATTACH_BY_REF_ONLY:
    case kAttachByWebReference:
      // Only where the file was is kept. Without that, the data the attachment holds after all
      // is written, or else the part of its names alone tells of a lost attachment.
      if (!WriteReferencePart(out, attach.Get(), method == kAttachByWebReference, _lineEnd) &&
          !WriteAttachmentPart(out, attach.Get(), method))
        ++_partsLost.attachments;
      break;
    case ATTACH_EMBEDDED_MSG:
      WriteEmbeddedMessage(out, attach.Get());
      break;
    default:
      // By value, an OLE object, or a method this writer does not know, whose data is still
      // the user's.
      if (!WriteAttachmentPart(out, attach.Get(), method)) ++_partsLost.attachments;
      break;
  }
}

bool MIMEMailWriter::WriteAttachmentPart(std::ostream& out, IAttach* pAttach, ULONG method) const {
  auto tags = MakeTagList(kAttachPropTags);
  // A file by value is named by its long name alone; its short name, the last of the list, is
  // not copied for each of the many such files.
  static_assert(kPartFileNameIndx + 1 == kAttachPropCount);
  if (method == ATTACH_BY_VALUE) tags.cValues = kPartFileNameIndx;
  ULONG count = 0;
  HeldProps props;
  pAttach->GetProps(tags.Get(), MAPI_UNICODE, &count, props.Put());
  if (props.Get() == nullptr) return false;
  const AttachProps p{PropView(props.Get(), count)};
  const std::string& e = _lineEnd;
  // Kept for the next attachment of the thread; an embedded message's parts are written after
  // this one's head is out.
  thread_local std::string head;
  head.clear();
  AppendAttachmentType(p.String(kPartMimeTagIndx), p.String(kPartDisplayNameIndx), e, head);
  head.append(e).append("Content-Transfer-Encoding: base64").append(e);
  head.append("Content-Disposition: attachment;");
  if (const char16_t* fileName = FileNameOf(p, method)) AppendFileNameParameter("filename", fileName, e, head);
  if (const char16_t* location = p.String(kPartContentLocationIndx); NonEmpty(location)) {
    head.append(e).append("Content-Location: ");
    AppendHeaderWord(location, false, head);
  }
  head.append(e);
  if (const char16_t* contentId = p.String(kPartContentIdIndx)) {
    head.append("Content-ID: <");
    AppendHeaderWord(contentId, false, head);
    head.append(">");
  }
  head.append(e).append(e);
  out << head;

  Held<IStream> data;
  const HRESULT hr = OpenAttachmentData(pAttach, method, data);
  if (hr != S_OK) return hr == MAPI_E_NOT_FOUND;
  WriteBase64Stream(data.Get(), out, e.c_str());
  out << e << e;
  return encoding_detail::StreamReadToEnd(data.Get());
}

void MIMEMailWriter::WriteEmbeddedMessage(std::ostream& out, IAttach* pAttach) {
  if (_embeddingDepth >= kMaxEmbeddingDepth) {
    OutputDebugStringW(u"Embedded message left out: nested deeper than 32 levels");
    ++_embeddedLeftOut;
    return;
  }
  IUnknown* opened = nullptr;
  if (pAttach->OpenProperty(kAttachDataObjTag, &IID_IMessage, 0, 0, &opened) != S_OK || opened == nullptr) {
    ++_partsLost.attachments;
    return;
  }
  Held<IMessage> embedded(static_cast<IMessage*>(opened));
  const std::string& e = _lineEnd;
  // 8bit: the bodies inside are written as 8-bit text, which "7bit" would deny.
  const std::string partHeader = "Content-Type: message/rfc822" + e + "Content-Transfer-Encoding: 8bit" + e +
                                 "Content-Disposition: attachment" + e + e;
  struct Nesting {
    Nesting() { ++_embeddingDepth; }
    ~Nesting() { --_embeddingDepth; }
  } nesting;
  MIMEMailWriter nested(false, _mboxFormat);
  // A message that cannot be read leaves its part empty rather than a message/rfc822 part
  // without a message.
  if (nested.WriteMessageAfter(out, embedded.Get(), nullptr, partHeader) != S_OK) ++_partsLost.attachments;
  _embeddedLeftOut += nested._embeddedLeftOut;
  _partsLost.attachments += nested._partsLost.attachments;
  _partsLost.recipientTables += nested._partsLost.recipientTables;
}

}  // namespace Morwick
