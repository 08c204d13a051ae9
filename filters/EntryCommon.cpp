/*
 * Carries one host command to the function in an effect's table that answers it, and writes the
 * result, pointers included, as an integer into the host's io slot. The helpers beside it shape
 * what crosses that border: translated names and labels going out, strengths, radii and gammas
 * forced into range coming in.
 */
#include "filters/EntryCommon.h"

#include <QObject>

#include <cmath>

namespace kvl::fx {

const wchar_t* DisplayName::wide()
{
    // The translation is kept from the first call on, so a language installed later does not
    // change the name.
    if (!done_) {
        translated_ = QObject::tr(source_);
        done_ = true;
    }
    wide_ = translated_.toStdWString();
    return wide_.c_str();
}

void setBatchValue(FXBatchValue& v, int32_t min, int32_t max, int32_t value, const char* label)
{
    v.type = 0;
    v.min = min;
    v.max = max;
    v.value = value;
    const QByteArray utf8 = QObject::tr(label).toUtf8();
    size_t n = size_t(utf8.size());
    // With a two-byte character at bytes 62 and 63, n starts at 63, finds a continuation byte
    // there and steps back to 62, so the whole character is dropped.
    if (n > sizeof v.label - 1) {
        n = sizeof v.label - 1;
        // Step back over continuation bytes so no character is split.
        while (n > 0 && (uint8_t(utf8[int(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(v.label, utf8.constData(), n);
    std::memset(v.label + n, 0, sizeof v.label - n);
}

int32_t clampStrength(int32_t strength)
{
    return strength < 0 ? 0 : strength > kMaxSharpenStrength ? kMaxSharpenStrength : strength;
}

float clampRadius(float radius)
{
    // NaN fails both comparisons below and would pass through them unchanged; infinities are
    // caught there.
    if (std::isnan(radius))
        return kDefaultUnsharpRadius;
    return radius < kMinUnsharpRadius ? kMinUnsharpRadius : radius > kMaxUnsharpRadius ? kMaxUnsharpRadius : radius;
}

double saneGamma(double gamma) { return std::isfinite(gamma) && gamma >= 0 ? gamma : 1.0; }

void runCommand(const EffectCommands& effect, unsigned cmd, _EffectRecord* record, intptr_t* io)
{
    switch (cmd) {
    case fxDialog:
        answer(io, effect.dialog(record));
        break;
    case fxAvailable:
        answer(io, 1);
        break;
    case fxReset:
        answer(io, effect.reset());
        break;
    case fxApply:
        answer(io, effect.apply());
        break;
    case fxName:
        answer(io, reinterpret_cast<intptr_t>(effect.name.wide()));
        break;
    case fxDescriptor:
        answer(io, reinterpret_cast<intptr_t>(effect.descriptor()));
        break;
    case fxApplyBatch:
        answer(io, effect.applyBatch ? effect.applyBatch() : 0);
        break;
    case fxGetParams:
        answer(io, reinterpret_cast<intptr_t>(effect.getParams()));
        break;
    case fxSetParams:
        // Here io is input: it holds the address of the block, and no answer is written back.
        if (const RawFilterParams* block = blockOf(io))
            effect.setParams(*block);
        break;
    default:
        answer(io, 0);
        break;
    }
}

} // namespace kvl::fx
