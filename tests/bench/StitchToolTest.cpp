// The headless stitch of the bundled sample row, as the README's main job
// runs it: both paths must write a panorama and a report, the default one
// with the camera angles the photos were taken at, and bad input must end
// in a one-line reason and no panorama.
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The bundled sample: ten photos of a closed row, one every 36 degrees of
// yaw, each 55 degrees wide (tests/data/moon360/README.md).
const QString kRow = QStringLiteral(ZENTREL_SOURCE_DIR "/tests/data/moon360/");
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
    QByteArray err;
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
    };
    const QString out = QString::fromStdString(dir.path()) + "bad";
    const Case cases[] = {
        {"no photos", {out}},
        {"a missing photo", {out, kRow + "img01.jpg", QString::fromStdString(dir.path()) + "missing.jpg"}},
        {"a photo that is not an image", {out, kRow + "img01.jpg", kRow + "truth.json"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = stitch(c.args);
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_EQ(run.err.trimmed().count('\n'), 0) << c.what << ": " << run.err.constData();
        EXPECT_FALSE(run.err.trimmed().isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(out + "/pano.jpg")) << c.what;
    }
}

#endif
