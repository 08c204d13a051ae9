// The stitch tool's two ways through a row of photos. Both write
// OUT_FOLDER/pano.jpg and OUT_FOLDER/cams.txt, print per-stage times on
// stdout and return the process's exit code (0 only when a panorama was
// written; otherwise one line on stderr says why).
#pragma once

#include "bench/common/ProcessMemory.h"
#include "project/InputImage.h"

#include <cstdio>
#include <memory>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace stitchtool {

// The program's own pipeline: a single-row project, its photos loaded as
// the program loads them, the stitch driver, the final render written
// through the program's JPEG writer, and the report derived from the
// stitched project's geometry.
int stitchWithEngine(const QString& outDir, const QStringList& photos);

// The feature-placement path: the alignment engine's features and pose
// adjustment, rendered photo by photo and cross-faded.
int stitchByFeatures(const QString& outDir, const QStringList& photos);

// Pairs of photos with fewer verified matches do not count as overlapping.
constexpr int kMinPairInliers = 20;

// Two photos' working images, as the feature-placement path makes them,
// with their features; ok is false when either cannot be read.
struct PairFeatures {
    kvl::InputImage a, b;
    bool ok = false;
};

// Reads the two photos and finds their features, each on a thread of its
// own outside the worker pool, so that it may run while the pool is busy;
// photos wider than width are reduced to it first.
std::unique_ptr<PairFeatures> detectPairFeatures(const QString& fileA, const QString& fileB, int width);

// The verified feature matches between two photos (0 when either cannot be
// read). Matching and verifying run on the worker pool.
int verifiedMatches(PairFeatures& photos);
int verifiedMatches(const QString& fileA, const QString& fileB);

// Bounds on untrusted input: the photos of one row.
constexpr int kMaxPhotos = 1000;

// The time of the current stage, printed with the process's peak memory so
// far when the stage ends.
class StageClock {
public:
    StageClock();
    // "stage WHAT  seconds  cpu seconds  peak so far MB", then the next
    // stage begins.
    void lap(const char* what);
    double seconds() const;

private:
    QElapsedTimer clock;
    double cpuStart = 0; // the process's CPU seconds when the stage began
};

using benchsupport::peakMegabytes;

// One line of the stitch report: photo i (its file name) with its pose in
// degrees, its focal length in pixels of the photo and its field of view.
void writeCamLine(FILE* out, int i, const QString& file, double yaw, double pitch, double roll, double focal,
                  double hfov);
// The line of a photo left out of the panorama.
void writeDroppedLine(FILE* out, int i, const QString& file);

// The first photo of files that repeats an earlier one (the same file, or
// the same bytes under another name), with the earlier one's name; empty
// when every photo is distinct.
QString repeatedPhoto(const QStringList& files);

// Prints "stitch: WHY" on stderr and returns 1.
int fail(const char* why);

} // namespace stitchtool
