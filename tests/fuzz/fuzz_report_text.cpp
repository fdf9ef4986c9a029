// The report's typesetter on arbitrary bytes: no crash, every wrapped line keeps to its
// width unless it is a single character, the lines hold every character of the text in
// order (blanks at the breaks aside), and the drawn page still makes a document.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "report/hpdf_document.hpp"
#include "report/typesetter.hpp"
#include "report/utf8.hpp"

namespace {

void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

// The characters that wrapping keeps: all but blanks and the direction marks it adds.
std::u32string kept(std::string_view text) {
    std::u32string out;
    for (const char32_t c : brisane::decode_utf8(text)) {
        if (c != U' ' && c != 0x200E && c != 0x200F) out.push_back(c);
    }
    return out;
}

void check_wrap(brisane::Typesetter& typesetter, HPDF_Page page, std::string_view text,
                brisane::FontRole role) {
    constexpr double kSize = 10;
    constexpr double kWidth = 120;
    const std::vector<std::string> lines = typesetter.wrap(text, role, kSize, kWidth);
    if (lines.empty()) fail("no lines", text);
    std::u32string joined;
    for (const std::string& line : lines) {
        const double width = typesetter.width(line, role, kSize);
        if (width > kWidth + 1e-9 && kept(line).size() > 1) fail("a line wider than allowed", text);
        typesetter.draw(page, line, role, kSize, 40, 400);
        joined += kept(line);
    }
    if (joined != kept(text)) fail("the lines lost or moved a character", text);
}

// The same bytes as text of the scripts and controls that matter here, since random bytes
// alone rarely spell Arabic: letters that join and that do not, vowel marks, lam-alef,
// digits of both kinds, brackets, blanks, direction and joining controls, Cyrillic, an emoji.
std::string as_mixed_script(std::string_view bytes) {
    static constexpr char32_t kPool[] = {
        U'a',   U'Z',   U'1',   U' ',   U' ',   U'(',   U')',    U'-',   U':',   0x0627,
        0x0628, 0x062C, 0x0644, 0x0645, 0x0647, 0x0648, 0x064A,  0x0621, 0x064E, 0x0651,
        0x0660, 0x05D0, 0x05E9, 0x0416, 0x044F, 0x200C, 0x200D,  0x200E, 0x200F, 0x202B,
        0x202C, 0x2067, 0x2068, 0x2069, 0x0301, 0xFEFF, 0x1F525, 0xFE0F, 0x4E2D, U'\t'};
    std::string text;
    for (const char c : bytes) {
        brisane::append_utf8(text, kPool[static_cast<unsigned char>(c) % std::size(kPool)]);
    }
    return text;
}

// One document serves many inputs, since loading and embedding the fonts dominates a run;
// every so often it is written out and a fresh one begins.
class Session {
  public:
    void check(std::string_view text) {
        if (++inputs_ % 500 == 0) restart(text);
        check_wrap(*typesetter_, page_, text, brisane::FontRole::regular);
        check_wrap(*typesetter_, page_, text, brisane::FontRole::bold);
        if (doc_->failed()) fail("the document failed", text);
    }

  private:
    void restart(std::string_view text) {
        if (doc_ && !doc_->serialise()) fail("the document cannot be written", text);
        typesetter_.reset();
        doc_ = std::make_unique<brisane::PdfDocument>();
        typesetter_ = std::make_unique<brisane::Typesetter>(*doc_, brisane::system_unicode_fonts());
        page_ = HPDF_AddPage(doc_->get());
    }

    long inputs_ = -1;
    std::unique_ptr<brisane::PdfDocument> doc_;
    std::unique_ptr<brisane::Typesetter> typesetter_;
    HPDF_Page page_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    session.check(bytes);
    session.check(as_mixed_script(bytes));
    return 0;
}
