#pragma once
// Reading the UTF-8 that the window hands over, forgiving about whatever else arrives.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brisane {

// The code points of `utf8`, with each ill-formed sequence (its maximal invalid prefix, as
// Unicode recommends: overlong forms, encoded surrogates, values beyond U+10FFFF, stray
// continuation bytes) read as one '?', so a broken byte never reaches a page. When
// `offsets` is given it receives where each code point begins, and the text's size last.
std::u32string decode_utf8(std::string_view utf8, std::vector<std::size_t>* offsets = nullptr);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace brisane
