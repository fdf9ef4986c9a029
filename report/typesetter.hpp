#pragma once
// Setting report text exactly as typed. Characters that WinAnsi can show stay in the
// standard Helvetica fonts, unembedded; everything else is drawn in an embedded Unicode
// TrueType font (DejaVu Sans), loaded only by a document that needs it. Right-to-left runs
// are reordered and Arabic letters joined for display. A character that no font has is
// drawn as one "?". Every text here is UTF-8, in the order it was typed.

#include <hpdf.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/hpdf_document.hpp"
#include "report/text_layout.hpp"
#include "report/unicode_fonts.hpp"

namespace brisane {

enum class FontRole { regular, bold };

// Encloses right-to-left `text` in a first-strong isolate, so that its own first letter sets
// its direction within a longer line: an Arabic project name behind "Project: " reads as
// typed. Text without right-to-left characters comes back as it is.
std::string bidi_isolated(std::string_view text);

class Typesetter {
  public:
    Typesetter(PdfDocument& doc, const UnicodeFontFiles& unicode_fonts);
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // Advance width in points of one line as drawn.
    double width(std::string_view text, FontRole role, double size);

    // One line with the left end of its first glyph at x, on the baseline.
    void draw(HPDF_Page page, std::string_view text, FontRole role, double size, double x,
              double baseline);

    // Greedy breaking at blanks into lines no wider than max_width; a word wider than the
    // line breaks between characters. The blanks at a break are dropped, all others kept as
    // typed. Never returns an empty list. Each line is ready for draw(), and keeps the
    // direction of the paragraph it came from.
    std::vector<std::string> wrap(std::string_view text, FontRole role, double size,
                                  double max_width);

  private:
    class UnicodeFace;
    struct Run;
    struct Faces;
    struct Glyph;
    Faces& faces(FontRole role);
    Glyph glyph(char32_t shaped, FontRole role);
    std::vector<Glyph> glyphs(const std::u32string& shaped, FontRole role);
    static void set_word_like_its_marks(std::vector<Glyph>& glyphs, std::size_t begin,
                                        std::size_t end);
    static std::vector<Run> runs(const std::vector<Glyph>& glyphs,
                                 const std::vector<std::size_t>& order);
    void draw_runs(HPDF_Page page, const std::vector<Run>& runs, FontRole role, double size,
                   double x, double baseline);

    PdfDocument& doc_;
    std::unique_ptr<Faces> regular_;
    std::unique_ptr<Faces> bold_;
    bool utf_encodings_ready_ = false;
};

}  // namespace brisane
