#include "core/text.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisane {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    const auto available = static_cast<std::size_t>(end - p);
    auto continuation = [&](std::size_t i) { return i < available && (p[i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        // No overlong forms, no UTF-16 surrogates.
        if (lead == 0xE0 && p[1] < 0xA0) return 0;
        if (lead == 0xED && p[1] > 0x9F) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && p[1] < 0x90) return 0;
        if (lead == 0xF4 && p[1] > 0x8F) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

namespace {

// The high bit of each byte of `word` that is outside the plain run (see
// json_plain_prefix), and perhaps of bytes after such a byte: a borrow can only
// carry upwards from a byte that really matches, so the first marked byte in
// memory order is always exact.
std::uint64_t special_bytes(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    const std::uint64_t below_blank = (word - kOnes * 0x20) & ~word;
    return (below_blank | word | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\')) |
            has_zero(word ^ (kOnes * 0x7F))) &
           kHighs;
}

// Position of the first marked byte of a non-zero mask, in memory order.
std::size_t first_marked_byte(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

bool is_plain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

}  // namespace

std::size_t json_plain_prefix(std::string_view text) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where every x86-64 processor can: a byte is special
    // when, taken as signed, it lies below 0x20 (control bytes and every byte from
    // 0x80), or is the quote, the backslash or DEL.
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

namespace {

// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR, given a valid sequence.
bool is_line_or_paragraph_separator(const unsigned char* p, std::size_t length) {
    return length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = bytes + text.size();
    out += '"';
    const auto* run = bytes;  // start of bytes copied unchanged
    // DEL is escaped too, so that a message never carries an invisible control byte.
    for (const auto* p = bytes; p < end;) {
        p += json_plain_prefix(
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
        if (p == end) break;
        const unsigned char c = *p;
        const std::size_t length = c >= 0x80 ? utf8_sequence_length(p, end) : 1;
        // U+2028 and U+2029 are valid JSON, but line breaks to JavaScript source and
        // to many viewers: they are escaped like the control characters.
        const bool separator = is_line_or_paragraph_separator(p, length);
        if (c >= 0x80 && length > 0 && !separator) {
            p += length;
            continue;
        }
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else if (separator) {
                    out += p[2] == 0xA8 ? "\\u2028" : "\\u2029";
                    p += length - 1;
                } else {
                    out += "\\ufffd";
                }
        }
        run = ++p;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
    out += '"';
}

std::string quote_for_message(std::string_view text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) {
        std::string out;
        append_json_string(out, text);
        return out;
    }
    std::size_t cut = kShown;
    // Never cut inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out;
    append_json_string(out, text.substr(0, cut));
    out.insert(out.size() - 1, "...");
    return out;
}

}  // namespace brisane
