#include "report/typesetter.hpp"

#include <hpdf_fontdef.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/narrow_path.hpp"
#include "report/bidi.hpp"
#include "report/utf8.hpp"
#include "report/winansi.hpp"

namespace brisane {
namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;
constexpr char32_t kLeftToRightMark = 0x200E;
constexpr char32_t kRightToLeftMark = 0x200F;

// Format characters that steer joining, direction or variation but have no glyph of their
// own; FriBidi's lam-alef ligature leaves U+FEFF behind as well.
bool is_invisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C ||
           c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE01EF);
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// libharu reads only the basic multilingual plane of a TrueType font.
constexpr char32_t kLastTrueTypeCodePoint = 0xFFFF;

std::uint16_t big_endian_16(const HPDF_BYTE* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// The glyphs a composite glyph is made of, from its record in the font's glyf table.
std::vector<HPDF_UINT16> components_of(HPDF_TTFontDefAttr attr, HPDF_UINT16 gid) {
    const HPDF_UINT32* offsets = attr->glyph_tbl.offsets;
    if (offsets[gid + 1] <= offsets[gid]) return {};  // an empty glyph, such as a blank
    const HPDF_UINT32 scale = attr->header.index_to_loc_format == 0 ? 2 : 1;
    HPDF_UINT32 at = attr->glyph_tbl.base_offset + offsets[gid] * scale;
    const auto read = [&](HPDF_BYTE* into, HPDF_UINT size) {
        return HPDF_Stream_Seek(attr->stream, static_cast<HPDF_INT32>(at), HPDF_SEEK_SET) ==
                   HPDF_OK &&
               HPDF_Stream_Read(attr->stream, into, &size) == HPDF_OK;
    };
    HPDF_BYTE contours[2];
    if (!read(contours, 2) || static_cast<std::int16_t>(big_endian_16(contours)) >= 0) return {};
    constexpr std::uint16_t kWords = 0x1, kScale = 0x8, kMore = 0x20, kXyScale = 0x40,
                            kTwoByTwo = 0x80;
    std::vector<HPDF_UINT16> components;
    at += 10;  // past the number of contours and the bounding box
    for (std::uint16_t flags = kMore; flags & kMore;) {
        HPDF_BYTE record[4];
        if (!read(record, 4)) break;
        flags = big_endian_16(record);
        components.push_back(big_endian_16(record + 2));
        at += 4 + ((flags & kWords) ? 4 : 2) +
              ((flags & kScale)      ? 2
               : (flags & kXyScale)  ? 4
               : (flags & kTwoByTwo) ? 8
                                     : 0);
    }
    return components;
}

// libharu embeds the components of a composite glyph, but not the components of those:
// DejaVu builds Arabic presentation forms that way (initial beh is a dot below and a
// dotless form that is a composite itself), so the whole tree is marked for embedding.
void mark_for_embedding(HPDF_FontDef definition, HPDF_UINT16 gid, int depth = 0) {
    const auto attr = static_cast<HPDF_TTFontDefAttr>(definition->attr);
    constexpr int kDeepestComposite = 8;
    if (gid >= attr->num_glyphs || depth > kDeepestComposite) return;
    attr->glyph_tbl.flgs[gid] = 1;
    for (const HPDF_UINT16 component : components_of(attr, gid)) {
        mark_for_embedding(definition, component, depth + 1);
    }
}

}  // namespace

std::string bidi_isolated(std::string_view text) {
    // Left-to-right text stays as it is within a left-to-right line.
    if (!needs_bidi(decode_utf8(text))) return std::string(text);
    std::string out;
    append_utf8(out, kFirstStrongIsolate);
    out += text;
    append_utf8(out, kPopDirectionalIsolate);
    return out;
}

// One TrueType file, read on the first character that needs it and embedded (with the
// glyphs measured or drawn) only once a text is drawn in it.
class Typesetter::UnicodeFace {
  public:
    UnicodeFace(PdfDocument& doc, std::filesystem::path file, bool& utf_encodings_ready)
        : doc_(doc), file_(std::move(file)), utf_encodings_ready_(utf_encodings_ready) {}

    bool available() {
        if (!tried_) load();
        return definition_ != nullptr;
    }

    // The advance in thousandths of the size, or nothing when the font lacks the glyph.
    std::optional<double> advance(char32_t c) {
        if (c > kLastTrueTypeCodePoint || !available()) return std::nullopt;
        const auto [at, inserted] = advances_.try_emplace(c, -1);
        if (inserted) {
            const auto unicode = static_cast<HPDF_UINT16>(c);
            const HPDF_UINT16 gid = HPDF_TTFontDef_GetGlyphid(definition_, unicode);
            if (gid != 0) {
                at->second = HPDF_TTFontDef_GetCharWidth(definition_, unicode);
                doc_.forgiving([&] { mark_for_embedding(definition_, gid); });
            }
        }
        if (at->second < 0) return std::nullopt;
        return at->second;
    }

    HPDF_Font font() {
        if (!font_ && name_) font_ = HPDF_GetFont(doc_.get(), name_, "UTF-8");
        return font_;
    }

  private:
    void load() {
        tried_ = true;
        std::error_code ec;
        if (file_.empty() || !std::filesystem::is_regular_file(file_, ec)) return;
        const bool ready =
            utf_encodings_ready_ || doc_.forgiving([&] { HPDF_UseUTFEncodings(doc_.get()); });
        if (!ready) return;
        utf_encodings_ready_ = true;
        const char* name = nullptr;
        if (!doc_.forgiving(
                [&] { name = HPDF_LoadTTFontFromFile(doc_.get(), narrow_file_name(file_).c_str(), HPDF_TRUE); }) ||
            !name) {
            return;
        }
        name_ = name;
        definition_ = HPDF_GetFontDef(doc_.get(), name);
    }

    PdfDocument& doc_;
    std::filesystem::path file_;
    bool& utf_encodings_ready_;
    bool tried_ = false;
    const char* name_ = nullptr;
    HPDF_FontDef definition_ = nullptr;
    HPDF_Font font_ = nullptr;
    std::unordered_map<char32_t, int> advances_;  // -1: no glyph
};

struct Typesetter::Faces {
    FontMetrics helvetica;
    UnicodeFace unicode;
};

// Consecutive glyphs of one font, as the bytes its encoding wants: CP1252 for Helvetica,
// UTF-8 for the Unicode font.
struct Typesetter::Run {
    UnicodeFace* unicode = nullptr;  // nullptr: Helvetica
    std::string bytes;
};

Typesetter::Typesetter(PdfDocument& doc, const UnicodeFontFiles& unicode_fonts) : doc_(doc) {
    regular_ = std::make_unique<Faces>(
        Faces{FontMetrics(HPDF_GetFont(doc.get(), "Helvetica", "WinAnsiEncoding")),
              UnicodeFace(doc, unicode_fonts.regular, utf_encodings_ready_)});
    bold_ = std::make_unique<Faces>(
        Faces{FontMetrics(HPDF_GetFont(doc.get(), "Helvetica-Bold", "WinAnsiEncoding")),
              UnicodeFace(doc, unicode_fonts.bold, utf_encodings_ready_)});
}

Typesetter::~Typesetter() = default;

Typesetter::Faces& Typesetter::faces(FontRole role) {
    return role == FontRole::bold ? *bold_ : *regular_;
}

// How one shaped character reaches the page.
struct Typesetter::Glyph {
    bool visible = false;
    UnicodeFace* unicode = nullptr;  // nullptr: `byte` in Helvetica
    char byte = '?';
    double advance = 0;  // thousandths of the size
    char32_t code = 0;
};

Typesetter::Glyph Typesetter::glyph(char32_t c, FontRole role) {
    Faces& own = faces(role);
    // Most text is printable ASCII, the same byte in WinAnsi.
    if (c >= 0x20 && c < 0x7F) {
        const char byte = static_cast<char>(c);
        return {true, nullptr, byte, own.helvetica.advance(byte), c};
    }
    if (is_invisible(c)) return {};
    if (!is_control(c)) {
        if (const std::optional<char> byte = winansi_byte(c)) {
            return {true, nullptr, *byte, own.helvetica.advance(*byte), c};
        }
        // Bold DejaVu covers fewer scripts than the regular cut, which stands in for it.
        for (UnicodeFace* face : {&own.unicode, &regular_->unicode}) {
            if (const std::optional<double> advance = face->advance(c)) {
                return {true, face, 0, *advance, c};
            }
        }
    }
    return {true, nullptr, '?', own.helvetica.advance('?'), c};
}

std::vector<Typesetter::Glyph> Typesetter::glyphs(const std::u32string& shaped, FontRole role) {
    std::vector<Glyph> glyphs;
    glyphs.reserve(shaped.size());
    for (const char32_t c : shaped) glyphs.push_back(glyph(c, role));
    for (std::size_t begin = 0; begin < glyphs.size();) {
        std::size_t end = begin;
        while (end < glyphs.size() && glyphs[end].code != U' ') ++end;
        set_word_like_its_marks(glyphs, begin, end);
        begin = end + 1;
    }
    return glyphs;
}

// A combining mark is made for the letters of its own font, and libharu drops a run of no
// width, such as a mark alone: a word with a mark from the Unicode font is set in that
// font throughout, as far as the font has its characters.
void Typesetter::set_word_like_its_marks(std::vector<Glyph>& glyphs, std::size_t begin,
                                         std::size_t end) {
    UnicodeFace* face = nullptr;
    for (std::size_t i = begin; i < end && !face; ++i) {
        if (glyphs[i].unicode && glyphs[i].advance == 0) face = glyphs[i].unicode;
    }
    if (!face) return;
    for (std::size_t i = begin; i < end; ++i) {
        Glyph& g = glyphs[i];
        if (!g.visible || g.unicode || is_control(g.code)) continue;
        if (const std::optional<double> advance = face->advance(g.code)) {
            g = {true, face, 0, *advance, g.code};
        }
    }
}

std::vector<Typesetter::Run> Typesetter::runs(const std::vector<Glyph>& glyphs,
                                              const std::vector<std::size_t>& order) {
    std::vector<Run> runs;
    for (const std::size_t at : order) {
        const Glyph& g = glyphs[at];
        if (!g.visible) continue;
        if (runs.empty() || runs.back().unicode != g.unicode) runs.push_back({g.unicode, {}});
        if (g.unicode) {
            append_utf8(runs.back().bytes, g.code);
        } else {
            runs.back().bytes.push_back(g.byte);
        }
    }
    // An empty line is still set, as a text object with nothing in it.
    if (runs.empty()) runs.push_back({});
    return runs;
}

namespace {

// Most report text: the same bytes in WinAnsi, one character each, nothing to shape.
bool is_printable_ascii(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c >= 0x7F) return false;
    }
    return true;
}

}  // namespace

double Typesetter::width(std::string_view text, FontRole role, double size) {
    if (is_printable_ascii(text)) return faces(role).helvetica.width(text, size);
    std::u32string characters = decode_utf8(text);
    if (needs_bidi(characters)) characters = shaped_logical(characters);
    double thousandths = 0;
    for (const Glyph& g : glyphs(characters, role)) thousandths += g.advance;
    return thousandths * size / 1000.0;
}

void Typesetter::draw(HPDF_Page page, std::string_view text, FontRole role, double size, double x,
                      double baseline) {
    if (is_printable_ascii(text)) {
        draw_runs(page, {Run{nullptr, std::string(text)}}, role, size, x, baseline);
        return;
    }
    const std::u32string characters = decode_utf8(text);
    if (!needs_bidi(characters)) {
        std::vector<std::size_t> order(characters.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        draw_runs(page, runs(glyphs(characters, role), order), role, size, x, baseline);
        return;
    }
    const DisplayLine line = display_line(characters);
    draw_runs(page, runs(glyphs(line.shaped, role), line.visual_order), role, size, x, baseline);
}

namespace {

// libharu refuses a string of more than 65,535 bytes; a word of one letter and thousands of
// marks is narrow enough for a line and still longer than that, so runs are shown in pieces.
constexpr std::size_t kLongestPiece = HPDF_LIMIT_MAX_STRING_LEN;

// libharu leaves out a text of no width, such as a piece of marks alone. With this spacing
// after each of its characters such a piece has a width and is kept; spread over a piece's
// marks it moves what follows by far less than a point.
constexpr HPDF_REAL kMarkPieceSpacing = 0.00001f;

// The pieces of one run, each cut before the start of a UTF-8 sequence (a byte of the
// single-byte encoding always starts one).
std::vector<std::string_view> pieces_of(std::string_view bytes) {
    std::vector<std::string_view> pieces;
    while (bytes.size() > kLongestPiece) {
        std::size_t cut = kLongestPiece;
        while (cut > 1 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        pieces.push_back(bytes.substr(0, cut));
        bytes.remove_prefix(cut);
    }
    pieces.push_back(bytes);
    return pieces;
}

}  // namespace

void Typesetter::draw_runs(HPDF_Page page, const std::vector<Run>& runs, FontRole role, double size,
                           double x, double baseline) {
    // A failed document has no page to draw on, and its fonts may be missing.
    if (!page || doc_.failed()) return;
    HPDF_Page_BeginText(page);
    HPDF_Font current = nullptr;
    bool first = true;
    for (const Run& run : runs) {
        const HPDF_Font font = run.unicode ? run.unicode->font() : faces(role).helvetica.font();
        if (!font) break;
        if (font != current) HPDF_Page_SetFontAndSize(page, font, size);
        current = font;
        for (const std::string_view piece : pieces_of(run.bytes)) {
            const std::string text(piece);
            if (first) {
                HPDF_Page_TextOut(page, x, baseline, text.c_str());
            } else if (HPDF_Page_TextWidth(page, text.c_str()) > 0) {
                HPDF_Page_ShowText(page, text.c_str());
            } else {
                HPDF_Page_SetCharSpace(page, kMarkPieceSpacing);
                HPDF_Page_ShowText(page, text.c_str());
                HPDF_Page_SetCharSpace(page, 0);
            }
            first = false;
        }
    }
    HPDF_Page_EndText(page);
}

std::vector<std::string> Typesetter::wrap(std::string_view text, FontRole role, double size,
                                          double max_width) {
    if (is_printable_ascii(text)) return wrap_text(text, faces(role).helvetica, size, max_width);
    std::vector<std::size_t> offsets;
    const std::u32string characters = decode_utf8(text, &offsets);
    const bool bidi = needs_bidi(characters);
    const std::u32string shaped = bidi ? shaped_logical(characters) : characters;
    const std::vector<Glyph> set = glyphs(shaped, role);
    std::vector<double> widths(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) widths[i] = set[i].advance * size / 1000.0;
    const auto piece = [&](LineRange range) {
        return std::string(
            text.substr(offsets[range.begin], offsets[range.end] - offsets[range.begin]));
    };
    // A word broken between its letters loses the joining (or the font its marks gave it) at
    // the break, which can widen the letters left on the line.
    const auto too_wide = [&](LineRange range) {
        return width(piece(range), role, size) > max_width;
    };
    // A continuation line starts with a mark of the paragraph's direction, lest its own first
    // letter turn it around.
    std::string direction_mark;
    if (bidi) {
        append_utf8(direction_mark,
                    is_right_to_left_paragraph(characters) ? kRightToLeftMark : kLeftToRightMark);
    }
    std::vector<std::string> lines;
    for (const LineRange& range : break_lines(characters, widths, max_width, too_wide)) {
        lines.push_back((lines.empty() ? std::string() : direction_mark) + piece(range));
    }
    return lines;
}

}  // namespace brisane
