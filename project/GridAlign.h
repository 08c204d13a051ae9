// kvl::GridAlign: the document's description of a shooting pattern (rows and
// columns stepped by a panorama head) and the starting poses it gives the
// photos, with the per-image bounds a geometric problem may read, plus the
// document's switch to use orientation metadata. The settings are exactly the
// project file's grid block. GUI thread only; nothing fails: cells outside
// the pattern or the image list come back as -1.
#pragma once

#include "project/ProjectFileSections.h"

#include <cstdint>
#include <vector>

namespace kvl {

class InputImage;
class InputImages;
class PanoramaMultiRow;

// How the step between neighbouring photos is given.
enum tGridDistance : int32_t {
    gdOverlap = 0,    // overlap in percent
    gdDistance = 1,   // step in degrees
    gdStretch360 = 2, // columns spread over 360 degrees (horizontal only)
};

class GridAlign : public GridBlock {
public:
    // New-document values; the metadata switch follows the settings.
    GridAlign();
    virtual ~GridAlign();
    GridAlign(const GridAlign&) = default;
    GridAlign& operator=(const GridAlign&) = default;

    virtual bool metaDataEnabled() const { return metaData; }
    virtual void setMetaDataEnabled(bool enabled, PanoramaMultiRow* panorama = nullptr);
    // Back to the new-document settings; the bounds stay.
    void reset();

    // Resets the per-image bounds for the list and, when enabled, writes
    // yaw, pitch, roll and field of view of every photo on the pattern.
    void updateGridImages(InputImages& images, double hfov, double vfov);
    // The cell of image index of imageCount images, or -1, -1 when the grid
    // is off or the index is not a photo of the pattern.
    void getGridPosition(int32_t index, int32_t imageCount, int32_t& row, int32_t& column) const;
    // The image index of a cell, or -1 when that is not in the image list.
    void getImageIdx(int32_t& index, int32_t imageCount, int32_t row, int32_t column) const;
    // Turns the attached image list so that the pattern's middle column
    // faces horizontalCenter; without an attached list it does nothing.
    void centerHorizontal();

    InputImages* imageList = nullptr;                 // not owned; attached by multi-row documents only
    std::vector<InputImage*>* connectedList = nullptr; // not owned
    // 3 values per image (yaw, pitch, roll), sized by the last updateGridImages.
    std::vector<double> lowerBounds;
    std::vector<double> upperBounds;
    std::vector<double> stepLimits;

private:
    struct Layout;
    Layout layout(int32_t imageCount) const;
};

class MetadataOrGridAlign : public GridAlign {
public:
    void setMetaDataEnabled(bool enabled, PanoramaMultiRow* panorama = nullptr) override;
};

} // namespace kvl
