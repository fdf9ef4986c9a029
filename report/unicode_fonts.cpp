/*
 * Chooses both font paths together by testing only the shipped regular file; the paths themselves
 * are returned unchecked.
 */
#include "report/unicode_fonts.hpp"

#include <system_error>

#include "core/resource_folder.hpp"

namespace brisane {

UnicodeFontFiles system_unicode_fonts() {
    const std::filesystem::path shipped = resource_folder();
    // With an error code, a failed lookup counts as no file instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(shipped / "DejaVuSans.ttf", error))
        return {shipped / "DejaVuSans.ttf", shipped / "DejaVuSans-Bold.ttf"};
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
}

}  // namespace brisane
