#include "contactpicture.h"

#include <QBuffer>
#include <QImageReader>

namespace ContactPicture {

QSize coveringSize(QSize size, int side) {
    // Covering the square takes the shorter side down to `side`; never up.
    if (side <= 0 || size.isEmpty() || qMin(size.width(), size.height()) <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
}

std::optional<QImage> decode(const QByteArray& data, int side) {
    QByteArray bytes = data; // the buffer needs a non-const array; this one shares the data
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (std::int64_t(declared.width()) * declared.height() > maximumDeclaredPixels)
            return std::nullopt;
        const QSize wanted = coveringSize(declared, side);
        if (wanted != declared)
            reader.setScaledSize(wanted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A format that does not tell its size before reading is scaled afterwards.
    if (!declared.isValid()) {
        const QSize wanted = coveringSize(image.size(), side);
        if (wanted != image.size())
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace ContactPicture
