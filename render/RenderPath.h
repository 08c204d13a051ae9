// kvl::RenderPath: the line writers of a render. One routine per source,
// chosen once by the line type and the source and destination pixel types,
// turns a span of source positions into destination pixels: it samples the
// source through its bound slot, prepares the sample (exposure correction,
// layer transparency, forced opacity), converts it and combines it by the
// render's blend method. The path is the tiled projection's ILineWriters and
// installs the stripe release of streamed sources.
// Thread contract: routines run on many workers at once, for disjoint
// destination pixels; the stripe callbacks run between stripes on the thread
// that drives the projection. Failure: nothing is reported; a position or
// sample without data leaves the pixel, or writes the background.
//
// The procedure of a call is shared by every destination type; what depends
// on the destination (the converted form of a sample, the blend methods,
// the background field) is LineDestination<Dst>, one specialisation per
// destination pixel type (8-bit: render/LineDestination8.h; 16-bit, half
// and float: render/LineDestinationWide.h).
#pragma once

#include "core/MappedPoint.h"
#include "core/Pixel.h"
#include "core/RenderDestination.h"
#include "core/ThreadPool.h"
#include "render/Projection.h"
#include "render/RenderImage.h"
#include "resample/KernelBuffer.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace kvl {

// Which preparation a routine does (see LineFlags).
enum tmapLineType : int32_t {
    lineCorrectedTables = 0,     // exposure correction by tables (3D view)
    lineCorrected = 1,           // dithered exposure correction (overlay layers)
    lineCorrectedHalved = 2,     // the same, colours halved in 16-bit destinations
    lineTransparent = 3,         // correction and layer transparency
    lineTransparentHalved = 4,   // the same, colours halved in 16-bit destinations
    linePlain = 5,               // the samples as they are
    lineBackground = 6,          // pixels without a sample get the background
    lineOpaqueBackground = 7,    // background, and every sample made opaque
};

// How a sample is combined with the destination pixel.
enum tBlendMethod : int32_t {
    blendFill = 0,        // only pixels without data take the sample
    blendCopy = 1,        // the sample replaces the pixel
    blendAverage = 2,     // colours averaged where the pixel has data
    blendOver = 3,        // laid over by the sample's opacity
    blendOpaqueWins = 4,  // the more opaque wins, cross-faded when close
};

// The stripe release a render path installs.
enum tstripeAction : int32_t {
    stripeNone = 0,
    stripeReleaseDB = 1,
    stripeReleaseFmb = 2,
};

// One record per render, filled by the caller before the render starts and
// only read by the routines.
struct tmapLineInfo {
    std::vector<RenderImage>* images = nullptr;
    RenderDestination* destination = nullptr;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t blendMethod = blendFill;
    pixel8 background8{};
    pixel16 background16{};
    pixelHalf backgroundHalf{};
    pixelFloat backgroundFloat{};
};

// The line information of a render of images into destination by blend,
// without offsets; every background is white, without data or (opaque)
// with full opacity.
inline tmapLineInfo whiteLineInfo(std::vector<RenderImage>& images, RenderDestination* destination,
                                  int32_t blend, bool opaque = false)
{
    tmapLineInfo info;
    info.images = &images;
    info.destination = destination;
    info.blendMethod = blend;
    setInvalid(info.background8);
    setInvalid(info.background16);
    setInvalid(info.backgroundHalf);
    setInvalid(info.backgroundFloat);
    if (opaque) {
        clearAlpha(info.background8);
        clearAlpha(info.background16);
        clearAlpha(info.backgroundHalf);
        clearAlpha(info.backgroundFloat);
    }
    return info;
}

// The six flags a line type fixes: f1 exposure correction, f2 dithered,
// f3 halve colours (16-bit destinations), f4 fill background, f5 force
// opaque, f6 layer transparency.
template <int type>
struct LineFlags {
    static constexpr bool f1 = type >= 0 && type <= 4;
    static constexpr bool f2 = type >= 1 && type <= 4;
    static constexpr bool f3 = type == 2 || type == 4;
    static constexpr bool f4 = type == 6 || type == 7;
    static constexpr bool f5 = type == 7;
    static constexpr bool f6 = type == 3 || type == 4;
};

// Destination-dependent part of the line writers; specialised per
// destination pixel type.
template <class Dst>
struct LineDestination;

namespace render_detail {

// What a call reads of its source once, before the loop.
struct LineSource {
    const ZTRegistration::ExposureCorrection* exposure = nullptr;
    float transparency = 0.f;
    double centerX = 0.0;
    double centerY = 0.0;
    double invHalfDiagonal = 0.0;
};

// The projection and the radius image of an entry: a caller's stream image
// carries its own projection; everything else is an input image's.
LineSource lineSource(const RenderImage& entry);

// Vignetting radius of a sample: the mapper's, or where it has none and the
// correction needs it, the distance from the radius image's centre.
inline double sampleRadius(const _t2DR& c, const LineSource& src)
{
    if (c.r < 0.0 && src.exposure->vignetting) {
        const double dx = c.x - src.centerX, dy = c.y - src.centerY;
        return std::sqrt(dx * dx + dy * dy) * src.invHalfDiagonal;
    }
    return c.r;
}

// Ring of the 8-bit vignetting tables for radius r: trunc(r * 256) within
// 0..255, tested in double before converting.
inline int vignettingRing(double r)
{
    const double t = r * 256.0;
    if (!(t > 0.0))
        return 0;
    return t >= 255.0 ? 255 : int(t);
}

template <bool dithered>
inline void correctExposure(pixel8& s, const _t2DR& c, const LineSource& src)
{
    const ZTRegistration::ExposureCorrection& ec = *src.exposure;
    const double r = sampleRadius(c, src);
    if constexpr (dithered) {
        ec.apply8bit_dithered(s, r);
    } else if (ec.vignetting) {
        const int row = vignettingRing(r) * 256;
        s.c[0] = ec.lut8vB[row + s.c[0]];
        s.c[1] = ec.lut8vG[row + s.c[1]];
        s.c[2] = ec.lut8vR[row + s.c[2]];
    } else {
        s.c[0] = ec.lut8B[s.c[0]];
        s.c[1] = ec.lut8G[s.c[1]];
        s.c[2] = ec.lut8R[s.c[2]];
    }
}
template <bool dithered>
inline void correctExposure(pixel16& s, const _t2DR& c, const LineSource& src)
{
    src.exposure->apply16bit_i(s, sampleRadius(c, src));
}
// Floating-point samples are not corrected.
template <bool dithered>
inline void correctExposure(pixelHalf&, const _t2DR&, const LineSource&) {}
template <bool dithered>
inline void correctExposure(pixelFloat&, const _t2DR&, const LineSource&) {}

// Layer transparency t in (0, 1]: the opacity is reduced by t.
inline void layerTransparency(pixel8& s, float t)
{
    s.c[3] = (unsigned char)(s.c[3] + int(double(float(255 - s.c[3]) * t) + 0.5));
}
inline void layerTransparency(pixel16& s, float t)
{
    s.c[3] = (unsigned short)(s.c[3] + int(double(float(65535 - s.c[3]) * t) + 0.5));
}
inline void layerTransparency(pixelHalf& s, float t) { s.c[3] = half((1.f - t) * float(s.c[3])); }
inline void layerTransparency(pixelFloat& s, float t) { s.c[3] = float(double(s.c[3]) * (1.0 - double(t))); }

// Everything done to a sample with data before it is combined.
template <class Src, bool f1, bool f2, bool f5, bool f6>
inline void prepareSample(Src& s, const _t2DR& c, const LineSource& src)
{
    if constexpr (f1) {
        if (src.exposure)
            correctExposure<f2>(s, c, src);
    }
    if constexpr (f6) {
        if (src.transparency > 0.f)
            layerTransparency(s, src.transparency);
    }
    if constexpr (f5)
        clearAlpha(s);
}

// The per-column loop of one blend method (method < 0: the fill pass).
// Returns whether the source was sampled at all.
template <class Src, class Dst, bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, int method>
bool writeSpan(RenderImage& entry, const LineSource& src, const Dst& background, Dst* row, int x0, int x1,
               const _t2DR* coords)
{
    using D = LineDestination<Dst>;
    const RenderSampler<Src> sample = entry.interpolators.slot<Src>();
    bool drawn = false;
    for (int x = x0; x < x1; ++x) {
        Dst& d = row[x];
        if constexpr (method < 0) {
            if (D::hasData(d))
                continue;
        }
        const _t2DR& c = coords[x];
        if (!(c.x > -1.0)) {
            if constexpr (f4)
                d = background;
            continue;
        }
        // A stream member that finds its source being converted by another
        // thread writes nothing: the sample then reads as one without data.
        Src s = kernelBuffer<Src>::invalidLine[0];
        (entry.*sample)(c.x, c.y, s);
        drawn = true;
        if (!isValid(s)) {
            if constexpr (f4)
                d = background;
            continue;
        }
        prepareSample<Src, f1, f2, f5, f6>(s, c, src);
        if constexpr (method < 0)
            D::template store<f3>(s, d);
        else
            D::template blend<method, f3>(s, d);
    }
    return drawn;
}

} // namespace render_detail

class RenderPath : public ZTRenderer::ILineWriters {
public:
    using LineRoutine = void (*)(int image, int y, int x0, int x1, _t2DR* coords, tmapLineInfo* info);
    using StripeCallback = void (*)(int stripeTop, std::vector<RenderImage>& images);

    // Keeps the arguments, installs the stripe callback of the action and
    // picks one routine per source (null where none fits: such a source is
    // not drawn).
    RenderPath(std::vector<RenderImage>& images, RenderDestination* destination, tmapLineType lineType,
               tstripeAction action, tmapLineInfo* info);

    // Writes render columns [x0, x1) of render line y from source `image`;
    // coords is indexed by render column.
    template <class Src, class Dst, bool f1, bool f2, bool f3, bool f4, bool f5, bool f6>
    static void mapLine(int image, int y, int x0, int x1, _t2DR* coords, tmapLineInfo* info);

    // The routine of a line type (0..7) from sources of srcType (8-bit,
    // 16-bit - signed counts as unsigned -, half, float) into a destination
    // of dstType (8-bit, 16-bit - signed counts as unsigned -, half,
    // float); null for any other combination.
    static LineRoutine pickRoutine(int lineType, int dstType, int srcType);
    // The pixel type whose routine a source gets.
    static int sourcePixelType(const RenderImage& image);

    // Release the stream images the render has passed: an owned copy goes
    // once its source was last written above stripeTop, or once its
    // destination rectangle (where the render set one) ends above it.
    static void stripeFinishedDB_cb(int stripeTop, std::vector<RenderImage>& images);
    static void stripeFinishedFmb_cb(int stripeTop, std::vector<RenderImage>& images);

    // The source list of a render path that draws no source (one made
    // before its sources are known); never filled.
    static std::vector<RenderImage> emptyInput;

    void writeLine(int image, int y, int x0, int x1, _t2DR* coords) override;
    void stripeFinished(int top) override;

    std::vector<RenderImage>& images;
    RenderDestination* destination;
    tmapLineType lineType;
    tmapLineInfo* lineInfo;
    StripeCallback stripeCallback = nullptr;
    // One routine per source, in source order; null where none fits.
    std::vector<LineRoutine> lineWriters;
};

template <class Src, class Dst, bool f1, bool f2, bool f3, bool f4, bool f5, bool f6>
void RenderPath::mapLine(int image, int y, int x0, int x1, _t2DR* coords, tmapLineInfo* info)
{
    RenderImage& entry = (*info->images)[size_t(image)];
    render_detail::LineSource src;
    if constexpr (f1 || f6)
        src = render_detail::lineSource(entry);
    RenderDestination* dest = info->destination;
    const int line = y + info->yOffset;
    Dst* pixels = reinterpret_cast<Dst*>(dest->getLine(line, false));
    bool drawn = false;
    if (pixels && x0 < x1) {
        Dst* row = pixels + info->xOffset;
        const Dst& bg = LineDestination<Dst>::background(*info);
        using namespace render_detail;
        switch (info->blendMethod) {
        case blendFill:
            drawn = writeSpan<Src, Dst, f1, f2, f3, f4, f5, f6, -1>(entry, src, bg, row, x0, x1, coords);
            break;
        case blendCopy:
            drawn = writeSpan<Src, Dst, f1, f2, f3, f4, f5, f6, blendCopy>(entry, src, bg, row, x0, x1, coords);
            break;
        case blendAverage:
            drawn = writeSpan<Src, Dst, f1, f2, f3, f4, f5, f6, blendAverage>(entry, src, bg, row, x0, x1, coords);
            break;
        case blendOver:
            drawn = writeSpan<Src, Dst, f1, f2, f3, f4, f5, f6, blendOver>(entry, src, bg, row, x0, x1, coords);
            break;
        case blendOpaqueWins:
            drawn = writeSpan<Src, Dst, f1, f2, f3, f4, f5, f6, blendOpaqueWins>(entry, src, bg, row, x0, x1,
                                                                                   coords);
            break;
        default:
            // Samples are taken but nothing is combined; backgrounds only.
            drawn = writeSpan<Src, Dst, f1, f2, f3, f4, f5, f6, 99>(entry, src, bg, row, x0, x1, coords);
            break;
        }
    }
    dest->unlockLine(line);
    if (drawn && entry.streamed) {
        std::lock_guard<std::mutex> lock(Multithreading::csn[1]);
        if (entry.lastMappedLine < y)
            entry.lastMappedLine = y;
    }
}

} // namespace kvl
