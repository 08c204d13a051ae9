// The cubic spline kernels of modes 9 to 11 (4, 6 and 8 taps per axis).
#include "core/StreamImage.h"
#include "resample/KernelModes.h"

namespace kvl {

KVL_RESAMPLE_KERNEL(spline16Interpolator, ipSpline16)
KVL_RESAMPLE_KERNEL(spline36Interpolator, ipSpline36)
KVL_RESAMPLE_KERNEL(spline64Interpolator, ipSpline64)

} // namespace kvl
