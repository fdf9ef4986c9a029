#pragma once
// Runs the command-line tool's library entry point on strings.

#include <algorithm>
#include <sstream>
#include <streambuf>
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

// An output that takes `capacity` bytes and then fails, as a full disk does.
class FullOutput : public std::streambuf {
  public:
    explicit FullOutput(std::size_t capacity) : capacity_(capacity) {}
    std::size_t taken() const { return taken_; }

  protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const auto wanted = static_cast<std::size_t>(count);
        const std::size_t accepted = std::min(wanted, capacity_ - taken_);
        taken_ += accepted;
        return static_cast<std::streamsize>(accepted);
    }
    int_type overflow(int_type c) override {
        if (taken_ == capacity_) return traits_type::eof();
        ++taken_;
        return traits_type::not_eof(c);
    }

  private:
    std::size_t capacity_;
    std::size_t taken_ = 0;
};

// Runs with standard output going to `output`.
inline CliRun run_tool_into(std::streambuf& output, const std::vector<std::string>& args,
                            const std::string& input = "") {
    std::istringstream in(input);
    std::ostream out(&output);
    std::ostringstream err;
    const int code = run_cli(args, in, out, err);
    return {code, "", err.str()};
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
