#pragma once
// The brisane-calc command line: the calculators without the window, for scripts
// and for checking many rooms at once.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/brisane_calc/exit_codes.hpp"

namespace brisane::cli {

// Runs one command; `args` are the arguments after the program name.
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err);

}  // namespace brisane::cli
