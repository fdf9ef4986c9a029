#pragma once
// The standard Helvetica fonts are used unembedded with WinAnsiEncoding, so every text
// must reach the page as CP1252 bytes.

#include <string>
#include <string_view>

namespace brisane {

// Each character that CP1252 cannot show (controls included) becomes one "?", and so does
// each ill-formed UTF-8 sequence (its maximal invalid prefix, as Unicode recommends), so a
// broken byte never reaches the content stream.
std::string utf8_to_winansi(std::string_view utf8);

}  // namespace brisane
