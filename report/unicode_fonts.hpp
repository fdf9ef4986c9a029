#pragma once
// Where the report finds its Unicode TrueType fonts: a built-in setting, never read from the
// environment.

#include <filesystem>

namespace brisane {

struct UnicodeFontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;  // when missing, bold text outside WinAnsi is set in `regular`
};

// DejaVu Sans: the copy an installation ships in its resource folder ("DejaVuSans.ttf" and
// "DejaVuSans-Bold.ttf" in "_internal", as a Windows installation must, having no system
// copy), else the system font folder's (Debian's fonts-dejavu-core).
UnicodeFontFiles system_unicode_fonts();

}  // namespace brisane
