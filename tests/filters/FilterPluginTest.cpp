// The filter plug-in as the program meets it: loaded with QLibrary, driven
// through its entries with a host record over small 8- and 16-bit images.
#include "FilterPlugin.h"

#include "filters/ColorConversion.h"
#include "filters/CurveBlock.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <set>
#include <string>

using namespace filtertest;
using kvl::_EffectRecord;

namespace {

struct Names {
    const wchar_t* name;
    int32_t id;
    int32_t descriptorSize;
    intptr_t resetAnswer;
    intptr_t applyAnswer;
    int32_t blockLength;
};
const Names kFilters[6] = {
    {L"Schärfen", 13, 96, 2, 0, 4},
    {L"Unscharfmaske", 12, 176, 0, 1, 8},
    {L"Helligkeit/Kontrast", 6, 256, 7, 0, 12},
    {L"Tonkurve", 102, 12, 7, 0, 2144},
    {L"Ebenenausgleich", 101, 12, 7, 0, 104},
    {L"Farbausgleich", 100, 12, 7, 0, 44},
};

void setSharpen(int strength) { plugin().setBlock(kSharpen, kvl::fxIdSharpen, &strength, 4); }
void setUnsharp(float radius, int threshold)
{
    const kvl::UnsharpValues v{radius, threshold};
    plugin().setBlock(kUnsharp, kvl::fxIdUnsharpMask, &v, sizeof v);
}
void setBrightness(int brightness, int contrast, float gamma)
{
    const kvl::BrightnessValues v{brightness, contrast, gamma};
    plugin().setBlock(kBrightness, kvl::fxIdBrightnessContrast, &v, sizeof v);
}
kvl::LevelsValues identityLevels()
{
    kvl::LevelsValues v{};
    for (int i = 0; i < 4; ++i) {
        v.inHigh[i] = 255;
        v.outHigh[i] = 255;
        v.gamma[i] = 1.0;
    }
    return v;
}
void setLevels(const kvl::LevelsValues& v) { plugin().setBlock(kLevels, kvl::fxIdLevels, &v, kvl::kLevelsBlockBytes); }
void setBalance(const kvl::BalanceValues& v) { plugin().setBlock(kBalance, kvl::fxIdColorBalance, &v, sizeof v); }
void setCurve(const kvl::_CurveStruct& c)
{
    static uint8_t buffer[kvl::kCurveBufferBytes];
    const int32_t len = kvl::writeCurveBlock(c, buffer);
    plugin().setBlock(kCurve, kvl::fxIdToneCurve, buffer, len);
}

// One 8-bit pixel through a filter with the current parameters: a 1 x 1
// image of the given colour, opaque.
unsigned through(int filter, unsigned b, unsigned g, unsigned r, int component, bool is16 = false)
{
    Picture p(1, 1, is16);
    p.fill(b, g, r, is16 ? 65535 : 255);
    return plugin().apply(filter, p).get(0, 0, component);
}

bool samePixels(const Picture& a, const Picture& b) { return a.bytes == b.bytes; }

class FilterPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin().loaded());
        plugin().resetAll();
    }
};

} // namespace

// ---- the entry protocol -------------------------------------------------

TEST_F(FilterPlugin, EntriesAnswerTheProtocol)
{
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Names& f = kFilters[i];
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(plugin().call(i, kvl::fxName))), f.name);
        const auto* d = reinterpret_cast<const kvl::FXBatchDescriptor*>(plugin().call(i, kvl::fxDescriptor));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->size, f.descriptorSize);
        EXPECT_EQ(d->version, 1);
        EXPECT_EQ(d->id, f.id);
        EXPECT_EQ(plugin().call(i, kvl::fxAvailable), 1);
        EXPECT_EQ(plugin().call(i, kvl::fxReset, nullptr, 99), f.resetAnswer);
        EXPECT_EQ(plugin().call(i, kvl::fxApply, nullptr, 99), f.applyAnswer) << "a null record does nothing";
        for (unsigned lacking : {0u, 6u, 40u, 1000u})
            EXPECT_EQ(plugin().call(i, lacking, nullptr, 99), 0) << lacking;
        // Without a widget application (this program has none) no dialog can
        // be shown: neither accepted nor rejected.
        EXPECT_EQ(plugin().call(i, kvl::fxDialog, nullptr, 99), kvl::kFilterDialogMissing);
        const auto* block = reinterpret_cast<const kvl::RawFilterParams*>(plugin().call(i, kvl::fxGetParams));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->identifier, f.id);
        EXPECT_EQ(block->length, f.blockLength);
        // Command 33 without a slot does nothing.
        kvl::FilterEntry fn = plugin().entry(i);
        fn(kvl::fxSetParams, nullptr, nullptr);
    }
}

// The names the plug-in's file defines in its dynamic symbol table, as the
// system's nm reads them (demangled), of every kind: code, data, weak and
// unique symbols alike, so that a template instance that leaks counts too.
// Only absolute symbols are left out: the linker's version markers.
std::set<std::string> definedDynamicSymbols(const QString& path)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("-C"), path});
    if (!nm.waitForFinished(30000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) return {};
    std::set<std::string> names;
    static const QRegularExpression line(QStringLiteral("^[0-9a-fA-F]*\\s+(\\S)\\s+(.+)$"));
    for (const QString& text : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch() && m.captured(1) != QLatin1String("A")) names.insert(m.captured(2).toStdString());
    }
    return names;
}

// The names the version script lets out: the plain ones and the quoted,
// demangled ones of its global part.
std::set<std::string> scriptedExports(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    const int global = text.indexOf(QLatin1String("global:"));
    const int local = text.indexOf(QLatin1String("local:"));
    if (global < 0 || local < global) return {};
    const QString part = text.mid(global + 7, local - global - 7);
    std::set<std::string> names;
    static const QRegularExpression entry(QStringLiteral("\"([^\"]+)\"\\s*;|([A-Za-z_][A-Za-z0-9_]*)\\s*;"));
    for (auto it = entry.globalMatch(part); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.insert((m.capturedLength(1) ? m.captured(1) : m.captured(2)).toStdString());
    }
    return names;
}

// The library shows its interface and nothing else: the six entries, its
// class, the brightness filter's table builders, the colour conversions and
// the native handle. Its other helpers share names with the program's and
// must not bind to them, and neither may the standard library's code
// instantiated inside it. What the file shows is what the version script
// lists, and the script lists exactly the interface.
TEST_F(FilterPlugin, ExportsItsInterfaceAndNothingElse)
{
    const QString path = QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(kvl::kFilterPluginFile);
    const std::set<std::string> shown{
        "FXEntry", "FXEntry2", "FXEntry3", "FXEntry4", "FXEntry5", "FXEntry6",
        "filters::filters()", "filters::~filters()",
        "kvl::fx::ContrastLut(int)", "kvl::fx::BCLut(int, int)", "kvl::fx::fill_gamma_lut()",
        "kvl::fx::filllut(int, int, int, int)",
        "kvl::rgb2hsb(kvl::_tRGBF)", "kvl::hsb2rgb(kvl::_tHSB)", "kvl::rgbf2rgb(kvl::_tRGBF)",
        "kvl::rgb2rgbf(unsigned int)", "NativeHandleFromWinId(QWidget*)"};
    const std::set<std::string> scripted = scriptedExports(QString::fromUtf8(ZENTREL_SOURCE_PATH("/filters/exports.map")));
    EXPECT_EQ(scripted, shown);
    EXPECT_EQ(definedDynamicSymbols(path), scripted);

    QLibrary library(path);
    ASSERT_TRUE(library.load());
    EXPECT_EQ(library.resolve("FXEntry7"), nullptr);
    for (const char* hidden : {"_ZN3kvl6pallocEi", "_ZN3kvl6rand_rEPj", "_ZN3kvl14readCurveBlockEPKhiRNS_12_CurveStructE",
                               "effect2", "_ZN3kvl2fx13setBatchValueERNS_12FXBatchValueEiiiPKc", "_ZN3kvl2fx3LutE",
                               "_ZNSt6vectorIhSaIhEE17_M_realloc_insertIJhEEEvN9__gnu_cxx17__normal_iteratorIPhS1_EEDpOT_"})
        EXPECT_EQ(library.resolve(hidden), nullptr) << hidden;
}

// The exported colour conversions, called through the library as a caller
// of it would: hue by the largest component, greys without hue, the way
// back, and the packing into bytes (a component outside 0 .. 1 held at the
// nearest end rather than spilling into its neighbour).
TEST_F(FilterPlugin, ExportedColourConversions)
{
    QLibrary library(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(kvl::kFilterPluginFile));
    ASSERT_TRUE(library.load());
    const auto toHsb = reinterpret_cast<kvl::_tHSB (*)(kvl::_tRGBF)>(library.resolve("_ZN3kvl7rgb2hsbENS_6_tRGBFE"));
    const auto toRgb = reinterpret_cast<kvl::_tRGBF (*)(kvl::_tHSB)>(library.resolve("_ZN3kvl7hsb2rgbENS_5_tHSBE"));
    const auto pack = reinterpret_cast<uint32_t (*)(kvl::_tRGBF)>(library.resolve("_ZN3kvl8rgbf2rgbENS_6_tRGBFE"));
    const auto unpack = reinterpret_cast<kvl::_tRGBF (*)(uint32_t)>(library.resolve("_ZN3kvl8rgb2rgbfEj"));
    ASSERT_TRUE(toHsb && toRgb && pack && unpack);

    struct Case {
        kvl::_tRGBF rgb;
        kvl::_tHSB hsb;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 1}},          {{0, 1, 0}, {120, 1, 1}},      {{0, 0, 1}, {240, 1, 1}},
        {{1, 1, 0}, {60, 1, 1}},         {{1, 0, 0.5f}, {330, 1, 1}},   {{0.5f, 0.25f, 0.5f}, {300, 0.5f, 0.5f}},
        {{0.4f, 0.4f, 0.4f}, {0, 0, 0.4f}}, {{0, 0, 0}, {0, 0, 0}},     {{0.2f, 0.6f, 0.4f}, {150, 2.0f / 3, 0.6f}},
    };
    for (const Case& c : cases) {
        const kvl::_tHSB h = toHsb(c.rgb);
        EXPECT_NEAR(h.hue, c.hsb.hue, 1e-3) << c.rgb.red << ' ' << c.rgb.green << ' ' << c.rgb.blue;
        EXPECT_NEAR(h.saturation, c.hsb.saturation, 1e-5);
        EXPECT_NEAR(h.brightness, c.hsb.brightness, 1e-6);
        const kvl::_tRGBF back = toRgb(h);
        EXPECT_NEAR(back.red, c.rgb.red, 1e-5);
        EXPECT_NEAR(back.green, c.rgb.green, 1e-5);
        EXPECT_NEAR(back.blue, c.rgb.blue, 1e-5);
    }
    const kvl::_tRGBF full = toRgb({360, 1, 1});
    EXPECT_EQ(full.red, 1.0f) << "a hue of 360 is red";
    EXPECT_EQ(full.green, 0.0f);
    EXPECT_EQ(full.blue, 0.0f);

    EXPECT_EQ(pack({1, 0.5f, 0}), 0x0080FFu);
    EXPECT_EQ(pack({0, 0, 1}), 0xFF0000u);
    EXPECT_EQ(pack({0.001f, 0.003f, 0.998f}), 0xFE0100u) << "rounded to the nearest byte";
    EXPECT_EQ(pack({2, -1, std::numeric_limits<float>::quiet_NaN()}), 0x0000FFu);
    const kvl::_tRGBF u = unpack(0xFFFF8000u);
    EXPECT_EQ(u.red, 0.0f);
    EXPECT_EQ(u.green, 128.0f / 255);
    EXPECT_EQ(u.blue, 1.0f) << "the top byte is not a component";
    for (uint32_t c : {0x000000u, 0x123456u, 0xFFFFFFu, 0x80FF01u})
        EXPECT_EQ(pack(unpack(c)), c);
}

TEST_F(FilterPlugin, DescriptorsCarryTheBatchValues)
{
    struct Value {
        int filter, index, min, max, value;
        const char* label;
    };
    const Value values[] = {
        {kSharpen, 0, 0, 2, 0, "Schärfen (Stärke)"},
        {kUnsharp, 0, 1, 30, 2, "Radius"},
        {kUnsharp, 1, 0, 255, 0, "Grenzwert"},
        {kBrightness, 0, -127, 128, 0, "Kontrast"},
        {kBrightness, 1, -255, 255, 0, "Helligkeit"},
        {kBrightness, 2, 0, 250, 100, "Gamma"},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.label);
        const auto* d = reinterpret_cast<const kvl::FXBatchDescriptor*>(plugin().call(v.filter, kvl::fxDescriptor));
        ASSERT_GT(d->count, v.index);
        const kvl::FXBatchValue& b = d->values()[v.index];
        EXPECT_EQ(b.type, 0);
        EXPECT_EQ(b.min, v.min);
        EXPECT_EQ(b.max, v.max);
        EXPECT_EQ(b.value, v.value);
        EXPECT_STREQ(b.label, v.label);
    }
}

// The batch command applies the descriptor's values for one run only; the
// three table filters treat it as a command they lack.
TEST_F(FilterPlugin, BatchValuesApplyForOneRun)
{
    const Picture src = texture(9, 7, false);
    auto* bcg = reinterpret_cast<kvl::FXBatchDescriptor*>(plugin().call(kBrightness, kvl::fxDescriptor));
    auto* values = const_cast<kvl::FXBatchValue*>(bcg->values());
    for (const auto& [batch, gamma] : {std::pair{10, 0.25f}, std::pair{150, 1.5f}}) {
        SCOPED_TRACE(batch);
        setBrightness(0, 0, 1.0f);
        const std::vector<uint8_t> before = plugin().block(kBrightness);
        values[0].value = 0;
        values[1].value = 0;
        values[2].value = batch;
        const Picture batched = plugin().apply(kBrightness, src, kvl::fxApplyBatch);
        EXPECT_EQ(plugin().block(kBrightness), before) << "the record comes back unchanged";
        setBrightness(0, 0, gamma);
        EXPECT_TRUE(samePixels(batched, plugin().apply(kBrightness, src)));
    }

    auto* sharp = reinterpret_cast<kvl::FXBatchDescriptor*>(plugin().call(kSharpen, kvl::fxDescriptor));
    const_cast<kvl::FXBatchValue*>(sharp->values())[0].value = 2;
    setSharpen(0);
    const Picture strong = plugin().apply(kSharpen, src, kvl::fxApplyBatch);
    EXPECT_EQ(plugin().block(kSharpen), (std::vector<uint8_t>{0, 0, 0, 0}));
    setSharpen(2);
    EXPECT_TRUE(samePixels(strong, plugin().apply(kSharpen, src)));

    for (int f : {kCurve, kLevels, kBalance}) {
        Picture dst = src;
        dst.fill(1, 2, 3, 4);
        const Picture untouched = dst;
        EXPECT_EQ(plugin().run(f, src, dst, 0, 0, 9, 7, kvl::fxApplyBatch), 0);
        EXPECT_TRUE(samePixels(dst, untouched));
    }
}

// ---- parameter blocks ---------------------------------------------------

TEST_F(FilterPlugin, BlocksRoundTripAndShortBlocksChangeTheLeadingBytes)
{
    kvl::LevelsValues levels = identityLevels();
    levels.gamma[1] = 1.75;
    levels.channel = 2;
    setLevels(levels);
    std::vector<uint8_t> stored = plugin().block(kLevels);
    ASSERT_EQ(stored.size(), 104u);
    double g;
    std::memcpy(&g, stored.data() + 72, 8);
    EXPECT_EQ(g, 1.75);
    EXPECT_EQ(stored[96], 2);

    kvl::BalanceValues balance{};
    balance.keepBrightness = 1;
    balance.range = 2;
    balance.midtones[1] = -40;
    setBalance(balance);
    stored = plugin().block(kBalance);
    ASSERT_EQ(stored.size(), 44u);
    EXPECT_EQ(stored[36], 1);
    EXPECT_EQ(stored[40], 2);
    EXPECT_EQ(std::memcmp(stored.data(), &balance, 44), 0);

    // A 2-byte block over the radius 2.0 changes only its low bytes.
    setUnsharp(2.0f, 17);
    const uint8_t two[2] = {0x34, 0x12};
    plugin().setBlock(kUnsharp, kvl::fxIdUnsharpMask, two, 2);
    stored = plugin().block(kUnsharp);
    float radius;
    std::memcpy(&radius, stored.data(), 4);
    const uint8_t expected[8] = {0x34, 0x12, 0x00, 0x40, 17, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stored.data(), expected, 8), 0) << radius;

    // A longer block is cut to the record.
    const int32_t longBlock[5] = {1, 99, 99, 99, 99};
    plugin().setBlock(kSharpen, kvl::fxIdSharpen, longBlock, sizeof longBlock);
    EXPECT_EQ(plugin().block(kSharpen), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// Blocks from histories are untrusted: values outside what the effects can
// work with are brought into range, so no kernel is missing, the column ring
// holds the radius and the gamma tables stay finite.
TEST_F(FilterPlugin, HostileFixedBlocksAreBroughtIntoRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& [given, kept] : {std::pair{7, 2}, std::pair{-3, 0}, std::pair{1, 1}}) {
        setSharpen(given);
        int32_t strength;
        std::memcpy(&strength, plugin().block(kSharpen).data(), 4);
        EXPECT_EQ(strength, kept) << given;
    }
    for (const auto& [given, kept] : {std::pair{1000.0f, 30.0f}, std::pair{0.0f, 1.0f}, std::pair{-5.0f, 1.0f},
                                      std::pair{inf, 30.0f}, std::pair{nan, 2.0f}, std::pair{16.5f, 16.5f}}) {
        setUnsharp(given, 0);
        float radius;
        std::memcpy(&radius, plugin().block(kUnsharp).data(), 4);
        EXPECT_EQ(radius, kept) << given;
    }
    for (const auto& [given, kept] : {std::pair{-1.0f, 1.0f}, std::pair{inf, 1.0f}, std::pair{nan, 1.0f},
                                      std::pair{0.0f, 0.0f}, std::pair{2.5f, 2.5f}}) {
        setBrightness(0, 0, given);
        float gamma;
        std::memcpy(&gamma, plugin().block(kBrightness).data() + 8, 4);
        EXPECT_EQ(gamma, kept) << given;
        kvl::LevelsValues levels = identityLevels();
        levels.gamma[3] = given;
        setLevels(levels);
        double lg;
        std::memcpy(&lg, plugin().block(kLevels).data() + 88, 8);
        EXPECT_EQ(lg, double(kept)) << given;
    }
    // Contrast and brightness are held to the dialog's ranges: a contrast of
    // -255 from a damaged history is the dialog's -128, never an inversion.
    for (const auto& [given, kept] : {std::pair{-255, -128}, std::pair{300, 127}, std::pair{-128, -128},
                                      std::pair{127, 127}, std::pair{0, 0}}) {
        setBrightness(given, given, 1.0f);
        int32_t brightness, contrast;
        std::memcpy(&brightness, plugin().block(kBrightness).data(), 4);
        std::memcpy(&contrast, plugin().block(kBrightness).data() + 4, 4);
        EXPECT_EQ(contrast, kept) << given;
        EXPECT_EQ(brightness, std::clamp(given, -255, 255)) << given;
    }
    setBrightness(0, -255, 1.0f);
    EXPECT_LE(through(kBrightness, 10, 10, 10, 0), through(kBrightness, 240, 240, 240, 0));
    // Whatever came in, the effects run within their tables and ring.
    const Picture src = texture(40, 40, false);
    setUnsharp(1e9f, 0);
    plugin().apply(kUnsharp, src);
    setBrightness(-2000000000, 2000000000, 1e-30f);
    const Picture out = plugin().apply(kBrightness, src);
    EXPECT_EQ(out.get(5, 5, 0), 0u);
    kvl::BalanceValues balance{};
    balance.shadows[0] = 2000000000;
    balance.highlights[2] = -2000000000;
    setBalance(balance);
    EXPECT_EQ(through(kBalance, 0, 0, 0, 2), 255u);
}

TEST_F(FilterPlugin, ToneCurveBlockAfterResetAndRoundTrip)
{
    const std::vector<uint8_t> b = plugin().block(kCurve);
    ASSERT_EQ(b.size(), 2144u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "NNNN");
    int32_t mode, channel;
    std::memcpy(&mode, b.data() + 4, 4);
    std::memcpy(&channel, b.data() + 8, 4);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(channel, 3);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(b[size_t(12 + 256 * t + i)], i) << "table " << t;
    const int32_t lists[] = {2, 0, 0, 255, 255};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(std::memcmp(b.data() + 2060 + 20 * c, lists, sizeof lists), 0) << c;

    // A curve with a one-point red list and a longer master list comes back as it went.
    kvl::_CurveStruct curve;
    kvl::resetCurve(curve);
    curve.red.points = {{128, 90}};
    curve.master.points = {{0, 10}, {100, 140}, {255, 250}};
    curve.mode = 2;
    curve.channel = 0;
    for (int i = 0; i < 256; ++i)
        curve.green.lut[i] = uint8_t(255 - i);
    setCurve(curve);
    uint8_t expected[kvl::kCurveBufferBytes];
    const int32_t len = kvl::writeCurveBlock(curve, expected);
    EXPECT_EQ(len, 2080 + 8 * 8);
    EXPECT_EQ(plugin().block(kCurve), std::vector<uint8_t>(expected, expected + len));
}

// Malformed tone-curve blocks leave the curve as it was.
TEST_F(FilterPlugin, MalformedToneCurveBlocksAreRefused)
{
    const std::vector<uint8_t> reset = plugin().block(kCurve);
    auto withCounts = [&](std::initializer_list<int32_t> counts, int32_t extraPairs, int32_t coordinate) {
        std::vector<uint8_t> b(reset.begin(), reset.begin() + 2060);
        for (uint8_t& v : b)
            if (&v - b.data() >= 12)
                v = 7; // tables that would show if the block were taken
        b[0] = b[1] = b[2] = b[3] = 'N';
        for (int32_t n : counts) {
            const size_t at = b.size();
            b.resize(at + 4);
            std::memcpy(b.data() + at, &n, 4);
            for (int32_t k = 0; k < n && k < extraPairs; ++k) {
                const int32_t pair[2] = {coordinate, coordinate};
                const size_t p = b.size();
                b.resize(p + 8);
                std::memcpy(b.data() + p, pair, 8);
            }
        }
        b.resize(b.size() + 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
    };
    std::vector<uint8_t> truncated = withCounts({2, 2, 2, 2}, 2, 10);
    std::vector<uint8_t> headOnly = withCounts({}, 0, 0);
    headOnly.resize(2060);
    truncated.resize(truncated.size() - 12); // the master's points run past len
    const Case cases[] = {
        {"count past len", withCounts({1000, 0, 0, 0}, 3, 10)},
        {"huge count", withCounts({0x7fffffff, 0, 0, 0}, 1, 10)},
        {"points run past len", truncated},
        {"x outside 0..255", withCounts({2, 2, 2, 2}, 2, 256)},
        {"negative point", withCounts({2, 2, 2, 2}, 2, -1)},
        {"an empty list", withCounts({2, 0, 2, 2}, 2, 10)},
        {"a negative count", withCounts({2, 2, -5, 2}, 2, 10)},
        {"21 points in one list", withCounts({2, 2, 2, 21}, 21, 10)},
        {"over 764 points", withCounts({400, 400, 0, 0}, 400, 10)},
        {"no counts at all", headOnly},
        {"short untagged", std::vector<uint8_t>(2000, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin().setBlock(kCurve, kvl::fxIdToneCurve, c.block.data(), int32_t(c.block.size()));
        EXPECT_EQ(plugin().block(kCurve), reset);
    }
    // What the curve editor holds is taken: from one point up to 20 in
    // every list, and a list out of order comes back ordered by x.
    const std::vector<uint8_t> single = withCounts({1, 1, 1, 1}, 1, 0);
    plugin().setBlock(kCurve, kvl::fxIdToneCurve, single.data(), int32_t(single.size()));
    EXPECT_EQ(plugin().block(kCurve).size(), size_t(2080 + 8 * 4));
    const std::vector<uint8_t> full = withCounts({20, 20, 20, 20}, 20, 255);
    plugin().setBlock(kCurve, kvl::fxIdToneCurve, full.data(), int32_t(full.size()));
    EXPECT_EQ(plugin().block(kCurve).size(), size_t(2080 + 8 * 80));
    std::vector<uint8_t> unordered = withCounts({2, 2, 2, 2}, 2, 0);
    const int32_t high[2] = {200, 50};
    std::memcpy(unordered.data() + 2060 + 4, high, 8); // red's first point
    plugin().setBlock(kCurve, kvl::fxIdToneCurve, unordered.data(), int32_t(unordered.size()));
    const std::vector<uint8_t> back = plugin().block(kCurve);
    const int32_t red[5] = {2, 0, 0, 200, 50};
    EXPECT_EQ(std::memcmp(back.data() + 2060, red, sizeof red), 0);
}

// The untagged older layout gives tables, channel and mode, never points.
TEST_F(FilterPlugin, OldToneCurveLayoutGivesTablesOnly)
{
    std::vector<uint8_t> old(kvl::kOldCurveBlockBytes, 0xEE); // heads full of junk
    const int offsets[4] = {0, 536, 1072, 1608};           // master, red, green, blue
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i) {
            old[size_t(offsets[c] + 24 + i)] = uint8_t(c == 1 ? 255 - i : i); // red inverted
            old[size_t(offsets[c] + 280 + i)] = uint8_t(i);
        }
    const int32_t channel = 1, mode = 0;
    std::memcpy(old.data() + 2144, &channel, 4);
    std::memcpy(old.data() + 2148, &mode, 4);
    plugin().setBlock(kCurve, kvl::fxIdToneCurve, old.data(), int32_t(old.size()));
    const std::vector<uint8_t> b = plugin().block(kCurve);
    ASSERT_EQ(b.size(), 2144u) << "the point lists are those of the reset";
    int32_t m, ch;
    std::memcpy(&m, b.data() + 4, 4);
    std::memcpy(&ch, b.data() + 8, 4);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(through(kCurve, 10, 20, 30, 2), 225u);
    EXPECT_EQ(through(kCurve, 10, 20, 30, 1), 20u);
}

// ---- the effect frame ---------------------------------------------------

// Parameters under which every filter changes a textured image.
void setChanging(int filter)
{
    switch (filter) {
    case kSharpen: setSharpen(2); break;
    case kUnsharp: setUnsharp(3.0f, 0); break;
    case kBrightness: setBrightness(30, 40, 1.3f); break;
    case kCurve: {
        kvl::_CurveStruct c;
        kvl::resetCurve(c);
        for (int i = 0; i < 256; ++i) {
            c.master.lut[i] = uint8_t(255 - i);
            c.red.lut[i] = uint8_t(i / 2);
        }
        setCurve(c);
        break;
    }
    case kLevels: {
        kvl::LevelsValues v = identityLevels();
        v.inLow[3] = 40;
        v.gamma[0] = 1.6;
        setLevels(v);
        break;
    }
    case kBalance: {
        kvl::BalanceValues v{};
        v.shadows[0] = 60;
        v.midtones[1] = -50;
        v.highlights[2] = 80;
        v.keepBrightness = 1;
        setBalance(v);
        break;
    }
    }
}

TEST_F(FilterPlugin, AlphaMasksTheEffectAndIsNeverWritten)
{
    for (bool is16 : {false, true})
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(testing::Message() << "filter " << f << (is16 ? " 16-bit" : " 8-bit"));
            setChanging(f);
            Picture src = texture(12, 10, is16, unsigned(f + 3));
            const unsigned max = is16 ? 65535 : 255;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    src.set(x, y, 3, (x + y) % 3 == 0 ? 0 : max);
            const Picture opaque = [&] {
                Picture o = src;
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 12; ++x)
                        o.set(x, y, 3, max);
                return o;
            }();
            Picture dst = src;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    dst.set(x, y, 3, 77); // a marker the effect must leave
            plugin().run(f, src, dst, 0, 0, 12, 10);
            // Reference: every pixel opaque, so the new value shows in full.
            // Neighbourhood filters read colours regardless of alpha.
            Picture full = opaque;
            plugin().run(f, opaque, full, 0, 0, 12, 10);
            bool changed = false;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) {
                    ASSERT_EQ(dst.get(x, y, 3), 77u);
                    for (int c = 0; c < 3; ++c) {
                        if (src.get(x, y, 3) == 0)
                            ASSERT_EQ(dst.get(x, y, c), src.get(x, y, c)) << x << "," << y;
                        else
                            ASSERT_EQ(dst.get(x, y, c), full.get(x, y, c)) << x << "," << y;
                        changed |= dst.get(x, y, c) != src.get(x, y, c);
                    }
                }
            EXPECT_TRUE(changed);
        }
}

TEST_F(FilterPlugin, PartialAlphaBlendsInProportion)
{
    setBrightness(100, 0, 1.0f);
    Picture p(1, 1, false);
    p.fill(50, 100, 150, 128);
    const Picture out = plugin().apply(kBrightness, p);
    EXPECT_EQ(out.get(0, 0, 0), (150u * 128 + 50u * 127) / 255);
    EXPECT_EQ(out.get(0, 0, 1), (200u * 128 + 100u * 127) / 255);
    EXPECT_EQ(out.get(0, 0, 2), (250u * 128 + 150u * 127) / 255);

    // About half of the sharpening shows at half alpha.
    setSharpen(0);
    Picture edge(3, 1, false);
    edge.fill(50, 50, 50, 255);
    edge.set(1, 0, 0, 100);
    const unsigned sharpened = plugin().apply(kSharpen, edge).get(1, 0, 0);
    edge.set(1, 0, 3, 128);
    EXPECT_EQ(plugin().apply(kSharpen, edge).get(1, 0, 0), (sharpened * 128 + 100u * 127) / 255);
}

// 16-bit components go through 8-bit tables by interpolation, except in the
// top two steps.
TEST_F(FilterPlugin, SixteenBitTableLookup)
{
    struct Case {
        unsigned in, out;
    };
    const Case cases[] = {{65535, 65280}, {65024, 65024}, {65279, 65024}, {0, 0}, {1000, 1000}, {256, 256}, {32768, 32768}};
    for (int f : {kBrightness, kCurve, kLevels, kBalance})
        for (const Case& c : cases)
            EXPECT_EQ(through(f, c.in, c.in, c.in, 1, true), c.out) << "filter " << f << " value " << c.in;
    // Below the top two steps identity tables stay within one step.
    for (unsigned v = 0; v < 65024; v += 97)
        EXPECT_LE(std::abs(int(through(kLevels, v, 0, 0, 0, true)) - int(v)), 1) << v;
}

TEST_F(FilterPlugin, ProgressAndAreaClipping)
{
    setBrightness(20, 0, 1.0f);
    const Picture small = texture(10, 10, false);
    Picture dst = small;
    plugin().run(kBrightness, small, dst, 0, 0, 10, 10);
    EXPECT_EQ(plugin().progress, (std::vector<std::pair<int, int>>{{0, 1}}));

    // An area reaching beyond the image is clipped to its last row and column.
    dst = small;
    plugin().run(kBrightness, small, dst, 3, 4, 500, 500);
    EXPECT_EQ(dst.get(9, 9, 0), std::min(255u, small.get(9, 9, 0) + 20));
    EXPECT_EQ(dst.get(2, 9, 0), small.get(2, 9, 0));
    EXPECT_EQ(dst.get(9, 3, 0), small.get(9, 3, 0));

    // An area right of the image: no rows and no progress at all.
    dst = small;
    plugin().run(kBrightness, small, dst, 10, 0, 20, 9);
    EXPECT_TRUE(plugin().progress.empty());
    EXPECT_TRUE(samePixels(dst, small));

    // A host strip of 16 rows reports only beyond 160,000 pixel steps: every
    // row whose whole percentage is a multiple of 5.
    for (const auto& [width, reports] : {std::pair{10000, false}, std::pair{10700, true}}) {
        const Picture strip = texture(width, 16, false);
        Picture out = strip;
        plugin().run(kBrightness, strip, out, 0, 0, width, 15);
        std::vector<std::pair<int, int>> expected{{0, 1}};
        if (reports)
            for (int i = 0; i <= 15; ++i)
                if (i * 100 / 15 % 5 == 0)
                    expected.emplace_back(i, 15);
        EXPECT_EQ(plugin().progress, expected) << width;
    }
    // One row (rows = 0) makes only the initial report, even when wide.
    const Picture row = texture(200000, 1, false);
    Picture rowOut = row;
    setUnsharp(2.0f, 0);
    plugin().run(kUnsharp, row, rowOut, 0, 0, 200000, 0);
    EXPECT_EQ(plugin().progress, (std::vector<std::pair<int, int>>{{0, 1}}));
}

// Strips of any height read the untouched source and so give what one call
// over the whole image gives: the host may cut the image as it likes.
TEST_F(FilterPlugin, StripsGiveTheResultOfOnePass)
{
    for (bool is16 : {false, true})
        for (int f = 0; f < 6; ++f) {
            setChanging(f);
            if (f == kUnsharp)
                setUnsharp(30.0f, 2); // the longest reach
            const Picture src = texture(23, 70, is16, unsigned(f + 11));
            const Picture whole = plugin().apply(f, src);
            for (int strip : {1, 7, 16}) {
                SCOPED_TRACE(testing::Message() << "filter " << f << " strip " << strip << (is16 ? " 16-bit" : ""));
                Picture dst = src;
                for (int y = 0; y < src.height; y += strip)
                    plugin().run(f, src, dst, 0, y, src.width, y + strip - 1);
                EXPECT_TRUE(samePixels(dst, whole));
            }
        }
}

// ---- the effects --------------------------------------------------------

TEST_F(FilterPlugin, IdentityParametersChangeNothing)
{
    // Brightness 0 / contrast 0 / gamma 1, levels and balance after reset, the
    // identity curve, an unsharp mask whose threshold covers every difference.
    setUnsharp(4.0f, 255);
    for (int f : {kUnsharp, kBrightness, kCurve, kLevels, kBalance}) {
        const Picture src = texture(17, 13, false, unsigned(f));
        EXPECT_TRUE(samePixels(plugin().apply(f, src), src)) << f;
    }
    kvl::BalanceValues keep{};
    keep.keepBrightness = 1;
    setBalance(keep);
    const Picture src = texture(17, 13, false, 5);
    EXPECT_TRUE(samePixels(plugin().apply(kBalance, src), src));
}

TEST_F(FilterPlugin, SharpenKeepsFlatAreasAndWeighsItsNeighbours)
{
    for (bool is16 : {false, true})
        for (int strength = 0; strength < 3; ++strength) {
            setSharpen(strength);
            for (unsigned v : {0u, 1u, 128u, 255u}) {
                Picture flat(5, 4, is16);
                const unsigned value = is16 ? v * 257 : v;
                flat.fill(value, value, value, is16 ? 65535 : 255);
                EXPECT_TRUE(samePixels(plugin().apply(kSharpen, flat), flat)) << strength << " " << v;
            }
        }
    // One bright pixel on a flat field: centre and edge neighbours by the
    // kernel, corners untouched.
    struct Case {
        int strength;
        unsigned centre, edge;
    };
    const Case cases[] = {{0, (8 * 100 - 4 * 50) / 4, (8 * 50 - 100 - 3 * 50) / 4},
                          {1, (6 * 100 - 4 * 50) / 2, (6 * 50 - 100 - 3 * 50) / 2},
                          {2, 5 * 100 - 4 * 50, 0}};
    for (const Case& c : cases) {
        setSharpen(c.strength);
        Picture p(3, 3, false);
        p.fill(50, 50, 50, 255);
        p.set(1, 1, 1, 100);
        const Picture out = plugin().apply(kSharpen, p);
        EXPECT_EQ(out.get(1, 1, 1), std::min(255u, c.centre)) << c.strength;
        EXPECT_EQ(out.get(1, 0, 1), c.edge) << c.strength;
        EXPECT_EQ(out.get(0, 0, 1), 50u) << c.strength;
    }
    // At a corner the missing neighbours take the centre's value.
    setSharpen(2);
    Picture corner(2, 2, false);
    corner.fill(100, 100, 100, 255);
    corner.set(1, 0, 0, 60);
    corner.set(0, 1, 0, 40);
    EXPECT_EQ(plugin().apply(kSharpen, corner).get(0, 0, 0), 5u * 100 - 100 - 100 - 60 - 40);
}

TEST_F(FilterPlugin, UnsharpMaskFollowsItsGaussian)
{
    // The taps of R = 2: the curve sampled at the left edges of five equal
    // parts of -3.3 .. 3.3.
    double tap[5], g = 0;
    for (int k = 0; k < 5; ++k) {
        const double x = int(k / 5.0 * 1024) * 6.6 / 1024 - 3.3;
        tap[k] = std::exp(-x * x / 2) / (2 * M_PI);
        g += tap[k];
    }
    const double published[5] = {0.0007, 0.0222, 0.1277, 0.1282, 0.0225};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(tap[k], published[k], 5e-5) << k;

    // A raised pixel on a flat 16-bit field: each neighbour in its row sinks
    // by its share of the blur.
    setUnsharp(2.0f, 0);
    const unsigned base = 32768, raise = 30000;
    Picture p(9, 9, true);
    p.fill(base, base, base, 65535);
    p.set(4, 4, 0, base + raise);
    const Picture out = plugin().apply(kUnsharp, p);
    for (int k = -2; k <= 2; ++k) {
        if (k == 0)
            continue;
        const double share = raise * tap[2 - k] * tap[2] / (g * g);
        EXPECT_NEAR(double(out.get(4 + k, 4, 0)), base - share, 1.0) << k;
    }
    EXPECT_GT(out.get(4, 4, 0), base + raise) << "the raised pixel moves further up";
    // Far from it the blur of the flat field, truncated, may fall a step
    // short, which the mask then doubles back.
    EXPECT_NEAR(double(out.get(0, 0, 0)), double(base), 1.0);

    // A pixel darker than its surroundings moves further down (8-bit).
    Picture dark(7, 7, false);
    dark.fill(120, 120, 120, 255);
    dark.set(3, 3, 2, 60);
    EXPECT_LT(plugin().apply(kUnsharp, dark).get(3, 3, 2), 60u);

    // Images narrower than the radius repeat their edge columns and stay in range.
    setUnsharp(12.0f, 0);
    for (int w : {1, 2, 5}) {
        const Picture narrow = texture(w, 30, false, unsigned(w));
        const Picture n = plugin().apply(kUnsharp, narrow);
        EXPECT_EQ(n.bytes.size(), narrow.bytes.size());
    }
}

TEST_F(FilterPlugin, BrightnessContrastGammaWorkedValues)
{
    struct Case {
        const char* name;
        int brightness, contrast;
        float gamma;
        unsigned in, out;
    };
    const Case cases[] = {
        {"gamma 2 brightens", 0, 0, 2.0f, 128, 180},
        {"gamma 0.5 darkens", 0, 0, 0.5f, 128, 64},
        {"brightness 255", 255, 0, 1.0f, 3, 255},
        {"brightness -255", -255, 0, 1.0f, 250, 0},
        {"contrast 127 low", 0, 127, 1.0f, 127, 0},
        {"contrast 127 high", 0, 127, 1.0f, 128, 255},
        {"contrast 128 high", 0, 128, 1.0f, 128, 255},
        {"gamma 0 low", 0, 0, 0.0f, 254, 0},
        {"gamma 0 top", 0, 0, 0.0f, 255, 255},
    };
    for (const Case& c : cases) {
        setBrightness(c.brightness, c.contrast, c.gamma);
        EXPECT_EQ(through(kBrightness, c.in, c.in, c.in, 1), c.out) << c.name;
    }
    setBrightness(0, -127, 1.0f);
    for (unsigned v = 0; v < 256; ++v) {
        const unsigned o = through(kBrightness, v, 0, 0, 0);
        EXPECT_TRUE(o >= 127 && o <= 129) << v << " -> " << o;
    }
}

TEST_F(FilterPlugin, LevelsWorkedValues)
{
    struct Case {
        const char* name;
        int inLow, inHigh, outLow, outHigh;
        unsigned in, out;
    };
    const Case cases[] = {
        {"black point", 50, 200, 0, 255, 50, 0},
        {"below the black point", 50, 200, 0, 255, 20, 0},
        {"middle", 50, 200, 0, 255, 125, 127},
        {"white point", 50, 200, 0, 255, 200, 255},
        {"above the white point", 50, 200, 0, 255, 230, 255},
        {"output top", 0, 255, 0, 200, 255, 200},
        {"output middle", 0, 255, 0, 200, 128, 100},
        {"raised output at the black point", 50, 255, 100, 200, 50, 100},
        {"extrapolated below", 50, 255, 100, 200, 0, 75},
        {"equal points", 254, 254, 0, 255, 253, 0},
        {"equal points top", 254, 254, 0, 255, 254, 255},
    };
    for (const Case& c : cases) {
        kvl::LevelsValues v = identityLevels();
        v.inLow[3] = c.inLow;
        v.inHigh[3] = c.inHigh;
        v.outLow[3] = c.outLow;
        v.outHigh[3] = c.outHigh;
        setLevels(v);
        EXPECT_EQ(through(kLevels, c.in, c.in, c.in, 0), c.out) << c.name;
    }
    // The colour table comes before the master table.
    kvl::LevelsValues v = identityLevels();
    v.outHigh[0] = 200; // red
    v.inLow[3] = 100;
    setLevels(v);
    EXPECT_EQ(through(kLevels, 0, 0, 255, 2), unsigned((200 - 100) * (255.0 / 155)));
    EXPECT_EQ(through(kLevels, 255, 0, 0, 0), 255u);
}

TEST_F(FilterPlugin, ToneCurveAppliesChannelThenMaster)
{
    kvl::_CurveStruct c;
    kvl::resetCurve(c);
    for (int i = 0; i < 256; ++i) {
        c.red.lut[i] = uint8_t(255 - i);
        c.master.lut[i] = uint8_t(i / 2);
    }
    setCurve(c);
    EXPECT_EQ(through(kCurve, 10, 20, 30, 2), (255u - 30) / 2);
    EXPECT_EQ(through(kCurve, 10, 20, 30, 1), 10u);
    EXPECT_EQ(through(kCurve, 10, 20, 30, 0), 5u);
}

TEST_F(FilterPlugin, ColourBalanceWorkedValues)
{
    struct Case {
        const char* name;
        int range, channel, shift;
        unsigned in, out;
    };
    const Case cases[] = {
        {"shadows red +100 at 0", 0, 0, 100, 0, 100},
        {"shadows red +100 at 100", 0, 0, 100, 100, 121},
        {"shadows red +100 at 128", 0, 0, 100, 128, 128},
        {"midtones green +100 at 64", 1, 1, 100, 64, 114},
        {"midtones green +100 at 128", 1, 1, 100, 128, 228},
        {"midtones green +100 at 200", 1, 1, 100, 200, 255},
        {"highlights blue -255 at 255", 2, 2, -255, 255, 0},
        {"highlights blue -255 at 127", 2, 2, -255, 127, 127},
    };
    const int component[3] = {2, 1, 0}; // red, green, blue in the pixel
    for (const Case& c : cases) {
        for (int range : {0, 1, 2}) { // the dialog's range does not matter
            kvl::BalanceValues v{};
            int32_t* shifts[3] = {v.shadows, v.midtones, v.highlights};
            shifts[c.range][c.channel] = c.shift;
            v.range = range;
            setBalance(v);
            EXPECT_EQ(through(kBalance, c.in, c.in, c.in, component[c.channel]), c.out) << c.name;
        }
    }
    // Keeping brightness: a grey stays grey under a shift of all three
    // channels alike, and every pixel keeps its largest component.
    kvl::BalanceValues v{};
    v.midtones[0] = v.midtones[1] = v.midtones[2] = 60;
    v.keepBrightness = 1;
    setBalance(v);
    for (unsigned grey : {0u, 40u, 128u, 255u})
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(through(kBalance, grey, grey, grey, ch), grey) << grey;
    v = {};
    v.shadows[0] = 80;
    v.highlights[2] = -90;
    v.keepBrightness = 1;
    setBalance(v);
    const Picture src = texture(15, 15, false, 9);
    const Picture out = plugin().apply(kBalance, src);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            const unsigned before = std::max({src.get(x, y, 0), src.get(x, y, 1), src.get(x, y, 2)});
            const unsigned after = std::max({out.get(x, y, 0), out.get(x, y, 1), out.get(x, y, 2)});
            EXPECT_NEAR(double(after), double(before), 1.0) << x << "," << y;
        }
}
