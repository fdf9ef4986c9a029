#include "core/utf8.hpp"

namespace brisane {
namespace {

// The bytes a sequence with this first byte has; 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The allowed range of the second byte depends on the first: this rejects overlong
// forms, surrogates and values beyond U+10FFFF.
struct ByteRange {
    unsigned char low, high;
};
ByteRange second_byte_range(unsigned char lead) {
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

}  // namespace

Utf8Sequence decode_utf8_sequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    const std::size_t length = sequence_length(lead);
    if (length == 0) return {};
    if (length == 1) return {.valid = true, .code_point = lead, .length = 1};
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (p + k >= end) return {.length = k};
        const ByteRange range = k == 1 ? second_byte_range(lead) : ByteRange{0x80, 0xBF};
        if (p[k] < range.low || p[k] > range.high) return {.length = k};
        code_point = (code_point << 6) | (p[k] & 0x3F);
    }
    return {.valid = true, .code_point = code_point, .length = length};
}

}  // namespace brisane
