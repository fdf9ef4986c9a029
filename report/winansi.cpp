#include "report/winansi.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace brisane {
namespace {

// CP1252 0x80..0x9F; zero marks the five codes that have no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char to_winansi(char32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<char>(code_point);
    if (code_point >= 0xA0 && code_point <= 0xFF) return static_cast<char>(code_point);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == code_point) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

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

std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// On failure, `length` is the number of bytes to skip for one "?".
std::optional<Decoded> decode_one(std::string_view text, std::size_t pos, std::size_t& skip) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    const std::size_t length = sequence_length(lead);
    skip = 1;
    if (length == 0) return std::nullopt;
    if (length == 1) return Decoded{lead, 1};
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (pos + k >= text.size()) return std::nullopt;
        const auto [low, high] =
            k == 1 ? second_byte_range(lead) : std::pair<std::uint8_t, std::uint8_t>{0x80, 0xBF};
        const std::uint8_t next = byte(pos + k);
        if (next < low || next > high) return std::nullopt;
        code_point = (code_point << 6) | (next & 0x3F);
        skip = k + 1;
    }
    return Decoded{code_point, length};
}

}  // namespace

std::string utf8_to_winansi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t skip = 1;
        const std::optional<Decoded> decoded = decode_one(utf8, pos, skip);
        out.push_back(decoded ? to_winansi(decoded->code_point) : '?');
        pos += decoded ? decoded->length : skip;
    }
    return out;
}

}  // namespace brisane
