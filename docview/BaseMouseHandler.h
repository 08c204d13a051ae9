// kvl::BaseMouseHandler: what every mouse tool of a document window's flat
// view shares: the window's parts it works on, the help box in the view's
// top-right corner that each tool handles before anything else, the wheel
// zoom, the window-to-panorama conversion and the host's cursor and status
// line. The window creates one tool per edit mode and fills the members; a
// tool edits the project's records in place and keeps nothing the project
// needs, so deleting it loses no data. GUI thread only; nothing fails.
#pragma once

#include "core/Point.h"
#include "docview/ViewParts.h"

#include <QString>

#include <initializer_list>

class MDIChildWin;

namespace kvl {

class PanoramaProject;
class TooltipWindow;

namespace singlerow {
class Overlap;
class PanoramaSingleRow;
}

// The drag anchor of a view when no drag is under way.
constexpr int kNoAnchor = 2147483647;

// Cursor codes of the host's setCursor slot that the tools use.
constexpr int kCursorHand = 0;
constexpr int kCursorArrow = 1;
constexpr int kCursorArrow2 = 2;
constexpr int kCursorSizeAll = 3;
constexpr int kCursorSizeHor = 4;
constexpr int kCursorSizeVer = 5;
constexpr int kCursorRotate = 8;
constexpr int kCursorWhatsThis = 18;

// A translated text with its numbers put in: each printf conversion (%.2f,
// %d, ...) of text in turn is replaced by the next value written with
// `decimals` places and a decimal point, whatever the locale. A translation
// whose conversions differ from the source's thus never reads arguments that
// were not passed: surplus conversions stay as they are, surplus values are
// dropped.
QString insertNumbers(const QString& text, std::initializer_list<double> values, int decimals);

class BaseMouseHandler : public ViewTool {
public:
    ~BaseMouseHandler() override = default;

    // ViewTool: the help box first, then the tool's own handling below.
    void ButtonDown(int x, int y, _trect& dirty, int flags, int button) final;
    void MouseMove(int x, int y, _trect& dirty, int flags) final;
    void ButtonUp(int x, int y, _trect& dirty, int flags, int button) final;
    // No tool here acts on a double click, a lost focus, entering or leaving.
    void ButtonDblClick(int, int, _trect&) override {}
    void Deactivate(_trect&) override {}
    void MouseEnter(_trect&) override {}
    void MouseLeave(_trect&) override {}
    // Two steps of 60 or one of 120 zoom in or out by one step.
    void Wheel(int x, int y, _trect& dirty, int flags, int delta) override;
    void EditMode(int) override {}

    DisplayProps* view = nullptr;
    ViewRenderer* renderer = nullptr;
    PanoramaProject* project = nullptr;
    PanoramaBase* panorama = nullptr;
    MDIChildWin* window = nullptr;
    int wheelAccum = 0;
    double distanceFactor = 1.0;

protected:
    virtual void press(int x, int y, _trect& dirty, int flags, int button) = 0;
    virtual void move(int x, int y, _trect& dirty, int flags) = 0;
    virtual void release(int x, int y, _trect& dirty, int flags, int button) = 0;

    // Host services.
    void setCursor(int shape) const;
    void showStatus(const QString& text) const;
    int scrollPosition(bool horizontal) const;
    void setScrollPosition(bool horizontal, int value) const;
    int zoom() const;
    // A window point in panorama pixels: scrolled, then the zoom undone.
    tpoint toPanorama(int x, int y) const;
    // Panorama to window pixels of one axis, with the scroll position.
    int windowX(int v) const;
    int windowY(int v) const;
    // The crop and blend tools' grab distance in panorama pixels.
    int grabDistance() const;

    // The edit-mode controller's current image or overlap; -1 without one.
    int current() const;
    int imageCount() const;
    // The single-row document the tools edit; null for any other.
    singlerow::PanoramaSingleRow* singleRow() const;
    int overlapCount() const;
    singlerow::Overlap* overlapAt(int j) const;
    // Overlap j (images j and j + 1), panorama pixels, bounds inclusive;
    // false when either image has no preview.
    bool overlapArea(int j, _trect& area) const;
    bool inOverlap(int j, tpoint p) const;
    bool inImage(int i, tpoint p) const;
    // The first overlap other than the current one (in index order, while
    // image j + 1 exists and j is below the overlap count) that holds p by
    // hit; -1 when none.
    template <class Hit>
    int findOverlap(tpoint p, Hit hit) const
    {
        const int n = imageCount(), count = overlapCount(), i = current();
        for (int j = 0; j + 1 < n && j < count; ++j)
            if (j != i && hit(j, p)) return j;
        return -1;
    }
    // Makes overlap or image j current through the tool box.
    static void makeCurrent(int j);

private:
    TooltipWindow* helpBox() const;
    bool onHelpBox(int x, int y) const;
};

} // namespace kvl
