#include "report/fitted_text.hpp"

#include <cmath>

#include "report/utf8.hpp"

namespace brisane {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The longest start of `line` that still fits the width with "…" behind it.
std::string elided(Typesetter& typesetter, const std::string& line, FontRole role, double size,
                   double width) {
    std::vector<std::size_t> offsets;
    decode_utf8(line, &offsets);
    for (std::size_t keep = offsets.size() - 1; keep > 0; --keep) {
        std::string candidate = line.substr(0, offsets[keep]);
        while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
        candidate += kEllipsis;
        if (typesetter.width(candidate, role, size) <= width) return candidate;
    }
    return std::string(kEllipsis);
}

}  // namespace

FittedText fit_text(Typesetter& typesetter, std::string_view text, FontRole role, double size,
                    const FitLimits& limits) {
    const double natural = typesetter.width(text, role, size);
    if (natural <= limits.width) return {size, {std::string(text)}};
    // Widths grow in proportion to the size.
    const double shrunk = std::floor(size * limits.width / natural * 10) / 10;
    if (shrunk >= limits.smallest_size) return {shrunk, {std::string(text)}};
    const double smallest = limits.smallest_size;
    std::vector<std::string> lines = typesetter.wrap(text, role, smallest, limits.width);
    if (lines.size() > limits.most_lines) {
        lines.resize(std::max<std::size_t>(limits.most_lines, 1));
        lines.back() = elided(typesetter, lines.back(), role, smallest, limits.width);
    }
    return {smallest, lines};
}

}  // namespace brisane
