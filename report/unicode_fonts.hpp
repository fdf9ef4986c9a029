#pragma once
// Where the report finds its Unicode TrueType fonts: a built-in setting, never read from the
// environment.

#include <filesystem>

namespace brisane {

struct UnicodeFontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;  // when missing, bold text outside WinAnsi is set in `regular`
};

// DejaVu Sans in the system font folder (Debian's fonts-dejavu-core).
inline UnicodeFontFiles system_unicode_fonts() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
}

}  // namespace brisane
