#pragma once
// Small text helpers shared by every subsystem: ASCII white space and case, UTF-8
// sequences, and texts quoted for messages and JSON.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/utf8.hpp"

namespace brisane {

class TextWriter;

// Without blanks, tabs, carriage returns and line feeds at either end.
std::string_view trim(std::string_view text);

// Equal when ASCII letters are compared without regard to case.
bool iequals(std::string_view a, std::string_view b);

// ASCII letters lowered; every other byte as it is.
std::string ascii_lower(std::string_view text);

// Appends `text` as a JSON string with its quotes. UTF-8 is written as is, but
// for U+2028 and U+2029, which are escaped like the control characters and DEL
// so that the text is safe inside JavaScript and shows no invisible break; bytes
// that are not valid UTF-8 become U+FFFD so the output is always valid.
void append_json_string(std::string& out, std::string_view text);
// The same, the C1 controls (U+0080 to U+009F) and the direction marks (U+202A to U+202E,
// U+2066 to U+2069) written as \uXXXX escapes too: for a text from outside in JSON a user
// reads, where they would act on a terminal or turn the text around them, and still read back
// exactly.
void append_json_text(std::string& out, std::string_view text);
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
