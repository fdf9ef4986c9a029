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

QIcon load_icon_file(const std::string& path) {
    const Outcome<std::string> file = read_regular_file(path, kMaxIconFileBytes);
    if (!file) return {};
    QByteArray bytes = QByteArray::fromRawData(file.value().data(), qsizetype(file.value().size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon;
    // An .ico holds one image per size; each becomes a size of the icon.
    do {
        const QImage image = reader.read();
        if (image.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

}  // namespace brisane
