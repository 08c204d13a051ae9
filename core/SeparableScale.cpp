#include "core/SeparableScale.h"

#include "core/ImageData.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace kvl {

namespace {

// Fixed-point layout per sample type. Weights carry `precision` bits; a
// horizontally resampled value keeps `fraction` bits below the sample's unit,
// so that rounding between the passes costs far less than a level. 8-bit
// sums stay inside 31 bits (255 * 2^6 * 2^16 < 2^30); 16-bit ones use
// 64-bit sums.
template <class S>
struct Fixed;

template <>
struct Fixed<uint8_t> {
    using Sum = int32_t;
    static constexpr int precision = 16;
    static constexpr int fraction = 6;
    static constexpr int maxValue = 255;
};

template <>
struct Fixed<uint16_t> {
    using Sum = int64_t;
    static constexpr int precision = 20;
    static constexpr int fraction = 4;
    // 16-bit results stop at 65280, the lowest "no data" alpha.
    static constexpr int maxValue = 65280;
};

template <class Sum>
std::vector<Sum>& sumsOf(SeparableScale::Scratch& scratch)
{
    if constexpr (std::is_same_v<Sum, int32_t>)
        return scratch.sums8;
    else
        return scratch.sums16;
}

} // namespace

SeparableScale::Axis::Axis(int oldSize, int newSize, int precision)
    : first(size_t(newSize)), count(size_t(newSize))
{
    const int64_t one = int64_t(1) << precision;
    const int last = oldSize - 1;
    const double r = double(oldSize) / double(newSize);
    if (newSize >= oldSize) {
        taps = 2;
        weights.assign(size_t(newSize) * 2, 0);
        for (int i = 0; i < newSize; ++i) {
            // Result i sits at i * r of the source; past the last pair the
            // last sample is repeated.
            const double p = newSize == oldSize ? i : i * r;
            const int j = std::max(int(std::floor(p)), 0);
            const double t = std::max(0.0, p - j);
            int32_t* w = &weights[size_t(i) * 2];
            if (j >= last || newSize == oldSize) {
                first[i] = std::min(j, last);
                count[i] = 1;
                w[0] = int32_t(one);
            } else {
                first[i] = j;
                const int32_t w1 = int32_t(std::lround(t * double(one)));
                w[0] = int32_t(one - w1);
                w[1] = w1;
                count[i] = w1 == 0 ? 1 : 2;
            }
        }
        return;
    }

    // Box average: result i covers [i r, (i + 1) r) of the source: the rest
    // of its first sample, the whole samples inside, the covered part of the
    // last. Positions past the end read the last sample.
    taps = int(std::ceil(r)) + 2;
    weights.assign(size_t(newSize) * size_t(taps), 0);
    std::vector<double> share(static_cast<size_t>(taps));
    for (int i = 0; i < newSize; ++i) {
        const double start = i * r, end = (i + 1) * r;
        const int i0 = std::min(int(start), last);
        std::fill(share.begin(), share.end(), 0.0);
        int n = 0;
        auto add = [&](int k, double amount) {
            const int slot = std::min(k, last) - i0;
            share[size_t(slot)] += amount / r;
            n = std::max(n, slot + 1);
        };
        const int a = int(start), b = int(end);
        if (a == b) {
            add(a, end - start);
        } else {
            add(a, a + 1 - start);
            for (int k = a + 1; k < b; ++k) add(k, 1.0);
            if (end > b) add(b, end - b);
        }
        // Quantise the running sum rather than each share: every partial sum
        // is off by at most half a unit, so the error stays small however
        // many samples are averaged, and the last one lands on exactly one,
        // which keeps constant images constant.
        int32_t* w = &weights[size_t(i) * size_t(taps)];
        double running = 0;
        int64_t before = 0;
        for (int k = 0; k < n; ++k) {
            running += share[size_t(k)];
            const int64_t upTo = k == n - 1 ? one : std::min<int64_t>(one, std::llround(running * double(one)));
            w[k] = int32_t(upTo - before);
            before = upTo;
        }
        first[i] = i0;
        count[i] = n;
    }
}

SeparableScale::SeparableScale(const tbaseImageData* source, int newWidth, int newHeight)
    : source_(source),
      newWidth_(newWidth),
      newHeight_(newHeight),
      horizontal_(source->width, newWidth,
                  source->bytesPerPixel == 8 ? Fixed<uint16_t>::precision : Fixed<uint8_t>::precision),
      vertical_(source->height, newHeight,
                source->bytesPerPixel == 8 ? Fixed<uint16_t>::precision : Fixed<uint8_t>::precision)
{
}

template <class S>
void SeparableScale::band(int firstRow, int lastRow, uint8_t* const* out, Scratch& scratch) const
{
    using F = Fixed<S>;
    using Sum = typename F::Sum;
    constexpr int hShift = F::precision - F::fraction;
    constexpr int vShift = F::precision + F::fraction;
    constexpr Sum hHalf = Sum(1) << (hShift - 1);
    constexpr Sum vHalf = Sum(1) << (vShift - 1);
    const size_t n = size_t(newWidth_) * 4;

    // The two most recently resampled source rows.
    std::vector<int32_t>* slots = scratch.resampled;
    for (int s = 0; s < 2; ++s)
        if (slots[s].size() < n) slots[s].resize(n);
    int held[2] = {-1, -1};
    int next = 0;
    auto resampled = [&](int y) -> const int32_t* {
        for (int s = 0; s < 2; ++s)
            if (held[s] == y) {
                next = s ^ 1; // the other slot is now the older one
                return slots[s].data();
            }
        int32_t* o = slots[next].data();
        held[next] = y;
        next ^= 1;
        const S* src = reinterpret_cast<const S*>(source_->rows[y]);
        const Axis& h = horizontal_;
        for (int x = 0; x < newWidth_; ++x) {
            const S* p = src + size_t(h.first[x]) * 4;
            const int32_t* w = &h.weights[size_t(x) * size_t(h.taps)];
            Sum a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            for (int k = 0, c = h.count[x]; k < c; ++k, p += 4) {
                const Sum wk = w[k];
                a0 += wk * p[0];
                a1 += wk * p[1];
                a2 += wk * p[2];
                a3 += wk * p[3];
            }
            int32_t* q = o + size_t(x) * 4;
            q[0] = int32_t((a0 + hHalf) >> hShift);
            q[1] = int32_t((a1 + hHalf) >> hShift);
            q[2] = int32_t((a2 + hHalf) >> hShift);
            q[3] = int32_t((a3 + hHalf) >> hShift);
        }
        return o;
    };
    auto store = [](Sum sum) {
        const Sum value = (sum + vHalf) >> vShift;
        return S(std::min<Sum>(std::max<Sum>(value, 0), F::maxValue));
    };

    const Axis& v = vertical_;
    for (int y = firstRow; y < lastRow; ++y) {
        const int32_t* w = &v.weights[size_t(y) * size_t(v.taps)];
        const int c = v.count[y];
        S* line = reinterpret_cast<S*>(out[y - firstRow]);
        const int32_t* r0 = resampled(v.first[y]);
        const Sum w0 = w[0];
        if (c == 1) {
            for (size_t k = 0; k < n; ++k) line[k] = store(w0 * r0[k]);
        } else if (c == 2) {
            const int32_t* r1 = resampled(v.first[y] + 1);
            const Sum w1 = w[1];
            for (size_t k = 0; k < n; ++k) line[k] = store(w0 * r0[k] + w1 * r1[k]);
        } else {
            // More rows than the two slots hold: their sums are gathered one
            // row at a time.
            std::vector<Sum>& sums = sumsOf<Sum>(scratch);
            if (sums.size() < n) sums.resize(n);
            Sum* acc = sums.data();
            for (size_t k = 0; k < n; ++k) acc[k] = w0 * r0[k];
            for (int t = 1; t < c; ++t) {
                const int32_t* rt = resampled(v.first[y] + t);
                const Sum wt = w[t];
                for (size_t k = 0; k < n; ++k) acc[k] += wt * rt[k];
            }
            for (size_t k = 0; k < n; ++k) line[k] = store(acc[k]);
        }
    }
}

void SeparableScale::rowsHere(int first, int last, uint8_t* const* out, Scratch& scratch) const
{
    if (last <= first) return;
    if (source_->bytesPerPixel == 8)
        band<uint16_t>(first, last, out, scratch);
    else
        band<uint8_t>(first, last, out, scratch);
}

void SeparableScale::rows(int first, int last, uint8_t* const* out) const
{
    if (last <= first) return;
    const int bands = (last - first + kBandRows - 1) / kBandRows;
    ComputeParallel::forInterleaved(0, bands, 0, [&](int b, void*) {
        const int y0 = first + b * kBandRows, y1 = std::min(last, y0 + kBandRows);
        Scratch scratch;
        rowsHere(y0, y1, out + (y0 - first), scratch);
    });
}

} // namespace kvl
