#pragma once
// The one UTF-8 decoder: the well-formed sequences of Unicode's table 3-7, without
// overlong forms, UTF-16 surrogates or values beyond U+10FFFF.

#include <cstddef>

namespace brisane {

struct Utf8Sequence {
    bool valid = false;
    char32_t code_point = 0;  // of a valid sequence
    // The bytes the sequence takes (1 to 4); of an ill-formed one, its maximal invalid
    // prefix (at least 1), which Unicode recommends replacing as one character.
    std::size_t length = 1;
};

// The sequence that starts at `p`, which lies before `end`.
Utf8Sequence decode_utf8_sequence(const unsigned char* p, const unsigned char* end);

// Length of the valid UTF-8 sequence starting at `p` (1 to 4), or 0 when the
// bytes there are not one.
inline std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const Utf8Sequence sequence = decode_utf8_sequence(p, end);
    return sequence.valid ? sequence.length : 0;
}

}  // namespace brisane
