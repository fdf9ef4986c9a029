#include "report/fitted_text.hpp"

#include <cmath>

#include "report/utf8.hpp"

namespace brisane {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

std::string with_ellipsis(const std::string& line, std::size_t bytes) {
    std::string candidate = line.substr(0, bytes);
    while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
    return candidate += kEllipsis;
}

// The longest start of `line` that still fits the width with "…" behind it. A longer start is
// never narrower, so the search halves the characters: a line of thousands of marks, which
// take no width, costs a few measurements rather than one per character.
std::string elided(Typesetter& typesetter, const std::string& line, FontRole role, double size,
                   double width) {
    std::vector<std::size_t> offsets;
    decode_utf8(line, &offsets);
    const auto fits = [&](std::size_t keep) {
        return typesetter.width(with_ellipsis(line, offsets[keep]), role, size) <= width;
    };
    // The number of characters kept lies in [fitting, too_many).
    const std::size_t count = offsets.size() - 1;
    if (count == 0 || !fits(1)) return std::string(kEllipsis);
    std::size_t fitting = 1;
    std::size_t too_many = count + 1;
    while (too_many - fitting > 1) {
        const std::size_t middle = fitting + (too_many - fitting) / 2;
        (fits(middle) ? fitting : too_many) = middle;
    }
    return with_ellipsis(line, offsets[fitting]);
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
