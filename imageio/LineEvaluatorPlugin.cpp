#include "imageio/LineEvaluatorPlugin.h"

#include "imageio/LineEvaluator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

// The library's pipeline optimiser. It is exported by the shared library but
// not declared in its plug-in header; calling it lets the evaluators work on
// exactly the pipeline the library itself would run, so both paths agree.
extern "C" cmsBool _cmsOptimizePipeline(cmsContext ContextID, cmsPipeline** PtrLut,
                                        cmsUInt32Number Intent, cmsUInt32Number* InputFormat,
                                        cmsUInt32Number* OutputFormat, cmsUInt32Number* dwFlags);

namespace kvl {

namespace {

// Marks our user data among whatever other plug-ins might attach.
constexpr uint32_t kEvaluatorMagic = 0x4C455642; // "BVEL"

// The library marks formats it may pack faster; that bit says nothing about
// the memory layout.
constexpr cmsUInt32Number kOptimizedBit = OPTIMIZED_SH(1);

// Transforms whose flags ask for something the evaluators do not do.
constexpr cmsUInt32Number kStandardPathFlags = cmsFLAGS_NULLTRANSFORM | cmsFLAGS_GAMUTCHECK |
                                               cmsFLAGS_NOOPTIMIZE |
                                               cmsFLAGS_CLUT_PRE_LINEARIZATION;

// Values of a 1.14 first shaper at or above this are saturated, as the
// library's own tables do (8.0 in 1.14 would no longer fit the products).
constexpr double kShaper1Limit = 131072.0;

struct EvaluatorData {
    uint32_t magic = kEvaluatorMagic;
    LineEvaluatorKind kind = LineEvaluatorKind::None;
    BGRALineEvaluator evaluate = nullptr;
    std::unique_ptr<MatShaperTables> matShaper;
    std::unique_ptr<PrelinTables> prelin;

    const void* tables() const
    {
        return matShaper ? static_cast<const void*>(matShaper.get()) : static_cast<const void*>(prelin.get());
    }
};

void freeEvaluatorData(cmsContext, void* data) { delete static_cast<EvaluatorData*>(data); }

// floor(x * 16384 + 0.5), saturated to the int32 range (NaN saturates high).
int32_t toFixed14(double x)
{
    double v = std::floor(x * kFixed14One + 0.5);
    if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (v < -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

cmsToneCurve** curvesOf(cmsStage* stage)
{
    if (cmsStageInputChannels(stage) != 3 || cmsStageOutputChannels(stage) != 3) return nullptr;
    auto* data = static_cast<_cmsStageToneCurvesData*>(cmsStageData(stage));
    if (!data || data->nCurves != 3 || !data->TheCurves) return nullptr;
    for (int c = 0; c < 3; ++c)
        if (!data->TheCurves[c]) return nullptr;
    return data->TheCurves;
}

std::unique_ptr<MatShaperTables> buildMatShaper(cmsStage* curves1, cmsStage* matrixStage, cmsStage* curves2)
{
    cmsToneCurve** in = curvesOf(curves1);
    cmsToneCurve** out = curvesOf(curves2);
    auto* m = static_cast<_cmsStageMatrixData*>(cmsStageData(matrixStage));
    if (!in || !out || !m || !m->Double || cmsStageInputChannels(matrixStage) != 3 ||
        cmsStageOutputChannels(matrixStage) != 3)
        return nullptr;

    auto t = std::make_unique<MatShaperTables>();
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            float y = cmsEvalToneCurveFloat(in[c], float(i / 255.0));
            t->shaper1[c][i] = y < kShaper1Limit ? toFixed14(y) : std::numeric_limits<int32_t>::max();
        }
        for (int i = 0; i < kShaper2Entries; ++i) {
            float v = cmsEvalToneCurveFloat(out[c], float(i * (1.0 / kFixed14One)));
            double d = double(v) * 65535.0 + 0.5;
            uint32_t w = 0;
            if (d >= 65535.0)
                w = 65535;
            else if (d > 0) // NaN stays 0
                w = uint32_t(std::floor(d));
            uint32_t b = (w * 65281u + 8388608u) >> 24;
            t->shaper2[c][i] = uint16_t(b * 257u);
        }
    }
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) t->matrix[k][j] = toFixed14(m->Double[k * 3 + j]);
        t->offset[k] = m->Offset ? toFixed14(m->Offset[k]) : 0;
    }
    return t;
}

std::unique_ptr<PrelinTables> buildPrelin(cmsStage* curveStage, cmsStage* clutStage)
{
    cmsToneCurve** curves = curveStage ? curvesOf(curveStage) : nullptr;
    if (curveStage && !curves) return nullptr;
    auto* clut = static_cast<_cmsStageCLutData*>(cmsStageData(clutStage));
    if (!clut || clut->HasFloatValues || !clut->Tab.T || !clut->Params) return nullptr;
    const cmsInterpParams* p = clut->Params;
    if (p->nInputs != 3 || p->nOutputs != 3) return nullptr;
    uint64_t nodes = 1;
    for (int k = 0; k < 3; ++k) {
        if (p->nSamples[k] < 2 || p->nSamples[k] > 255) return nullptr;
        nodes *= p->nSamples[k];
    }
    if (uint64_t(clut->nEntries) != nodes * 3) return nullptr;

    auto t = std::make_unique<PrelinTables>();
    t->stride[2] = 3;
    t->stride[1] = int32_t(3 * p->nSamples[2]);
    t->stride[0] = int32_t(3 * p->nSamples[2] * p->nSamples[1]);
    t->lut.assign(clut->Tab.T, clut->Tab.T + clut->nEntries);
    for (int c = 0; c < 3; ++c) {
        const int32_t steps = int32_t(p->nSamples[c] - 1);
        for (int i = 0; i < 256; ++i) {
            int32_t x = curves ? cmsEvalToneCurve16(curves[c], cmsUInt16Number(i * 257)) : i * 257;
            int32_t d = x * steps;
            int32_t v = d + (d + 32767) / 65535;
            t->nodeOffset[c][i] = (v >> 16) * t->stride[c];
            t->fraction[c][i] = uint16_t(v & 0xFFFF);
        }
    }
    return t;
}

// Looks at an optimised pipeline and prepares the evaluator for its form.
EvaluatorData* recognise(cmsPipeline* lut)
{
    cmsStage *a = nullptr, *b = nullptr, *c = nullptr;
    auto data = std::make_unique<EvaluatorData>();
    if (cmsPipelineCheckAndRetreiveStages(lut, 3, cmsSigCurveSetElemType, cmsSigMatrixElemType,
                                          cmsSigCurveSetElemType, &a, &b, &c)) {
        data->matShaper = buildMatShaper(a, b, c);
        if (!data->matShaper) return nullptr;
        data->kind = LineEvaluatorKind::MatShaper;
        data->evaluate = MatShaperEval16forBGRA;
    } else if (cmsPipelineCheckAndRetreiveStages(lut, 2, cmsSigCurveSetElemType, cmsSigCLutElemType,
                                                 &a, &b)) {
        data->prelin = buildPrelin(a, b);
        if (!data->prelin) return nullptr;
        data->kind = LineEvaluatorKind::Prelin;
        data->evaluate = PrelinEval8forBGRA;
    } else {
        return nullptr;
    }
    return data.release();
}

// The transform factory. The library hands it the pipeline before its own
// optimisation; the optimisation is run here on a copy, so that a pipeline
// the evaluators cannot take goes on to the standard path untouched.
// The factory is not told the rendering intent; the library's optimisation
// only differs for absolute colorimetric, which then keeps the white fix-up
// of the lookup table (this program renders perceptually throughout).
cmsBool bgraFactory(_cmsTransform2Fn* xform, void** userData, _cmsFreeUserDataFn* freeUserData,
                    cmsPipeline** lut, cmsUInt32Number* inputFormat, cmsUInt32Number* outputFormat,
                    cmsUInt32Number* flags)
{
    if (!lut || !*lut) return FALSE;
    if ((*inputFormat & ~kOptimizedBit) != TYPE_BGRA_8 || (*outputFormat & ~kOptimizedBit) != TYPE_BGRA_8)
        return FALSE;
    if (*flags & kStandardPathFlags) return FALSE;

    cmsPipeline* trial = cmsPipelineDup(*lut);
    if (!trial) return FALSE;
    cmsUInt32Number in = *inputFormat, out = *outputFormat, trialFlags = *flags;
    _cmsOptimizePipeline(cmsGetPipelineContextID(trial), &trial, INTENT_PERCEPTUAL, &in, &out, &trialFlags);
    EvaluatorData* data = recognise(trial);
    if (!data) {
        cmsPipelineFree(trial);
        return FALSE;
    }
    cmsPipelineFree(*lut);
    *lut = trial;
    *flags = trialFlags;
    *xform = FastProcessFor8BGRA;
    *userData = data;
    *freeUserData = freeEvaluatorData;
    return TRUE;
}

cmsPluginTransform& pluginRecord()
{
    static cmsPluginTransform plugin = [] {
        cmsPluginTransform p{};
        p.base.Magic = cmsPluginMagicNumber;
        p.base.ExpectedVersion = 2080; // whole-line workers with strides
        p.base.Type = cmsPluginTransformSig;
        p.base.Next = nullptr;
        p.factories.xform = bgraFactory;
        return p;
    }();
    return plugin;
}

} // namespace

bool registerLineEvaluators(cmsContext context)
{
    return cmsPluginTHR(context, &pluginRecord()) != FALSE;
}

LineEvaluatorKind lineEvaluatorOf(cmsHTRANSFORM transform)
{
    if (!transform) return LineEvaluatorKind::None;
    auto* data = static_cast<const EvaluatorData*>(
        _cmsGetTransformUserData(static_cast<struct _cmstransform_struct*>(transform)));
    if (!data || data->magic != kEvaluatorMagic) return LineEvaluatorKind::None;
    return data->kind;
}

void FastProcessFor8BGRA(struct _cmstransform_struct* transform, const void* in, void* out,
                         cmsUInt32Number pixelsPerLine, cmsUInt32Number lineCount, const cmsStride* stride)
{
    auto* data = static_cast<const EvaluatorData*>(_cmsGetTransformUserData(transform));
    const auto* src = static_cast<const uint8_t*>(in);
    auto* dst = static_cast<uint8_t*>(out);
    const void* tables = data->tables();
    // One call per line; several lines only arrive through the library's
    // strided entry point, whose line steps are then followed.
    for (cmsUInt32Number line = 0; line < lineCount; ++line) {
        data->evaluate(src, dst, pixelsPerLine, tables);
        if (stride) {
            src += stride->BytesPerLineIn;
            dst += stride->BytesPerLineOut;
        }
    }
}

} // namespace kvl
