// kvl::PanoramaMultiRow: the multi-row document (panorama type 2), the one
// the 3D view shows. It keeps what its views need beside the base's images,
// grid arrangement, layers and colour management: the panorama list (the
// input images that belong to the panorama, in order), the spherical-output
// flag, the matching result whose largest set the arrangement shows, the
// thumbnail table's column count and cell sizes, the arrangement extent and
// the crop band. It also answers the tool box's arrangement questions. No
// project file stores it and nothing in the engine stitches it: its
// stitching operations refuse (false, -1). GUI thread only.
#pragma once

#include "align/ImageMatch.h"
#include "core/FOVSection.h"
#include "project/PanoramaBase.h"
#include "singlerow/SingleCrop.h"
#include "toolbox/MultiRowArrangement.h"

#include <memory>
#include <vector>

namespace kvl {

// Told when an image's pose changed, so that the views render anew.
class ArrangementListener {
public:
    virtual void arrangementChanged() = 0;

protected:
    ~ArrangementListener() = default;
};

// The view modes of a multi-row window, kept in the project state block.
enum tMultiRowView : int32_t {
    mrViewArrangement = 0,
    mrView3D = 1,
    mrViewFlat = 2,
};

class PanoramaMultiRow : public PanoramaBase, public MultiRowArrangement {
public:
    PanoramaMultiRow(PanoramaProject* project, const std::wstring& name);
    ~PanoramaMultiRow() override;

    // The input images that belong to the panorama, in panorama order; each
    // is one of `images`, at most once.
    std::vector<InputImage*> panoramaList;
    bool spherical = false;
    // The arrangement's matched pairs; its images are `images`.
    ZTMatching::ImageMatch match;
    // The thumbnail table: columns (at least 4) and the cell geometry the
    // arrangement painted with (thumbnail side, spacing, headline height),
    // from which SizeUpdate takes the table and grid extent.
    int32_t tableColumns = 4;
    int32_t thumbSide = 196;
    int32_t thumbSpacing = 4;
    int32_t headlineHeight = 10;
    // The arrangement's canvas size (width, height).
    int32_t extentWidth = 0;
    int32_t extentHeight = 0;
    // The crop band: corners top left, top right, bottom right, bottom left,
    // panorama pixels.
    _tRotatedRect cropBand{};
    // The crop limits the flat view's crop mode edits, degrees: pan left and
    // right, tilt top and bottom (tilts grow downward).
    _tFOVSection cropLimits{0.0, 360.0, -90.0, 90.0};
    ArrangementListener* listener = nullptr;

    // Position of an input image in the panorama list; -1 when absent.
    int listPosition(const InputImage* image) const;
    // The view mode of the project state block (0 when there is none).
    int viewMode() const;
    // Pixel width of the full turn at the first image's resolution.
    double pixelsPerTurn() const;

    // PanoramaBase: the flat panorama's size, or in the arrangement view
    // the table or grid extent (the cloud writes its own).
    void SizeUpdate() override;

    // MultiRowArrangement: the order is the panorama list's.
    int orderPosition(int image) const override;
    int previousConnected(int image) const override;
    int getNextConnected(int image) const override;
    void imageChanged(int image) override;
    void keepArrangement() override;
    void restoreArrangement() override;

    // Stitching a multi-row document is not part of this program.
    bool startStitch() override { return false; }
    bool restoreStarted() override { return false; }
    bool restoreGAligned() override { return false; }
    bool restoreGAligned(int) override { return false; }
    bool restoreExposureCorrected() override { return false; }
    bool restoreCropped() override { return false; }
    void projectedRenderSize(int& w, int& h, _tmapping*) override { w = h = 0; }
    bool render() override { return false; }
    void UpdateImgLUTs() override {}
    void UpdateImgLUTs(int) override {}
    bool calcCrop(bool) override { return false; }
    void prepareForInsert(InputImage*, bool, bool) override {}
    void InitRenderToFiles(_SimpleImage*, int32_t* w, int32_t* h, bool, bool) override;
    void RenderToFile(int32_t, _SimpleImage*) override {}
    void ExitRenderToFiles() override {}
    int RenderDiskImage(ZTRenderer::StreamImage** out, bool) override;
    bool CalcFOV(tPanoEditMode) override { return false; }
    bool renderToDisk(FormatEntryProc, _FormatRecord*, FormatResultSlot*, RenderedImageCallback, bool) override
    {
        return false;
    }

private:
    struct Pose {
        double yaw, pitch, roll, fov, vpYaw, vpPitch, vpX, vpY, vpZ;
    };
    bool kept = false;
    GridBlock keptGrid;
    std::vector<Pose> keptPoses;
    int tableExtent(int count, int& height) const;
};

} // namespace kvl
