// The properties a journal entry is read with, in the order GetProps answers them.
#pragma once

#include <array>

#include "writers/ical/appointment_props.h"

namespace Morwick::ical_detail {

enum JournalPropIndex : ULONG {
  kJournalSubjectIndx,
  kJournalCreationTimeIndx,
  kJournalLastModificationTimeIndx,
  kJournalKeywordsIndx,
  kJournalStoreRecordKeyIndx,
  kJournalEntryIdIndx,
  kJournalPrivateIndx,
  kJournalLogTypeIndx,
  kJournalLogTypeDescIndx,
  kJournalLogStartIndx,
  kJournalPropCount
};

inline constexpr std::array<AppointmentProp, kJournalPropCount> gJournalProps = {{
    {0x0037, &PS_MAPI, PT_UNICODE},          // PR_SUBJECT
    {0x3007, &PS_MAPI, PT_SYSTIME},          // PR_CREATION_TIME
    {0x3008, &PS_MAPI, PT_SYSTIME},          // PR_LAST_MODIFICATION_TIME
    {0, &PS_PUBLIC_STRINGS, PT_MV_UNICODE},  // Keywords
    {0x0FFA, &PS_MAPI, PT_BINARY},           // PR_STORE_RECORD_KEY
    {0x0FFF, &PS_MAPI, PT_BINARY},           // PR_ENTRYID
    {0x8506, &PSETID_Common, PT_BOOLEAN},    // PidLidPrivate
    {0x8700, &PSETID_Log, PT_UNICODE},       // PidLidLogType
    {0x8712, &PSETID_Log, PT_UNICODE},       // PidLidLogTypeDesc
    {0x8706, &PSETID_Log, PT_SYSTIME},       // PidLidLogStart
}};
static_assert(gJournalProps.size() == 10, "one entry per journal property");

}  // namespace Morwick::ical_detail
