// The sharpen filter (entry FXEntry, parameter id 13): each pixel convolved
// with one of three fixed cross-shaped 3 x 3 kernels whose weights sum to
// their divisor, so flat areas, borders included, keep their value.
#include "filters/EffectFrame.h"
#include "filters/EntryCommon.h"
#include "filters/FilterParams.h"
#include "filters/FilterDialogs.h"
#include "filters/FilterState.h"

namespace kvl {

namespace {

_EffectRecord* gfx2 = nullptr;
SharpenValues vals2{0};
RawFilterParams par2{fxIdSharpen, kSharpenBlockBytes, nullptr};
fx::DisplayName fxname2(QT_TRANSLATE_NOOP("QObject", "Schärfen"));

struct SharpenDescriptor {
    FXBatchDescriptor head;
    FXBatchValue values[1];
} ba_sharp;
static_assert(sizeof(SharpenDescriptor) == 96);

// Centre weights and divisors of "leicht", "mittel" and "stark"; the four
// edge neighbours weigh -1, the corners 0.
constexpr int kCentre[3] = {8, 6, 5};
constexpr int kDivisor[3] = {4, 2, 1};

template <class C, int Max>
void sharpenRow(const C* up, const C* mid, const C* down, C* d, const fx::FrameArea& a, int centre, int divisor)
{
    for (int x = a.x0; x <= a.x1; ++x) {
        const C* sp = mid + 4 * x;
        C* dp = d + 4 * x;
        const unsigned alpha = sp[fx::kAlpha];
        for (int c = 0; c < 3; ++c) {
            const int v = sp[c];
            if (alpha == 0) {
                dp[c] = C(v);
                continue;
            }
            // A neighbour outside the image takes the centre's value.
            const int l = x > 0 ? sp[c - 4] : v;
            const int r = x + 1 < a.width ? sp[c + 4] : v;
            const int u = up ? up[4 * x + c] : v;
            const int dn = down ? down[4 * x + c] : v;
            int s = (centre * v - l - r - u - dn) / divisor;
            s = s < 0 ? 0 : s > Max ? Max : s;
            dp[c] = C(fx::blend<Max>(unsigned(s), unsigned(v), alpha));
        }
    }
}

template <class C, int Max>
void sharpen(const _EffectRecord* r, const fx::FrameArea& a, int strength)
{
    const int centre = kCentre[strength];
    const int divisor = kDivisor[strength];
    fx::forEachRow(r, a, fx::kProgressBound, [&](int y, const void* src, void* dst) {
        const C* up = y > 0 ? static_cast<const C*>(r->srcLineFn(y - 1)) : nullptr;
        const C* down = y + 1 < a.height ? static_cast<const C*>(r->srcLineFn(y + 1)) : nullptr;
        sharpenRow<C, Max>(up, static_cast<const C*>(src), down, static_cast<C*>(dst), a, centre, divisor);
    });
}

int effect2()
{
    // One read of the record: the entry may set it anew from the GUI thread
    // while a preview worker runs.
    const _EffectRecord* const rec = gfx2;
    fx::FrameArea a;
    if (!fx::beginFrame(rec, a))
        return 0;
    fx::reportStart(rec);
    // A strength from outside the three kernels takes the nearest one.
    const int strength = fx::clampStrength(vals2.strength);
    if (a.is16)
        sharpen<uint16_t, 65535>(rec, a, strength);
    else
        sharpen<uint8_t, 255>(rec, a, strength);
    return 0;
}

void fillDescriptor()
{
    ba_sharp.head = {sizeof(SharpenDescriptor), 1, fxIdSharpen, 1};
    fx::setBatchValue(ba_sharp.values[0], 0, 2, 0, QT_TRANSLATE_NOOP("QObject", "Schärfen (Stärke)"));
}

} // namespace

namespace fx {

namespace {
QMutex sharpenLock;
int sharpenPreview()
{
    QMutexLocker guard(&sharpenLock);
    return effect2();
}
} // namespace

FilterState<SharpenValues> sharpenState() { return {vals2, sharpenLock, gfx2, sharpenPreview}; }

} // namespace fx

} // namespace kvl

using namespace kvl;

FX_ENTRY void FXEntry(unsigned cmd, _EffectRecord* rec, intptr_t* io)
{
    gfx2 = rec;
    static const fx::EffectCommands sharpen{
        DoParameters2,
        [] { vals2.strength = 0; return intptr_t(2); },
        effect2,
        fxname2,
        [] { fillDescriptor(); return static_cast<const void*>(&ba_sharp); },
        [] {
            const SharpenValues saved = vals2;
            vals2.strength = fx::clampStrength(ba_sharp.values[0].value);
            const int result = effect2();
            vals2 = saved;
            return result;
        },
        [] {
            par2 = {fxIdSharpen, kSharpenBlockBytes, reinterpret_cast<uint8_t*>(&vals2)};
            return static_cast<const RawFilterParams*>(&par2);
        },
        [](const RawFilterParams& block) {
            fx::copyLeading(vals2, block, kSharpenBlockBytes);
            vals2.strength = fx::clampStrength(vals2.strength);
        },
    };
    fx::runCommand(sharpen, cmd, rec, io);
}
