// The unsharp-mask filter (entry FXEntry2, parameter id 12): each pixel moves
// away from a Gaussian blur of its surroundings by its difference to it,
// unless that difference lies within the threshold. The blur is separable:
// vertical column sums live in a 256-slot ring, so each new pixel adds one
// column of 2R + 1 source reads. Rows beyond the image repeat its first and
// last row, columns its first and last column.
#include "filters/EffectFrame.h"
#include "filters/EntryCommon.h"
#include "filters/FilterParams.h"
#include "filters/FilterDialogs.h"
#include "filters/FilterState.h"

#include <cmath>
#include <cstring>

namespace kvl {

namespace {

_EffectRecord* gfx8 = nullptr;
UnsharpValues vals8{fx::kDefaultUnsharpRadius, 0};
RawFilterParams par{fxIdUnsharpMask, kUnsharpBlockBytes, nullptr};
fx::DisplayName fxname8(QT_TRANSLATE_NOOP("QObject", "Unscharfmaske"));

struct UnsharpDescriptor {
    FXBatchDescriptor head;
    FXBatchValue values[2];
} ba_usm;
static_assert(sizeof(UnsharpDescriptor) == 176);

// The sampled curve, whose first 2R + 1 entries become the taps, their sum,
// and the ring of column sums per colour.
constexpr int kGaussSamples = 1024;
constexpr int kRing = 256;
// The largest integer radius: the host keeps this many source rows for the
// effect; the ring (2R + 1 <= 256) and the table take it.
constexpr int kMaxRadius = kMaxFilterReach;
static_assert(2 * kMaxRadius + 1 <= kRing && 2 * kMaxRadius + 1 <= kGaussSamples);
double normalgauss[kGaussSamples];
double gweight = 0;
double rcols[kRing], gcols[kRing], bcols[kRing];

int ringSlot(int column) { return (column + 1024) & (kRing - 1); }

void buildTaps(int n)
{
    for (int i = 0; i < kGaussSamples; ++i) {
        const double x = i * 6.6 / 1024 - 3.3;
        normalgauss[i] = std::pow(M_E, x * x * -0.5) * 0.15915494309189535;
    }
    // Entry k is read at index >= k, so the taps overwrite only samples
    // already taken.
    gweight = 0;
    for (int k = 0; k < n; ++k) {
        normalgauss[k] = normalgauss[int(double(k) / n * 1024)];
        gweight += normalgauss[k];
    }
}

template <class C, long long Max>
void unsharpRow(const C* const* window, const C* s, C* d, const fx::FrameArea& a, int R, int threshold)
{
    const int n = 2 * R + 1;
    const double* tap = normalgauss;
    const double g2 = gweight * gweight;
    std::memset(rcols, 0, sizeof rcols);
    std::memset(gcols, 0, sizeof gcols);
    std::memset(bcols, 0, sizeof bcols);
    auto columnSum = [&](int c) {
        const int cc = 4 * (c < 0 ? 0 : c > a.width - 1 ? a.width - 1 : c);
        double sb = 0, sg = 0, sr = 0;
        for (int t = 0; t < n; ++t) {
            const C* p = window[t] + cc;
            sb += tap[t] * p[fx::kBlue];
            sg += tap[t] * p[fx::kGreen];
            sr += tap[t] * p[fx::kRed];
        }
        const int slot = ringSlot(c);
        bcols[slot] = sb;
        gcols[slot] = sg;
        rcols[slot] = sr;
    };
    for (int x = a.x0; x <= a.x1; ++x) {
        const int cleared = ringSlot(x - R - 1);
        rcols[cleared] = gcols[cleared] = bcols[cleared] = 0;
        if (x == a.x0) {
            for (int c = x - R; c <= x + R; ++c)
                columnSum(c);
        } else {
            columnSum(x + R);
        }
        const C* sp = s + 4 * x;
        C* dp = d + 4 * x;
        const unsigned alpha = sp[fx::kAlpha];
        if (alpha == 0) {
            dp[0] = sp[0];
            dp[1] = sp[1];
            dp[2] = sp[2];
            continue;
        }
        double blur[3] = {0, 0, 0};
        for (int t = 0; t < n; ++t) {
            const int slot = ringSlot(x - R + t);
            blur[0] += tap[t] * bcols[slot];
            blur[1] += tap[t] * gcols[slot];
            blur[2] += tap[t] * rcols[slot];
        }
        for (int c = 0; c < 3; ++c) {
            const long long o = sp[c];
            const long long b = g2 > 0.001 ? (long long)(blur[c] / g2) : 0;
            const long long diff = b - o;
            long long v = o;
            if (diff > threshold || -diff > threshold) {
                v = diff > 0 ? 2 * o - b + threshold : 2 * o - b - threshold;
                v = v < 0 ? 0 : v > Max ? Max : v;
            }
            dp[c] = C(fx::blend<unsigned(Max)>(unsigned(v), unsigned(o), alpha));
        }
    }
}

template <class C, long long Max>
void unsharp(const _EffectRecord* r, const fx::FrameArea& a, int R, long long bound, int threshold)
{
    const C* window[2 * kMaxRadius + 1];
    fx::forEachRow(r, a, bound, [&](int y, const void* src, void* dst) {
        for (int t = 0; t <= 2 * R; ++t) {
            int row = y - R + t;
            row = row < 0 ? 0 : row > a.height - 1 ? a.height - 1 : row;
            window[t] = static_cast<const C*>(r->srcLineFn(row));
            if (!window[t])
                return;
        }
        unsharpRow<C, Max>(window, static_cast<const C*>(src), static_cast<C*>(dst), a, R, threshold);
    });
}

int effect8()
{
    // One read of the record: the entry may set it anew from the GUI thread
    // while a preview worker runs.
    const _EffectRecord* const rec = gfx8;
    fx::FrameArea a;
    if (!fx::beginFrame(rec, a))
        return 1;
    // A radius of 0 or less samples one tap whose square weight is below
    // the blur's floor: the blur is then 0, as for R = 0.
    const double radius = std::isfinite(vals8.radius) ? double(vals8.radius) : double(fx::kDefaultUnsharpRadius);
    const double whole = std::trunc(radius + 0.001);
    const int R = whole <= 0 ? 0 : whole >= kMaxRadius ? kMaxRadius : int(whole);
    const int n = 2 * R + 1;
    const long long bound = 160000 / ((R + 1) / 5 + 1);
    fx::reportStart(rec);
    buildTaps(n);
    if (a.is16)
        unsharp<uint16_t, 65535>(rec, a, R, bound, vals8.threshold);
    else
        unsharp<uint8_t, 255>(rec, a, R, bound, vals8.threshold);
    return 1;
}

void fillDescriptor()
{
    ba_usm.head = {sizeof(UnsharpDescriptor), 1, fxIdUnsharpMask, 2};
    fx::setBatchValue(ba_usm.values[0], 1, 30, 2, QT_TRANSLATE_NOOP("QObject", "Radius"));
    fx::setBatchValue(ba_usm.values[1], 0, 255, 0, QT_TRANSLATE_NOOP("QObject", "Grenzwert"));
}

} // namespace

namespace fx {

namespace {
QMutex unsharpLock;
int unsharpPreview()
{
    QMutexLocker guard(&unsharpLock);
    return effect8();
}
} // namespace

FilterState<UnsharpValues> unsharpState() { return {vals8, unsharpLock, gfx8, unsharpPreview}; }

} // namespace fx

} // namespace kvl

using namespace kvl;

FX_ENTRY void FXEntry2(unsigned cmd, _EffectRecord* rec, intptr_t* io)
{
    gfx8 = rec;
    static const fx::EffectCommands unsharp{
        DoParameters8,
        [] { vals8 = {fx::kDefaultUnsharpRadius, 0}; return intptr_t(0); },
        effect8,
        fxname8,
        [] { fillDescriptor(); return static_cast<const void*>(&ba_usm); },
        [] {
            const UnsharpValues saved = vals8;
            vals8.radius = fx::clampRadius(float(ba_usm.values[0].value));
            vals8.threshold = ba_usm.values[1].value;
            const int result = effect8();
            vals8 = saved;
            return result;
        },
        [] {
            par = {fxIdUnsharpMask, kUnsharpBlockBytes, reinterpret_cast<uint8_t*>(&vals8)};
            return static_cast<const RawFilterParams*>(&par);
        },
        [](const RawFilterParams& block) {
            fx::copyLeading(vals8, block, kUnsharpBlockBytes);
            vals8.radius = fx::clampRadius(vals8.radius);
        },
    };
    fx::runCommand(unsharp, cmd, rec, io);
}
