#pragma once
// The standard Helvetica fonts are used unembedded with WinAnsiEncoding, so every text
// drawn in them must reach the page as CP1252 bytes.

#include <optional>
#include <string>
#include <string_view>

namespace brisane {

// The CP1252 byte of a printable character, or nothing for controls and for every
// character that CP1252 lacks.
std::optional<char> winansi_byte(char32_t code_point);

// Each character that CP1252 cannot show (controls included) becomes one "?", and so does
// each ill-formed UTF-8 sequence (see decode_utf8).
std::string utf8_to_winansi(std::string_view utf8);

}  // namespace brisane
