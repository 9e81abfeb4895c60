// GetProps answers from a bag for a list of tags, shared by AnswerGetProps and the table's rows.
#pragma once

#include <cstddef>

#include "platform/mapi/faults.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// One value per tag, in order, as one MAPIAllocateBuffer chain; dropped properties of `faults`
// (may be null) are answered as missing. S_OK, MAPI_W_ERRORS_RETURNED, or a failure with
// `*props` left null.
HRESULT AnswerTags(const PropertyBag& bag, const ULONG* tags, ULONG tagCount,
                   const FaultPlan* faults, std::size_t maxInline, LPSPropValue* props);

// Every tag answered as PT_ERROR with `code`: a row that could not be read.
HRESULT AnswerAllErrors(const ULONG* tags, ULONG tagCount, SCODE code, LPSPropValue* props);

// The overload of AnswerGetProps for providers that carry a fault plan: dropped properties are
// missing from the answer.
HRESULT AnswerGetProps(const PropertyBag& bag, const SPropTagArray* tags, ULONG flags,
                       ULONG* count, LPSPropValue* props, const FaultPlan* faults,
                       std::size_t maxInline = SIZE_MAX);

}  // namespace Morwick::platform
