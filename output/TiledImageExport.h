// The tile writer of the web viewer: cuts a finished panorama into a
// pyramid of square JPEG tiles with a thumbnail and a preview in the folder
// <dest>/<base>_tiles, and describes the pyramid as the member "image" of
// the viewer's parameter object. Each level is made from the one before in
// a disk-backed stream image, so the panorama may be larger than memory.
// Runs on the calling (GUI) thread, one export at a time; reports progress
// through the host's progress slot. Answers 0 when anything could not be
// written, so that the export reports its write error.
#pragma once

#include "core/Pixel.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QJsonObject;

namespace kvl {

namespace ZTRenderer {
class StreamImage;
}

// One level of the pyramid, the largest first.
struct TileLevel {
    int tileSize = 0;
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    int faceSize = 0;
};

// The progress of the running export.
extern int totaltiles;
extern int cur_tiles;

using TileLineGetter = uint8_t* (*)(void* image, int y);
using TileLineReleaser = void (*)(void* image, int y);

// Row access of in-memory images for the encoder.
uint8_t* getPanoImgLine(void* image, int y);
void unlockPanoImgLine(void* image, int y);

class ttiledImageExport {
public:
    // Output kinds.
    static constexpr int kCube = 1;
    static constexpr int kFlat = 2;

    // columnShift turns the source's columns as the file writer of a closed
    // row turns them: column x of every level shows the source's column
    // (w - columnShift + x) mod w, read line by line, without a copy.
    static int exportTiledImage(void* image, int imageKind, const wchar_t* destFolder, const wchar_t* urlPrefix,
                                const wchar_t* baseName, QJsonObject& json, int width, int height, int notSpherical,
                                int outputKind, int quality, double hfov, double minTilt, double maxTilt,
                                int spherical, void* colorTransform, int planetSize, int* viewWidths,
                                int* viewHeights, int columnShift = 0);

    // Writes the width x height rectangle at (x0, y0) as a baseline JPEG; 1
    // written, 0 failed (the partial file removed).
    static int writeJpeg(const wchar_t* path, unsigned width, unsigned height, unsigned quality, void* image,
                         TileLineGetter getLine, TileLineReleaser releaseLine, tPixelType type, int x0, int y0,
                         void* colorTransform);

    // Whether a cube tile (row r, column c from 0, of a face of side W)
    // shows part of a partial panorama (degrees).
    static bool tileCovered(int faceIndex, int r, int c, int tileSize, int W, double hfov, double minTilt,
                            double maxTilt);
    // Whether the face (by its index: 0 left, 1 front, 2 right, 3 back, 4
    // up, 5 down) shows any of the panorama.
    static bool faceNeeded(int faceIndex, double hfov, double minTilt, double maxTilt);

    // Scales a whole image (kind 0 in memory, 1 streamed) into dest, whose
    // size is the target: rows resampled horizontally, then area averages
    // when reducing; enlarging by mode (0 linear, 1 Catmull-Rom, 12 the row
    // at or above).
    static void getScaledImage(void* source, int sourceKind, ZTRenderer::StreamImage* dest, int mode);

    // The cube's face size for a panorama width x hfov.
    static int faceSize(int width, double hfov);
    // The levels of a flat image (or of cube faces of side face).
    static std::vector<TileLevel> planLevels(int width, int height, int face, bool cube);
    // Digits of rows and columns for the larger count n of level 1: 1 (no
    // padding), 2, 4 or 6.
    static int paddedDigits(int n);
    // "_%y_%x.jpg" with the padding's zeros.
    static QString addressSuffix(int digits);
};

} // namespace kvl
