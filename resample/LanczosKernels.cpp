// The Lanczos kernels of modes 5 to 8 (2, 3, 4 and 8 lobes). Their weights
// come from the tables built at start-up, at 1/1024-pixel phases.
#include "resample/KernelFrame.h"
#include "resample/KernelWeights.h"

namespace kvl {

using resample_detail::AlphaRule;
using resample_detail::LanczosWeights;

KVL_RESAMPLE_KERNEL(sinc16Interpolator, LanczosWeights<4>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(sinc36Interpolator, LanczosWeights<6>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(sinc64Interpolator, LanczosWeights<8>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(sinc256Interpolator, LanczosWeights<16>, AlphaRule::nearestLower)

} // namespace kvl
