// SPDX-License-Identifier: MIT
#include "StoredPictures.h"

#include <QImageReader>
#include <QResource>

namespace StoredPictures {

QImage ReadPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage ReadRgba(const QString &path, QSize size)
{
    constexpr qint64 kBytesPerPixel = 4;
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        size.isEmpty() ||
        resource.size() != kBytesPerPixel * size.width() * static_cast<qint64>(size.height())) {
        return {};
    }
    // Resource data lives as long as the program and is never written, so the image may point
    // into it; a const pointer makes any change of the image copy first.
    return {resource.data(), size.width(), size.height(),
            static_cast<qsizetype>(kBytesPerPixel * size.width()), QImage::Format_RGBA8888};
}

} // namespace StoredPictures
