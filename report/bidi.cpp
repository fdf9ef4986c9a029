/*
 * Runs one line or paragraph of UTF-32 text through GNU FriBidi, to shape it in logical order and
 * to find the order in which its characters are drawn. The shaping functions share one analysis,
 * which resolves embedding levels first and then joins and shapes on top of them. Where FriBidi
 * fails or the text is too long for it, the callers get their text back unshaped, so drawing can
 * go on.
 */
#include "report/bidi.hpp"

#include <fribidi.h>

#include <climits>
#include <vector>

namespace brisane {
namespace {

// No script before Hebrew has a right-to-left character.
constexpr char32_t kFirstRightToLeft = 0x0590;

struct Paragraph {
    std::vector<FriBidiChar> text;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiLevel> levels;
    // Starts neutral, so the first strong character decides; FriBidi writes the resolved direction
    // back here, and display_line hands it on to the reordering.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    bool resolved = false;  // false only when FriBidi ran out of memory
};

// The text must be non-empty and within too_long's limit, which both callers check first. Shaping
// overwrites p.text in place at the same length, so types and levels still match it index by
// index.
Paragraph analyse(const std::u32string& logical) {
    Paragraph p;
    p.text.assign(logical.begin(), logical.end());
    const auto length = static_cast<FriBidiStrIndex>(p.text.size());
    p.types.resize(p.text.size());
    p.levels.resize(p.text.size());
    std::vector<FriBidiBracketType> brackets(p.text.size());
    std::vector<FriBidiArabicProp> joining(p.text.size());
    fribidi_get_bidi_types(p.text.data(), length, p.types.data());
    fribidi_get_bracket_types(p.text.data(), length, p.types.data(), brackets.data());
    p.resolved = fribidi_get_par_embedding_levels_ex(p.types.data(), brackets.data(), length,
                                                     &p.direction, p.levels.data()) != 0;
    // Joining and shaping read the levels, which hold nothing usable after a failure.
    if (!p.resolved) return p;
    fribidi_get_joining_types(p.text.data(), length, joining.data());
    fribidi_join_arabic(p.types.data(), length, p.levels.data(), joining.data());
    fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, p.levels.data(), length,
                  joining.data(), p.text.data());
    return p;
}

// FriBidi counts in int; a text beyond that is left as it stands.
bool too_long(const std::u32string& text) {
    return text.size() > static_cast<std::size_t>(INT_MAX / 4);
}

}  // namespace

bool needs_bidi(const std::u32string& logical) {
    for (const char32_t c : logical) {
        if (c < kFirstRightToLeft) continue;
        const FriBidiCharType type = fribidi_get_bidi_type(c);
        if (FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type)) return true;
    }
    return false;
}

// The text comes back unchanged when it is empty, too long or cannot be resolved.
std::u32string shaped_logical(const std::u32string& logical) {
    if (logical.empty() || too_long(logical)) return logical;
    const Paragraph p = analyse(logical);
    if (!p.resolved) return logical;
    return std::u32string(p.text.begin(), p.text.end());
}

DisplayLine display_line(const std::u32string& logical) {
    DisplayLine line{logical, std::vector<std::size_t>(logical.size())};
    // The identity order stands for the early returns below: a line of three characters is then
    // drawn 0, 1, 2.
    for (std::size_t i = 0; i < logical.size(); ++i) line.visual_order[i] = i;
    if (logical.empty() || too_long(logical)) return line;
    Paragraph p = analyse(logical);
    if (!p.resolved) return line;
    // Copied before the reordering, which also turns p.text into visual order, while `shaped` must
    // stay logical.
    line.shaped.assign(p.text.begin(), p.text.end());
    const auto length = static_cast<FriBidiStrIndex>(p.text.size());
    std::vector<FriBidiStrIndex> map(p.text.size());
    // FriBidi permutes whatever the map holds, so it has to start as the identity to end as
    // logical indices.
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
    // No FRIBIDI_FLAG_REORDER_NSM: DejaVu's Arabic and Hebrew marks are drawn to the right of
    // where they stand, onto the base that follows them from left to right.
    if (fribidi_reorder_line(0, p.types.data(), length, 0, p.direction, p.levels.data(),
                             p.text.data(), map.data()) == 0) {
        return line;
    }
    for (std::size_t i = 0; i < map.size(); ++i) {
        line.visual_order[i] = static_cast<std::size_t>(map[i]);
    }
    return line;
}

bool is_right_to_left_paragraph(const std::u32string& logical) {
    std::vector<FriBidiChar> text(logical.begin(), logical.end());
    std::vector<FriBidiCharType> types(text.size());
    if (too_long(logical)) return false;
    fribidi_get_bidi_types(text.data(), static_cast<FriBidiStrIndex>(text.size()), types.data());
    return fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size())) ==
           FRIBIDI_PAR_RTL;
}

}  // namespace brisane
