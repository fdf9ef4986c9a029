/*
 * Converts between UTF-8 bytes and code points: decoding walks the text one sequence at a time,
 * and encoding picks one to four bytes by the size of the value.
 */
#include "report/utf8.hpp"

#include "core/utf8.hpp"

namespace brisane {

std::u32string decode_utf8(std::string_view utf8, std::vector<std::size_t>* offsets) {
    std::u32string out;
    out.reserve(utf8.size());
    if (offsets) {
        offsets->clear();
        offsets->reserve(utf8.size() + 1);
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const Utf8Sequence sequence = decode_utf8_sequence(bytes + pos, bytes + utf8.size());
        if (offsets) offsets->push_back(pos);
        out.push_back(sequence.valid ? sequence.code_point : U'?');
        pos += sequence.length;
    }
    // The closing entry lets characters i up to j be cut as offsets[i] to offsets[j], even when j
    // is the character count.
    if (offsets) offsets->push_back(utf8.size());
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        // U+00B3 comes out as 0xC2 0xB3: 0xB3 >> 6 is 2, and its low six bits are 0x33.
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
