// Test photos of a circular-fisheye lens with a known image circle: an
// equidistant fisheye (180 degrees across the circle) looking at a scene,
// with a dark noisy surround outside the circle, vignetting inside, and
// optionally a round trip through JPEG at quality 90. The scene is either
// a procedural one or an equirectangular panorama picture. Header-only;
// used by the circle-detection and crop-dialog tests.
#pragma once

#include "core/PanoImage.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace fisheye {

struct Shot {
    int width = 4000, height = 3000;
    double cx = 2000, cy = 1500; // circle centre, pixels
    double radius = 1400;        // circle radius, pixels
    double yaw = 0, pitch = 0;   // viewing direction, degrees
    bool jpeg = true;            // pass through JPEG at quality 90
    unsigned seed = 1;           // of the surround's noise
    // Brightness outside the circle: noise in 0 .. surroundMax.
    int surroundMax = 8;
    // Brightness loss at the circle's rim (1 - v r^2 / R^2).
    double vignetting = 0.35;
    // Outside the circle the scene continues (no dark surround at all).
    bool noSurround = false;
};

// Scene colour (0xRRGGBB) of a viewing direction: longitude and latitude in
// radians (latitude up positive).
using Scene = std::function<uint32_t(double lon, double lat)>;

// A bright sky over a textured ground, with a black nadir.
inline uint32_t proceduralScene(double lon, double lat)
{
    const double pi = 3.14159265358979323846;
    if (lat < -1.3) return 0x000000;
    if (lat > 0.05) {
        const int b = 200 + int(40 * std::sin(lat * 3));
        return uint32_t(170) << 16 | uint32_t(190) << 8 | uint32_t(std::min(255, b));
    }
    const double t = std::sin(lon * 23) * std::cos(lat * 31) + 0.5 * std::sin(lon * 71 + lat * 13);
    const int v = std::clamp(int(110 + 45 * t + 20 * std::sin(lon * 3 + pi / 5)), 20, 255);
    return uint32_t(v) << 16 | uint32_t(v * 3 / 4) << 8 | uint32_t(v / 2);
}

// An equirectangular picture as a scene; transparent pixels become a bright
// sky above the horizon and stay black below it.
inline Scene panoramaScene(const QImage& pano, uint32_t sky)
{
    QImage img = pano.convertToFormat(QImage::Format_ARGB32);
    return [img, sky](double lon, double lat) -> uint32_t {
        const double pi = 3.14159265358979323846;
        const int w = img.width(), h = img.height();
        int x = int((lon + pi) / (2 * pi) * w);
        int y = int((pi / 2 - lat) / pi * h);
        x = ((x % w) + w) % w;
        y = std::clamp(y, 0, h - 1);
        const QRgb p = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
        if (qAlpha(p) < 128) return lat > 0 ? sky : 0x000000;
        return p & 0xFFFFFFu;
    };
}

// The photo as an 8-bit BGRA image (every pixel with data). The caller owns it.
inline kvl::PanoImage* render(const Shot& s, const Scene& scene)
{
    const double pi = 3.14159265358979323846;
    QImage out(s.width, s.height, QImage::Format_RGB32);
    std::mt19937 noise(s.seed);
    std::uniform_int_distribution<int> dark(0, std::max(0, s.surroundMax));
    const double yaw = s.yaw * pi / 180, pitch = s.pitch * pi / 180;
    const double cyw = std::cos(yaw), syw = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    for (int v = 0; v < s.height; ++v) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(v));
        for (int u = 0; u < s.width; ++u) {
            const double dx = u + 0.5 - s.cx, dy = v + 0.5 - s.cy;
            const double rr = std::sqrt(dx * dx + dy * dy);
            if (rr > s.radius && !s.noSurround) {
                const int n = dark(noise);
                row[u] = qRgb(n, n, n);
                continue;
            }
            const double theta = rr / s.radius * (pi / 2), phi = std::atan2(dy, dx);
            // Camera frame: x right, y down, z forward.
            const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi);
            const double z = std::cos(theta);
            // Pitch about the x axis (up positive), then yaw about the vertical.
            const double up = -y * cp + z * sp;
            const double fwd = z * cp + y * sp;
            const double east = x * cyw + fwd * syw, north = -x * syw + fwd * cyw;
            const double lat = std::asin(std::clamp(up, -1.0, 1.0)), lon = std::atan2(east, north);
            const uint32_t c = scene(lon, lat);
            const double k = rr > s.radius ? 1.0 : 1.0 - s.vignetting * (rr * rr) / (s.radius * s.radius);
            row[u] = qRgb(int(((c >> 16) & 0xFF) * k), int(((c >> 8) & 0xFF) * k), int((c & 0xFF) * k));
        }
    }
    if (s.jpeg) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        out.save(&buffer, "JPG", 90);
        out = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    }
    auto* img = new kvl::PanoImage(s.width, s.height, kvl::pxBGRA8);
    for (int v = 0; v < s.height; ++v) {
        const auto* src = reinterpret_cast<const QRgb*>(out.constScanLine(v));
        uint8_t* dst = img->line(v);
        for (int u = 0; u < s.width; ++u) {
            dst[4 * u] = uint8_t(qBlue(src[u]));
            dst[4 * u + 1] = uint8_t(qGreen(src[u]));
            dst[4 * u + 2] = uint8_t(qRed(src[u]));
            dst[4 * u + 3] = 0;
        }
    }
    return img;
}

// The radius the detection should report, in photo pixels, for a true
// radius R: one pixel of the analysed map (at most 256 a side) and then
// 1.5 % are cut away.
inline double shrunkRadius(const Shot& s)
{
    const double scale =
        s.width > 256 || s.height > 256 ? std::min(256.0 / s.width, 256.0 / s.height) : 1.0;
    return (s.radius * scale - 1.0) * 0.985 / scale;
}

} // namespace fisheye
