#pragma once
// Measuring and breaking WinAnsi text into lines for the report's flowing layout.

#include <hpdf.h>

#include <array>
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

// Greedy breaking at blanks; a word wider than the line breaks between characters. The
// blanks at a break are dropped, all others kept as typed. Never returns an empty list.
std::vector<std::string> wrap_text(std::string_view winansi, const FontMetrics& metrics,
                                   double size, double max_width);

}  // namespace brisane
