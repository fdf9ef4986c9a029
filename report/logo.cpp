#include "report/logo.hpp"

#include <png.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/regular_file.hpp"

namespace brisane {
namespace {

// A header logo is 70 pt wide; anything beyond this is a mistaken file, not worth the memory.
constexpr png_uint_32 kMaxLogoPixels = 4096u * 4096u;
// Even uncompressed, such a logo stays below this.
constexpr std::size_t kMaxLogoFileBytes = std::size_t{80} << 20;

struct Rgba {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> pixels;
};

// libpng's simplified reader reports every failure as a value. The image loader of libharu
// would let libpng abort the process on a corrupt file, so it is not used. The bytes come
// through read_regular_file, so that a pipe or a device in the logo's place is refused
// without being waited on.
std::optional<Rgba> read_rgba(const std::string& path) {
    const Outcome<std::string> file = read_regular_file(path, kMaxLogoFileBytes);
    if (!file) return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.value().data(), file.value().size()))
        return std::nullopt;
    if (static_cast<unsigned long long>(image.width) * image.height > kMaxLogoPixels) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Rgba rgba{image.width, image.height, std::vector<png_byte>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, rgba.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return rgba;
}

struct Planes {
    std::vector<HPDF_BYTE> colour;
    std::vector<HPDF_BYTE> alpha;
};

Planes split_alpha(const Rgba& rgba) {
    const std::size_t count = static_cast<std::size_t>(rgba.width) * rgba.height;
    Planes planes{std::vector<HPDF_BYTE>(count * 3), std::vector<HPDF_BYTE>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&planes.colour[i * 3], &rgba.pixels[i * 4], 3);
        planes.alpha[i] = rgba.pixels[i * 4 + 3];
    }
    return planes;
}

}  // namespace

HPDF_Image load_logo(PdfDocument& doc, const std::string& path) {
    const std::optional<Rgba> rgba = read_rgba(path);
    if (!rgba) return nullptr;
    const Planes planes = split_alpha(*rgba);
    HPDF_Image image = nullptr;
    const bool loaded = doc.forgiving([&] {
        image = HPDF_LoadRawImageFromMem(doc.get(), planes.colour.data(), rgba->width, rgba->height,
                                         HPDF_CS_DEVICE_RGB, 8);
        if (!image) return;
        HPDF_Image mask = HPDF_LoadRawImageFromMem(doc.get(), planes.alpha.data(), rgba->width,
                                                   rgba->height, HPDF_CS_DEVICE_GRAY, 8);
        if (mask) HPDF_Image_AddSMask(image, mask);
    });
    return loaded ? image : nullptr;
}

}  // namespace brisane
