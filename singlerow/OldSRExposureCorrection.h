// kvl::singlerow::OldSRExposureCorrection: the single-row pipeline's tone
// model. Every photo's pixels pass through a table before they are blended:
// a fixed camera response, a project-wide factor with black and white
// levels, a brightness offset in 1/80 stops and the per-photo factor of the
// neighbour exposure matching. The 8-bit tables live in the working copies'
// single-row state; 16-bit tables are filled for a render on request.
// Also converts the gamma-and-levels settings of project files written
// before the response model into it.
//
// The response tables are process-wide and rewritten by every call: run one
// operation of this class at a time, on one thread.
#pragma once

#include "project/ProjectFileRecords.h"

#include <cstdint>
#include <vector>

namespace kvl {

class InputImage;
class InputImages;
class PanoramaBase;
struct _panoconfig;
struct ProjectRebuild;

namespace singlerow {

// The old per-photo tone settings at the start of an old match record.
struct _matchinfo {
    int32_t brightness = 0; // hundredths of the -100..100 scale
    int32_t strength = 100; // percent
    int32_t inBlack = 0, inWhite = 255, outBlack = 0, outWhite = 255;
    double gamma = 1.0;

    // Reads the values from a stored 288-byte record as the file has it.
    static _matchinfo fromRecord(const OldExposureRecord& record);
};

// The project's exposure settings the model reads: the configuration and
// the matching weight (0: none of the matched factors, 1: all of them).
struct SRExposureSettings {
    _panoconfig* config;
    double matchWeight;
};

// The divisor the model applies to one photo's irradiance: the automatic
// correction's share, the overall brightness, the photo's own brightness and
// its matched factor weighted by the matching strength. A photo without an
// exposure model counts with brightness and matched factor 1. The exposure
// page shows -log2 of it.
double divisorOf(const SRExposureSettings& s, const InputImage& img);

class OldSRExposureCorrection {
public:
    static constexpr int kLutSize = 1024;
    static double inv_emor_lut[kLutSize]; // photo value n/1023 to irradiance
    static double emor_lut[kLutSize];     // irradiance n/1023 to photo value

    // Rebuilds the 8-bit tables of every photo with a working copy and an
    // exposure correction; others get their table-valid flag cleared.
    static void updateImgLUTsOld(const SRExposureSettings& s, std::vector<InputImage*>& images);
    // Fills 65536 entries for one photo; a null photo or one without an
    // exposure correction leaves the table untouched.
    static void fillImgLUT_16(const SRExposureSettings& s, InputImage* image, uint16_t* table);
    // Converts an old project's gamma-and-levels settings into the model:
    // rewrites the configuration's exposure fields and every photo's
    // exposure factor. records[j] belongs to images[j]; photos beyond the
    // records are left alone.
    static void convertOldGammaToEmoRExposure(const SRExposureSettings& s, std::vector<InputImage*>& images,
                                              const std::vector<_matchinfo>& records);

    // The black and white levels of the current model, 0 <= B < W <= 255.
    static void levels(const _panoconfig& c, int& black, int& white);
    // The old tone curve with output levels (outputLevels false: the global
    // curve, clamped g). A combined gamma that is not positive and finite
    // has no power to form: that curve is the identity's gamma (1).
    static void oldCurve(uint8_t out[256], int inBlack, int inWhite, int outBlack, int outWhite, double gamma,
                         double brightness, bool outputLevels);
    // Table lookup with linear interpolation between entries.
    static double lookup(const double* table, double x);
    static void rebuildResponse();
};

// The document side: the options and images of a single-row document.
// Rebuilds every working copy's 8-bit table.
void updateImgLUTs(PanoramaBase& doc);
// A loaded file below the response model's version: converts its old
// records (one per list entry) and rebuilds the tables. Nothing without
// records.
void convertOldProjectExposure(PanoramaBase& doc, const ProjectRebuild& data);

} // namespace singlerow
} // namespace kvl
