// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace StoredPictures {

// Reads a PNG picture carried among the program's resources (":/..."); a null image when there
// is none at `path` or it cannot be read.
//
// The format is named and not guessed: left to guess, the image reader first loads every
// image-format plugin to ask each whether it knows the data.
[[nodiscard]] QImage ReadPng(const QString &path);

// A picture of `size` carried among the program's resources, uncompressed, as 8-bit red, green,
// blue and alpha bytes (straight alpha) row after row: what scripts/render-icons writes next to
// each icon PNG. The image shares the resource's memory, so nothing is decoded or copied until
// it is drawn or converted. A null image when there is none at `path`, the resource is
// compressed, or it does not hold exactly `size`'s pixels.
[[nodiscard]] QImage ReadRgba(const QString &path, QSize size);

} // namespace StoredPictures
