#pragma once
// A text that must keep to a given width, such as a header line: made smaller first, then
// wrapped, and never running past the width.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/typesetter.hpp"

namespace brisane {

struct FittedText {
    double size;
    std::vector<std::string> lines;  // never empty
};

struct FitLimits {
    double width;
    double smallest_size;
    std::size_t most_lines;
};

// `text` at `size` when it fits the width, else at the largest smaller size that fits (to a
// tenth of a point) down to the smallest; beyond that wrapped at the smallest size into at
// most `most_lines` lines, the last one ending in "…" when even they cannot hold it all.
FittedText fit_text(Typesetter& typesetter, std::string_view text, FontRole role, double size,
                    const FitLimits& limits);

}  // namespace brisane
