// The properties a calendar item is read with, in the order GetProps answers them.
#pragma once

#include <array>
#include <cstddef>

#include "platform/mapi/mapi.h"

namespace Morwick::ical_detail {

enum AppointmentPropIndex : ULONG {
  kSenderNameIndx,
  kSenderAddrTypeIndx,
  kSenderEmailIndx,
  kSubjectIndx,
  kHasAttachIndx,
  kResponseRequestedIndx,
  kCreationTimeIndx,
  kLastModificationTimeIndx,
  kStartWholeIndx,
  kEndWholeIndx,
  kLocationIndx,
  kPrivateIndx,
  kReminderSetIndx,
  kReminderDeltaIndx,
  kDurationIndx,
  kRecurringIndx,
  kKeywordsIndx,
  kBusyStatusIndx,
  kImportanceIndx,
  kSequenceIndx,
  kAppointmentRecurIndx,
  kTimeZoneDescriptionIndx,
  kTimeZoneStructIndx,
  kSubTypeIndx,
  kSenderSmtpIndx,
  kSentRepresentingSmtpIndx,
  kStateFlagsIndx,
  kGlobalObjectIdIndx,
  kStoreRecordKeyIndx,
  kEntryIdIndx,
  kAppointmentPropCount
};

struct AppointmentProp {
  LONG id;  // 0 for the one named by a string
  const GUID* propertySet;
  ULONG type;  // the value type read
};

inline constexpr const char16_t* kKeywordsName = u"Keywords";

inline constexpr std::array<AppointmentProp, kAppointmentPropCount> gAppointmentProps = {{
    {0x0C1A, &PS_MAPI, PT_UNICODE},
    {0x0C1E, &PS_MAPI, PT_UNICODE},
    {0x0C1F, &PS_MAPI, PT_UNICODE},
    {0x0037, &PS_MAPI, PT_UNICODE},
    {0x0E1B, &PS_MAPI, PT_BOOLEAN},
    {0x0063, &PS_MAPI, PT_BOOLEAN},
    {0x3007, &PS_MAPI, PT_SYSTIME},
    {0x3008, &PS_MAPI, PT_SYSTIME},
    {0x820D, &PSETID_Appointment, PT_SYSTIME},
    {0x820E, &PSETID_Appointment, PT_SYSTIME},
    {0x8208, &PSETID_Appointment, PT_UNICODE},
    {0x8506, &PSETID_Common, PT_BOOLEAN},
    {0x8503, &PSETID_Common, PT_BOOLEAN},
    {0x8501, &PSETID_Common, PT_LONG},
    {0x8213, &PSETID_Appointment, PT_LONG},
    {0x8223, &PSETID_Appointment, PT_BOOLEAN},
    {0, &PS_PUBLIC_STRINGS, PT_MV_UNICODE},
    {0x8205, &PSETID_Appointment, PT_LONG},
    {0x0017, &PS_MAPI, PT_LONG},
    {0x8201, &PSETID_Appointment, PT_LONG},
    {0x8216, &PSETID_Appointment, PT_BINARY},
    {0x8234, &PSETID_Appointment, PT_UNICODE},
    {0x8233, &PSETID_Appointment, PT_BINARY},
    {0x8215, &PSETID_Appointment, PT_BOOLEAN},
    {0x5D01, &PS_MAPI, PT_UNICODE},
    {0x5D02, &PS_MAPI, PT_UNICODE},
    {0x8217, &PSETID_Appointment, PT_LONG},
    {0x0003, &PSETID_Meeting, PT_BINARY},
    {0x0FFA, &PS_MAPI, PT_BINARY},
    {0x0FFF, &PS_MAPI, PT_BINARY},
}};
static_assert(gAppointmentProps.size() == 30, "one entry per appointment property");

}  // namespace Morwick::ical_detail
