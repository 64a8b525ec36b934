#include "StoredPictures.h"

#include <QImageReader>

namespace StoredPictures {

QImage ReadPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace StoredPictures
