#pragma once
// The brisane-calc command line: the calculators without the window, for scripts
// and for checking many rooms at once.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace brisane::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the calculation failed, or the input could not be read
inline constexpr int kExitUsage = 2;   // the command line or an option value was refused

// Runs one command; `args` are the arguments after the program name.
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err);

}  // namespace brisane::cli
