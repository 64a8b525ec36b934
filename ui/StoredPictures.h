#pragma once

#include <QImage>
#include <QString>

namespace StoredPictures {

// Reads a PNG picture carried among the program's resources (":/..."); a null image when there
// is none at `path` or it cannot be read.
//
// The format is named and not guessed. Left to guess, the image reader first loads every
// image-format plugin (GIF, ICO, JPEG, SVG and the libraries behind them) and asks each whether
// it knows the data, which costs more at start-up than decoding the pictures themselves.
[[nodiscard]] QImage ReadPng(const QString &path);

} // namespace StoredPictures
