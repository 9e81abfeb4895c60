#pragma once
// Tests that need a sample store or an outside reader skip on a developer's machine that lacks it,
// but CI installs every reader and has the samples, so there the same absence is a failure: a green
// CI then means every such test really ran.

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace Morwick::testing {

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// For a reader's check inside a test that checks more than that: false when the reader is
// missing, which in CI is also a failure, so that the rest of the test still runs everywhere.
//   if (Morwick::testing::ReaderPresent(HaveVobject(), "python3-vobject")) { ... }
inline bool ReaderPresent(bool present, std::string_view reader) {
  if (!present && RunningInCi()) ADD_FAILURE() << reader << " is not installed; CI must have it";
  return present;
}

}  // namespace Morwick::testing

// Use as a statement inside a test body or a fixture's SetUp:
//   if (!HaveReader()) TESSALY_SKIP_OR_FAIL() << "python3-vobject is not installed";
#define TESSALY_SKIP_OR_FAIL()                                                                         \
  return ::testing::internal::AssertHelper(::Morwick::testing::RunningInCi()                            \
                                               ? ::testing::TestPartResult::kFatalFailure              \
                                               : ::testing::TestPartResult::kSkip,                     \
                                           __FILE__, __LINE__, "needed here; CI must have it") =       \
      ::testing::Message()
