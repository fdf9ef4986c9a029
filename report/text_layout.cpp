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

// The end of the longest run of characters from `start` no wider than max_width; at least
// one character, so that a glyph wider than the line still makes progress.
std::size_t fitting_end(const std::vector<double>& widths, std::size_t start, double max_width) {
    double width = 0;
    std::size_t end = start;
    while (end < widths.size()) {
        width += widths[end];
        if (width > max_width && end > start) break;
        ++end;
    }
    return end;
}

// Where to end a line [start, end) that cannot hold the rest: after the last word that fits
// whole, or at `end` when the first word alone is too wide. Only the line is searched, so that
// a text without blanks costs no more per line than one with them.
template <typename Text>
std::size_t break_point(Text text, std::size_t start, std::size_t end) {
    constexpr auto kBlank = static_cast<typename Text::value_type>(' ');
    if (text[end] == kBlank) return end;
    std::size_t blank = end;
    while (blank > start + 1 && text[blank - 1] != kBlank) --blank;
    if (blank <= start + 1) return end;  // no blank after the line's first character
    --blank;                             // at the blank
    // The blanks before it are dropped with it; a line of only blanks before it has no word.
    std::size_t word_end = blank;
    while (word_end > start && text[word_end - 1] == kBlank) --word_end;
    return word_end > start ? blank : end;
}

template <typename Text>
std::vector<LineRange> break_text(Text text, const std::vector<double>& widths, double max_width,
                                  const std::function<bool(LineRange)>& too_wide) {
    constexpr auto kBlank = static_cast<typename Text::value_type>(' ');
    std::vector<LineRange> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = fitting_end(widths, start, max_width);
        std::size_t cut = end == text.size() ? end : break_point(text, start, end);
        const auto inside_word = [&](std::size_t at) {
            return at > 0 && at < text.size() && text[at - 1] != kBlank && text[at] != kBlank;
        };
        if (too_wide && (inside_word(start) || inside_word(cut))) {
            while (cut > start + 1 && too_wide({start, cut})) --cut;
        }
        lines.push_back({start, cut});
        if (cut == text.size()) break;
        start = text.find_first_not_of(kBlank, cut);
        if (start == Text::npos) break;
    }
    if (lines.empty()) lines.push_back({0, 0});
    return lines;
}

}  // namespace

std::vector<LineRange> break_lines(std::u32string_view text, const std::vector<double>& widths,
                                   double max_width,
                                   const std::function<bool(LineRange)>& too_wide) {
    return break_text(text, widths, max_width, too_wide);
}

std::vector<LineRange> break_lines(std::string_view text, const std::vector<double>& widths,
                                   double max_width) {
    return break_text(text, widths, max_width, {});
}

std::vector<std::string> wrap_text(std::string_view text, const FontMetrics& metrics, double size,
                                   double max_width) {
    std::vector<double> widths(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        widths[i] = metrics.advance(text[i]) * size / 1000.0;
    std::vector<std::string> lines;
    for (const LineRange& range : break_lines(text, widths, max_width)) {
        lines.emplace_back(text.substr(range.begin, range.end - range.begin));
    }
    return lines;
}

}  // namespace brisane
