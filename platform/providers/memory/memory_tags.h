// Tags and values the memory provider computes that the shared tag list does not name. Named
// with a k prefix so that a later shared macro of the published name cannot collide.
#pragma once

#include <array>

#include "platform/mapi/mapi.h"

namespace Morwick::platform::memory {

inline constexpr ULONG kTagAssocContentCount = PROP_TAG(PT_LONG, 0x3617);
inline constexpr ULONG kTagDepth = PROP_TAG(PT_LONG, 0x3005);
inline constexpr ULONG kTagDisplayType = PROP_TAG(PT_LONG, 0x3900);

inline constexpr LONG kFolderGeneric = 1;
inline constexpr LONG kDisplayTypeMailUser = 0;
inline constexpr LONG kAbRecipients = 0x1;
inline constexpr LONG kAbSubcontainers = 0x2;
inline constexpr LONG kAbUnmodifiable = 0x8;
inline constexpr ULONG kConvenientDepth = 0x1;

// Entry ids unique, read-only, attachments, OLE objects, multi-valued properties, restrictions,
// sorting and Unicode text.
inline constexpr LONG kStoreSupportMask = 0x1 | 0x2 | 0x20 | 0x40 | 0x200 | 0x1000 | 0x2000 | 0x40000;

// The columns of each table before any SetColumns (8-bit text variants without MAPI_UNICODE).
enum class ContentsColumn { kEntryId, kSubject, kSenderName, kSubmitTime, kFlags, kClass, kSize, kHasAttach, kCount };
inline constexpr std::array<ULONG, 8> kContentsColumns = {
    PR_ENTRYID, PR_SUBJECT_W, PR_SENDER_NAME_W, PR_CLIENT_SUBMIT_TIME, PR_MESSAGE_FLAGS,
    PR_MESSAGE_CLASS_W, PR_MESSAGE_SIZE, PR_HASATTACH};
static_assert(kContentsColumns.size() == static_cast<std::size_t>(ContentsColumn::kCount));

enum class HierarchyColumn { kEntryId, kDisplayName, kContentCount, kSubfolders, kContainerClass, kCount };
inline constexpr std::array<ULONG, 5> kHierarchyColumns = {
    PR_ENTRYID, PR_DISPLAY_NAME_W, PR_CONTENT_COUNT, PR_SUBFOLDERS, PR_CONTAINER_CLASS_W};
static_assert(kHierarchyColumns.size() == static_cast<std::size_t>(HierarchyColumn::kCount));

enum class AttachmentColumn { kNumber, kMethod, kLongFileName, kFileName, kSize, kMimeTag, kCount };
inline constexpr std::array<ULONG, 6> kAttachmentColumns = {
    PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_FILENAME_W,
    PR_ATTACH_SIZE, PR_ATTACH_MIME_TAG_W};
static_assert(kAttachmentColumns.size() == static_cast<std::size_t>(AttachmentColumn::kCount));

enum class RecipientColumn { kRowId, kDisplayName, kEmail, kAddrType, kType, kEntryId, kCount };
inline constexpr std::array<ULONG, 6> kRecipientColumns = {
    PR_ROWID, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W, PR_RECIPIENT_TYPE, PR_ENTRYID};
static_assert(kRecipientColumns.size() == static_cast<std::size_t>(RecipientColumn::kCount));

enum class AddressColumn { kEntryId, kDisplayName, kNormalizedSubject, kAddrType, kEmail, kObjectType, kCount };
inline constexpr std::array<ULONG, 6> kAddressColumns = {
    PR_ENTRYID, PR_DISPLAY_NAME_W, PR_NORMALIZED_SUBJECT_W, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W,
    PR_OBJECT_TYPE};
static_assert(kAddressColumns.size() == static_cast<std::size_t>(AddressColumn::kCount));

enum class ABHierarchyColumn { kEntryId, kDisplayName, kContentCount, kSubfolders, kFlags, kCount };
inline constexpr std::array<ULONG, 5> kABHierarchyColumns = {
    PR_ENTRYID, PR_DISPLAY_NAME_W, PR_CONTENT_COUNT, PR_SUBFOLDERS, PR_CONTAINER_FLAGS};
static_assert(kABHierarchyColumns.size() == static_cast<std::size_t>(ABHierarchyColumn::kCount));

}  // namespace Morwick::platform::memory
