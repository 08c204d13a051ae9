// The twelve resampling kernels as a table over the interpolation mode: each
// mode's per-axis weights and alpha rule. Both image families build their
// kernel members from it, and tests walk it to cover every kernel.
#pragma once

#include "core/ImageTransform.h"
#include "resample/KernelFrame.h"
#include "resample/KernelWeights.h"

namespace kvl {
namespace resample_detail {

template <int mode>
struct KernelMode;

template <class W, AlphaRule rule>
struct KernelModeOf {
    using Weights = W;
    static constexpr AlphaRule alphaRule = rule;
    static constexpr int taps = W::taps;
};

// The 2-tap kernel takes the upper tap's alpha at a fraction of exactly 0.5.
template <> struct KernelMode<ipBilinear> : KernelModeOf<BilinearWeights, AlphaRule::nearestUpper> {};
template <> struct KernelMode<ipBicubic> : KernelModeOf<KeysWeights<KeysNormal>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipBicubicAlpha> : KernelModeOf<KeysWeights<KeysNormal>, AlphaRule::filtered> {};
template <> struct KernelMode<ipBicubicSharper> : KernelModeOf<KeysWeights<KeysSharper>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipBicubicSofter> : KernelModeOf<KeysWeights<KeysSofter>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSinc16> : KernelModeOf<LanczosWeights<4>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSinc36> : KernelModeOf<LanczosWeights<6>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSinc64> : KernelModeOf<LanczosWeights<8>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSinc256> : KernelModeOf<LanczosWeights<16>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSpline16> : KernelModeOf<SplineWeights<Spline16Table>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSpline36> : KernelModeOf<SplineWeights<Spline36Table>, AlphaRule::nearestLower> {};
template <> struct KernelMode<ipSpline64> : KernelModeOf<SplineWeights<Spline64Table>, AlphaRule::nearestLower> {};

} // namespace resample_detail
} // namespace kvl
