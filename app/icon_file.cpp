#include "app/icon_file.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>

#include "core/regular_file.hpp"

namespace brisane {
namespace {

// A window icon of every common size stays far below this.
constexpr std::size_t kMaxIconFileBytes = std::size_t{16} << 20;

}  // namespace

std::vector<QImage> read_icon_file(const std::string& path) {
    const Outcome<std::string> file = read_regular_file(path, kMaxIconFileBytes);
    if (!file) return {};
    QByteArray bytes = QByteArray::fromRawData(file.value().data(), qsizetype(file.value().size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    std::vector<QImage> images;
    // An .ico holds one image per size.
    do {
        QImage image = reader.read();
        if (image.isNull()) break;
        images.push_back(std::move(image));
    } while (reader.jumpToNextImage());
    return images;
}

QIcon icon_of(const std::vector<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace brisane
