// The recurring series of the sample calendar: every pattern Outlook offers, each ending by
// date, after a count and never, each with one deleted and one moved occurrence.
#pragma once

#include <vector>

#include "tools/pstgen/pstgen_recurrence.h"

namespace Morwick::pstgen {

const std::vector<SeriesSpec>& SampleSeries();

}  // namespace Morwick::pstgen
