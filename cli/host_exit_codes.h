// The exit statuses scripts test for.
#pragma once

namespace brackwater {

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// The export ran to its end, but items the stores announced could not be read; the log names
// their folders.
inline constexpr int kExitLosses = 3;
// 128 + SIGINT, as a shell reports a program ended by Ctrl-C.
inline constexpr int kExitCanceled = 130;

}  // namespace brackwater
