// The Lanczos kernels of modes 5 to 8 (2, 3, 4 and 8 lobes). Their weights
// come from the tables built at start-up, at 1/1024-pixel phases.
#include "core/StreamImage.h"
#include "resample/KernelModes.h"

namespace kvl {

KVL_RESAMPLE_KERNEL(sinc16Interpolator, ipSinc16)
KVL_RESAMPLE_KERNEL(sinc36Interpolator, ipSinc36)
KVL_RESAMPLE_KERNEL(sinc64Interpolator, ipSinc64)
KVL_RESAMPLE_KERNEL(sinc256Interpolator, ipSinc256)

} // namespace kvl
