// Project files as older versions wrote them, crafted section by section:
// the fixtures of the tests that load old files.
#pragma once

#include "imageio/LocationInformation.h"
#include "project/ProjectFileRecords.h"
#include "project/ProjectFileSections.h"
#include "project/ProjectFileStream.h"
#include "core/ImageLoadOptions.h"
#include "project/PanoramaOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zentrel_test {

using namespace kvl;
using Bytes = std::vector<uint8_t>;

// Old files: the sections as each version held them, level 0, with the photo
// a.jpg (120 x 90) stored by name.
inline Bytes craftFile(int v, int32_t storedWidth, uint8_t flagsB, size_t cutAtEnd, bool resize = false, int32_t resizeW = 0,
                int32_t resizeH = 0)
{
    ProjectOutStream o;
    pano_header h;
    h.version = uint8_t(v);
    h.level = 0;
    h.flagsB = flagsB;
    h.imageCount = 1;
    writeHeader(o, h);
    if (v >= 27)
        writeSettingsBlock(o, SettingsBlock());
    if (v >= 30) {
        LocationBlock location;
        location.latitude = 12.5;
        const auto* raw = reinterpret_cast<const uint8_t*>(&location);
        o.writeBytes(raw, v >= 37 ? 135 : 107);
    }
    if (v >= 11)
        o.writeDouble(0.5); // renderScale
    if (v >= 7) {
        o.writeInt32(1);
        o.writeDouble(0.0);
        o.writeDouble(0.0);
    }
    if (v >= 11)
        for (int32_t x : {1, 1, 0, 1})
            o.writeInt32(x);
    if (v >= 8) {
        o.writeInt32(0);
        o.writeZeros(32);
    }
    if (v >= 9) {
        o.writeInt32(0);
        o.writeZeros(72);
    }
    if (v >= 17) {
        o.writeDouble(20.0);
        o.writeInt32(0);
    }
    if (v >= 3)
        o.writeInt32(0);
    const char name[] = "a.jpg";
    o.writeBytes(name, sizeof name);
    if (v >= 28) {
        o.writeInt32(storedWidth);
        o.writeInt32(90);
        o.writeByte(0);
    }
    if (v >= 10) {
        const _RawLoadOptions raw;
        o.write(raw);
    }
    o.writeInt32(1); // a history of one quarter rotation or one resize
    if (!resize) {
        o.writeInt32(0);
        o.writeInt32(90);
    } else {
        o.writeInt32(3);
        o.writeInt32(resizeW);
        o.writeInt32(resizeH);
    }
    if (v >= 18)
        o.writeInt32(0);
    if (v >= 21)
        writeCircularCrop(o, _CircularCrop());
    if (v >= 34) {
        o.writeInt32(0);
        o.writeInt32(0);
    }
    Bytes b = o.bytes();
    b.resize(b.size() - std::min(cutAtEnd, b.size() - 16));
    return b;
}

// A stitched file from before the response model: the level-0 sections,
// the stitching configuration with gamma-and-levels settings, the photo's
// placement and its old match record.
inline Bytes craftOldStitchedFile(int v, const _panoconfig& config, const OldExposureRecord& record)
{
    Bytes b = craftFile(v, 120, 0, 0);
    // The header's level byte follows the version.
    pano_header h;
    std::memcpy(&h, b.data(), sizeof h);
    h.level = 2;
    ProjectOutStream head;
    writeHeader(head, h);
    const Bytes headBytes = head.bytes();
    std::copy(headBytes.begin(), headBytes.end(), b.begin());
    ProjectOutStream o;
    writeStitchConfig(o, config);
    o.writeInt32(0); // placement
    o.writeInt32(0);
    o.writeBytes(record.data(), record.size());
    const Bytes tail = o.bytes();
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The stitching configuration of an old gamma-and-levels project: gamma
// 1.4, levels 10 to 245, brightness -20, exposure matching on.
inline _panoconfig oldGammaConfig()
{
    _panoconfig config;
    config.expCorr = true;
    config.expCorrAmount = 100.0;
    config.autoExposureFactor = 1.4; // gamma
    config.autoBlackLevel = 10;
    config.autoWhiteLevel = 245;
    config.overallEV = -20.0; // brightness
    config.expMatch = true;
    return config;
}

// A photo's old match record: brightness +15, full strength, open levels
// and the given gamma.
inline OldExposureRecord oldMatchRecord(double gamma)
{
    OldExposureRecord record{};
    const int32_t fields[6] = {1500, 100, 0, 255, 0, 255};
    std::memcpy(record.data(), fields, sizeof fields);
    std::memcpy(record.data() + 24, &gamma, sizeof gamma);
    return record;
}

// Whether g is one of the factors the conversion searches, 2^-(0.025u - 2).
inline bool isSearchFactor(double g)
{
    for (int u = 0; u < 160; ++u)
        if (std::abs(g - 1.0 / std::pow(2.0, 0.025 * u - 2.0)) < 1e-12)
            return true;
    return false;
}

// oldGammaConfig converted into the response model: the levels kept, the
// brightness moved into a searched factor that brightens.
inline void expectConvertedOldGammaConfig(const _panoconfig& c)
{
    EXPECT_TRUE(c.expCorr);
    EXPECT_EQ(c.expCorrAmount, 100.0);
    EXPECT_EQ(c.overallEV, 0.0);
    EXPECT_EQ(c.autoBlackLevel, 10);
    EXPECT_EQ(c.autoWhiteLevel, 245);
    EXPECT_TRUE(isSearchFactor(c.autoExposureFactor)) << c.autoExposureFactor;
    EXPECT_LT(c.autoExposureFactor, 1.0) << "a gamma above 1 brightens";
}

} // namespace zentrel_test
