// The stitch tool's two ways through a row of photos. Both write
// OUT_FOLDER/pano.jpg and OUT_FOLDER/cams.txt, print per-stage times on
// stdout and return the process's exit code (0 only when a panorama was
// written; otherwise one line on stderr says why).
#pragma once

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

// The verified feature matches between two photos (0 when either cannot be
// read), on working images as the feature-placement path makes them.
int verifiedMatches(const QString& fileA, const QString& fileB);

// Prints "stitch: WHY" on stderr and returns 1.
int fail(const char* why);

} // namespace stitchtool
