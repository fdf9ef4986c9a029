#pragma once
// Right-to-left text for a page that is written left to right: GNU FriBidi resolves the
// Unicode bidirectional levels, joins Arabic letters into their presentation forms and
// mirrors brackets; a line is then drawn in its visual order.

#include <cstddef>
#include <string>
#include <vector>

namespace brisane {

// Whether the text holds anything that is not plain left to right: a right-to-left letter,
// an Arabic digit, or an explicit right-to-left mark or embedding. Text without any of these
// is drawn exactly as it stands.
bool needs_bidi(const std::u32string& logical);

// Arabic letters joined (initial, medial, final and isolated forms, lam-alef ligatures) and
// brackets of right-to-left runs mirrored, still in logical order: what a line is measured
// and broken by. A ligature leaves U+FEFF in place of its second letter, so that every index
// keeps its meaning.
std::u32string shaped_logical(const std::u32string& logical);

struct DisplayLine {
    std::u32string shaped;                  // as shaped_logical, in logical order
    std::vector<std::size_t> visual_order;  // the indices of `shaped`, from left to right
};

// A line as it is drawn from left to right. The paragraph direction is that of its first
// strong character; a leading LRM or RLM sets it. A combining mark of a right-to-left run
// stands before its base, as the marks of DejaVu Sans are drawn there.
DisplayLine display_line(const std::u32string& logical);

// Whether a paragraph starting with `logical` runs right to left as a whole.
bool is_right_to_left_paragraph(const std::u32string& logical);

}  // namespace brisane
