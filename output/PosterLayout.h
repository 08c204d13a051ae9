// The poster's geometry as the poster dialog keeps it: the image it prints
// (size, pixel type, rows), the poster rectangle in grid pixels (the
// printable areas of all pages laid edge to edge) and the colour data the
// preview uses. Also the band arithmetic of printing, which scales a page's
// share of the image through a buffer of bounded size. Owned by
// PrintPosterDialog; GUI thread only. Nothing here reports errors.
#pragma once

#include <cstdint>

namespace kvl {
class PanoImage;
}

struct PosterLayout {
    int imageWidth = 0;
    int imageHeight = 0;
    // 16.16 fixed point; only their ratio counts.
    int resolutionX = 0x480000;
    int resolutionY = 0x480000;
    int pixelType = 0;
    kvl::PanoImage* sourceImage = nullptr; // not owned
    // Right and bottom exclusive.
    int posterLeft = 0;
    int posterTop = 0;
    int posterRight = 10;
    int posterBottom = 10;
    void* displayTransform = nullptr; // for the preview only
    unsigned char* profileData = nullptr; // kept, never applied to printed pixels
    int profileSize = 0;

    PosterLayout(kvl::PanoImage* image, void* transform, unsigned char* profile, int size);

    // Width over height of the poster, corrected by the resolution ratio.
    double aspect() const;
};

// How a page's share of the image is cut into bands and blocks for printing.
namespace posterbands {

// Bytes the band buffer may take, and the widest block in source columns.
constexpr int kBufferBytes = 4 * 1024 * 1024;
constexpr int kBlockWidth = 1024;
// The whole step is searched up to this many source pixels.
constexpr int kMaxWholeStep = 100;

// The smallest number of source pixels (1 .. 100) whose scaled width lies
// within 0.01 of a whole number of target pixels.
int wholeStep(double scale);
// Rows a band buffer of band width bw may hold (1 .. 4096).
int lineLimit(int bandWidth);
// The band height for the whole step k: k doubled while it stays within the
// line limit (k halved first when it exceeds the limit). A band covers half
// of it in source rows.
int bandHeight(int bandWidth, int k);

} // namespace posterbands
