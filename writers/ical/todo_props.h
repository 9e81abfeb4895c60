// The properties a task is read with, in the order GetProps answers them.
#pragma once

#include <array>

#include "writers/ical/appointment_props.h"

namespace Morwick::ical_detail {

enum TodoPropIndex : ULONG {
  kTodoSubjectIndx,
  kTodoCreationTimeIndx,
  kTodoLastModificationTimeIndx,
  kTodoImportanceIndx,
  kTodoKeywordsIndx,
  kTodoStoreRecordKeyIndx,
  kTodoEntryIdIndx,
  kTodoPrivateIndx,
  kTodoStatusIndx,
  kTodoPercentCompleteIndx,
  kTodoStartDateIndx,
  kTodoDueDateIndx,
  kTodoDateCompletedIndx,
  kTodoCompleteIndx,
  kTodoRecurrenceIndx,
  kTodoReminderSetIndx,
  kTodoReminderTimeIndx,
  kTodoPropCount
};

inline constexpr std::array<AppointmentProp, kTodoPropCount> gTodoProps = {{
    {0x0037, &PS_MAPI, PT_UNICODE},              // PR_SUBJECT
    {0x3007, &PS_MAPI, PT_SYSTIME},              // PR_CREATION_TIME
    {0x3008, &PS_MAPI, PT_SYSTIME},              // PR_LAST_MODIFICATION_TIME
    {0x0017, &PS_MAPI, PT_LONG},                 // PR_IMPORTANCE
    {0, &PS_PUBLIC_STRINGS, PT_MV_UNICODE},      // Keywords
    {0x0FFA, &PS_MAPI, PT_BINARY},               // PR_STORE_RECORD_KEY
    {0x0FFF, &PS_MAPI, PT_BINARY},               // PR_ENTRYID
    {0x8506, &PSETID_Common, PT_BOOLEAN},        // PidLidPrivate
    {0x8101, &PSETID_Task, PT_LONG},             // PidLidTaskStatus
    {0x8102, &PSETID_Task, PT_DOUBLE},           // PidLidPercentComplete
    {0x8104, &PSETID_Task, PT_SYSTIME},          // PidLidTaskStartDate
    {0x8105, &PSETID_Task, PT_SYSTIME},          // PidLidTaskDueDate
    {0x810F, &PSETID_Task, PT_SYSTIME},          // PidLidTaskDateCompleted
    {0x811C, &PSETID_Task, PT_BOOLEAN},          // PidLidTaskComplete
    {0x8116, &PSETID_Task, PT_BINARY},           // PidLidTaskRecurrence
    {0x8503, &PSETID_Common, PT_BOOLEAN},        // PidLidReminderSet
    {0x8502, &PSETID_Common, PT_SYSTIME},        // PidLidReminderTime
}};
static_assert(gTodoProps.size() == 17, "one entry per task property");

// PidLidTaskStatus.
enum TaskStatus : LONG { kTaskNotStarted = 0, kTaskInProgress = 1, kTaskComplete = 2, kTaskWaiting = 3, kTaskDeferred = 4 };

}  // namespace Morwick::ical_detail
