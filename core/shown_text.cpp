/*
 * Makes outside text fit for a message by walking it one UTF-8 sequence at a time and deciding for
 * each whether it passes or is written as hex. piece_at takes that decision for escaped(), and
 * as_typed() shortens the text first and then escapes what is left. control_character_at() answers
 * a narrower question, about control characters alone.
 */
#include "core/shown_text.hpp"

#include "core/utf8.hpp"

namespace brisane {
namespace {

bool is_c1_control(const unsigned char* p, std::size_t length) {
    // U+0080 to U+009F are encoded as C2 80 to C2 9F; C2 A0, the no-break space, is already a
    // printable character and passes.
    return length == 2 && p[0] == 0xC2 && p[1] < 0xA0;
}

bool is_line_or_paragraph_separator(const unsigned char* p, std::size_t length) {
    return length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

// The embeddings and overrides U+202A to U+202E and the isolates U+2066 to U+2069: they
// reorder what follows them, so that a name could show the rest of a message backwards.
bool is_bidirectional_control(const unsigned char* p, std::size_t length) {
    if (length != 3 || p[0] != 0xE2) return false;
    return (p[1] == 0x80 && p[2] >= 0xAA && p[2] <= 0xAE) ||
           (p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9);
}

struct Piece {
    std::size_t length;
    bool as_is;
};

// The length is at least 1 even for an ill-formed byte, which is what keeps the loop in escaped()
// moving. p must lie before end.
Piece piece_at(const unsigned char* p, const unsigned char* end) {
    if (*p < 0x20 || *p == 0x7f) return {1, false};
    if (*p < 0x80) return {1, true};
    const std::size_t length = utf8_sequence_length(p, end);
    if (length == 0) return {1, false};
    const bool hidden = is_c1_control(p, length) || is_line_or_paragraph_separator(p, length) ||
                        is_bidirectional_control(p, length);
    return {length, !hidden};
}

void append_hex(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

// `at` must be below text.size(), as the byte there is read untested. An ill-formed sequence has
// length 0, fails the C1 test and gives 0.
std::size_t control_character_at(std::string_view text, std::size_t at) {
    const unsigned char* p = bytes(text) + at;
    if (*p < 0x20 || *p == 0x7f) return 1;
    if (*p < 0x80) return 0;
    const std::size_t length = utf8_sequence_length(p, bytes(text) + text.size());
    return is_c1_control(p, length) ? length : 0;
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const unsigned char* end = bytes(text) + text.size();
    for (const unsigned char* p = bytes(text); p < end;) {
        const Piece piece = piece_at(p, end);
        if (piece.as_is) {
            out.append(reinterpret_cast<const char*>(p), piece.length);
        } else {
            for (std::size_t i = 0; i < piece.length; ++i) append_hex(out, p[i]);
        }
        p += piece.length;
    }
    return out;
}

std::string as_typed(std::string_view text) {
    constexpr std::size_t kShownCharacters = 40;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const unsigned char* p = begin;
    // Counts characters before escaping, so the result can be longer than 40: forty ESC bytes
    // become 160 characters. A text of exactly 40 ends with p == end and gets no ellipsis.
    for (std::size_t shown = 0; p != end && shown < kShownCharacters; ++shown)
        p += decode_utf8_sequence(p, end).length;
    if (p == end) return escaped(text);
    return escaped(text.substr(0, static_cast<std::size_t>(p - begin))) + "\u2026";
}

}  // namespace brisane
