/*
 * Turns UTF-8 text into single CP1252 bytes: decode_utf8 yields code points, winansi_byte looks up
 * a byte for each, and '?' stands in where there is none.
 */
#include "report/winansi.hpp"

#include <array>

#include "report/utf8.hpp"

namespace brisane {
namespace {

// CP1252 0x80..0x9F; zero marks the five codes that have no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<char> winansi_byte(char32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<char>(code_point);
    if (code_point >= 0xA0 && code_point <= 0xFF) return static_cast<char>(code_point);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        // Without the zero test, U+0000 would match the empty slot at index 1 and come out as
        // 0x81.
        if (kHighControls[i] != 0 && kHighControls[i] == code_point) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

std::string utf8_to_winansi(std::string_view utf8) {
    std::string out;
    // One byte leaves per code point, which took at least one to encode, so this is enough.
    out.reserve(utf8.size());
    for (const char32_t c : decode_utf8(utf8)) out.push_back(winansi_byte(c).value_or('?'));
    return out;
}

}  // namespace brisane
