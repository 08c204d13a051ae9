/*
 * Writes small synthetic photos with libjpeg and builds matching ICC profiles with lcms2. The
 * picture is computed from pixel position and shade alone, so equal settings give equal pixels. A
 * photo is first encoded whole and its file closed; damage is then applied to the bytes on disk,
 * with shortening before the change to the second scan.
 */
#include "support/GeneratedJpeg.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <lcms2.h>

namespace testsupport {

std::vector<uint8_t> rgbTestProfile(double gamma, double redX)
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{redX, 0.33, 1.0}, {0.22, 0.70, 1.0}, {0.15, 0.07, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // All three channels share one curve object, which is why it is freed once below.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // Called without a buffer, this only reports the size needed; the second call fills the bytes.
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsFreeToneCurve(curve);
    cmsCloseProfile(p);
    return bytes;
}

namespace {

// Makes the second start-of-scan marker name a spectral range no scan may
// have (up to coefficient 64 of 0 .. 63).
bool refuseSecondScan(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    int seen = 0;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        // The count rises only when both marker bytes match, so the first scan is passed over and
        // stays decodable.
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xDA || ++seen < 2) continue;
        const size_t components = bytes[i + 4];
        // After the marker come two length bytes, the component count at i + 4, two bytes per
        // component, then the start and end of the spectral range. With one component the end is
        // at i + 8.
        const size_t se = i + 5 + 2 * components + 1;
        if (se >= bytes.size()) return false;
        bytes[se] = 64;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    }
    return false;
}

} // namespace

bool writeGeneratedJpeg(const std::string& path, const GeneratedJpeg& photo)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo = {};
    jpeg_error_mgr err = {};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(photo.width);
    cinfo.image_height = JDIMENSION(photo.height);
    cinfo.input_components = photo.grey ? 1 : 3;
    cinfo.in_color_space = photo.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // A baseline file made with these defaults has one scan, so refusing a second one needs
    // progressive mode.
    if (photo.progressive || photo.failsPastHeader) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg takes the profile only after compression has started and before the first scanline.
    if (!photo.icc.empty()) jpeg_write_icc_profile(&cinfo, photo.icc.data(), unsigned(photo.icc.size()));
    std::vector<uint8_t> row(size_t(photo.width) * 3);
    // Dividing by the last index lets the gradient reach 255 at the far edge; the minimum of 1
    // avoids division by zero for a single column or row.
    const int w = photo.width > 1 ? photo.width - 1 : 1, h = photo.height > 1 ? photo.height - 1 : 1;
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            const int detail = ((x / 3) ^ (y / 5)) & 1 ? 40 : 0;
            // Sums past 255 wrap: with width 64 and shade 0, x = 63 and y = 0 give 255 + 40 = 295,
            // stored as 39.
            const uint8_t r = uint8_t((x * 255 / w + detail + photo.shade) & 255);
            const uint8_t g = uint8_t((y * 255 / h) ^ (x & 15));
            const uint8_t b = uint8_t(128 + 100 * ((x + y) % 7 == 0) - photo.shade / 2);
            if (photo.grey)
                row[size_t(x)] = uint8_t((r + g + b) / 3);
            else
                row[3 * size_t(x)] = r, row[3 * size_t(x) + 1] = g, row[3 * size_t(x) + 2] = b;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    // The file must be closed by now so that its full size is on disk; 1000 bytes become 600.
    if (photo.cutShort) std::filesystem::resize_file(path, std::filesystem::file_size(path) * 3 / 5);
    if (photo.failsPastHeader) return refuseSecondScan(path);
    return true;
}

} // namespace testsupport
