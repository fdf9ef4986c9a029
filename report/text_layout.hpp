#pragma once
// Measuring and breaking text into lines for the report's flowing layout.

#include <hpdf.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brisane {

// Advance widths of one standard font, per WinAnsi byte, in thousandths of the font size.
class FontMetrics {
  public:
    explicit FontMetrics(HPDF_Font font);
    HPDF_Font font() const { return font_; }
    double width(std::string_view winansi, double size) const;
    // In thousandths of the font size.
    double advance(char winansi) const { return advance_[static_cast<unsigned char>(winansi)]; }

  private:
    HPDF_Font font_;
    std::array<double, 256> advance_{};
};

// Characters [begin, end) of a text.
struct LineRange {
    std::size_t begin;
    std::size_t end;
};

// Greedy breaking at blanks, `widths` holding the width of each character of `text`; a word
// wider than the line breaks between characters. The blanks at a break are dropped, all
// others kept as typed. Never returns an empty list. `too_wide` may shorten a line that
// starts or ends inside a word, whose letters there change shape once it stands alone: it
// says whether the given line is too wide.
std::vector<LineRange> break_lines(std::u32string_view text, const std::vector<double>& widths,
                                   double max_width,
                                   const std::function<bool(LineRange)>& too_wide = {});
std::vector<LineRange> break_lines(std::string_view text, const std::vector<double>& widths,
                                   double max_width);

// break_lines for WinAnsi text in one of the standard fonts.
std::vector<std::string> wrap_text(std::string_view winansi, const FontMetrics& metrics,
                                   double size, double max_width);

}  // namespace brisane
