// The bundled sample mailbox: the same bytes on every run, so that an export of it can be
// compared from one machine to the next.
#pragma once

#include <string>

#include "platform/providers/pst/writer/pst_writer.h"
#include "tools/pstgen/pstgen_recurrence.h"

namespace Morwick::pstgen {

void WriteSampleMail(platform::pst::PstWriter& writer);
void WriteSampleContacts(platform::pst::PstWriter& writer);
void WriteSampleCalendar(platform::pst::PstWriter& writer);
void WriteSampleTasks(platform::pst::PstWriter& writer);
void WriteSampleJournal(platform::pst::PstWriter& writer);
void WriteSampleNotes(platform::pst::PstWriter& writer);
// The recurring task of the task folder: weekly on Mondays, six times.
SeriesSpec SampleRecurringTask();
// The recurring series of the calendar folder.
void WriteSampleSeries(platform::pst::PstWriter& writer, platform::pst::FolderId calendar);

// A single appointment with its times in UTC; a negative reminder sets none.
platform::pst::MessageSpec Appointment(platform::pst::PstWriter& w, const std::u16string& subject,
                                       const std::u16string& location, FILETIME start, FILETIME end, bool allDay,
                                       std::int32_t reminderMinutes);

}  // namespace Morwick::pstgen
