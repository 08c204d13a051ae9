// The polynomial kernels of modes 0 to 4: bilinear, the three Keys cubics and
// the Keys cubic that filters alpha. Their weights are evaluated per sample.
#include "resample/KernelFrame.h"
#include "resample/KernelWeights.h"

namespace kvl {

using resample_detail::AlphaRule;
using resample_detail::BilinearWeights;
using resample_detail::KeysNormal;
using resample_detail::KeysSharper;
using resample_detail::KeysSofter;
using resample_detail::KeysWeights;

// The 2-tap kernel takes the upper tap's alpha at a fraction of exactly 0.5.
KVL_RESAMPLE_KERNEL(bilinearInterpolator, BilinearWeights, AlphaRule::nearestUpper)
KVL_RESAMPLE_KERNEL(bicubicNormalInterpolator, KeysWeights<KeysNormal>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(pixelBilinearAlphaRGBAi, KeysWeights<KeysNormal>, AlphaRule::filtered)
KVL_RESAMPLE_KERNEL(bicubicSharperInterpolator, KeysWeights<KeysSharper>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(bicubicSofterInterpolator, KeysWeights<KeysSofter>, AlphaRule::nearestLower)

} // namespace kvl
