// The properties the mail writer reads, one table per call, in the order the call asks for them.
#pragma once

#include <array>
#include <cstddef>

#include "mapi/tag_list.h"
#include "platform/mapi/mapi_types.h"

namespace Morwick::mime_detail {

using mapi_detail::MakeTagList;
using mapi_detail::TagList;

// Read once per message, before anything is written.
enum MessageStateIndex : ULONG {
  kDeliveryTimeIndx,
  kTransportHeadersIndx,
  kHasAttachIndx,
  kInternetCpidIndx,
  kMessageStateCount
};
inline constexpr std::array<ULONG, kMessageStateCount> kMessageStateTags = {
    0x0E060040,  // PR_MESSAGE_DELIVERY_TIME
    0x007D001E,  // PR_TRANSPORT_MESSAGE_HEADERS_A, the 8-bit text as received
    0x0E1B000B,  // PR_HASATTACH
    0x3FDE0003,  // PR_INTERNET_CPID
};
static_assert(kMessageStateTags.size() == kMessageStateCount);

// The header block built from properties.
enum HeaderPropIndex : ULONG {
  kSenderNameIndx,
  kSenderEmailIndx,
  kSenderAddrTypeIndx,
  kSentRepNameIndx,
  kSentRepEmailIndx,
  kSentRepAddrTypeIndx,
  kReplyNamesIndx,
  kReplyAddressesIndx,
  kMessageIdIndx,
  kSubmitTimeIndx,
  kImportanceIndx,
  kInReplyToIndx,
  kSubjectIndx,
  kReturnPathIndx,
  kReferencesIndx,
  kPriorityIndx,
  kSenderSmtpIndx,
  kSentRepSmtpIndx,
  kHeaderDeliveryTimeIndx,
  kCreationTimeIndx,
  kLastModificationTimeIndx,
  kHeaderPropCount
};
inline constexpr std::array<ULONG, kHeaderPropCount> kHeaderPropTags = {
    0x0C1A001F,  // PR_SENDER_NAME_W
    0x0C1F001F,  // PR_SENDER_EMAIL_ADDRESS_W
    0x0C1E001F,  // PR_SENDER_ADDRTYPE_W
    0x0042001F,  // PR_SENT_REPRESENTING_NAME_W
    0x0065001F,  // PR_SENT_REPRESENTING_EMAIL_ADDRESS_W
    0x0064001F,  // PR_SENT_REPRESENTING_ADDRTYPE_W
    0x0050001F,  // PR_REPLY_RECIPIENT_NAMES_W, names separated by ';'
    0x3FFC001F,  // the reply addresses, separated by ','
    0x1035001F,  // PR_INTERNET_MESSAGE_ID_W
    0x00390040,  // PR_CLIENT_SUBMIT_TIME
    0x00170003,  // PR_IMPORTANCE
    0x1042001F,  // PR_IN_REPLY_TO_ID_W
    0x0037001F,  // PR_SUBJECT_W
    0x1046001F,  // the Return-Path address
    0x1039001F,  // PR_INTERNET_REFERENCES_W
    0x00260003,  // PR_PRIORITY
    0x5D01001F,  // PR_SENDER_SMTP_ADDRESS_W, for a sender whose address is an Exchange one
    0x5D02001F,  // PR_SENT_REPRESENTING_SMTP_ADDRESS_W, the same for the From line
    0x0E060040,  // PR_MESSAGE_DELIVERY_TIME, the Date of a message never submitted
    0x30070040,  // PR_CREATION_TIME, the Date of a draft
    0x30080040,  // PR_LAST_MODIFICATION_TIME, the Date of a draft without a creation time
};
static_assert(kHeaderPropTags.size() == kHeaderPropCount);

// Columns of the recipient table.
enum RecipientColumnIndex : ULONG {
  kRecipDisplayNameIndx,
  kRecipTypeIndx,
  kRecipAddrTypeIndx,
  kRecipEmailIndx,
  kRecipSmtpIndx,
  kRecipAltAddressIndx,
  kRecipientColumnCount
};
inline constexpr std::array<ULONG, kRecipientColumnCount> kRecipientColumnTags = {
    0x3001001F,  // PR_DISPLAY_NAME_W
    0x0C150003,  // PR_RECIPIENT_TYPE
    0x3002001F,  // PR_ADDRTYPE_W
    0x3003001F,  // PR_EMAIL_ADDRESS_W
    0x39FE001F,  // PR_SMTP_ADDRESS_W, the first fallback for a non-SMTP address
    0x403E001F,  // the second fallback
};
static_assert(kRecipientColumnTags.size() == kRecipientColumnCount);

// Columns of the attachment table for the structure scan.
enum ScanColumnIndex : ULONG { kScanContentIdIndx, kScanContentLocationIndx, kScanFlagsIndx, kScanColumnCount };
inline constexpr std::array<ULONG, kScanColumnCount> kScanColumnTags = {
    0x3712001F,  // PR_ATTACH_CONTENT_ID_W
    0x3713001F,  // PR_ATTACH_CONTENT_LOCATION_W
    0x7FFD0003,  // PR_ATTACHMENT_FLAGS
};
static_assert(kScanColumnTags.size() == kScanColumnCount);

// Columns of the attachment table for the attachment section.
enum AttachColumnIndex : ULONG {
  kAttachNumIndx,
  kAttachMethodIndx,
  kAttachContentIdIndx,
  kAttachContentLocationIndx,
  kAttachFlagsIndx,
  kAttachColumnCount
};
inline constexpr std::array<ULONG, kAttachColumnCount> kAttachColumnTags = {
    0x0E210003,  // PR_ATTACH_NUM
    0x37050003,  // PR_ATTACH_METHOD
    0x3712001F,  // PR_ATTACH_CONTENT_ID_W
    0x3713001F,  // PR_ATTACH_CONTENT_LOCATION_W
    0x7FFD0003,  // PR_ATTACHMENT_FLAGS
};
static_assert(kAttachColumnTags.size() == kAttachColumnCount);

// Properties of one attachment by value.
enum AttachPropIndex : ULONG {
  kPartContentIdIndx,
  kPartLongFileNameIndx,
  kPartMimeTagIndx,
  kPartDisplayNameIndx,
  kPartContentLocationIndx,
  kPartFileNameIndx,
  kAttachPropCount
};
inline constexpr std::array<ULONG, kAttachPropCount> kAttachPropTags = {
    0x3712001F,  // PR_ATTACH_CONTENT_ID_W
    0x3707001F,  // PR_ATTACH_LONG_FILENAME_W
    0x370E001F,  // PR_ATTACH_MIME_TAG_W
    0x3001001F,  // PR_DISPLAY_NAME_W
    0x3713001F,  // PR_ATTACH_CONTENT_LOCATION_W
    0x3704001F,  // PR_ATTACH_FILENAME_W, the short name, for an object without a long one
};
static_assert(kAttachPropTags.size() == kAttachPropCount);

// Properties of one attachment by reference: the store holds where the file was, not the file.
enum ReferencePropIndex : ULONG {
  kRefLongPathIndx,
  kRefPathIndx,
  kRefMimeTagIndx,
  kRefDisplayNameIndx,
  kRefLongFileNameIndx,
  kRefFileNameIndx,
  kReferencePropCount
};
inline constexpr std::array<ULONG, kReferencePropCount> kReferencePropTags = {
    0x370D001F,  // PR_ATTACH_LONG_PATHNAME_W
    0x3708001F,  // PR_ATTACH_PATHNAME_W, the short path
    0x370E001F,  // PR_ATTACH_MIME_TAG_W
    0x3001001F,  // PR_DISPLAY_NAME_W
    0x3707001F,  // PR_ATTACH_LONG_FILENAME_W
    0x3704001F,  // PR_ATTACH_FILENAME_W
};
static_assert(kReferencePropTags.size() == kReferencePropCount);

// Opened as streams or objects.
inline constexpr ULONG kBodyTag = 0x1000001F;            // PR_BODY_W
inline constexpr ULONG kHtmlTag = 0x1013001E;            // PR_HTML, as 8-bit text
inline constexpr ULONG kAttachDataBinTag = 0x37010102;   // PR_ATTACH_DATA_BIN
inline constexpr ULONG kAttachDataObjTag = 0x3701000D;   // PR_ATTACH_DATA_OBJ

// PR_ATTACH_METHOD of a file kept by a web service (a cloud attachment), whose long path is the
// address of the file.
inline constexpr ULONG kAttachByWebReference = 7;

// PR_ATTACHMENT_FLAGS: the attachment is only a rendering aid and is not written.
inline constexpr LONG kAttachmentIgnoredFlag = 0x2;
inline constexpr LONG kRecipientTo = 1;
inline constexpr LONG kRecipientCc = 2;
inline constexpr LONG kRecipientBcc = 3;

}  // namespace Morwick::mime_detail
