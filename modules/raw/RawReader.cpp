/*
 * Reads a camera file in two phases: opening it yields size, EXIF values and colour profile, and
 * the costly decoding follows just when the sink wants pixels. readRaw turns the record's options
 * into libraw parameters, fills the record, then develops the picture and stores it row by row.
 * One OutputSpace entry drives both libraw's conversion and the profile from spaceProfile, so
 * pixels and profile agree.
 */
#include "modules/raw/RawFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

#include <lcms2.h>
#include <libraw/libraw.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace kvl::io {

namespace {

// libraw's development stages reported as one progress of this many steps.
constexpr int32_t kProgressSteps = 100;

// The stage's bit position gives the coarse progress, the iteration the part up to the next stage.
// Stage 0x20 is position 5, so 5 * 100 / 32 = 15, and iteration 2 of 4 adds 2 * 3 / 4 = 1. A
// nonzero return would make libraw cancel.
int progressBridge(void* data, LibRaw_progress stage, int iteration, int expected)
{
    const _FormatRecord* r = static_cast<const _FormatRecord*>(data);
    // Stages are single bits in processing order.
    int step = 0;
    for (unsigned s = unsigned(stage); s > 1; s >>= 1)
        ++step;
    int32_t done = int32_t(step * kProgressSteps / 32);
    if (expected > 0)
        done += int32_t(iteration * (kProgressSteps / 32) / expected);
    progress(r, std::min(done, kProgressSteps - 1), kProgressSteps);
    return 0; // go on
}

// Grows a power-of-ten denominator until the scaled value is within 1e-4 of a whole number, which
// absorbs float noise: 2.8 is 0.2 off at 1 and settles at 28/10. Zero, NaN and values above a
// million give 0/1.
uint32_t pairOf(double v, uint32_t* den)
{
    *den = 1;
    if (!(v > 0.0) || v > 1e6)
        return 0;
    while (*den < 1000000 && std::fabs(v * *den - std::round(v * *den)) > 1e-4)
        *den *= 10;
    return uint32_t(std::lround(v * *den));
}

// Needs the header parsed by open_file, but not unpack. A value that is empty or zero gets no
// entry.
void collectExif(const LibRaw& raw, std::vector<ExifEntry>& out)
{
    const libraw_data_t& d = raw.imgdata;
    if (d.idata.make[0])
        out.push_back(asciiEntry(exifMain, 271, d.idata.make));
    if (d.idata.model[0])
        out.push_back(asciiEntry(exifMain, 272, d.idata.model));
    if (d.other.timestamp > 0) {
        char text[32];
        std::tm t = {};
        time_t stamp = d.other.timestamp;
        // The reentrant form, since localtime's shared buffer would mix up loads on several
        // threads.
        localtime_r(&stamp, &t);
        std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &t);
        out.push_back(asciiEntry(exifSub, 36867, text));
    }
    uint32_t pair[2];
    // 0.004 s becomes 1/250, while 2.5 s goes through pairOf to 25/10.
    if (d.other.shutter > 0) {
        // Exposure times below a second read best as 1/n.
        if (d.other.shutter < 1.0)
            pair[0] = 1, pair[1] = uint32_t(std::lround(1.0 / d.other.shutter));
        else
            pair[0] = pairOf(d.other.shutter, &pair[1]);
        out.push_back(rationalEntry(exifSub, 33434, pair, 1));
    }
    if (d.other.aperture > 0) {
        pair[0] = pairOf(d.other.aperture, &pair[1]);
        out.push_back(rationalEntry(exifSub, 33437, pair, 1));
    }
    // The entry holds 16 bits, so a larger ISO is left out rather than wrapped.
    if (d.other.iso_speed > 0 && d.other.iso_speed < 65536)
        out.push_back(shortEntry(exifSub, 34855, uint16_t(d.other.iso_speed)));
    if (d.other.focal_len > 0) {
        pair[0] = pairOf(d.other.focal_len, &pair[1]);
        out.push_back(rationalEntry(exifSub, 37386, pair, 1));
    }
    if (d.lens.FocalLengthIn35mmFormat > 0)
        out.push_back(shortEntry(exifSub, 41989, uint16_t(d.lens.FocalLengthIn35mmFormat)));
    if (d.lens.Lens[0])
        out.push_back(asciiEntry(exifSub, 42036, d.lens.Lens));
}

// The output spaces of development: the tone curve libraw applies and, for
// the wide spaces, the primaries of the profile handed to the program, so
// that the developed pixels are never taken for sRGB.
struct OutputSpace {
    int libraw;          // libraw's output_color
    double power;        // gamm[0] is 1 / power
    double toeSlope;     // gamm[1]; 0 for a pure power curve
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    const char* description;
};
// The null description makes readRaw skip the profile, so these primaries stay unused.
const OutputSpace kSrgb = {1, 2.4, 12.92, {0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}},
                           nullptr};
// The toe must stay 0 here: spaceProfile writes a pure power curve, and libraw has to apply the
// same one.
const OutputSpace kAdobe = {2, 563.0 / 256.0, 0.0, {0.3127, 0.3290, 1.0},
                            {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, "AdobeRGB-compatible (Zentrel)"};
const OutputSpace kProPhoto = {4, 1.8, 0.0, {0.3457, 0.3585, 1.0},
                               {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                               "ProPhoto RGB (Zentrel)"};

const OutputSpace& outputSpace(int32_t code)
{
    return code == 2 ? kAdobe : code == 4 ? kProPhoto : kSrgb;
}

// An ICC profile of a wide output space, built with Little CMS.
std::vector<uint8_t> spaceProfile(const OutputSpace& space)
{
    std::vector<uint8_t> bytes;
    cmsToneCurve* curve = cmsBuildGamma(nullptr, space.power);
    if (!curve)
        return bytes;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&space.white, &space.primaries, curves);
    // The profile keeps its own copy of the curve, so it is freed before the result is tested and
    // no return path leaks it.
    cmsFreeToneCurve(curve);
    if (!profile)
        return bytes;
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    if (text) {
        cmsMLUsetASCII(text, "en", "US", space.description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    // The first call, without a buffer, asks for the size; the second writes. An empty result
    // means failure, and readRaw then delivers no profile.
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

bool readRaw(_FormatRecord* r)
{
    std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
    if (!raw)
        return false;
    libraw_output_params_t& p = raw->imgdata.params;
    // Created before the file is opened because the target's depth decides output_bps.
    LineSink sink(r);
    p.output_bps = sink.sixteenBit() ? 16 : 8;
    p.use_camera_wb = r->rawCameraWB ? 1 : 0;
    p.use_auto_wb = r->rawAutoWB ? 1 : 0;
    // Zero, 100 and beyond, and NaN fall back to the neutral 1.0.
    p.bright = r->rawBrightness > 0.0 && r->rawBrightness < 100.0 ? float(r->rawBrightness) : 1.0f;
    const OutputSpace& space = outputSpace(r->rawColorSpace);
    p.output_color = space.libraw;
    p.gamm[0] = 1.0 / space.power;
    p.gamm[1] = space.toeSlope;
    if (raw->open_file(filePath(r).c_str()) != LIBRAW_SUCCESS)
        return false;
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    int32_t w = s.width, h = s.height;
    // Bit 4 of flip marks a quarter turn, so 6000 x 4000 with flip 6 is announced as 4000 x 6000.
    if (s.flip & 4)
        std::swap(w, h);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    r->width = w;
    r->height = h;
    r->filePixelType = sink.sixteenBit() ? 4096 : 4;
    r->loaderValueA = p.output_bps;
    r->loaderValueB = raw->imgdata.idata.colors;
    r->xResolution = r->yResolution = kFormatDpi72;
    std::vector<ExifEntry> exif;
    collectExif(*raw, exif);
    deliverExif(r, exif);
    // The pixels are in the chosen output space: a wide space travels with
    // its profile. An sRGB development needs none.
    if (space.description) {
        std::vector<uint8_t> profile = spaceProfile(space);
        if (!profile.empty())
            deliverIcc(r, profile.data(), uint32_t(profile.size()));
    }
    // A caller that wants just the header stops here, before any decoding.
    if (!sink.wanted())
        return true;

    raw->set_progress_handler(progressBridge, r);
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image)
        return false;
    // The image is libraw's allocation and must go back through dcraw_clear_mem, on the early
    // returns too.
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> hold(image, LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || (image->colors != 3 && image->colors != 1) ||
        (image->bits != 8 && image->bits != 16))
        return false;
    // The developed size replaces the one announced from the header, since the rows below follow
    // it.
    r->width = image->width;
    r->height = image->height;
    const size_t rowBytes = size_t(image->width) * image->colors * (image->bits / 8);
    // Rows are packed without padding; a shorter buffer would let the loop read past its end.
    if (size_t(image->data_size) < rowBytes * image->height)
        return false;
    for (int32_t y = 0; y < int32_t(image->height); ++y) {
        sink.store(y, image->data + rowBytes * size_t(y), image->bits, image->colors, image->width);
        progress(r, y + 1, image->height);
    }
    return true;
}

} // namespace kvl::io
