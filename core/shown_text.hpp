#pragma once
// Texts from outside (script lines, names met in folders, room texts) as every message
// shows them: nothing in a message may act on the terminal, break its line, cut it
// short or turn the text around it.

#include <cstddef>
#include <string>
#include <string_view>

namespace brisane {

// The length of the control character that starts at `text[at]`: 1 for a C0 control byte or
// DEL, 2 for a C1 control (U+0080 to U+009F) in UTF-8; 0 when none starts there.
std::size_t control_character_at(std::string_view text, std::size_t at);

// The text with every control character, U+2028 and U+2029, the bidirectional controls
// (U+202A to U+202E, U+2066 to U+2069), and every byte that starts no valid UTF-8
// sequence written byte by byte as \xHH; all else as it is.
std::string escaped(std::string_view text);

// A figure as a message shows it as it was typed: whole up to 40 characters, else its first
// 40 and "…", so that a pasted megabyte of digits does not become a megabyte of message;
// escaped() as above. Characters are UTF-8 sequences (an ill-formed byte counts as one), so
// the cut never falls inside one.
std::string as_typed(std::string_view text);

}  // namespace brisane
