// kvl::singlerow::DocumentPlacement: where the pieces of a document lie on
// the page. A flat page scanned in pieces is shifted and turned a little
// between the pieces; the overlap search finds each right piece's whole-
// pixel shift against its left neighbour, and a piece turned by a degree
// would still be several pixels off at its edges. Here each pair is refined
// to a turn and a fractional shift by locating small patches of the left
// piece's overlap in the right piece, the pieces are chained along the row,
// and each piece is warped onto the page in a frame of its own size whose
// top-left pixel is a whole page point, so that neighbours meet at whole-
// pixel offsets as the rest of the row expects and the fractions and the
// turn stay inside the warp. Pure values and functions: read from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace kvl {

class InputImage;
class PanoImage;
class tImageProjection;
struct _panoconfig;

namespace singlerow {

// A piece on the page: page point = R(angle) * p + (x, y), p a point of the
// piece. Points are continuous coordinates: pixel i covers [i, i + 1) on
// the page and in the piece alike. angle in degrees; positive turns the
// piece clockwise on the screen (x right, y down).
struct FlatPlacement {
    double angle = 0.0;
    double x = 0.0;
    double y = 0.0;
};

// The composition a(b(p)).
FlatPlacement compose(const FlatPlacement& a, const FlatPlacement& b);

// Where the right piece's points lie in the left piece, refined from the
// whole-pixel placement of the overlap search (the right piece's top-left at
// the left piece's point (left width - overlapX, overlapY)). False, with
// the whole-pixel placement in `rightInLeft`, when too few patches of the
// overlap can be located (too little texture, or no overlap).
bool refinePair(const PanoImage& left, const PanoImage& right, int overlapX, int overlapY,
                FlatPlacement& rightInLeft);

// The pieces on the page from the pairs (pair k places piece k + 1 in
// piece k): the first piece's middle is the page's reference, and the page
// is turned so that the pieces' mean turn is 0.
std::vector<FlatPlacement> chainPlacements(const std::vector<FlatPlacement>& pairs,
                                           const std::vector<int>& widths, const std::vector<int>& heights);

// A piece's frame on the page, in the pixels of the image being warped:
// its placement, the whole page point of the frame's top-left pixel, and
// the frame's size (the piece's own). Warped sample (x, y) shows the page
// point (column + x + 0.5, line + y + 0.5).
struct FlatFrame {
    FlatPlacement placement;
    double column = 0.0;
    double line = 0.0;
    int width = 0;
    int height = 0;
};

// The frame of a piece of width x height pixels: centred on where the
// piece's middle lands, at a whole page point.
FlatFrame flatFrameFor(const FlatPlacement& placement, int width, int height);

// The same frame at another resolution: every length times factor (the
// working copy to the full-size photo: 1 / working scale).
FlatFrame scaledFlatFrame(const FlatFrame& frame, double factor, int width, int height);

// The sample of the piece (sample i in the middle of pixel i) that warped
// sample (x, y) of the frame shows.
void frameToPiece(const FlatFrame& frame, double x, double y, double& sx, double& sy);

// The inner rectangle of the turned piece in the frame: columns and lines
// that every edge of the piece lies beyond. Returns (left, top, right, bottom).
void flatInnerBox(const FlatFrame& frame, int pieceWidth, int pieceHeight, double box[4]);

// The configuration's mark of a document whose pieces are placed on the
// page by turn and shift (kept in project files; documents stitched before
// it existed read 0).
constexpr int16_t kDocumentPlacedFlat = 2;
bool documentPlacedFlat(const _panoconfig& config);

// A piece's placement lives in its projection's stored-only values, which
// project files keep.
void storeFlatPlacement(tImageProjection& projection, const FlatPlacement& placement);
FlatPlacement storedFlatPlacement(const tImageProjection& projection);

// The placements a document read back was stitched with, one per piece;
// empty when any is unusable (a damaged file's values place nothing: the
// pieces are searched again).
std::vector<FlatPlacement> storedDocumentPlacements(const std::vector<InputImage*>& pieces);

} // namespace singlerow
} // namespace kvl
