#include "blend/DistanceTransform.h"

namespace kvl::ZTRenderer::NFT_2 {

namespace {
// Stands for an infinite boundary of the envelope.
constexpr float kFar = 1e32f;

// Intersection of the parabolas rooted at q and p, in the precision the
// stored weights were made with: sums in float, halving and division in double.
inline float intersection(const float* f, int q, int p)
{
    const float fq = f[q] + float(q) * float(q);
    const float fp = f[p] + float(p) * float(p);
    return float(double(fq - fp) * 0.5 / double(q - p));
}
} // namespace

void DT_1D(int n, edt& e, float& minimum, float& maximum)
{
    const float* f = e.f;
    int32_t* v = e.v;
    float* z = e.z;
    v[0] = 0;
    z[0] = -kFar;
    z[1] = kFar;
    int k = 0;
    for (int q = 1; q < n; ++q) {
        float s = intersection(f, q, v[k]);
        // Inputs within [0, 1e32] keep s above -1e32, so k never drops below 0;
        // the guard only protects against a caller breaking that contract.
        while (s <= z[k] && k > 0) {
            --k;
            s = intersection(f, q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kFar;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < float(q))
            ++k;
        const float dq = float(q - v[k]);
        const float value = dq * dq + f[v[k]];
        e.d[q] = value;
        if (minimum > value)
            minimum = value;
        if (value > maximum)
            maximum = value;
    }
}

} // namespace kvl::ZTRenderer::NFT_2
