/*
 * Converts between UTF-8 bytes and code points. Decoding walks the text one sequence at a time and
 * never fails: malformed input turns into '?' and consumes at least one byte, so the walk always
 * ends. Encoding appends a single code point to a string the caller owns.
 */
#include "report/utf8.hpp"

#include <cstdint>
#include <utility>

namespace brisane {
namespace {

// The allowed range of the second byte depends on the first (Unicode table 3-7): this
// rejects overlong forms, surrogates and values beyond U+10FFFF.
std::pair<std::uint8_t, std::uint8_t> second_byte_range(std::uint8_t lead) {
    switch (lead) {
        case 0xE0:
            return {0xA0, 0xBF};
        case 0xED:
            return {0x80, 0x9F};
        case 0xF0:
            return {0x90, 0xBF};
        case 0xF4:
            return {0x80, 0x8F};
        default:
            return {0x80, 0xBF};
    }
}

// Returns 0 for a byte that cannot start a sequence: a continuation byte, C0 and C1 (overlong
// forms only), and anything above F4.
std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;  // bytes consumed: the sequence, or the invalid prefix read as '?'
};

Decoded decode_one(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    const std::size_t length = sequence_length(lead);
    if (length == 0) return {U'?', 1};
    if (length == 1) return {lead, 1};
    // The mask keeps the lead byte's payload bits. For E2 82 AC it is 0x0F, leaving 2, and the
    // loop then builds 0x82 and 0x20AC.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (pos + k >= text.size()) return {U'?', k};
        const auto [low, high] =
            k == 1 ? second_byte_range(lead) : std::pair<std::uint8_t, std::uint8_t>{0x80, 0xBF};
        const std::uint8_t next = byte(pos + k);
        // The offending byte is not consumed, as it may start a character itself: E2 82 41 reads
        // as '?' and then 'A'.
        if (next < low || next > high) return {U'?', k};
        code_point = (code_point << 6) | (next & 0x3F);
    }
    return {code_point, length};
}

}  // namespace

std::u32string decode_utf8(std::string_view utf8, std::vector<std::size_t>* offsets) {
    std::u32string out;
    out.reserve(utf8.size());
    if (offsets) {
        offsets->clear();
        offsets->reserve(utf8.size() + 1);
    }
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const Decoded decoded = decode_one(utf8, pos);
        if (offsets) offsets->push_back(pos);
        out.push_back(decoded.code_point);
        pos += decoded.length;
    }
    // The closing entry lets character i span offsets[i] to offsets[i + 1] even when it is the
    // last.
    if (offsets) offsets->push_back(utf8.size());
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits 3, then the low six bits 0x29.
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

}  // namespace brisane
