// kvl::PanoramaProject: the record one project window keeps: the document,
// the window's edit-mode controller, the workflow state shared by the window,
// the tool box and the stitcher, the per-project options and the project's
// metadata. Built and destroyed by the document window on the GUI thread.
#pragma once

#include "imageio/PanoramaMetadata.h"
#include "project/PanoramaOptions.h"

#include <cstdint>
#include <cstring>

namespace kvl {

class PanoramaBase;
class PanoramaEditorHelper;

// Workflow stages the document itself sets; the stitcher sets the higher ones.
constexpr int32_t kStageImagesLoaded = 1;
// From this stage on the project is stitched: its stage is the stitcher's.
constexpr int32_t kStitchedStage = 10;

// Bits of ProjectState::selectiveFlags: viewpoint correction enabled,
// alignment and exposure correction chosen per image.
constexpr int32_t kSelectiveViewpoint = 1;
constexpr int32_t kSelectiveAlignment = 2;
constexpr int32_t kSelectiveExposure = 4;

// The workflow state of a project.
struct ProjectState {
    static constexpr int kViewBytes = 120;

    int32_t projectNumber = 0;
    int32_t saveFormat = -1;   // image format chosen for the result; -1 none
    bool hasImages = false;    // images exist and their working profile is settled
    bool flagB = false;
    bool modified = false;
    bool flagC = false;
    bool flagD = false;
    bool flagE = false;        // set by each stitch, cleared by reset
    uint8_t view[kViewBytes] = {}; // the window's, tool box's and mouse tools' values
    bool oldAlignment = false; // the project uses the earlier single-row alignment
    bool flagF = false;
    int32_t stage = 0;
    int32_t stageAux = 0;
    int32_t stepSetting = 1;
    // Set by the image list after a lens or check-box change: the alignment
    // should be optimised again.
    bool reoptimize = false;
    // Which per-image choices the image list offers (kSelective*).
    int32_t selectiveFlags = 1;
    // Set when a render of the panorama starts; the render record (valid:
    // flagF, outdated: flagE) counts only after one. Not stored.
    bool renderStarted = false;
    // What a multi-row window shows: 0 the thumbnail arrangement, 1 the 3D
    // view, 2 the flat view (the window's tabs set it).
    int32_t viewMode = 0;
    // The lens step gave a wide-angle project the strong-distortion lens
    // kind; it does so once per project, so a later choice of the user
    // stands.
    bool strongLensApplied = false;

    // What reset does to the state.
    void resetWorkflow()
    {
        flagC = flagF = flagE = false;
        renderStarted = false;
        reoptimize = false;
        selectiveFlags = 1;
        stage = kStageImagesLoaded;
        stageAux = 0;
        stepSetting = 1;
        std::memset(view, 0, sizeof view);
    }
};

class PanoramaProject {
public:
    PanoramaBase* document = nullptr;        // owned
    PanoramaEditorHelper* editor = nullptr;  // the document window creates and deletes it
    ProjectState state;
    PanoramaOptions options;
    PanoramaMetadata metadata;

    explicit PanoramaProject(int32_t projectNumber = 0) { state.projectNumber = projectNumber; }
    PanoramaProject(const PanoramaProject&) = delete;
    PanoramaProject& operator=(const PanoramaProject&) = delete;
    ~PanoramaProject();
};

} // namespace kvl
