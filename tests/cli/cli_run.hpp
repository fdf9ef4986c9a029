#pragma once
// Runs the command-line tool's library entry point on strings.

#include <sstream>
#include <string>
#include <vector>

#include "tools/brisane_calc/cli.hpp"

namespace brisane::cli::testing {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

inline CliRun run_tool(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = run_cli(args, in, out, err);
    return {code, out.str(), err.str()};
}

// Splits on "\n"; a final line feed ends the last line rather than starting one.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto feed = text.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

}  // namespace brisane::cli::testing
