// The preview blits: fixed-point steps per zoom step, one-to-one, enlarged
// and reduced sampling, empty pixels as background, averaging and keeping
// of overlapping pictures, the tone tables and their cross-fade, 16-bit
// pictures by their high bytes, and the panorama thumbnail that stays inside
// each picture and inside its rectangle.
#include "render/PreviewBlit.h"

#include "core/ByteLUTs.h"
#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFileStitchAccess.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace kvl;

namespace {

constexpr uint32_t kBackground = 0x445566;
constexpr uint32_t kEmpty = 0xff000000u;

// An 8-bit picture: pixel(x, y) gives B, G, R and the inverted alpha.
std::unique_ptr<PanoImage> picture8(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    auto p = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p->line<uint32_t>(y)[x] = pixel(x, y);
    return p;
}

// A canvas with every pixel empty (background colour, alpha 255).
QImage emptyCanvas(int w, int h)
{
    QImage c(w, h, QImage::Format_ARGB32);
    c.fill(kEmpty | kBackground);
    return c;
}

uint32_t at(const QImage& c, int x, int y) { return reinterpret_cast<const uint32_t*>(c.constScanLine(y))[x]; }

_PREVUPDATEINFO blitInto(RenderInQImage& d, const PanoImage& p, int zoom, int w, int h)
{
    _PREVUPDATEINFO u;
    u.sourceWidth = p.width;
    u.sourceHeight = p.height;
    u.step = blitStep(zoom);
    u.destination = &d;
    u.right = w;
    u.bottom = h;
    u.picture = &p;
    u.nextPicture = &p;
    u.source = &p;
    u.background = kBackground;
    return u;
}

uint32_t colourAt(int x, int y) { return uint32_t((x * 16) | (y * 16) << 8 | 0x80 << 16); }

TEST(PreviewBlit, StepsPerZoomStep)
{
    const std::pair<int, int64_t> cases[] = {{0, 4096}, {-1, 2048}, {-3, 1024}, {1, 8192}, {11, 49152}};
    for (const auto& c : cases) EXPECT_EQ(blitStep(c.first), c.second) << c.first;
}

struct ZoomCase {
    int zoom;
    // The source pixel a window pixel shows.
    std::function<int(int)> source;
};

TEST(PreviewBlit, ZoomStepsSampleOneToOneEnlargedOrEverySecondPixel)
{
    const auto p = picture8(8, 8, [](int x, int y) { return colourAt(x, y); });
    const ZoomCase cases[] = {{0, [](int v) { return v; }}, {-1, [](int v) { return v / 2; }},
                              {1, [](int v) { return v * 2; }}};
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.zoom);
        QImage canvas = emptyCanvas(4, 4);
        RenderInQImage d(&canvas);
        updatePicture(blitInto(d, *p, c.zoom, 4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(at(canvas, x, y), colourAt(c.source(x), c.source(y))) << x << "," << y;
    }
}

TEST(PreviewBlit, PixelsWithoutDataOrOutsideShowTheBackground)
{
    // The right column has no data; the rectangle reaches one row past the
    // picture.
    const auto p = picture8(3, 2, [](int x, int) { return x == 2 ? 0xff000000u | 0x123456 : 0x00102030u; });
    QImage canvas = emptyCanvas(3, 3);
    RenderInQImage d(&canvas);
    updatePicture(blitInto(d, *p, 0, 3, 3));
    EXPECT_EQ(at(canvas, 0, 0), 0x00102030u);
    EXPECT_EQ(at(canvas, 2, 0), kEmpty | kBackground);
    EXPECT_EQ(at(canvas, 1, 2), kEmpty | kBackground);

    PanoImage empty(2, 2, pxBGRA8);
    empty.freeMemory(); // a picture whose pixels are not loaded
    QImage filled(2, 2, QImage::Format_ARGB32);
    filled.fill(0x00abcdefu);
    RenderInQImage f(&filled);
    updatePicture(blitInto(f, empty, 0, 2, 2));
    EXPECT_EQ(at(filled, 1, 1), kEmpty | kBackground);
}

struct CompositionCase {
    const char* name;
    uint32_t under, over; // canvas pixel and source pixel (inverted alpha on top)
    int keepFirst;
    uint32_t expected;
};

TEST(PreviewBlit, OverlappingPicturesAverageOrKeepTheFirst)
{
    ByteLUTs::compute();
    const auto mix = [](uint32_t c, uint32_t d, uint32_t a) {
        return uint32_t(ByteLUTs::div255[ByteLUTs::mul[c][255 - a] + ByteLUTs::mul[d][a]]);
    };
    const CompositionCase cases[] = {
        {"both opaque average", 0x00204060u, 0x00608020u, 0, 0x00406040u},
        {"from stage 9 the first stays", 0x00204060u, 0x00608020u, 1, 0x00204060u},
        {"empty takes the colour and alpha", kEmpty | 0x111111u, 0x40608020u, 0, 0x40608020u},
        {"partly transparent mixes",
         0x00204060u,
         0x80608020u,
         0,
         (mix(0x60, 0x20, 0x80) << 16) | (mix(0x80, 0x40, 0x80) << 8) | mix(0x20, 0x60, 0x80)},
        {"no data leaves it", 0x00204060u, 0xff608020u, 0, 0x00204060u},
    };
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = picture8(1, 1, [&](int, int) { return c.over; });
        QImage canvas(1, 1, QImage::Format_ARGB32);
        canvas.fill(c.under);
        RenderInQImage d(&canvas);
        _PREVUPDATEINFO u = blitInto(d, *p, 0, 1, 1);
        u.keepFirst = c.keepFirst;
        updatePicture(u);
        EXPECT_EQ(at(canvas, 0, 0), c.expected);
    }
}

TEST(PreviewBlit, ToneTablesApplyAndCrossFadeOnTransparentPixels)
{
    auto p = picture8(2, 1, [](int x, int) { return x == 0 ? 0x00102030u : 0x64102030u; });
    auto next = picture8(1, 1, [](int, int) { return 0u; });
    p->srState.lutValid = next->srState.lutValid = true;
    for (int v = 0; v < 256; ++v) {
        p->srState.lut[v] = uint8_t(v / 2);
        next->srState.lut[v] = uint8_t(255 - v);
    }
    QImage canvas = emptyCanvas(2, 1);
    RenderInQImage d(&canvas);
    _PREVUPDATEINFO u = blitInto(d, *p, 0, 2, 1);
    u.useToneTable = 1;
    u.nextPicture = next.get();
    u.blendTables = 1;
    updatePicture(u);
    EXPECT_EQ(at(canvas, 0, 0), 0x00081018u); // opaque: the own table alone
    const auto fade = [](uint32_t v) { return ((v / 2) * (255 - 100) + (255 - v) * 100 + 127) / 255; };
    EXPECT_EQ(at(canvas, 1, 0), (100u << 24) | fade(0x10) << 16 | fade(0x20) << 8 | fade(0x30));
}

TEST(PreviewBlit, SixteenBitPicturesByTheirHighBytes)
{
    PanoImage p(1, 1, pxBGRA16);
    uint16_t* px = p.line<uint16_t>(0);
    px[0] = 0x12ff;
    px[1] = 0x3400;
    px[2] = 0x56aa;
    px[3] = 0x00ff; // opaque: the high byte counts
    QImage canvas = emptyCanvas(1, 1);
    RenderInQImage d(&canvas);
    updatePicture(blitInto(d, p, 0, 1, 1));
    EXPECT_EQ(at(canvas, 0, 0), 0x00563412u);
}

// A one-picture row in a bigger destination: the thumbnail fills its own
// rectangle and never writes below or right of it.
TEST(PreviewBlit, PanoramaThumbnailStaysInsidePictureAndRectangle)
{
    EditorColors::editor_background = 0x445566;
    PanoramaProject project{1};
    singlerow::PanoramaSingleRow row(&project, panoSingleRow, L"Streifen");
    auto* input = new InputImage;
    input->workImage = picture8(8, 8, [](int x, int y) { return colourAt(x, y); }).release();
    row.images.push_back(input);
    input->useCount = 1;

    const uint32_t sentinel = 0x00badbadu;
    QImage canvas(8, 8, QImage::Format_ARGB32);
    canvas.fill(sentinel);
    RenderInQImage d(&canvas);
    renderPanoramaThumb(&row, 1, 2, &d, 4, 4, 8, 8, false, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 2 && y < 6;
            if (inside)
                EXPECT_EQ(at(canvas, x, y), colourAt(2 * (x - 1), 2 * (y - 2))) << x << "," << y;
            else
                EXPECT_EQ(at(canvas, x, y), sentinel) << x << "," << y;
        }

    // A destination of another pixel size gets nothing.
    QImage rgb(8, 8, QImage::Format_RGB888);
    rgb.fill(Qt::black);
    RenderInQImage three(&rgb);
    renderPanoramaThumb(&row, 0, 0, &three, 4, 4, 8, 8, false, 0);
    EXPECT_EQ(rgb.pixel(0, 0), QColor(Qt::black).rgb());
}

// A short, narrow picture between two big ones: the thumbnail takes no row
// or column past it, so what lies beside and below it stays.
TEST(PreviewBlit, PanoramaThumbnailReadsNoPixelPastAPicture)
{
    EditorColors::editor_background = 0x445566;
    PanoramaProject project{1};
    singlerow::PanoramaSingleRow row(&project, panoSingleRow, L"Drei");
    const uint32_t big = 0x00204060u, small = 0x00608020u, last = 0x00a0a0a0u;
    const struct {
        int w, h, overlap;
        uint32_t colour;
    } pictures[] = {{12, 8, 0, big}, {4, 4, 8, small}, {8, 8, 0, last}}; // at x 0, 4 and 8
    for (const auto& p : pictures) {
        auto* input = new InputImage;
        input->workImage = picture8(p.w, p.h, [&](int, int) { return p.colour; }).release();
        input->workImage->srState.overlapX = p.overlap;
        input->useCount = 1;
        row.images.push_back(input);
    }
    QImage canvas(16, 8, QImage::Format_ARGB32);
    canvas.fill(0u);
    RenderInQImage d(&canvas);
    renderPanoramaThumb(&row, 0, 0, &d, 16, 8, 16, 8, false, 0);
    EXPECT_EQ(at(canvas, 5, 1), 0x00406040u); // the first two averaged
    EXPECT_EQ(at(canvas, 8, 1), 0x00607080u); // right of the small one: the first and the last
    EXPECT_EQ(at(canvas, 5, 4), big);         // below it
    EXPECT_EQ(at(canvas, 14, 7), last);
}

// The thumbnail a project file stores: a row saved before rendering shows
// its preview pictures instead of having none.
TEST(PreviewBlit, ProjectThumbnailOfAnUnrenderedRowShowsItsPreviews)
{
    PanoramaProject project{1};
    singlerow::PanoramaSingleRow row(&project, panoSingleRow, L"Vorschau");
    ASSERT_NE(row.hooks.stitch, nullptr);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    EXPECT_FALSE(row.hooks.stitch->renderThumb(pixels.data(), 4, 4)); // nothing to show yet
    auto* input = new InputImage;
    input->workImage = picture8(8, 8, [](int x, int y) { return colourAt(x, y); }).release();
    input->useCount = 1;
    row.images.push_back(input);
    ASSERT_TRUE(row.hooks.stitch->renderThumb(pixels.data(), 4, 4));
    uint32_t first = 0, last = 0;
    std::memcpy(&first, pixels.data(), 4);
    std::memcpy(&last, pixels.data() + 4 * 15, 4);
    EXPECT_EQ(first, colourAt(0, 0));
    EXPECT_EQ(last, colourAt(6, 6));
}

} // namespace
