// The tile writer of the web viewer: the pyramid's levels and names, the
// files and the "image" description of a flat export, in-memory and stream
// sources alike, the same files under a budget far smaller than the
// panorama, failed tiles reported, and the encoder's own rules.
#include "output/TiledImageExport.h"

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "render/PanoramaTransform.h"
#include "support/TempDir.h"
#include "support/TileImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <csignal>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace kvl;
using kvl::ttiledImageExport;

namespace {

std::vector<std::pair<int, int>> progress;

class TileWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ZTRenderer::DiskStreamImgManager::initialize(Utf8ToWString(streams().path()));
    }
    static void TearDownTestSuite() { ZTRenderer::DiskStreamImgManager::shutdown(); }
    static testsupport::TempDir& streams()
    {
        static testsupport::TempDir d;
        return d;
    }
    void SetUp() override
    {
        resetPanoInterface();
        progress.clear();
        panoInterface.setProgress = [](int done, int total) { progress.emplace_back(done, total); };
    }
    void TearDown() override { resetPanoInterface(); }

    // A panorama whose pixels say where they are.
    static PanoImage* gradient(int w, int h)
    {
        auto* image = new PanoImage(w, h, pxBGRA8);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = image->line(y);
            for (int x = 0; x < w; ++x) {
                row[x * 4] = uint8_t(x * 255 / (w - 1));
                row[x * 4 + 1] = uint8_t(y * 255 / (h - 1));
                row[x * 4 + 2] = 128;
                row[x * 4 + 3] = 0; // 0 marks pixels with data
            }
        }
        return image;
    }
    QString tilesFolder() const { return QString::fromStdString(out.path()) + "pano_tiles/"; }

    testsupport::TempDir out;
};

TEST_F(TileWriter, LevelsAndTileSizes)
{
    struct Case {
        int w, h, face;
        bool cube;
        std::vector<int> sides;
        int tile, total;
    };
    const Case cases[] = {
        {640, 640, 0, false, {640}, 640, 1},
        {600, 300, 0, false, {600}, 480, 2},
        {641, 641, 0, false, {641, 321}, 480, 5},
        {1279, 1279, 0, false, {1279, 640}, 640, 5},
        {10000, 5000, 0, false, {10000, 5000, 2500, 1250}, 625, 170},
        {8000, 4000, ttiledImageExport::faceSize(8000, 360.0), true, {2546, 1273, 637}, 637, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        std::vector<TileLevel> levels = ttiledImageExport::planLevels(c.w, c.h, c.face, c.cube);
        std::vector<int> sides;
        int total = 0;
        for (const TileLevel& l : levels) {
            sides.push_back(c.cube ? l.faceSize : l.width);
            total += l.columns * l.rows;
            EXPECT_EQ(l.tileSize, c.tile);
        }
        EXPECT_EQ(sides, c.sides);
        EXPECT_EQ(total, c.total);
    }
    EXPECT_EQ(ttiledImageExport::faceSize(8000, 360.0), 2546);
}

TEST_F(TileWriter, RowAndColumnPadding)
{
    const std::pair<int, int> cases[] = {{10, 1}, {11, 2}, {100, 2}, {101, 4}, {9999, 4}, {10000, 6}};
    for (auto [n, digits] : cases) EXPECT_EQ(ttiledImageExport::paddedDigits(n), digits) << n;
    EXPECT_EQ(ttiledImageExport::addressSuffix(1), "_%y_%x.jpg");
    EXPECT_EQ(ttiledImageExport::addressSuffix(2), "_%0y_%0x.jpg");
    EXPECT_EQ(ttiledImageExport::addressSuffix(6), "_%00000y_%00000x.jpg");
}

TEST_F(TileWriter, FlatExportWritesTilesPreviewAndDescription)
{
    std::unique_ptr<PanoImage> image(gradient(1300, 700));
    QDir().mkpath(tilesFolder());
    std::ofstream((tilesFolder() + "old.jpg").toStdString()) << "stale";
    std::ofstream((tilesFolder() + "notes.txt").toStdString()) << "kept";
    QJsonObject json;
    ASSERT_EQ(ttiledImageExport::exportTiledImage(image.get(), 0, out.wpath().c_str(), L"", L"pano", json, 1300, 700,
                                                  0, ttiledImageExport::kFlat, 90, 360, -90, 90, 1, nullptr, 0,
                                                  nullptr, nullptr),
              1);
    // Levels 1300 x 700 (3 x 2 tiles of 480) and 650 x 350 (2 x 1).
    QStringList want = {"pano_t_1_1_1.jpg", "pano_t_1_1_2.jpg", "pano_t_1_1_3.jpg", "pano_t_1_2_1.jpg",
                        "pano_t_1_2_2.jpg", "pano_t_1_2_3.jpg", "pano_t_2_1_1.jpg", "pano_t_2_1_2.jpg",
                        "pano_preview.jpg", "pano_thumb.jpg"};
    want.sort();
    EXPECT_EQ(QDir(tilesFolder()).entryList({"*.jpg"}, QDir::Files, QDir::Name), want);
    EXPECT_TRUE(QFile::exists(tilesFolder() + "notes.txt"));

    QImage corner(tilesFolder() + "pano_t_1_2_3.jpg");
    EXPECT_EQ(corner.size(), QSize(1300 - 960, 700 - 480));
    QRgb p = corner.pixel(100, 100); // source pixel (1060, 580)
    EXPECT_NEAR(qBlue(p), 1060 * 255 / 1299, 4);
    EXPECT_NEAR(qGreen(p), 580 * 255 / 699, 4);
    EXPECT_NEAR(qRed(p), 128, 4);
    EXPECT_EQ(QImage(tilesFolder() + "pano_thumb.jpg").size(), QSize(1024, 700 * 1024 / 1300));
    EXPECT_EQ(QImage(tilesFolder() + "pano_t_2_1_2.jpg").size(), QSize(650 - 480, 350));

    QJsonObject d = json["image"].toObject();
    EXPECT_EQ(d["projection"].toString(), "planar");
    EXPECT_TRUE(d["multilevel"].toBool());
    EXPECT_EQ(d["baseindex"].toInt(), 1);
    EXPECT_EQ(d["preview"].toObject()["src"].toString(), "pano_tiles/pano_preview.jpg");
    QJsonArray bitmap = d["bitmap"].toArray();
    ASSERT_EQ(bitmap.size(), 2);
    EXPECT_EQ(bitmap[0].toObject()["width"].toInt(), 1300);
    EXPECT_EQ(bitmap[1].toObject()["height"].toInt(), 350);
    EXPECT_EQ(bitmap[1].toObject()["tilesize"].toInt(), 480);
    EXPECT_EQ(bitmap[1].toObject()["src"].toString(), "pano_tiles/pano_t_2_%y_%x.jpg");

    std::vector<std::pair<int, int>> wantProgress;
    for (int i = 0; i < 8; ++i) wantProgress.emplace_back(i, 8);
    wantProgress.emplace_back(100, 100);
    EXPECT_EQ(progress, wantProgress);
}

TEST_F(TileWriter, StreamAndMemorySourcesGiveTheSameTiles)
{
    std::unique_ptr<PanoImage> image(gradient(900, 500));
    std::unique_ptr<ZTRenderer::StreamImage> stream(ZTRenderer::StreamImage::create(900, 500, pxBGRA8, 0));
    for (int y = 0; y < 500; ++y) {
        std::memcpy(stream->getLine(y, false), image->line(y), 900 * 4);
        stream->unlockLine(y);
    }
    auto tiles = [&](void* source, int kind, const std::wstring& folder) {
        QJsonObject json;
        EXPECT_EQ(ttiledImageExport::exportTiledImage(source, kind, folder.c_str(), L"", L"pano", json, 700, 400, 0,
                                                      ttiledImageExport::kFlat, 80, 360, -90, 90, 1, nullptr, 0,
                                                      nullptr, nullptr),
                  1);
        QFile f(QString::fromStdWString(folder) + "/pano_tiles/pano_t_1_1_2.jpg");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    QByteArray fromMemory = tiles(image.get(), 0, out.wpath() + L"memory");
    QByteArray fromStream = tiles(stream.get(), 1, out.wpath() + L"stream");
    EXPECT_FALSE(fromMemory.isEmpty());
    EXPECT_EQ(fromMemory, fromStream);
}

TEST_F(TileWriter, EncoderRules)
{
    PanoImage wide(16, 8, pxBGRA16);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(wide.line(y));
        for (int i = 0; i < 16 * 4; ++i) row[i] = 0x12FF;
    }
    std::wstring file = out.wpath() + L"wide.jpg";
    ASSERT_EQ(ttiledImageExport::writeJpeg(file.c_str(), 16, 8, 95, &wide, getPanoImgLine, unlockPanoImgLine,
                                           pxBGRA16, 0, 0, nullptr),
              1);
    QImage back(QString::fromStdWString(file));
    EXPECT_NEAR(qRed(back.pixel(3, 3)), 0x12, 1);
    QFile jpeg(QString::fromStdWString(file));
    jpeg.open(QIODevice::ReadOnly);
    QByteArray head = jpeg.read(20);
    EXPECT_EQ(head.mid(6, 5), QByteArray("JFIF\0", 5));
    EXPECT_EQ(uint8_t(head[13]), 1);  // dots per inch
    EXPECT_EQ(uint8_t(head[15]), 72); // 72 x 72
    EXPECT_EQ(uint8_t(head[17]), 72);

    std::wstring nowhere = out.wpath() + L"missing/x.jpg";
    EXPECT_EQ(ttiledImageExport::writeJpeg(nowhere.c_str(), 16, 8, 95, &wide, getPanoImgLine, unlockPanoImgLine,
                                           pxBGRA16, 0, 0, nullptr),
              0);
}

TEST_F(TileWriter, ScalerRows)
{
    // One column; rows 30, 90, 150 (16-bit samples in the last case).
    auto column = [](std::vector<int> values, tPixelType type) {
        auto* image = new PanoImage(1, int(values.size()), type);
        for (size_t y = 0; y < values.size(); ++y) {
            if (type == pxBGRA16) {
                auto* p = reinterpret_cast<uint16_t*>(image->line(int(y)));
                for (int c = 0; c < 4; ++c) p[c] = uint16_t(values[y]);
            } else {
                std::memset(image->line(int(y)), values[y], 4);
            }
        }
        return std::unique_ptr<PanoImage>(image);
    };
    auto scaled = [](PanoImage* source, int height, int mode, tPixelType type = pxBGRA8) {
        std::unique_ptr<ZTRenderer::StreamImage> dest(ZTRenderer::StreamImage::create(1, height, type, 0));
        ttiledImageExport::getScaledImage(source, 0, dest.get(), mode);
        std::vector<int> rows;
        for (int y = 0; y < height; ++y) {
            const uint8_t* p = dest->getLine(y, true);
            rows.push_back(type == pxBGRA16 ? reinterpret_cast<const uint16_t*>(p)[0] : p[0]);
            dest->unlockLine(y);
        }
        return rows;
    };
    auto three = column({30, 90, 150}, pxBGRA8);
    // 3 rows to 2: (r0 + r1 / 2) / 1.5 and (r1 / 2 + r2) / 1.5.
    EXPECT_EQ(scaled(three.get(), 2, 0), (std::vector<int>{50, 130}));
    EXPECT_EQ(scaled(three.get(), 3, 0), (std::vector<int>{30, 90, 150}));
    auto four = column({10, 30, 50, 70}, pxBGRA8);
    EXPECT_EQ(scaled(four.get(), 2, 0), (std::vector<int>{20, 60}));
    auto one = column({77}, pxBGRA8);
    EXPECT_EQ(scaled(one.get(), 2, 1), (std::vector<int>{77, 77}));
    EXPECT_EQ(scaled(three.get(), 6, 12), (std::vector<int>{30, 30, 90, 90, 150, 150}));
    auto wide = column({65280, 65280}, pxBGRA16);
    EXPECT_EQ(scaled(wide.get(), 2, 0), (std::vector<int>{255, 255}));
    EXPECT_EQ(scaled(wide.get(), 2, 0, pxBGRA16), (std::vector<int>{65280, 65280}));
}

TEST_F(TileWriter, FailuresAnswerZero)
{
    std::unique_ptr<PanoImage> image(gradient(64, 32));
    QJsonObject json;
    EXPECT_EQ(ttiledImageExport::exportTiledImage(nullptr, 0, out.wpath().c_str(), L"", L"pano", json, 64, 32, 0,
                                                  ttiledImageExport::kFlat, 80, 360, -90, 90, 1, nullptr, 0, nullptr,
                                                  nullptr),
              0);
    std::ofstream(out.file("blocker")) << "a file where the folder belongs";
    std::wstring blocked = out.wpath() + L"blocker";
    EXPECT_EQ(ttiledImageExport::exportTiledImage(image.get(), 0, blocked.c_str(), L"", L"pano", json, 64, 32, 0,
                                                  ttiledImageExport::kFlat, 80, 360, -90, 90, 1, nullptr, 0, nullptr,
                                                  nullptr),
              0);
}

// The base name arrives without its extension: a dotted base (my.pano.json
// exported as my.pano) keeps its dot in the folder, the tiles and the
// thumbnail that the page and the gallery name.
TEST_F(TileWriter, DottedBaseNameIsKeptWhole)
{
    std::unique_ptr<PanoImage> image(gradient(64, 32));
    QJsonObject json;
    ASSERT_EQ(ttiledImageExport::exportTiledImage(image.get(), 0, out.wpath().c_str(), L"", L"my.pano", json, 64, 32,
                                                  0, ttiledImageExport::kFlat, 80, 360, -90, 90, 1, nullptr, 0,
                                                  nullptr, nullptr),
              1);
    const QString folder = QString::fromStdWString(out.wpath());
    EXPECT_TRUE(QFile::exists(folder + "my.pano_tiles/my.pano_thumb.jpg"));
    EXPECT_TRUE(QFile::exists(folder + "my.pano_tiles/my.pano_t_1_1_1.jpg"));
    const QJsonObject image1 = json["image"].toObject();
    EXPECT_EQ(image1["preview"].toObject()["src"].toString(), "my.pano_tiles/my.pano_preview.jpg");
    EXPECT_EQ(image1["bitmap"].toArray()[0].toObject()["src"].toString(), "my.pano_tiles/my.pano_t_1_%y_%x.jpg");
}

TEST_F(TileWriter, FacesNeededByTheSection)
{
    struct Case {
        double hfov, minTilt, maxTilt;
        std::vector<bool> needed; // by face index: left, front, right, back, up, down
    };
    const Case cases[] = {
        {360, -90, 90, {true, true, true, true, true, true}},
        {360, -30, 30, {true, true, true, true, false, false}},
        {100, -40, 40, {false, true, true, false, true, true}},
        {360, 50, 90, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        std::vector<bool> got;
        for (int f = 0; f < 6; ++f) got.push_back(ttiledImageExport::faceNeeded(f, c.hfov, c.minTilt, c.maxTilt));
        EXPECT_EQ(got, c.needed) << c.hfov << " " << c.minTilt;
    }
}

TEST_F(TileWriter, CoverageOfPartialPanoramas)
{
    // hfov 100, tilts -40..40, four columns a face: the front's first column
    // (315 to 333.4 degrees) and the right's last (116.6 to 135) show nothing.
    std::vector<bool> front, right;
    for (int c = 0; c < 4; ++c) {
        front.push_back(ttiledImageExport::tileCovered(1, 1, c, 100, 400, 100, -40, 40));
        right.push_back(ttiledImageExport::tileCovered(2, 1, c, 100, 400, 100, -40, 40));
    }
    EXPECT_EQ(front, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(right, (std::vector<bool>{true, true, true, false}));
    // hfov 3: a tile from 353 to 5.7 degrees passes by straddling azimuth 0.
    EXPECT_TRUE(ttiledImageExport::tileCovered(1, 4, 4, 110, 1000, 3, -90, 90));
    EXPECT_FALSE(ttiledImageExport::tileCovered(1, 4, 6, 110, 1000, 3, -90, 90));
    // A cap below the horizon: the one big tile of the down face is written.
    EXPECT_TRUE(ttiledImageExport::tileCovered(5, 0, 0, 480, 400, 360, 50, 90));
}

TEST_F(TileWriter, TileRendersItsPartOfTheWholeFace)
{
    std::unique_ptr<PanoImage> image(gradient(720, 360));
    _tFOVSection section{0.0, 2 * M_PI, -M_PI / 2, M_PI / 2};
    PanoramaTransform t(image.get(), 0, section, kTransformSpherical, nullptr, nullptr, nullptr);
    t.outWidth = t.outHeight = 229;
    t.camera.pitch = 0;
    t.camera.yaw = 90;
    t.camera.fov = 90;
    t.viewScale = std::tan(M_PI / 4) * t.pixelsPerRadian / (229 / 2);
    std::unique_ptr<ZTRenderer::StreamImage> whole(t.renderDSImage(tInterpolationMode(0), false));
    std::unique_ptr<ZTRenderer::StreamImage> tile(t.renderDSTile(100, 50, 64, 40));
    ASSERT_TRUE(whole && tile);
    for (int y = 0; y < 40; ++y) {
        ASSERT_EQ(std::memcmp(tile->getLine(y, true), whole->getLine(50 + y, true) + 100 * 4, 64 * 4), 0) << y;
        tile->unlockLine(y);
        whole->unlockLine(50 + y);
    }
}

TEST_F(TileWriter, CubeExportWritesFacesPreviewStripPlanetAndView)
{
    std::unique_ptr<PanoImage> image(gradient(720, 360));
    QJsonObject json;
    json.insert("view", QJsonObject{{"pan", -20}, {"tilt", 100}});
    int widths[3] = {400, 0, 0}, heights[3] = {300, 0, 0};
    ASSERT_EQ(ttiledImageExport::exportTiledImage(image.get(), 0, out.wpath().c_str(), L"", L"pano", json, 720, 360,
                                                  0, ttiledImageExport::kCube, 80, 360, -90, 90, 1, nullptr, 300,
                                                  widths, heights),
              1);
    // Face 229: one level, one tile a face.
    for (const char* letter : {"f", "b", "l", "r", "u", "d"})
        EXPECT_EQ(QImage(tilesFolder() + "pano_t_1" + letter + "_1_1.jpg").size(), QSize(229, 229)) << letter;
    // Pan 0 is the panorama's left edge: the right face looks at a quarter
    // of its width, the back face at half of it (blue counts the columns).
    EXPECT_NEAR(qBlue(QImage(tilesFolder() + "pano_t_1r_1_1.jpg").pixel(114, 114)), 64, 6);
    EXPECT_NEAR(qBlue(QImage(tilesFolder() + "pano_t_1b_1_1.jpg").pixel(114, 114)), 128, 6);
    EXPECT_NEAR(qGreen(QImage(tilesFolder() + "pano_t_1r_1_1.jpg").pixel(114, 114)), 128, 6); // the horizon
    EXPECT_EQ(QImage(tilesFolder() + "pano_preview.jpg").size(), QSize(1200, 200));
    EXPECT_EQ(QImage(tilesFolder() + "pano_thumb.jpg").size(), QSize(1024, 512));
    EXPECT_EQ(QImage(tilesFolder() + "pano_planet.jpg").size(), QSize(300, 300));
    EXPECT_EQ(QImage(tilesFolder() + "pano_rect.jpg").size(), QSize(400, 300));
    QJsonObject d = json["image"].toObject();
    EXPECT_EQ(d["projection"].toString(), "cubic");
    EXPECT_FALSE(d["multilevel"].toBool());
    QJsonObject level = d["bitmap"].toArray()[0].toObject();
    EXPECT_EQ(level["width"].toInt(), 229);
    EXPECT_EQ(level["front"].toObject()["src"].toString(), "pano_tiles/pano_t_1f_%y_%x.jpg");
    EXPECT_EQ(level["down"].toObject()["src"].toString(), "pano_tiles/pano_t_1d_%y_%x.jpg");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(100, 100));
    EXPECT_EQ(progress.size(), 7u); // six tiles, then the end

    // A band of +-30 degrees needs no up or down tiles; its four tiles
    // report progress 0 to 3 of the whole cube's six.
    progress.clear();
    QJsonObject band;
    ASSERT_EQ(ttiledImageExport::exportTiledImage(image.get(), 0, out.wpath().c_str(), L"", L"band", band, 720, 120,
                                                  0, ttiledImageExport::kCube, 80, 360, -30, 30, 1, nullptr, 0,
                                                  nullptr, nullptr),
              1);
    QDir bandTiles(QString::fromStdString(out.path()) + "band_tiles");
    EXPECT_EQ(bandTiles.entryList({"band_t_*"}, QDir::Files).size(), 4);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {100, 100}}));
}

// Every file of a tile folder by name, with its bytes.
std::map<QString, QByteArray> folderFiles(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        files[name] = f.readAll();
    }
    return files;
}

// A panorama that does not fit the budget is written a band of rows at a
// time and read back from the swap files: the same files, byte for byte, as
// under a budget that holds it whole, and the caller's cap is given back.
TEST_F(TileWriter, BudgetSmallerThanThePanoramaGivesTheSameFiles)
{
    struct Case {
        const char* name;
        int outputKind;
        int sourceKind; // 0 in memory, 1 streamed
        tPixelType type;
    };
    const Case cases[] = {
        {"flat, in memory", ttiledImageExport::kFlat, 0, pxBGRA8},
        {"flat, 8-bit stream", ttiledImageExport::kFlat, 1, pxBGRA8},
        {"flat, 16-bit stream as the render leaves it", ttiledImageExport::kFlat, 1, pxBGRA16S},
        {"cube, in memory", ttiledImageExport::kCube, 0, pxBGRA8},
        {"cube, 16-bit stream as the render leaves it", ttiledImageExport::kCube, 1, pxBGRA16S},
    };
    // Two levels (1400 x 700 and 700 x 350) of 3 x 2 and 2 x 1 flat tiles; a
    // cube face of 445.
    const int w = 1400, h = 700;
    std::unique_ptr<PanoImage> memory(gradient(w, h));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blocks of two or three rows: the source alone is hundreds of blocks.
        std::unique_ptr<ZTRenderer::StreamImage> stream;
        if (c.sourceKind == 1) {
            stream.reset(ZTRenderer::StreamImage::create(w, h, c.type, 0, 32768));
            ASSERT_GT(stream->numBlocks, 100);
            for (int y = 0; y < h; ++y) {
                uint8_t* to = stream->getLine(y, false);
                const uint8_t* from = memory->line(y);
                for (int i = 0; i < w * 4; ++i) {
                    if (c.type == pxBGRA8) to[i] = from[i];
                    else reinterpret_cast<uint16_t*>(to)[i] = uint16_t(from[i] * 256 + (i * 37 + y) % 256);
                }
                stream->unlockLine(y);
            }
        }
        void* source = c.sourceKind == 0 ? static_cast<void*>(memory.get()) : stream.get();
        auto exportWith = [&](int budgetBlocks, const std::wstring& folder) {
            ZTRenderer::DiskStreamImgManager::limitBudget(budgetBlocks);
            QJsonObject json;
            EXPECT_EQ(ttiledImageExport::exportTiledImage(source, c.sourceKind, folder.c_str(), L"", L"pano", json, w,
                                                          h, 0, c.outputKind, 80, 360, -90, 90, 1, nullptr, 0,
                                                          nullptr, nullptr),
                      1);
            EXPECT_EQ(ZTRenderer::DiskStreamImgManager::budgetLimit(), budgetBlocks);
            ZTRenderer::DiskStreamImgManager::limitBudget(0);
            return std::make_pair(json, folderFiles(QString::fromStdWString(folder) + "/pano_tiles/"));
        };
        const auto ample = exportWith(0, out.wpath() + L"ample");
        const int64_t readBack = ZTRenderer::DiskStreamImgManager::totalSwappedIn.load();
        const auto small = exportWith(1, out.wpath() + L"small");
        if (c.sourceKind == 1) EXPECT_GT(ZTRenderer::DiskStreamImgManager::totalSwappedIn.load(), readBack);
        EXPECT_EQ(small.first, ample.first);
        EXPECT_GE(ample.second.size(), c.outputKind == ttiledImageExport::kFlat ? 10u : 8u);
        ASSERT_EQ(small.second.size(), ample.second.size());
        for (const auto& [name, bytes] : ample.second) {
            ASSERT_TRUE(small.second.count(name)) << name.toStdString();
            EXPECT_TRUE(small.second.at(name) == bytes) << name.toStdString();
        }
        QDir(QString::fromStdWString(out.wpath() + L"ample")).removeRecursively();
        QDir(QString::fromStdWString(out.wpath() + L"small")).removeRecursively();
    }
}

// A flat tile that cannot be written fails the export: the row's tiles
// before it are whole, the failed one and the ones after it are not left
// behind, and progress counts only the tiles written.
TEST_F(TileWriter, TileThatCannotBeWrittenFailsTheExport)
{
    struct Case {
        const char* name;
        bool diskFull; // no file may grow (else: tile 2 cannot be created)
    };
    const Case cases[] = {{"a folder in the place of tile 2", false}, {"a disk that takes nothing", true}};
    std::unique_ptr<PanoImage> image(gradient(1300, 700));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress.clear();
        QDir(tilesFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(tilesFolder()));
        if (!c.diskFull) ASSERT_TRUE(QDir().mkpath(tilesFolder() + "pano_t_1_1_2.jpg"));
        // Writes past the limit fail as on a full disk (EFBIG instead of
        // the signal).
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (c.diskFull) {
            rlimit none = saved;
            none.rlim_cur = 0;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
        }
        QJsonObject json;
        const int result = ttiledImageExport::exportTiledImage(image.get(), 0, out.wpath().c_str(), L"", L"pano",
                                                               json, 1300, 700, 0, ttiledImageExport::kFlat, 90, 360,
                                                               -90, 90, 1, nullptr, 0, nullptr, nullptr);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
        EXPECT_EQ(result, 0);
        const QStringList tiles = QDir(tilesFolder()).entryList({"pano_t_*"}, QDir::Files, QDir::Name);
        if (c.diskFull) {
            EXPECT_EQ(tiles, QStringList());
            EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{100, 100}}));
        } else {
            EXPECT_EQ(tiles, QStringList{"pano_t_1_1_1.jpg"});
            EXPECT_EQ(QImage(tilesFolder() + "pano_t_1_1_1.jpg").size(), QSize(480, 480));
            EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 8}, {100, 100}}));
        }
    }
}

} // namespace

namespace {

// The pixels of every tile a folder's export wrote, by file name.
using testsupport::tilesIn;

// How many pixels of two tiles are more than 8 apart in a channel.
int pixelsApart(const QImage& a, const QImage& b) { return testsupport::pixelsApart(a, b, 8); }

} // namespace

// A closed row straight from the render is a stream image whose start the
// user moved: its saved file is written with the columns turned, and the
// page's tiles, thumbnail and cube faces must show the same panorama as the
// page made from the turned panorama in memory.
TEST_F(TileWriter, TurnedStreamSourceGivesTheTurnedPanoramasTiles)
{
    const int w = 1300, h = 650, shift = 417;
    std::unique_ptr<PanoImage> asRendered(gradient(w, h));
    std::unique_ptr<ZTRenderer::StreamImage> stream(ZTRenderer::StreamImage::create(w, h, pxBGRA8, 0));
    PanoImage turned(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        std::memcpy(stream->getLine(y, false), asRendered->line(y), size_t(w) * 4);
        stream->unlockLine(y);
        for (int x = 0; x < w; ++x)
            std::memcpy(turned.line(y) + x * 4, asRendered->line(y) + ((w - shift + x) % w) * 4, 4);
    }
    for (const int kind : {int(ttiledImageExport::kFlat), int(ttiledImageExport::kCube)}) {
        SCOPED_TRACE(kind);
        auto exportOf = [&](void* source, int sourceKind, int columnShift, const std::wstring& name) {
            const std::wstring folder = out.wpath() + name + std::to_wstring(kind);
            QJsonObject json;
            EXPECT_EQ(ttiledImageExport::exportTiledImage(source, sourceKind, folder.c_str(), L"", L"pano", json, w,
                                                          h, 0, kind, 90, 360, -90, 90, 1, nullptr, 0, nullptr,
                                                          nullptr, columnShift),
                      1);
            return tilesIn(QString::fromStdWString(folder) + "/pano_tiles/");
        };
        const auto fromMemory = exportOf(&turned, 0, 0, L"memory");
        const auto fromStream = exportOf(stream.get(), 1, shift, L"stream");
        const auto unturned = exportOf(stream.get(), 1, 0, L"unturned");
        ASSERT_GT(fromMemory.size(), 2u);
        ASSERT_EQ(fromStream.size(), fromMemory.size());
        int turnedApart = 0, unturnedApart = 0, pixels = 0;
        for (const auto& [name, image] : fromMemory) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(fromStream.count(name), 1u);
            ASSERT_EQ(fromStream.at(name).size(), image.size());
            turnedApart += pixelsApart(fromStream.at(name), image);
            unturnedApart += pixelsApart(unturned.at(name), image);
            pixels += image.width() * image.height();
        }
        // Flat tiles are cut from the same pixels; cube faces are sampled
        // at the same places, and may part only along the seam's edge.
        if (kind == ttiledImageExport::kFlat) EXPECT_EQ(turnedApart, 0);
        EXPECT_LT(turnedApart, pixels / 200);
        // Without the turn, the page would start elsewhere.
        EXPECT_GT(unturnedApart, pixels / 4);
    }
}
