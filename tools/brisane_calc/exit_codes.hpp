#pragma once
// brisane-calc's exit codes, which every command gives.

namespace brisane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the calculation failed, or the input could not be read
inline constexpr int kExitUsage = 2;   // the command line or an option value was refused

}  // namespace brisane::cli
