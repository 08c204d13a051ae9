// A concrete document for the document tests: the stitching operations do
// nothing, and preparing a photo makes its working copy at the working scale
// and its thumbnail, recording whether the working profile was settled first.
#pragma once

#include "core/PanoImage.h"
#include "project/PanoramaBase.h"

#include <atomic>
#include <cmath>
#include <new>
#include <string>

namespace testdoc {

// Gives tests a document they can instantiate and observe: stitching and rendering hooks answer
// with fixed values, while prepareForInsert does real work on the image it is handed. Tests set
// failPreparing or imported before a call and read the counters once loading has returned.
class TestDocument : public kvl::PanoramaBase {
public:
    using kvl::PanoramaBase::PanoramaBase;

    // Atomic because photos may be prepared on several pool workers at once.
    std::atomic<int> prepared{0};
    std::atomic<int> preparedBeforeProfile{0};
    int restoredStarted = 0;
    bool imported = false;
    std::wstring failPreparing; // preparing this photo runs out of memory

    bool startStitch() override { return false; }
    bool restoreStarted() override { ++restoredStarted; return true; }
    bool restoreGAligned() override { return true; }
    bool restoreGAligned(int) override { return true; }
    bool restoreExposureCorrected() override { return true; }
    bool restoreCropped() override { return true; }
    void projectedRenderSize(int& w, int& h, kvl::_tmapping*) override { w = h = 0; }
    bool render() override { return false; }
    bool renderToDisk(kvl::FormatEntryProc, kvl::_FormatRecord*, kvl::FormatResultSlot*, kvl::RenderedImageCallback, bool) override
    {
        return false;
    }
    void UpdateImgLUTs() override {}
    void UpdateImgLUTs(int) override {}
    bool importedPano() override { return imported; }
    bool calcCrop(bool) override { return false; }
    void prepareForInsert(kvl::InputImage* img, bool, bool) override
    {
        // Thrown before either counter moves, so a failed photo is not counted as prepared and
        // gets no working copy or thumbnail.
        if (img->image->_fileInfo.path == failPreparing) throw std::bad_alloc();
        // Takes hasImages as the sign that the working profile is settled; tests expect this count
        // to stay 0.
        if (!state->hasImages) ++preparedBeforeProfile;
        ++prepared;
        saveTempFile(img->image, 0);
        const double ws = options->workScale;
        // Rounds to the nearest pixel: 1600 x 1250 at scale 0.7071 gives 1131 x 884. The floor of
        // 1 keeps a very thin photo from scaling to zero.
        const int w = std::max(1, int(std::lround(img->image->width * ws)));
        const int h = std::max(1, int(std::lround(img->image->height * ws)));
        img->workImage = img->image->scale(w, h, kvl::tPixelType(0));
        img->workImage->_fileInfo = img->image->_fileInfo;
        img->thumbnail = makeThumbnail(img->workImage);
    }
    void InitRenderToFiles(kvl::_SimpleImage*, int32_t*, int32_t*, bool, bool) override {}
    void RenderToFile(int32_t, kvl::_SimpleImage*) override {}
    void ExitRenderToFiles() override {}
    int RenderDiskImage(kvl::ZTRenderer::StreamImage**, bool) override { return -1; }
    bool CalcFOV(kvl::tPanoEditMode) override { return false; }
};

} // namespace testdoc
