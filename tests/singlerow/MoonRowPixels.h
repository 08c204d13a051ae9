// What the single-row aligner tests share about the sample row in the test
// data: its folder, the true focal length in pixels and in millimetres on the
// 36 x 24 mm sensor the warps assume (diagonal 1000 px over 43.267 mm), and
// a reload source that brings back the unwarped pixels the focal estimates
// warp.
#pragma once

#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "singlerow/OldSingleRowAlign.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace zentrel_test {

const std::string kMoonRow = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
constexpr double kTrueFocalPx = 768.392851;
const double kTrueFocalMm = kTrueFocalPx * std::hypot(36.0, 24.0) / 1000.0;

// Keeps each photo's unwarped pixels for the focal estimate to restore.
struct KeptPixels : kvl::singlerow::UnwarpedSource {
    std::map<kvl::PanoImage*, std::unique_ptr<kvl::PanoImage>> kept;
    void keep(kvl::PanoImage* img) { kept[img].reset(new kvl::PanoImage(img)); }
    bool reloadUnwarped(kvl::PanoImage* img) override
    {
        auto it = kept.find(img);
        if (it == kept.end())
            return false;
        kvl::tImageScale::resizeCopy(it->second.get(), img);
        return true;
    }
};

} // namespace zentrel_test
