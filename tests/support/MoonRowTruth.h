// The sample row's ground truth (truth.json beside the photos): each photo
// with its true focal length, lens, rotation, exposure and vignetting, for
// tests that check a fit against what the camera really did. An unreadable
// truth file gives an empty row; the caller skips.
#pragma once

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <vector>

namespace zentrel_test {

struct TruePhoto {
    QImage image; // RGB32
    int width = 0, height = 0;
    double focal = 0;              // pixels
    double lens[4] = {0, 0, 0, 1}; // a, b, c, d of the radial polynomial
    double lensRadius = 1;         // radius the polynomial is normalised to
    double rotation[9] = {};       // camera to world, row-major
    double exposureEv = 0;
    double vignetting[3] = {}; // v1, v2, v3 of 1 + v1 r^2 + v2 r^4 + v3 r^6
};

inline std::vector<TruePhoto> loadTrueRow(const QString& dir)
{
    QFile file(dir + "truth.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<TruePhoto> row;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).object().value("photos").toArray()) {
        const QJsonObject p = value.toObject();
        TruePhoto photo;
        photo.image = QImage(dir + p.value("file").toString()).convertToFormat(QImage::Format_RGB32);
        photo.width = p.value("width").toInt();
        photo.height = p.value("height").toInt();
        photo.focal = p.value("focal_px").toDouble();
        const QJsonObject lens = p.value("distortion").toObject();
        const char* keys[4] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
            photo.lens[i] = lens.value(keys[i]).toDouble();
        photo.lensRadius = lens.value("norm_radius_px").toDouble();
        const QJsonArray r = p.value("R_cam_to_world").toArray();
        for (int i = 0; i < 9; ++i)
            photo.rotation[i] = r[i / 3].toArray()[i % 3].toDouble();
        photo.exposureEv = p.value("exposure_ev").toDouble();
        const QJsonObject v = p.value("vignetting").toObject();
        photo.vignetting[0] = v.value("v1").toDouble();
        photo.vignetting[1] = v.value("v2").toDouble();
        photo.vignetting[2] = v.value("v3").toDouble();
        row.push_back(photo);
    }
    return row;
}

inline double srgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The lens polynomial's scale at normalised radius r.
inline double lensScale(const TruePhoto& p, double r)
{
    return ((p.lens[0] * r + p.lens[1]) * r + p.lens[2]) * r + p.lens[3];
}

} // namespace zentrel_test
