#pragma once
// Small text helpers shared by every subsystem: ASCII white space and case, UTF-8
// sequences, and texts quoted for messages and JSON.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace brisane {

class TextWriter;

// Without blanks, tabs, carriage returns and line feeds at either end.
std::string_view trim(std::string_view text);

// a == b, for the short names a field or a key is matched against many times a
// line: texts of 4 to 16 bytes are compared as two words each that overlap in the
// middle and cover them, without a call and never reading past either text.
inline bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const auto differs = [&](auto word, std::size_t at) {
        decltype(word) x, y;
        std::memcpy(&x, a.data() + at, sizeof x);
        std::memcpy(&y, b.data() + at, sizeof y);
        return x ^ y;
    };
    if (n >= 8 && n <= 16)
        return (differs(std::uint64_t{}, 0) | differs(std::uint64_t{}, n - 8)) == 0;
    if (n >= 4 && n < 8)
        return (differs(std::uint32_t{}, 0) | differs(std::uint32_t{}, n - 4)) == 0;
    return a == b;
}

// Equal when ASCII letters are compared without regard to case.
bool iequals(std::string_view a, std::string_view b);

// ASCII letters lowered; every other byte as it is.
std::string ascii_lower(std::string_view text);

// Length of the valid UTF-8 sequence starting at `p` (1 to 4), or 0 when the
// bytes there are not one.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end);

// Appends `text` as a JSON string with its quotes. UTF-8 is written as is, but
// for U+2028 and U+2029, which are escaped like the control characters and DEL
// so that the text is safe inside JavaScript and shows no invisible break; bytes
// that are not valid UTF-8 become U+FFFD so the output is always valid.
void append_json_string(std::string& out, std::string_view text);
// The same through a writer, and without the quotes: the inside of a JSON string,
// for texts written in parts.
void write_json_string(TextWriter& out, std::string_view text);
void write_json_string_contents(TextWriter& out, std::string_view text);

// A path as a message names it: its UTF-8 text whole, JSON-escaped in double quotes,
// so that a quote or a line feed in a file name cannot garble the message. On Windows,
// whose file names hold neither, the backslashes stay single, as the user knows the path,
// and only what could turn the text is escaped (escaped(), core/shown_text.hpp).
std::string quoted_path(const std::filesystem::path& path);

// A text as a message quotes it: JSON escapes, cut short after 60 bytes (never
// inside a UTF-8 sequence) with "..." inside the quotes, so that a pasted megabyte
// does not become a megabyte of message.
std::string quote_for_message(std::string_view text);

}  // namespace brisane
