#include "modules/raw/RawFormat.h"

#include "modules/common/ExifBlock.h"
#include "modules/common/ModuleSupport.h"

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

uint32_t pairOf(double v, uint32_t* den)
{
    *den = 1;
    if (!(v > 0.0) || v > 1e6)
        return 0;
    while (*den < 1000000 && std::fabs(v * *den - std::round(v * *den)) > 1e-4)
        *den *= 10;
    return uint32_t(std::lround(v * *den));
}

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
        localtime_r(&stamp, &t);
        std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &t);
        out.push_back(asciiEntry(exifSub, 36867, text));
    }
    uint32_t pair[2];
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

} // namespace

bool readRaw(_FormatRecord* r)
{
    std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
    if (!raw)
        return false;
    libraw_output_params_t& p = raw->imgdata.params;
    LineSink sink(r);
    p.output_bps = sink.sixteenBit() ? 16 : 8;
    p.use_camera_wb = r->rawCameraWB ? 1 : 0;
    p.use_auto_wb = r->rawAutoWB ? 1 : 0;
    p.bright = r->rawBrightness > 0.0 && r->rawBrightness < 100.0 ? float(r->rawBrightness) : 1.0f;
    p.output_color = r->rawColorSpace == 2 ? 2 : r->rawColorSpace == 4 ? 4 : 1;
    if (raw->open_file(filePath(r).c_str()) != LIBRAW_SUCCESS)
        return false;
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    int32_t w = s.width, h = s.height;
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
    if (raw->imgdata.color.profile && raw->imgdata.color.profile_length > 0)
        deliverIcc(r, static_cast<const uint8_t*>(raw->imgdata.color.profile), raw->imgdata.color.profile_length);
    if (!sink.wanted())
        return true;

    raw->set_progress_handler(progressBridge, r);
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image)
        return false;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> hold(image, LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || (image->colors != 3 && image->colors != 1) ||
        (image->bits != 8 && image->bits != 16))
        return false;
    r->width = image->width;
    r->height = image->height;
    const size_t rowBytes = size_t(image->width) * image->colors * (image->bits / 8);
    if (size_t(image->data_size) < rowBytes * image->height)
        return false;
    for (int32_t y = 0; y < int32_t(image->height); ++y) {
        sink.store(y, image->data + rowBytes * size_t(y), image->bits, image->colors, image->width);
        progress(r, y + 1, image->height);
    }
    return true;
}

} // namespace kvl::io
