// The tiles of a written web page, read back for comparing two exports.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <map>

namespace testsupport {

// Every JPEG tile of a tile folder (ending in '/'), by file name.
inline std::map<QString, QImage> tilesIn(const QString& folder)
{
    std::map<QString, QImage> tiles;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files))
        tiles[name] = QImage(folder + name).convertToFormat(QImage::Format_RGB32);
    return tiles;
}

// How many pixels of two images of one size are more than tolerance apart
// in a channel.
inline int pixelsApart(const QImage& a, const QImage& b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return n;
}

} // namespace testsupport
