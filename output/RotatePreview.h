// The rotate dialog's preview: the record the dialog and the preview's
// worker share (RotPrevVals), the placement of the turned image in the
// preview, computed at the start of every pass, and the drawing of one
// preview line with its sunken frame, the grid and the crop lines.
// Threads: the GUI thread writes the inputs of the record under its lock and
// then asks for a new pass; the worker copies them under the lock when it
// draws line 0, stores the placement beside them, and takes a copy of both
// for every line. Only the worker writes the pass's copy and the
// placement. The worker reaches the dialog only by posting the events 1810
// (cropping available) and 1811 (not available).
#pragma once

#include <QEvent>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class CallbackPreview;
class RotateDialog;

namespace kvl {
class ColorManagement;
class PanoImage;
} // namespace kvl

// Posted by the worker after it placed the image: the crop rectangle is
// large enough to crop to (1810) or too small (1811).
constexpr QEvent::Type kCropAvailableEvent = QEvent::Type(1810);
constexpr QEvent::Type kCropUnavailableEvent = QEvent::Type(1811);

// What the dialog sets: the angle, the image, the options and the colours.
struct RotateInputs {
    double angle = 0.0; // radians
    kvl::PanoImage* image = nullptr;
    kvl::ColorManagement* colorManagement = nullptr;
    // The crop box's enabled state, kept by the dialog (the worker never
    // asks the widget).
    bool cropEnabled = true;
    uint32_t windowColor = 0;
    uint32_t shadowColor = 0;
    uint32_t lightColor = 0;
    // Where there is no picture (outside the image, no-data pixels).
    uint32_t backgroundColor = 0;
    bool crop = false;
    bool raster = false;
};

// Where the turned image lies in a preview of pw x ph pixels.
struct RotatePlacement {
    // X0, Y0, 1, dx1, dy1, 0, dx3, dy3, 0: corner 0 and the two edges from it.
    std::array<double, 9> mapping{};
    int boxLeft = 1, boxTop = 1, boxRight = 1, boxBottom = 1;
    // The corners' coordinates, truncated and ascending.
    std::array<int, 4> cornerX{}, cornerY{};
    // The crop rectangle holds more than a quarter of the turned box.
    bool cropAvailable = false;
    // The preview's width the pass draws (the widget's at line 0).
    int previewWidth = 0;
};

RotatePlacement placeRotatedImage(int w, int h, int pw, int ph, double angle);

struct RotatePreviewValues {
    std::mutex lock;     // guards every field below
    RotateInputs inputs; // set by the GUI thread
    // Set by the worker: its copy of the inputs for the pass, and the placement.
    RotateInputs pass;
    RotatePlacement placement;
};

extern RotatePreviewValues RotPrevVals;
// The dialog open now, and its preview: the worker posts to the first and
// takes its size from the second.
extern std::atomic<RotateDialog*> rotDlg;
extern std::atomic<CallbackPreview*> RotateImgPreview;

// The preview's line callback (worker thread): at line 0 it takes the
// inputs, places the image and tells the dialog whether cropping is
// possible; then it draws the line.
void RotateCallback(int line, uint8_t* buffer);
// Draws one line of pw pixels from the pass's copy and placement.
void DoRotateLinePreview(int line, uint8_t* buffer);
void drawRotateLine(const RotateInputs& in, const RotatePlacement& place, int y, uint32_t* pixels, int pw);
