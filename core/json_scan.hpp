#pragma once
// The scan at the heart of the JSON writer and of the batch line reader, inline
// so that it costs no call for the many short texts of a line: the run of bytes
// that a JSON string holds as they stand, found sixteen or eight bytes at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisane {
namespace json_scan_detail {

// The high bit of each byte of `word` that is outside the plain run, and perhaps
// of bytes after such a byte: a borrow can only carry upwards from a byte that
// really matches, so the first marked byte in memory order is always exact.
inline std::uint64_t special_bytes(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    const std::uint64_t below_blank = (word - kOnes * 0x20) & ~word;
    return (below_blank | word | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\')) |
            has_zero(word ^ (kOnes * 0x7F))) &
           kHighs;
}

// Position of the first marked byte of a non-zero mask, in memory order.
inline std::size_t first_marked_byte(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

inline bool is_plain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

}  // namespace json_scan_detail

// Length of the run at the start of `text` of printable ASCII other than the
// quote, the backslash and DEL: the bytes a JSON string holds as they stand, both
// ways. Summaries and batch lines are almost all such bytes.
inline std::size_t json_plain_prefix(std::string_view text) {
    using namespace json_scan_detail;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Where every x86-64 processor can: a byte is special when, taken as signed,
    // it lies below 0x20 (control bytes and every byte from 0x80), or is the
    // quote, the backslash or DEL.
    const __m128i blank = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'),
                  backslash = _mm_set1_epi8('\\'), del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpgt_epi8(blank, block), _mm_cmpeq_epi8(block, quote)),
            _mm_or_si128(_mm_cmpeq_epi8(block, backslash), _mm_cmpeq_epi8(block, del)));
        if (const int mask = _mm_movemask_epi8(special); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (const std::uint64_t mask = special_bytes(word); mask != 0)
            return i + first_marked_byte(mask);
    }
    while (i < text.size() && is_plain(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

}  // namespace brisane
