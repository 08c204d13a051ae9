// The thumbnail arrangement of a multi-row window on the moon360 photos:
// where the table, the grid and the cloud put each thumbnail, when the cloud
// is laid out anew, the table of unassigned images, hit tests and border
// crossings; then what is drawn: headlines, quality words and colours,
// residual labels in the user's number format and the number badge.
#include "MultiRowFixture.h"

#include "docview/LineDrawer.h"
#include "../dialogs/DialogDriver.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kvl;
using namespace view3dtest;

namespace {

class Arrangement : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        Renderer3D::initializeFonts(1.0);
        ThumbnailRenderer::thumbSize = 196;
        arrangement.updateScale(doc.document);
    }
    // The centre of image i's thumbnail.
    _tpointd centre(int i) const
    {
        const _trect r = arrangement.getThumbPosition(doc.document, i, 0);
        return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
    }

    MultiRow doc;
    ThumbnailRenderer arrangement;
    static constexpr int T = 196, s = 4;
};

TEST_F(Arrangement, TableRunsRowByRowInIndexOrder)
{
    doc.twoRows();
    for (int C : {4, 5, 7}) {
        doc.document->tableColumns = C;
        for (int i : {0, 1, C - 1, C, 2 * C + 1, 19}) {
            SCOPED_TRACE(::testing::Message() << "C " << C << " image " << i);
            const _trect r = arrangement.getThumbPosition(doc.document, i, 0);
            // The 160 x 120 work pictures fit the cells unscaled.
            EXPECT_EQ(r.right - r.left, kWorkWidth);
            EXPECT_EQ(r.bottom - r.top, kWorkHeight);
            EXPECT_EQ(r.left + kWorkWidth / 2, (i % C) * (T + s) + T / 2 + s);
            EXPECT_EQ(r.top + kWorkHeight / 2, (i / C) * (T + s) + T / 2 + s);
        }
    }
    const _trect grown = arrangement.getThumbPosition(doc.document, 0, 4);
    EXPECT_EQ(grown.right - grown.left, kWorkWidth + 8);
    // A smaller thumbnail size scales every picture so that the widest fits.
    ThumbnailRenderer::thumbSize = 80;
    arrangement.updateScale(doc.document);
    const _trect small = arrangement.getThumbPosition(doc.document, 0, 0);
    EXPECT_EQ(small.right - small.left, 80);
    EXPECT_EQ(small.bottom - small.top, 60);
    ThumbnailRenderer::thumbSize = 196;
}

TEST_F(Arrangement, RollTurnsThumbnailsByQuarterTurns)
{
    doc.twoRows();
    doc.document->alignment.enabled = true;
    struct Case {
        double roll;
        bool swapped;
    };
    for (const Case& c : {Case{45, false}, Case{46, true}, Case{-46, true}, Case{-135, false}, Case{135, false},
                          Case{0, false}}) {
        SCOPED_TRACE(c.roll);
        doc.document->alignment.rotation = c.roll;
        const _trect r = arrangement.getThumbPosition(doc.document, 0, 0);
        EXPECT_EQ(r.right - r.left, c.swapped ? kWorkHeight : kWorkWidth);
        EXPECT_EQ(r.bottom - r.top, c.swapped ? kWorkWidth : kWorkHeight);
    }
    EXPECT_EQ(ThumbnailRenderer::quarterTurn(-135), 2);
}

TEST_F(Arrangement, GridBlockWithTablesBeforeAndAfter)
{
    // 10 photos; the grid starts at photo 2 with 2 x 3 cells, photos 2..7.
    for (int k = 0; k < 10; ++k) doc.add(k, 36 * k, 0);
    GridAlign& grid = doc.document->alignment;
    grid.enabled = true;
    grid.rows = 2;
    grid.columns = 3;
    grid.startImage = 2;
    doc.document->tableColumns = 4;
    const int fs = Renderer3D::fatFontLineSpacing;
    for (int i = 2; i < 8; ++i) {
        int row = -1, column = -1;
        grid.getGridPosition(i, 10, row, column);
        ASSERT_GE(row, 0) << i;
        EXPECT_NEAR(centre(i).x, column * (T + 2 * s) + T / 2 + 2 * s, 1) << i;
        EXPECT_NEAR(centre(i).y, row * (T + 2 * s) + T / 2 + 2 * s + fs, 1) << i;
    }
    // Photos 0, 1 before the block and 8, 9 after it fill one table,
    // numbered 0..3 without a gap, below the two grid rows.
    const int top = T / 2 + 3 * s + 2 * (T + 2 * s) + 16 + 2 * fs;
    const int tableSlot[][2] = {{0, 0}, {1, 1}, {8, 2}, {9, 3}};
    for (const auto& slot : tableSlot) {
        SCOPED_TRACE(slot[0]);
        EXPECT_NEAR(centre(slot[0]).x, slot[1] * (T + s) + T / 2 + s, 1);
        EXPECT_NEAR(centre(slot[0]).y, top, 1);
    }
    QString more;
    EXPECT_EQ(ThumbnailRenderer::gridHeadline(doc.document, &more), QStringLiteral("6 Bilder in 2 Reihen und 3 Spalten"));
    EXPECT_EQ(more, QStringLiteral("4 weitere Einzelbilder"));
}

TEST_F(Arrangement, GridHeadlines)
{
    struct Case {
        int images, rows, columns, order;
        const char* headline;
        const char* more;
    };
    const Case cases[] = {
        {1, 1, 1, 0, "1 Bild in 1 Reihe und 1 Spalte", ""},
        {4, 1, 4, 0, "4 Bilder in 1 Reihe und 4 Spalten", ""},
        {3, 2, 2, 0, "3 Bilder in 2 Reihen und 2 Spalten", ""},
        {5, 2, 2, 0, "4 Bilder in 2 Reihen und 2 Spalten", "1 weiteres Einzelbild"},
        {6, 4, 1, 1, "4 Bilder in 4 Reihen und 1 Spalte", "2 weitere Einzelbilder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        MultiRow d;
        for (int k = 0; k < c.images; ++k) d.add(k, 36 * k, 0);
        d.document->alignment.enabled = true;
        d.document->alignment.rows = c.rows;
        d.document->alignment.columns = c.columns;
        d.document->alignment.order = c.order;
        QString more;
        EXPECT_EQ(ThumbnailRenderer::gridHeadline(d.document, &more), QString::fromUtf8(c.headline));
        EXPECT_EQ(more, QString::fromUtf8(c.more));
    }
}

TEST_F(Arrangement, CloudKeepsItsLayoutUntilTheListChanges)
{
    doc.twoRows();
    doc.project.state.stage = 9;
    arrangement.updateCloudThumbPositions(doc.document);
    const std::vector<_tpointd> before = arrangement.cloudLayout;
    doc.document->images[3]->projection.yaw += 20;
    arrangement.updateCloudThumbPositions(doc.document);
    ASSERT_EQ(arrangement.cloudLayout.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(arrangement.cloudLayout[k].x, before[k].x);
        EXPECT_EQ(arrangement.cloudLayout[k].y, before[k].y);
    }
    doc.document->panoramaList.pop_back();
    arrangement.updateCloudThumbPositions(doc.document);
    EXPECT_EQ(arrangement.cloudLayout.size(), before.size() - 1);
    EXPECT_NE(arrangement.cloudLayout[3].x, before[3].x);
    // Every image got a finite place apart from the others.
    for (size_t a = 0; a < arrangement.cloudPositions.size(); ++a)
        for (size_t b = a + 1; b < arrangement.cloudPositions.size(); ++b) {
            const _tpointd& p = arrangement.cloudPositions[a];
            const _tpointd& q = arrangement.cloudPositions[b];
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            EXPECT_GT(std::hypot(p.x - q.x, p.y - q.y), 1.0);
        }
}

TEST_F(Arrangement, SingleImageSitsInTheCloudsCorner)
{
    doc.add(0, 120, 10);
    doc.document->panoramaList = {doc.document->images[0]};
    doc.project.state.stage = 9;
    arrangement.updateCloudThumbPositions(doc.document);
    const int H1 = 12 + Renderer3D::fatFontLineSpacing;
    EXPECT_EQ(arrangement.cloudTop, 0);
    EXPECT_TRUE(arrangement.tableImages.empty());
    EXPECT_NEAR(arrangement.cloudPositions[0].x, T / 2 + s, 1.0);
    EXPECT_NEAR(arrangement.cloudPositions[0].y, T / 2 + s + H1, 1.0);
}

TEST_F(Arrangement, EqualPosesSeparateAlikeOnEveryRun)
{
    for (int k = 0; k < 3; ++k) doc.add(k, 90, 0);
    doc.document->panoramaList.assign(doc.document->images.begin(), doc.document->images.end());
    doc.project.state.stage = 9;
    // The layout's jitter leaves the process's random sequence alone.
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    arrangement.updateCloudThumbPositions(doc.document);
    EXPECT_EQ(std::rand(), expected);

    ThumbnailRenderer again;
    again.thumbScale = arrangement.thumbScale;
    again.updateCloudThumbPositions(doc.document);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(again.cloudPositions[k].x, arrangement.cloudPositions[k].x);
        EXPECT_EQ(again.cloudPositions[k].y, arrangement.cloudPositions[k].y);
    }
    const _tpointd& a = arrangement.cloudPositions[0];
    const _tpointd& b = arrangement.cloudPositions[1];
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 10.0);
}

TEST_F(Arrangement, RepulsionStaysPositiveAndFiniteAtEveryDistance)
{
    const double k = 50, c = 120;
    double last = 1e300;
    for (double d : {0.0001, 0.5, 1.0, 1.999, 2.0, 2.001, 3.0, 50.0, 239.0, 241.0, 1000.0}) {
        SCOPED_TRACE(d);
        const double F = ThumbnailRenderer::repulsion(d, k, c);
        EXPECT_TRUE(std::isfinite(F));
        EXPECT_GT(F, 0.0);
        EXPECT_LE(F, last); // never stronger farther away
        last = F;
    }
}

TEST_F(Arrangement, UnassignedImagesFormATableAboveTheCloud)
{
    doc.twoRows();
    doc.project.state.stage = 9;
    doc.document->tableColumns = 4;
    doc.document->panoramaList.resize(15); // 5 unassigned
    arrangement.updateCloudThumbPositions(doc.document);
    const int fs = Renderer3D::fatFontLineSpacing, H1 = 12 + fs;
    EXPECT_EQ(arrangement.tableCount, 5);
    EXPECT_EQ(arrangement.cloudTop, 2 * s + H1 + T + (T + s));
    EXPECT_EQ(arrangement.tableImages, (std::vector<int32_t>{15, 16, 17, 18, 19}));
    EXPECT_NEAR(centre(19).x, s + (T + s) / 2, 1);
    EXPECT_NEAR(centre(19).y, fs + 2 * s + (T + s) / 2 + (T + s), 1);
    EXPECT_EQ(doc.document->extentHeight > arrangement.cloudTop, true);
}

TEST_F(Arrangement, HitTestFindsTheImageUnderThePoint)
{
    doc.twoRows();
    doc.document->tableColumns = 5;
    bars.position[1] = 30;
    bars.position[0] = 10;
    struct Case {
        int image;
    };
    for (int stage : {1, 9}) {
        SCOPED_TRACE(stage);
        doc.project.state.stage = stage;
        doc.document->panoramaList.resize(stage > 4 ? 16 : 20);
        if (stage > 4) arrangement.updateCloudThumbPositions(doc.document);
        for (int i : {0, 6, 15, 17}) {
            const _tpointd c = centre(i);
            EXPECT_EQ(arrangement.hitsThumb(int(c.x) - 30, int(c.y) - 10, doc.document, &doc.view), i);
        }
        EXPECT_EQ(arrangement.hitsThumb(-500, -500, doc.document, &doc.view), -1);
    }
    MultiRow empty;
    EXPECT_EQ(arrangement.hitsThumb(50, 50, empty.document, &empty.view), -1);
}

TEST_F(Arrangement, IntersectionEndsLinesAtTheBorder)
{
    const _trect r{0, 0, 100, 50};
    struct Case {
        _tpointd to;
        _tpointd expected;
    };
    const Case cases[] = {
        {{300, 25}, {100, 25}}, // to the right
        {{50, -200}, {50, 0}},  // up
        {{-50, 25}, {0, 25}},   // to the left
        {{60, 30}, {0, 0}},     // never leaves: the top-left corner
    };
    for (const Case& c : cases) {
        const _tpointd p = ThumbnailRenderer::intersection({50, 25}, c.to, r);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9);
        EXPECT_NEAR(p.y, c.expected.y, 1e-9);
    }
}

TEST(ArrangementTexts, QualityWordsAndColours)
{
    dialogtest::application();
    ThumbnailRenderer arrangement;
    arrangement.numberLocale = std::locale::classic();
    struct Case {
        double error;
        const wchar_t* word;
        int colour;
    };
    const Case cases[] = {
        {0.39, L"Sehr gut", 0x00FF00}, {0.4, L"Gut", 0x00FF00},      {0.8, L"Relativ gut", 0x40BF00},
        {1.2, L"Relativ gut", 0x808000}, {1.5, L"Nicht gut", 0xAF5000}, {2.0, L"Schlecht", 0xFF0000},
        {2.5, L"Schlecht", 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ZTMatching::PairSet set;
        set.rmsError = c.error;
        const std::wstring text = arrangement.getHeadline_2(&set);
        EXPECT_NE(text.find(std::wstring(L": ") + c.word), std::wstring::npos) << QString::fromStdWString(text).toStdString();
        EXPECT_EQ(text.substr(text.size() - std::wcslen(c.word)), c.word);
        EXPECT_EQ(ThumbnailRenderer::qualityColour(c.error), c.colour);
    }
    const std::wstring none = arrangement.getHeadline_2(nullptr);
    EXPECT_EQ(none, L"Mittlere Abweichung 0.00 % / Qualität der Übereinstimmung: -");
}

TEST(ArrangementTexts, ResidualFollowsTheUsersNumberFormat)
{
    dialogtest::application();
    ThumbnailRenderer arrangement;
    ZTMatching::PairSet set;
    set.rmsError = 0.5;
    arrangement.numberLocale = std::locale::classic();
    EXPECT_EQ(arrangement.formatResidual(0.5), L"0.50");
    EXPECT_NE(arrangement.getHeadline_2(&set).find(L"0.50 % / "), std::wstring::npos);
    try {
        arrangement.numberLocale = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    }
    EXPECT_EQ(arrangement.formatResidual(0.5), L"0,50");
    EXPECT_NE(arrangement.getHeadline_2(&set).find(L"0,50 % / "), std::wstring::npos);
    // The process's own locale is not touched.
    EXPECT_EQ(std::locale().name(), std::locale::classic().name());
}

TEST(ArrangementTexts, FirstBadgeShowsOneInABoxAtLeastTwentyWide)
{
    dialogtest::application();
    Renderer3D::initializeFonts(1.0);
    ThumbnailRenderer arrangement;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x20, 0x20));
    LineDrawerQt drawer(&image);
    {
        QPainter painter(&image);
        arrangement.drawImgNumLabel(&painter, &drawer, {40, 20, 80, 60}, 0);
    }
    // The box through its middle row: the lightened inside ((97 c + 159 255)
    // / 256 of 0x20 is 170) between doubled grey borders.
    int left = image.width(), right = -1, light = 0, dark = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, 40) != image.pixel(0, 0)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
        light += qRed(image.pixel(x, 40)) >= 150;
    }
    const QFontMetrics fm(Renderer3D::qfat_font);
    const int boxW = std::max(20, fm.horizontalAdvance(QStringLiteral("1")) + 9);
    EXPECT_GE(boxW, 20);
    EXPECT_EQ(right - left + 1, boxW + 2);
    EXPECT_GE(light, boxW - 2 - 4); // less the digit's strokes
    for (int y = 28; y < 52; ++y)
        for (int x = left + 4; x < right - 3; ++x) dark += qGray(image.pixel(x, y)) < 60;
    EXPECT_GT(dark, 5); // the digit
}

TEST(ArrangementTexts, ResidualLabelRecordsItsBox)
{
    dialogtest::application();
    Renderer3D::initializeFonts(1.0);
    ThumbnailRenderer arrangement;
    arrangement.numberLocale = std::locale::classic();
    arrangement.labelBoxes.resize(1);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    LineDrawerQt drawer(&image);
    QPainter painter(&image);
    arrangement.drawRMSERLabel(&painter, &drawer, {20, 50}, {180, 50}, 0x00FF00, 0.5, 0, 3, 7);
    painter.end();
    const ThumbnailRenderer::LabelBox& b = arrangement.labelBoxes[0];
    EXPECT_EQ(b.imageA, 3);
    EXPECT_EQ(b.imageB, 7);
    EXPECT_LE(b.box.left, 100 - 15);
    EXPECT_GE(b.box.right, 100 + 15);
    EXPECT_EQ(image.pixel(b.box.left + 1, b.box.top + 1) & 0xffffffu, 0xFFFFFFu);
}

} // namespace
