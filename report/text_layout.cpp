#include "report/text_layout.hpp"

namespace brisane {

FontMetrics::FontMetrics(HPDF_Font font) : font_(font) {
    for (std::size_t code = 0; code < advance_.size(); ++code) {
        const auto byte = static_cast<HPDF_BYTE>(code);
        advance_[code] = font ? HPDF_Font_TextWidth(font, &byte, 1).width : 0.0;
    }
}

double FontMetrics::width(std::string_view winansi, double size) const {
    double thousandths = 0;
    for (const char c : winansi) thousandths += advance_[static_cast<unsigned char>(c)];
    return thousandths * size / 1000.0;
}

namespace {

// The end of the longest prefix of text[start..] no wider than max_width; at least one
// character, so that a glyph wider than the line still makes progress.
std::size_t fitting_end(std::string_view text, std::size_t start, const FontMetrics& metrics,
                        double size, double max_width) {
    double width = 0;
    std::size_t end = start;
    while (end < text.size()) {
        width += metrics.width(text.substr(end, 1), size);
        if (width > max_width && end > start) break;
        ++end;
    }
    return end;
}

// Where to end a line that cannot hold the rest: after the last word that fits whole,
// or at `end` when the first word alone is too wide.
std::size_t break_point(std::string_view text, std::size_t start, std::size_t end) {
    if (text[end] == ' ') return end;
    const std::size_t blank = text.rfind(' ', end - 1);
    if (blank == std::string_view::npos || blank <= start) return end;
    const std::size_t word_end = text.find_last_not_of(' ', blank);
    if (word_end == std::string_view::npos || word_end < start) return end;
    return blank;
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, const FontMetrics& metrics, double size,
                                   double max_width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = fitting_end(text, start, metrics, size, max_width);
        if (end == text.size()) {
            lines.emplace_back(text.substr(start));
            break;
        }
        const std::size_t cut = break_point(text, start, end);
        lines.emplace_back(text.substr(start, cut - start));
        start = text.find_first_not_of(' ', cut);
        if (start == std::string_view::npos) break;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

}  // namespace brisane
