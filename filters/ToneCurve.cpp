// The tone-curve filter (entry FXEntry4, parameter id 102): each colour
// component goes through its channel's table, then the master table. The
// effect builds no tables: it applies whatever tables the curve holds (the
// dialog derives them from the points).
#include "filters/CurveBlock.h"
#include "filters/EffectFrame.h"
#include "filters/EntryCommon.h"
#include "filters/FilterParams.h"
#include "filters/FilterDialogs.h"
#include "filters/FilterState.h"

namespace kvl {

namespace {

_EffectRecord* gfx = nullptr;
// The point lists start empty when the library is loaded; the host's reset
// at load fills them.
_CurveStruct tVals{};
uint8_t tValsRaw[kCurveBufferBytes];
RawFilterParams par1{fxIdToneCurve, 0, nullptr};
fx::DisplayName fxname1(QT_TRANSLATE_NOOP("QObject", "Tonkurve"));
FXBatchDescriptor batch1{12, 1, fxIdToneCurve, 0};

template <class C, unsigned Max>
void apply(const _EffectRecord* r, const fx::FrameArea& a)
{
    const uint8_t* m = tVals.master.lut;
    const uint8_t* rl = tVals.red.lut;
    const uint8_t* gl = tVals.green.lut;
    const uint8_t* bl = tVals.blue.lut;
    fx::forEachRow(r, a, fx::kProgressBound, [&](int, const void* src, void* dst) {
        fx::mapRow<C, Max>(static_cast<const C*>(src), static_cast<C*>(dst), a.x0, a.x1,
                           [&](const C* s, unsigned out[3]) {
                               if constexpr (Max == 255) {
                                   out[fx::kRed] = m[rl[s[fx::kRed]]];
                                   out[fx::kGreen] = m[gl[s[fx::kGreen]]];
                                   out[fx::kBlue] = m[bl[s[fx::kBlue]]];
                               } else {
                                   out[fx::kRed] = fx::lookup16(m, fx::lookup16(rl, s[fx::kRed]));
                                   out[fx::kGreen] = fx::lookup16(m, fx::lookup16(gl, s[fx::kGreen]));
                                   out[fx::kBlue] = fx::lookup16(m, fx::lookup16(bl, s[fx::kBlue]));
                               }
                           });
    });
}

int effect()
{
    // One read of the record: the entry may set it anew from the GUI thread
    // while a preview worker runs.
    const _EffectRecord* const rec = gfx;
    fx::FrameArea a;
    if (!fx::beginFrame(rec, a))
        return 0;
    fx::reportStart(rec);
    if (a.is16)
        apply<uint16_t, 65535>(rec, a);
    else
        apply<uint8_t, 255>(rec, a);
    return 0;
}

} // namespace

namespace fx {

namespace {
QMutex curveLock;
int curvePreview()
{
    QMutexLocker guard(&curveLock);
    return effect();
}
} // namespace

FilterState<_CurveStruct> curveState() { return {tVals, curveLock, gfx, curvePreview}; }

} // namespace fx

} // namespace kvl

using namespace kvl;

FX_ENTRY void FXEntry4(unsigned cmd, _EffectRecord* rec, intptr_t* io)
{
    gfx = rec;
    static const fx::EffectCommands curve{
        DoParameters,
        [] { resetCurve(tVals); return intptr_t(7); },
        effect,
        fxname1,
        [] { batch1 = {12, 1, fxIdToneCurve, 0}; return static_cast<const void*>(&batch1); },
        nullptr,
        [] {
            par1 = {fxIdToneCurve, writeCurveBlock(tVals, tValsRaw), tValsRaw};
            return static_cast<const RawFilterParams*>(&par1);
        },
        // A malformed block leaves the curve as it was.
        [](const RawFilterParams& block) { readCurveBlock(block.bytes, block.length, tVals); },
    };
    fx::runCommand(curve, cmd, rec, io);
}
