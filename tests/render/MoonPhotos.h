// Two real photos of the moon360 sample row with their true poses and lens,
// and a bilinear sample in double precision, for the renders that are
// compared pixel for pixel with a direct reference.
#pragma once

#include "core/FOVSection.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kvl::test::moon {

struct Pose {
    const char* file;
    double yaw, pitch, roll;
};
// The true poses of the second and third photos; 55 degrees wide, the truth's
// barrel fitted by our lens model (see the renderer's tests).
constexpr Pose kPoses[] = {{"img02.jpg", 36.0, -8.888826, -0.096918}, {"img03.jpg", 72.0, -8.074699, -0.798952}};
constexpr int kW = 800, kH = 600;

// 8 pixels per degree over pans 0..100 and tilts -35..45.
constexpr int kPanoW = 800, kPanoH = 640;
inline const _tFOVSection kSection{0, 100, -35, 45};

inline void loadPhoto(InputImage& input, const Pose& pose)
{
    const std::string path = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + pose.file;
    const QImage photo = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(photo.width(), kW) << path;
    input.image = new PanoImage(kW, kH, pxBGRA8);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = input.image->line(y);
        std::memcpy(row, photo.constScanLine(y), size_t(kW) * 4);
        for (int x = 0; x < kW; ++x)
            row[4 * x + 3] = 0; // opaque
    }
    input.projection.yaw = pose.yaw;
    input.projection.pitch = pose.pitch;
    input.projection.roll = pose.roll;
    input.projection.fov = 55.0;
    input.setLens(0.0, 0.00032586671226331963, 0.0, 0.009568791224445681, {0, 0}, {0, 0}, 0, false);
}

// Both photos, loaded, without exposure correction: the panorama render
// corrects exposure (dithered), so without one the samples arrive as the
// kernel gives them.
struct Photos {
    InputImage inputs[2];
    std::vector<InputImage*> list{&inputs[0], &inputs[1]};
    Photos()
    {
        for (int i = 0; i < 2; ++i) {
            loadPhoto(inputs[i], kPoses[i]);
            delete inputs[i].projection.exposure;
            inputs[i].projection.exposure = nullptr;
        }
    }
};

// Bilinear sample of channel k of the photo in double precision.
inline double bilinear(const PanoImage& img, double x, double y, int k)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto v = [&](int xx, int yy) { return double(img.line(yy)[4 * xx + k]); };
    return (v(x0, y0) * (1 - fx) + v(x0 + 1, y0) * fx) * (1 - fy) +
           (v(x0, y0 + 1) * (1 - fx) + v(x0 + 1, y0 + 1) * fx) * fy;
}

} // namespace kvl::test::moon
