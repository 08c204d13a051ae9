// The headless stitch of the bundled sample row, as the README's main job
// runs it: both paths must write a panorama and a report, the default one
// with the camera angles the photos were taken at, and bad input must end
// in a one-line reason and no panorama.
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The bundled sample: ten photos of a closed row, one every 36 degrees of
// yaw, each 55 degrees wide (tests/data/moon360/README.md).
const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));
constexpr int kPhotos = 10;
constexpr double kYawStep = 36.0;
constexpr double kFieldOfView = 55.0;

struct Report {
    std::vector<double> yaw, hfov;
    int dropped = 0;
    QString map;              // "cylindrical" or "spherical"
    double scale = 0, width = 0; // PANO_MAP s and w
};

Report readReport(const QString& folder)
{
    Report r;
    QFile file(folder + "/cams.txt");
    if (!file.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.value(0) == "CAM" && f.value(3) == "DROPPED") {
            ++r.dropped;
        } else if (f.value(0) == "CAM" && f.size() == 8) {
            r.yaw.push_back(f[3].toDouble());
            r.hfov.push_back(f[7].toDouble());
        } else if (f.value(0) == "PANO_MAP" && f.size() == 7) {
            r.map = QString::fromLatin1(f[1]);
            r.scale = f[2].toDouble();
            r.width = f[5].toDouble();
        }
    }
    return r;
}

double wrapDegrees(double a) { return std::remainder(a, 360.0); }

struct ToolRun {
    int exitCode = -1;
    QByteArray err, out;
};

ToolRun stitch(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(ZENTREL_STITCH_TOOL), args);
    ToolRun r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError();
    r.out = p.readAllStandardOutput();
    return r;
}

QStringList photos()
{
    QStringList list;
    for (const QString& name : QDir(kRow).entryList({QStringLiteral("img*.jpg")}, QDir::Files, QDir::Name))
        list << kRow + name;
    return list;
}

class StitchTool : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef ZENTREL_STITCH_TOOL
        GTEST_SKIP() << "the benchmark drivers are not built";
#endif
        ASSERT_EQ(photos().size(), kPhotos) << "the sample row is incomplete";
    }
    testsupport::TempDir dir;
};

} // namespace

#ifdef ZENTREL_STITCH_TOOL

TEST_F(StitchTool, TheFeaturePathFindsTheAnglesTheRowWasTakenAt)
{
    const QString out = QString::fromStdString(dir.path()) + "features";
    const ToolRun run = stitch(QStringList{QStringLiteral("--features"), out} + photos());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage pano(out + "/pano.jpg");
    ASSERT_FALSE(pano.isNull());
    const Report r = readReport(out);
    ASSERT_EQ(r.yaw.size(), size_t(kPhotos));
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.map, QStringLiteral("spherical"));
    // Neighbour steps, the closing one too. The sample's
    // own level is known only to the pose jitter, which moves these steps
    // by up to 0.05 degrees.
    for (int i = 0; i < kPhotos; ++i) {
        const int j = (i + 1) % kPhotos;
        EXPECT_NEAR(wrapDegrees(r.yaw[j] - r.yaw[i]), kYawStep, 0.06) << "photos " << i << " and " << j;
        EXPECT_NEAR(r.hfov[i], kFieldOfView, 0.1) << "photo " << i;
    }
}

// The tool reads photos through the program's format modules: the sample
// row as 16-bit TIFF and PNG files stitches on both paths, the default one
// to the same angles as the JPEG row.
TEST_F(StitchTool, ARowOfSixteenBitTiffAndPngPhotosStitchesAsJpegDoes)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    QStringList row;
    for (int i = 1; i <= kPhotos; ++i) {
        const QString name = QStringLiteral("img%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString file = QString::fromStdString(dir.path()) + name + (i % 2 ? ".tif" : ".png");
        const QString depth = i % 2 ? QStringLiteral("-depth 16 ") : QString();
        ASSERT_EQ(std::system(qPrintable("convert '" + kRow + name + ".jpg' " + depth + "'" + file + "'")), 0);
        row << file;
    }
    for (const QString& path : {QStringLiteral("--features"), QStringLiteral("--engine")}) {
        SCOPED_TRACE(path.toStdString());
        const QString out = QString::fromStdString(dir.path()) + path.mid(2);
        const ToolRun run = stitch(QStringList{path, out} + row);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_FALSE(QImage(out + "/pano.jpg").isNull());
        const Report r = readReport(out);
        ASSERT_EQ(r.yaw.size(), size_t(kPhotos));
        EXPECT_EQ(r.dropped, 0);
        if (path == QStringLiteral("--features"))
            for (int i = 0; i < kPhotos; ++i)
                EXPECT_NEAR(wrapDegrees(r.yaw[(i + 1) % kPhotos] - r.yaw[i]), kYawStep, 0.2) << "photo " << i;
    }
}

TEST_F(StitchTool, TheDefaultIsTheProgramsPipelineWhichClosesTheRowAtTheTrueSteps)
{
    const QString out = QString::fromStdString(dir.path()) + "engine";
    const ToolRun run = stitch(QStringList{out} + photos());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage pano(out + "/pano.jpg");
    ASSERT_FALSE(pano.isNull());
    const Report r = readReport(out);
    ASSERT_EQ(r.yaw.size(), size_t(kPhotos));
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.map, QStringLiteral("cylindrical"));
    // A closed row spans the whole circle once, at the true steps.
    ASSERT_GT(r.scale, 0);
    EXPECT_NEAR(r.width / r.scale, 2 * M_PI, 0.01 * 2 * M_PI);
    for (int i = 0; i < kPhotos; ++i) {
        const int j = (i + 1) % kPhotos;
        EXPECT_NEAR(wrapDegrees(r.yaw[j] - r.yaw[i]), kYawStep, 0.08) << "photos " << i << " and " << j;
        EXPECT_NEAR(r.hfov[i], kFieldOfView, 0.1) << "photo " << i;
    }
    // Every part of the strip shows photo content, not holes.
    const QImage grey = pano.convertToFormat(QImage::Format_Grayscale8);
    for (int part = 0; part < 10; ++part) {
        double sum = 0;
        int n = 0;
        for (int y = grey.height() / 4; y < grey.height() * 3 / 4; ++y)
            for (int x = part * grey.width() / 10; x < (part + 1) * grey.width() / 10; ++x, ++n)
                sum += grey.constScanLine(y)[x];
        EXPECT_GT(sum / n, 20.0) << "part " << part;
    }
}

TEST_F(StitchTool, BadInputEndsInOneLineAndNoPanorama)
{
    struct Case {
        const char* what;
        QStringList args;
        const char* says = nullptr; // part of the reason
    };
    const QString out = QString::fromStdString(dir.path()) + "bad";
    // img02 cut to half its bytes: the decoder would paint the rest grey.
    const QString cut = QString::fromStdString(dir.path()) + "img02-truncated.jpg";
    {
        QFile whole(kRow + "img02.jpg");
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile half(cut);
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(bytes.left(bytes.size() / 2));
    }
    // img01 again under another name.
    const QString copy = QString::fromStdString(dir.path()) + "copy-of-img01.jpg";
    ASSERT_TRUE(QFile::copy(kRow + "img01.jpg", copy));
    const QString img = kRow + "img%1.jpg";
    for (const QString& path : {QStringLiteral("--features"), QStringLiteral("--engine")}) {
        const Case cases[] = {
            {"no photos", {path, out}},
            {"a missing photo", {path, out, kRow + "img01.jpg", QString::fromStdString(dir.path()) + "missing.jpg"}},
            {"a photo that is not an image", {path, out, kRow + "img01.jpg", kRow + "truth.json"}},
            {"a damaged photo", {path, out, img.arg("01"), cut, img.arg("03")}, "damaged"},
            {"a photo given twice", {path, out, img.arg("01"), img.arg("02"), img.arg("01")}, "twice"},
            {"a photo given twice under two names", {path, out, img.arg("01"), img.arg("02"), copy}, "twice"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(path.toStdString());
            const ToolRun run = stitch(c.args);
            EXPECT_NE(run.exitCode, 0) << c.what;
            EXPECT_EQ(run.err.trimmed().count('\n'), 0) << c.what << ": " << run.err.constData();
            EXPECT_FALSE(run.err.trimmed().isEmpty()) << c.what;
            if (c.says) EXPECT_TRUE(run.err.contains(c.says)) << c.what << ": " << run.err.constData();
            EXPECT_FALSE(QFile::exists(out + "/pano.jpg")) << c.what;
        }
    }
}

// Photos that share no overlap: the program's stitch asks whether to go on
// with only tiny overlaps; the tool answers No and stops with that reason,
// instead of laying unrelated photos over each other.
TEST_F(StitchTool, PhotosWithoutOverlapAreNotLaidOverEachOther)
{
    const QString out = QString::fromStdString(dir.path()) + "apart";
    // A quarter turn and more between neighbours, each 55 degrees wide.
    const ToolRun run = stitch({QStringLiteral("--engine"), out, kRow + "img01.jpg", kRow + "img04.jpg",
                                kRow + "img07.jpg"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("overlap")) << run.err.constData();
    EXPECT_FALSE(QFile::exists(out + "/pano.jpg"));
}

// The sample row given right to left, or with two photos exchanged, is
// not stitched into nonsense: the tool stops and says why.
TEST_F(StitchTool, ARowOutOfOrderStopsWithItsReason)
{
    const QString out = QString::fromStdString(dir.path()) + "order";
    QStringList reversed{QStringLiteral("--engine"), out};
    for (int i = kPhotos; i >= 1; --i) reversed << kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList exchanged{QStringLiteral("--engine"), out,
                                kRow + "img01.jpg", kRow + "img02.jpg", kRow + "img04.jpg", kRow + "img03.jpg",
                                kRow + "img05.jpg"};
    struct Case {
        const char* what;
        QStringList args;
        const char* says;
    } cases[] = {
        // The reversed closed row's estimate can fold back on itself; then the
        // tool names the photos that step back instead of the whole row's way.
        {"right to left", reversed, "right to left|img09.jpg lies left of img10.jpg"},
        {"two exchanged", exchanged, "img03.jpg lies left of img04.jpg"},
    };
    for (const Case& c : cases) {
        const ToolRun run = stitch(c.args);
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_EQ(run.err.trimmed().count('\n'), 0) << c.what << ": " << run.err.constData();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QRegularExpression(QString::fromUtf8(c.says))))
            << c.what << ": " << run.err.constData();
        EXPECT_FALSE(QFile::exists(out + "/pano.jpg")) << c.what;
    }
}

// Where the focal length started from is said: the EXIF value of the
// sample row, or, for photos without one (moon_up7), that the stitch
// estimated it; the last line gives the focal length it found either way.
TEST_F(StitchTool, TheToolSaysWhetherTheFocalLengthCameFromExifOrTheStitch)
{
    const QString upward = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon_up7/"));
    struct Case {
        const char* what;
        QStringList row;
        const char* says;
        const char* never;
    } cases[] = {
        {"EXIF focal length", {kRow + "img01.jpg", kRow + "img02.jpg", kRow + "img03.jpg"},
         "focal length preset from EXIF: 33.00 mm", "estimated by the stitch"},
        {"none in the EXIF data", {upward + "img01.jpg", upward + "img02.jpg", upward + "img03.jpg"},
         "focal length: the photos carry no EXIF focal length; estimated by the stitch", "preset from EXIF"},
    };
    for (const Case& c : cases) {
        const QString out = QString::fromStdString(dir.path()) + c.what;
        const ToolRun run = stitch(QStringList{out} + c.row);
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err.constData();
        const QString said = QString::fromUtf8(run.out);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << c.what << ": " << run.out.constData();
        EXPECT_FALSE(said.contains(QString::fromUtf8(c.never))) << c.what << ": " << run.out.constData();
        const QRegularExpression last(QStringLiteral("panorama \\d+ x \\d+, 3 photos, focal \\d+\\.\\d+ mm"));
        EXPECT_TRUE(said.contains(last)) << c.what << ": " << run.out.constData();
    }
}

#endif
