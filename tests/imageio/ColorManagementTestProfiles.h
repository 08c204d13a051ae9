// Real ICC profiles for the colour tests, built with the colour library from
// published primaries and tone curves, plus a lookup-table RGB profile and
// device links whose pipelines the library reduces to the lookup-table form.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace testprofiles {

struct ProfileCloser {
    void operator()(void* p) const
    {
        if (p) cmsCloseProfile(p);
    }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

inline Profile rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma, const wchar_t* name)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetWide(mlu, "en", "US", name);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    return Profile(p);
}

inline Profile srgb() { return Profile(cmsCreate_sRGBProfile()); }

// Adobe RGB (1998) compatible: D65, gamma 563/256.
inline Profile adobeRgb()
{
    return rgbProfile({0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                      563.0 / 256.0, L"Compatible with Adobe RGB (1998)");
}

// ProPhoto-like: ROMM primaries, D50, gamma 1.8.
inline Profile proPhoto()
{
    return rgbProfile({0.3457, 0.3585, 1.0},
                      {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8,
                      L"ProPhoto-like RGB");
}

inline std::vector<uint8_t> bytesOf(cmsHPROFILE p)
{
    cmsUInt32Number n = 0;
    if (!cmsSaveProfileToMem(p, nullptr, &n) || n == 0) return {};
    std::vector<uint8_t> bytes(n);
    cmsSaveProfileToMem(p, bytes.data(), &n);
    return bytes;
}

using Sampler = std::function<void(const double in[3], double out[3])>;

inline cmsInt32Number sampleThrough(const cmsUInt16Number in[], cmsUInt16Number out[],
                                    void* cargo)
{
    const Sampler& f = *static_cast<const Sampler*>(cargo);
    double i[3] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0}, o[3];
    f(i, o);
    for (int k = 0; k < 3; ++k) {
        double v = o[k] < 0 ? 0 : o[k] > 1 ? 1 : o[k];
        out[k] = cmsUInt16Number(v * 65535.0 + 0.5);
    }
    return TRUE;
}

// Curves (identity), a 3D grid sampled from f, curves (identity).
inline cmsPipeline* clutPipeline(const Sampler& f, int gridPoints)
{
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(gridPoints), 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleThrough, const_cast<Sampler*>(&f), 0);
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsFreeToneCurve(linear);
    return lut;
}

// An RGB -> RGB device link applying f.
inline Profile deviceLink(const Sampler& f)
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigLinkClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigRgbData);
    cmsSetHeaderRenderingIntent(p, INTENT_PERCEPTUAL);
    cmsPipeline* lut = clutPipeline(f, 17);
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    // Round trip through bytes so that the link is read as from a file.
    std::vector<uint8_t> bytes = bytesOf(p);
    cmsCloseProfile(p);
    return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

// An RGB display profile described by lookup tables (Lab connection space)
// instead of a matrix: sRGB with slightly lifted blues.
inline Profile lutRgb()
{
    Profile s = srgb();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(s.get(), TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_DBL, s.get(), TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(lab);
    // Lab in the v4 16-bit encoding as unit values: L / 100, (a + 128) / 255.
    Sampler forward = [&](const double in[3], double out[3]) {
        double rgb[3] = {in[0], in[1], in[2] * 0.9 + 0.05 * in[2] * in[2]};
        cmsCIELab l;
        cmsDoTransform(toLab, rgb, &l, 1);
        out[0] = l.L / 100.0;
        out[1] = (l.a + 128.0) / 255.0;
        out[2] = (l.b + 128.0) / 255.0;
    };
    Sampler backward = [&](const double in[3], double out[3]) {
        cmsCIELab l{in[0] * 100.0, in[1] * 255.0 - 128.0, in[2] * 255.0 - 128.0};
        double rgb[3];
        cmsDoTransform(fromLab, &l, rgb, 1);
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
    };
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigDisplayClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* a2b = clutPipeline(forward, 17);
    cmsPipeline* b2a = clutPipeline(backward, 17);
    cmsWriteTag(p, cmsSigAToB0Tag, a2b);
    cmsWriteTag(p, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetWide(mlu, "en", "US", L"Table RGB");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    std::vector<uint8_t> bytes = bytesOf(p);
    cmsCloseProfile(p);
    return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

} // namespace testprofiles
