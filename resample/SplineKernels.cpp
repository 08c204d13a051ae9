// The cubic spline kernels of modes 9 to 11 (4, 6 and 8 taps per axis).
#include "resample/KernelFrame.h"
#include "resample/KernelWeights.h"

namespace kvl {

using resample_detail::AlphaRule;
using resample_detail::Spline16Table;
using resample_detail::Spline36Table;
using resample_detail::Spline64Table;
using resample_detail::SplineWeights;

KVL_RESAMPLE_KERNEL(spline16Interpolator, SplineWeights<Spline16Table>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(spline36Interpolator, SplineWeights<Spline36Table>, AlphaRule::nearestLower)
KVL_RESAMPLE_KERNEL(spline64Interpolator, SplineWeights<Spline64Table>, AlphaRule::nearestLower)

} // namespace kvl
