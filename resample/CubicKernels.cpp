// The polynomial kernels of modes 0 to 4: bilinear, the three Keys cubics and
// the Keys cubic that filters alpha. Their weights are evaluated per sample.
#include "core/StreamImage.h"
#include "resample/KernelModes.h"

namespace kvl {

KVL_RESAMPLE_KERNEL(bilinearInterpolator, ipBilinear)
KVL_RESAMPLE_KERNEL(bicubicNormalInterpolator, ipBicubic)
KVL_RESAMPLE_KERNEL(pixelBilinearAlphaRGBAi, ipBicubicAlpha)
KVL_RESAMPLE_KERNEL(bicubicSharperInterpolator, ipBicubicSharper)
KVL_RESAMPLE_KERNEL(bicubicSofterInterpolator, ipBicubicSofter)

} // namespace kvl
