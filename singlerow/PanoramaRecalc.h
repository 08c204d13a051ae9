// kvl::singlerow::PanoramaRecalc: the per-photo mapping of a single-row
// render from the stitched panorama back into the full-resolution source
// photo: through the details displacements of the photo's two overlaps, the
// single-row projection, vignetting and exposure. The displacement fields
// are built once per photo, so a pixel costs one field read (four when
// interpolating) instead of a walk over the tiles; so is a lattice of the
// projection's answers, so that a pixel costs a bilinear read of it instead
// of the projection's trigonometry and lens model.
//
// Per photo: init_rewarp, any number of rewarp_pixel / rewarp_pixel_16 calls
// from the render's workers (they only read), exit_rewarp. init and exit run
// on the render's thread.
#pragma once

#include "core/ImageTransform.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace kvl {

class PanoImage;
class timageMem;

namespace singlerow {

class Overlap;
class SRPlaneProjection;
class PanoramaRecalc;

// The displacement fields of the current photo and the overlaps they come
// from (the overlap with the left neighbour and with the right one).
struct _lrInfo {
    timageMem* leftField = nullptr;
    timageMem* rightField = nullptr;
    Overlap* leftOverlap = nullptr;
    Overlap* rightOverlap = nullptr;
};

// What init_rewarp prepared for one photo.
struct _wpd_record {
    PanoImage* placement = nullptr; // the working copy: its placement and crops in working pixels; not owned
    void* panorama = nullptr;
    int32_t fullWidth = 0;          // the warped working copy's width at full resolution
    int32_t height = 0;
    SRPlaneProjection* projection = nullptr;
    PanoImage* source = nullptr;
    int32_t interpolation = ipBilinear;
    int32_t projectedWidth = 0;
    PanoramaRecalc* recalc = nullptr;
};

// One photo as the single-row document hands it to the re-warp: the
// full-resolution source, the projection onto the single-row surface (both
// owned by the recalc from then on; the projection may be null for a
// document project), the image holding the photo's placement (the working
// copy: position and crops in working pixels) and the warped working copy's
// width.
struct RewarpPhoto {
    std::unique_ptr<PanoImage> source;
    std::unique_ptr<SRPlaneProjection> projection;
    PanoImage* placement = nullptr;
    int32_t workWidth = 0;
};

// The document side of the re-warp.
class RewarpDocument {
public:
    virtual ~RewarpDocument() = default;
    // Reloads photo index at full resolution with its edits and mask and
    // builds its projection; false when it cannot.
    virtual bool prepareRewarp(int index, RewarpPhoto& photo) = 0;
    // Whether prepareRewarp of index may run beside the render's thread.
    virtual bool preparesAside(int index) const { return index >= 0; }
    // The overlap between photos k and k + 1, null outside the list.
    virtual Overlap* overlapAt(int k) = 0;
    // Working copies relative to the source photos (s), and whether the
    // project is a flat document (no single-row projection).
    virtual double previewScale() const = 0;
    virtual bool isDocument() const = 0;
};

// Adds the details displacement at (x, y) (full resolution; scale s turns it
// into working coordinates) to *outX, *outY. Outside both overlaps they get
// the point itself. The left overlap wins where both hold the point.
void getDetailsCoord(const _lrInfo* info, double x, double y, double* outX, double* outY, double scale);

class PanoramaRecalc : public _lrInfo {
public:
    explicit PanoramaRecalc(RewarpDocument& document);
    ~PanoramaRecalc();
    PanoramaRecalc(const PanoramaRecalc&) = delete;
    PanoramaRecalc& operator=(const PanoramaRecalc&) = delete;

    // Prepares photo index; null when the document could not reload it.
    _wpd_record* init_rewarp(int index, tInterpolationMode interpolation);
    // Starts reloading photo index on a thread of its own (decoding ahead
    // while the workers map the current photo) and building its
    // displacement fields; the init_rewarp of that photo takes both over.
    // Up to kPhotosAhead photos are made ready at a time (the render asks
    // for a second one only where both fit its memory bound for them).
    // Asking for more drops the oldest one not taken yet.
    void prefetch(int index);
    static constexpr std::size_t kPhotosAhead = 2;
    // The corrected colour at warped point (x, y) of the current photo, or
    // all bits set (no data) outside.
    uint32_t rewarp_pixel(double x, double y) const;
    uint64_t rewarp_pixel_16(double x, double y) const;
    // The colours of count points, as rewarp_pixel (rewarp_pixel_16) gives
    // them one by one: from (x, y) on, the step (dx, dy) added after each
    // point; x and y come back advanced past the last one.
    void rewarpRun(double& x, double& y, double dx, double dy, int count, uint32_t* out) const;
    void rewarpRun16(double& x, double& y, double dx, double dy, int count, uint64_t* out) const;
    void exit_rewarp(_wpd_record* record);
    // The photo position warped point (x, y) of the current photo shows, as
    // the samples take it: from the lattice where its cell is whole, from
    // the projection elsewhere. False without a projection.
    bool sourcePoint(double x, double y, double& px, double& py) const;

    // The most warped columns and rows between the lattice's points; the
    // step is smaller for photos of short focal length in pixels.
    static constexpr int kLatticeStep = 8;
    int latticeStep() const { return latticeStep_; }

    SRPlaneProjection* projection = nullptr;
    PanoImage* source = nullptr;
    RewarpDocument* panorama;
    _wpd_record* record = nullptr;

private:
    // The warped column and row of (x, y), or false outside the usable columns.
    inline bool warpedPoint(double x, double y, double& e, double& oy) const;
    // One overlap's displacement field as a run reads it: its rows, the
    // shift from the photo's working pixels to the overlap's, and the
    // overlap's size; no rows where the photo has no such field.
    struct FieldView {
        const uint8_t* const* rows = nullptr;
        int dx = 0, dy = 0;
        int width = 0, height = 0;
    };
    // The views of the current photo's two fields (init_rewarp).
    void viewFields();
    // warpedPoint for a run: the same arithmetic, with the photo's fields,
    // crops and limits read once per photo instead of once per point.
    inline bool runWarpedPoint(double x, double y, double& e, double& oy) const;
    // A count of working-copy columns in full-resolution columns, rounded.
    int fullResolution(int workingColumns) const;
    template <class PX>
    bool sample(double x, double y, PX& out, double& px, double& py) const;
    // The photo position from the lattice's cell around (x, y), or false
    // where the cell is missing or not whole.
    inline bool latticePoint(double x, double y, double& px, double& py) const;
    // rewarpRun for both depths: a stage at a time over a few dozen points.
    template <class PX, class V>
    void run(double& x, double& y, double dx, double dy, int count, V* out) const;
    // Fills the lattice of the current projection (every worker a band).
    void buildLattice();
    // A photo made ready for init_rewarp: reloaded by the document, and the
    // displacement fields of its overlaps with its left and right neighbours.
    struct Prepared {
        bool ok = false;
        RewarpPhoto photo;
        std::unique_ptr<timageMem> left, right;
    };
    static Prepared prepare(RewarpDocument& document, int index);
    // The photos being made ready ahead, oldest first.
    struct Ahead {
        int index;
        std::future<Prepared> ready;
    };
    std::deque<Ahead> ahead_;
    double scale_ = 1.0;
    bool document_ = false;
    // Photo positions (x, y interleaved) at warped points (step i, step j),
    // latticeColumns_ a row; not a number where the projection has no
    // position (behind the camera, outside the lens model).
    std::vector<double> lattice_;
    int latticeColumns_ = 0, latticeRows_ = 0, latticeStep_ = kLatticeStep;
    double latticeInverse_ = 1.0 / kLatticeStep;
    // The current photo's crops in full-resolution columns, and the columns
    // its warped image spans.
    int cropLeft_ = 0, cropRight_ = 0;
    double columnLimit_ = 0;
    FieldView leftView_, rightView_;
};

} // namespace singlerow
} // namespace kvl
