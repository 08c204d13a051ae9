/*
 * Builds the tables that carry pixel values through a shared camera response: value to irradiance,
 * division by a divisor worked out per photo, back to a value, then a stretch between black and
 * white levels. The 8-bit fill, the 16-bit fill and the conversion each rebuild the static
 * response arrays first, so two of them must not overlap. The conversion draws the old gamma
 * curve, tries a fixed series of factors through the response and keeps the closest one. It
 * settles the project-wide factor before the per-photo ones, because those are searched on top of
 * it.
 */
#include "singlerow/OldSRExposureCorrection.h"

#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/ProjectFileStitchAccess.h"
#include "project/ProjectFileStream.h"

#include <algorithm>
#include <cmath>

namespace kvl::singlerow {

double OldSRExposureCorrection::inv_emor_lut[kLutSize];
double OldSRExposureCorrection::emor_lut[kLutSize];

namespace {

// Below this a divisor would turn the response upside down or blow it up:
// stored settings can make it 0 or negative (a zero factor, a zero gamma at
// full strength), which would index entry 0 with NaN.
constexpr double kMinDivisor = 1e-6;
// The factors both searches try: 2^(0.025 u - 2) for u below this.
constexpr int kSearchSteps = 160;
// Above any reachable score, since the mean of 256 byte differences is at most 255; the first
// candidate therefore replaces it.
constexpr double kNoScore = 1000000.0;

// A tiny positive divisor is raised to the minimum, so 1e-9 becomes 1e-6, while 0, negative, NaN
// and infinite values turn into 1, which leaves the irradiance unchanged.
double safeDivisor(double d) { return std::isfinite(d) && d > kMinDivisor ? d : (std::isfinite(d) && d > 0 ? kMinDivisor : 1.0); }

int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// NaN has to be caught first: it would pass through std::min and std::max unchanged, and the
// callers convert the result to int.
double clampD(double v, double lo, double hi) { return std::isnan(v) ? lo : std::min(std::max(v, lo), hi); }

// One 8-bit table through the response with divisor d and levels B < W.
void fillTable8(uint8_t out[256], double d, int black, int white)
{
    using T = OldSRExposureCorrection;
    d = safeDivisor(d);
    // levels() keeps white at least one above black, so this never divides by zero. Levels 10 and
    // 235 give 255 / 225 = 1.133, and a response value of 0.5 then becomes (127.5 - 10) * 1.133,
    // rounded to 133.
    const double scale = 255.0 / double(white - black);
    for (int i = 0; i < 256; ++i) {
        const double y = T::lookup(T::inv_emor_lut, i / 255.0) / d;
        const double t = T::lookup(T::emor_lut, y);
        const double u = clampD((t * 255.0 - black) * scale, 0.0, 255.0);
        out[i] = uint8_t(int(u + 0.5));
    }
}

} // namespace

double divisorOf(const SRExposureSettings& s, const InputImage& img)
{
    const _panoconfig& c = *s.config;
    const double p = c.expCorrAmount / 100.0;
    // At amount 50 and factor 0.5 this is 0.5 + 0.25 = 0.75; at amount 0 it is 1 and the automatic
    // factor has no effect.
    const double shape = c.expCorr ? (1.0 - p) + p * c.autoExposureFactor : 1.0;
    // An overallEV of 80 gives 2, which halves the divisor and so doubles the irradiance.
    const double e = std::pow(2.0, c.overallEV / 80.0);
    const ZTRegistration::ExposureCorrection* x = img.projection.exposure;
    const double v = c.expMatch ? s.matchWeight : 0.0;
    // The stored factor counts only while the working copy is marked as matched; otherwise 1
    // stands in, and the weight below then changes nothing.
    const double q = x && img.workImage && img.workImage->srState.expMatched ? x->exposure : 1.0;
    const double brightness = x ? x->gain2 : 1.0;
    return shape * (1.0 / e) * brightness * ((1.0 - v) + q * v);
}

namespace {

int score(const uint8_t a[256], const uint8_t b[256])
{
    int sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum;
}

// The factor 1/F of the candidate table closest to target, where candidate
// u uses the divisor base / F, F = 2^(0.025 u - 2).
double searchFactor(const uint8_t target[256], double base, int black, int white)
{
    double best = kNoScore, found = 1.0;
    uint8_t candidate[256];
    for (int u = 0; u < kSearchSteps; ++u) {
        // Runs from 0.25 at u = 0 through 1 at u = 80 to about 3.93 at u = 159. On equal scores
        // the strict comparison below keeps the earlier, smaller f.
        const double f = std::pow(2.0, 0.025 * u - 2.0);
        fillTable8(candidate, base / f, black, white);
        const double sc = score(candidate, target) / 256.0;
        if (sc < best) {
            best = sc;
            found = 1.0 / f;
        }
    }
    return found;
}

} // namespace

_matchinfo _matchinfo::fromRecord(const OldExposureRecord& r)
{
    _matchinfo m;
    m.brightness = getField<int32_t>(r.data(), 0);
    m.strength = getField<int32_t>(r.data(), 4);
    m.inBlack = getField<int32_t>(r.data(), 8);
    m.inWhite = getField<int32_t>(r.data(), 12);
    m.outBlack = getField<int32_t>(r.data(), 16);
    m.outWhite = getField<int32_t>(r.data(), 20);
    m.gamma = getField<double>(r.data(), 24);
    return m;
}

double OldSRExposureCorrection::lookup(const double* table, double x)
{
    // Written as a negation so that NaN lands here too and gets the first entry, while 1 and above
    // get the last.
    if (!(x < 1.0))
        return std::isnan(x) ? table[0] : table[kLutSize - 1];
    if (x <= 0.0)
        return table[0];
    const double at = x * (kLutSize - 1);
    // The limit keeps entry n + 1 inside the table. For x = 0.5 the position is 511.5, halfway
    // between entries 511 and 512.
    const int n = std::min(int(at), kLutSize - 2);
    return table[n] + (table[n + 1] - table[n]) * (at - n);
}

void OldSRExposureCorrection::rebuildResponse()
{
    const double* coeff = ZTRegistration::ExposureCorrection::default_emor;
    ZTRegistration::InvEMoR::createInvEMoRLut(inv_emor_lut, coeff);
    ZTRegistration::InvEMoR::createInvEMoRLut(inv_emor_lut, emor_lut, coeff, 0);
}

void OldSRExposureCorrection::levels(const _panoconfig& c, int& black, int& white)
{
    black = 0;
    white = 255;
    if (!c.expCorr)
        return;
    const int b = clampInt(c.autoBlackLevel, 0, 254);
    const int w = clampInt(c.autoWhiteLevel, 1, 255);
    const int bb = b < w ? b : w - 1;
    const int p = clampInt(int(clampD(c.expCorrAmount, -1e9, 1e9)), 0, 100);
    // With amount 50, levels 10 and 235 become 5 and 245. The two numerators differ by at least
    // 100, so black stays below white after the integer division.
    black = (bb * p + 50) / 100;
    white = ((100 - p) * 255 + w * p + 50) / 100;
}

void OldSRExposureCorrection::updateImgLUTsOld(const SRExposureSettings& s, std::vector<InputImage*>& images)
{
    // Flags are cleared first, so that a photo skipped by the second loop is not left with an
    // outdated table marked valid.
    for (InputImage* img : images)
        if (img && img->workImage)
            img->workImage->srState.lutValid = false;
    rebuildResponse();
    int black, white;
    levels(*s.config, black, white);
    for (InputImage* img : images) {
        if (!img || !img->workImage || !img->projection.exposure)
            continue;
        img->workImage->srState.lutValid = true;
        fillTable8(img->workImage->srState.lut, divisorOf(s, *img), black, white);
    }
}

void OldSRExposureCorrection::fillImgLUT_16(const SRExposureSettings& s, InputImage* img, uint16_t* table)
{
    rebuildResponse();
    int black, white;
    levels(*s.config, black, white);
    // Levels 0 and 255 give 127 and 65407 here, the same pair as without correction; their
    // distance of 65280 makes the scale below exactly 1.
    const double b16 = s.config->expCorr ? black * 256 + 127 : 127;
    const double w16 = s.config->expCorr ? white * 256 + 127 : 65407;
    if (!img || !img->projection.exposure || !table)
        return;
    if (img->workImage)
        img->workImage->srState.lutValid = true;
    const double d = safeDivisor(divisorOf(s, *img));
    const double scale = 65280.0 / (w16 - b16);
    for (int i = 0; i < 65536; ++i) {
        const double y = lookup(inv_emor_lut, i / 65535.0) / d;
        const double t = lookup(emor_lut, y);
        const double u = clampD((t * 65535.0 - b16) * scale, 0.0, 65535.0);
        table[i] = uint16_t(int(u + 0.5));
    }
}

void OldSRExposureCorrection::oldCurve(uint8_t out[256], int bi, int wi, int bo, int wo, double d0, double e,
                                       bool outputLevels)
{
    // Brightness pulls the gamma towards 0.4 at -100 and towards 3 at +100. With d0 = 1 and e = 50
    // the result is (50 + 150) / 100 = 2.
    double d = d0;
    if (e < 0)
        d = ((e + 100.0) * d0 - 0.4 * e) / 100.0;
    else if (e > 0)
        d = ((100.0 - e) * d0 + 3.0 * e) / 100.0;
    if (!(std::isfinite(d) && d > 0.0))
        d = 1.0;
    bi = clampInt(bi, 0, 254);
    wi = clampInt(wi, 1, 255);
    bo = clampInt(bo, 0, 254);
    wo = clampInt(wo, 1, 255);
    if (bi >= wi)
        bi = wi - 1;
    if (bo >= wo)
        bo = wo - 1;
    for (int i = 0; i < 256; ++i) {
        const double h = (i - bi) * (255.0 / (wi - bi));
        // Taking the sign of h keeps the base of the power non-negative. Inputs below the black
        // level give a negative g, which the clamp at the end turns into the lowest output.
        const double c = h >= 0 ? 255.0 : -255.0;
        const int g = int(c * std::pow(h / c, 1.0 / d) + 0.5);
        if (outputLevels)
            out[i] = uint8_t(int(clampD(g * double(wo - bo) / 255.0 + bo, 0.0, 255.0)));
        else
            out[i] = uint8_t(clampInt(g, 0, 255));
    }
}

void OldSRExposureCorrection::convertOldGammaToEmoRExposure(const SRExposureSettings& s,
                                                           std::vector<InputImage*>& images,
                                                           const std::vector<_matchinfo>& records)
{
    _panoconfig& c = *s.config;
    // The global old curve from the settings as the old file meant them.
    uint8_t old[256];
    {
        const int p = int(clampD(c.expCorrAmount, -1e9, 1e9));
        double d0 = 1.0;
        int bi = 0, wi = 255;
        if (c.expCorr) {
            d0 = ((100 - p) + p * c.autoExposureFactor) / 100.0;
            bi = int((int64_t(c.autoBlackLevel) * p + 50) / 100);
            wi = int((int64_t(100 - p) * 255 + int64_t(c.autoWhiteLevel) * p + 50) / 100);
        }
        oldCurve(old, bi, wi, 0, 255, d0, c.overallEV, false);
    }
    rebuildResponse();
    // Read before the configuration changes: at amount 50 a stored black level of 10 counts as 5
    // here, but as 10 once the amount is set to 100 below.
    int black, white;
    levels(c, black, white);
    // With the amount at 100, divisorOf takes this factor over unmixed, so the configuration
    // reproduces the curve found here.
    const double global = searchFactor(old, 1.0, black, white);
    c.expCorr = true;
    c.overallEV = 0.0;
    c.expCorrAmount = 100.0;
    c.autoExposureFactor = global;
    // The converted global curve, still with the levels from before.
    uint8_t converted[256];
    fillTable8(converted, global, black, white);

    for (size_t j = 0; j < images.size() && j < records.size(); ++j) {
        InputImage* img = images[j];
        if (!img || !img->workImage)
            continue;
        const _matchinfo& r = records[j];
        // An unmatched photo keeps full-range levels and gamma 1, but its brightness from the
        // record still shapes the curve.
        const bool neutral = !c.expMatch || !img->workImage->srState.expMatched;
        int bi = 0, wi = 255, bo = 0, wo = 255;
        double d0 = 1.0;
        if (!neutral) {
            const int64_t p = r.strength;
            bi = int((r.inBlack * p + 50) / 100);
            wi = int(((100 - p) * 255 + r.inWhite * p + 50) / 100);
            bo = int((r.outBlack * p + 50) / 100);
            wo = int(((100 - p) * 255 + r.outWhite * p + 50) / 100);
            d0 = ((100 - p) + p * r.gamma) / 100.0;
        }
        uint8_t curve[256];
        oldCurve(curve, bi, wi, bo, wo, d0, r.brightness / 100.0, true);
        // The photo's own curve comes first and the global one is applied to its output.
        for (uint8_t& v : curve)
            v = converted[v];
        // The search starts from the global divisor, so f holds just what the photo needs beyond
        // the project-wide factor.
        const double f = searchFactor(curve, global, black, white);
        if (img->projection.exposure)
            img->projection.exposure->exposure = f;
    }
}

void updateImgLUTs(PanoramaBase& doc)
{
    if (!doc.options)
        return;
    const SRExposureSettings s{&doc.options->config, doc.options->expMatchAmount};
    OldSRExposureCorrection::updateImgLUTsOld(s, doc.images);
}

void convertOldProjectExposure(PanoramaBase& doc, const ProjectRebuild& data)
{
    if (!doc.options || data.oldMatchRecords.empty())
        return;
    std::vector<_matchinfo> records;
    for (const OldExposureRecord& r : data.oldMatchRecords)
        records.push_back(_matchinfo::fromRecord(r));
    // The settings point into the document's own configuration, so the conversion edits it in
    // place; the tables are rebuilt afterwards from the new values.
    const SRExposureSettings s{&doc.options->config, doc.options->expMatchAmount};
    OldSRExposureCorrection::convertOldGammaToEmoRExposure(s, doc.images, records);
    doc.UpdateImgLUTs();
}

} // namespace kvl::singlerow
