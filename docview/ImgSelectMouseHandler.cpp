/*
 * Turns mouse events over the thumbnail row into changes of the photos' selected flags, the
 * editor's current index and the insertion gap in view->insertIndex. A press settles the selection
 * and clears the gap, a drag chooses a gap, and the release hands it to the editor and clears it
 * again. The handlers report what to repaint through dirty, which press and move collect as a
 * growing union. The controls and the image list are told only when a step touched the selection
 * or the order.
 */
#include "docview/ImgSelectMouseHandler.h"

#include "core/HostInterface.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

#include <QObject>

#include <algorithm>
#include <cstdlib>

namespace kvl {

namespace {

// Left and top of a dirty rectangle that nothing was added to yet.
constexpr int kNothingYet = 10000;
// A drag starts beyond this fraction of a thumbnail's width.
constexpr int kDragThreshold = 16;

// Needs right and bottom at 0 on entry for a still empty rectangle, since press and move preset
// only left and top. {10000, 10000, 0, 0} united with {20, 4, 120, 90} gives {20, 4, 120, 90}.
void unite(_trect& dirty, const _trect& r)
{
    dirty.left = std::min(dirty.left, r.left);
    dirty.top = std::min(dirty.top, r.top);
    dirty.right = std::max(dirty.right, r.right);
    dirty.bottom = std::max(dirty.bottom, r.bottom);
}

// Widened by two pixels on both sides, or nothing to repaint.
void finish(_trect& dirty)
{
    // A right edge still at 0 means nothing was added; left and top must then come back from
    // kNothingYet.
    if (dirty.right != 0) {
        dirty.left -= 2;
        dirty.right += 2;
    } else {
        dirty.left = dirty.top = 0;
    }
}

} // namespace

void ImgSelectMouseHandler::focusList(int i) const
{
    ImageManageWidget* list = window ? window->imgManager : nullptr;
    if (list && list->isVisible()) list->setFocus(i);
}

_trect ImgSelectMouseHandler::markerArea(int k, const std::vector<_trect>& rects, int rowHeight) const
{
    const int n = int(rects.size());
    // The marker stands 8 pixels before photo k or 2 behind the last one: with a left edge at 110
    // it is at 102 and the area spans 99 to 106. For k at or past the count, rects must not be
    // empty.
    const int xm = k == 0 ? 0 : k < n ? rects[size_t(k)].left - 8 : rects[size_t(n - 1)].right + 2;
    const int vs = scrollPosition(false);
    return {xm - 3, 4 - vs, xm + 4, rowHeight - 4 - vs};
}

void ImgSelectMouseHandler::press(int x, int y, _trect& dirty, int flags, int button)
{
    const int n = imageCount();
    if (button != 1 || n == 0 || !project->editor) return;
    PanoramaEditorHelper* editor = project->editor;
    InputImages& images = panorama->images;
    // Without this reset, a click with no drag could move photos to an old gap on release.
    view->insertIndex = -1;
    view->dragAnchorX = view->mouseX = x;
    view->dragAnchorY = view->mouseY = y;
    dirty.left = dirty.top = kNothingYet;

    std::vector<_trect> rects;
    imgSelectPositions(&rects, panorama, view);
    const auto hit = [&](int i) {
        const _trect& r = rects[size_t(i)];
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    };
    const auto add = [&](int i) {
        if (i >= 0 && i < int(rects.size())) unite(dirty, rects[size_t(i)]);
    };
    const bool shift = flags & 1, ctrl = flags & 2;
    int c = -1;
    // Where rectangles overlap, the last photo hit wins.
    for (int i = 0; i < n && i < int(rects.size()); ++i)
        if (hit(i)) c = i;

    if (!shift && c >= 0) {
        add(c);
        if (editor->selectedIndex >= 0 && editor->selectedIndex < n && editor->selectedIndex != c)
            add(editor->selectedIndex);
        InputImage* image = images[size_t(c)];
        image->selected = ctrl ? !image->selected : true;
        if (image->selected) {
            focusList(c);
            editor->selectedIndex = c;
        } else {
            focusList(-1);
            editor->selectedIndex = -1;
        }
    }
    // A press beside the photos drops the current one; the selected flags go below, unless Shift
    // or Ctrl is held.
    if (c < 0) {
        focusList(-1);
        editor->selectedIndex = -1;
    }
    if (!shift && !ctrl)
        for (int i = 0; i < n; ++i)
            if (i != c && images[size_t(i)]->selected) {
                images[size_t(i)]->selected = false;
                add(i);
            }
    if (shift && c >= 0) {
        // The range starts at the current photo, which stays current, so a further Shift click
        // starts there again: current 2 and a click on 5 select 2 to 5 and deselect the rest. No
        // current photo (-1) counts as photo 0, and an unselected start shrinks the range to the
        // clicked photo.
        const int k = std::clamp(editor->selectedIndex, 0, n - 1);
        const int from = images[size_t(k)]->selected ? k : c;
        for (int i = 0; i < n; ++i) {
            const bool inside = std::min(from, c) <= i && i <= std::max(from, c);
            if (images[size_t(i)]->selected != inside) {
                images[size_t(i)]->selected = inside;
                add(i);
            }
        }
    }
    if (std::none_of(images.begin(), images.end(), [](const InputImage* i) { return i->selected; })) {
        focusList(-1);
        editor->selectedIndex = -1;
    }
    // A click without Shift on a photo counts as a change even if its flag stays, because its
    // rectangle was added.
    const bool changed = dirty.right != 0;
    finish(dirty);
    if (changed) {
        if (panoInterface.updateControls) panoInterface.updateControls();
        window->updateImgManagerSelection();
    }
}

void ImgSelectMouseHandler::move(int x, int, _trect& dirty, int flags)
{
    showStatus(QObject::tr("Mehrere Bilder durch linke Maustaste + Umschalt- oder Strg-Taste markieren"));
    setCursor(kCursorArrow2);
    const int n = imageCount();
    if (!(flags & 4) || n == 0 || !project->editor) return;
    PanoramaEditorHelper* editor = project->editor;
    dirty.left = dirty.top = kNothingYet;
    bool changed = false;
    std::vector<_trect> rects;
    const int rowHeight = imgSelectPositions(&rects, panorama, view).y;
    int i = -1;
    // Only x is compared, so the drag may stray above or below the row.
    for (int j = 0; j < int(rects.size()); ++j)
        if (rects[size_t(j)].left <= x && x < rects[size_t(j)].right) {
            i = j;
            break;
        }
    if (editor->reorderEnabled && i >= 0) {
        const _trect& r = rects[size_t(i)];
        const int span = r.right - r.left;
        // A thumbnail 160 pixels wide needs more than 10 pixels of travel. Within that distance
        // nothing is updated, so a gap already chosen stays.
        if (std::abs(x - view->mouseX) > span / kDragThreshold) {
            // The left half means the gap before photo i, the right half the one after it: for a
            // photo from 100 to 260, x = 170 gives i and x = 190 gives i + 1.
            const int k = x - r.left > span / 2 ? i + 1 : i;
            const int previous = view->insertIndex;
            view->insertIndex = k;
            // The first step of a drag selects the photo under the mouse, so there is something to
            // move even if a Ctrl click has just deselected it.
            if (previous == -1) {
                panorama->images[size_t(i)]->selected = true;
                if (editor->selectedIndex == -1) {
                    focusList(i);
                    editor->selectedIndex = i;
                }
                unite(dirty, r);
                changed = true;
                unite(dirty, markerArea(k, rects, rowHeight));
            } else if (previous != k) {
                // The old marker's area is repainted too, or its picture would remain.
                if (previous >= 0) unite(dirty, markerArea(previous, rects, rowHeight));
                unite(dirty, markerArea(k, rects, rowHeight));
            }
        }
    }
    finish(dirty);
    if (changed) {
        if (panoInterface.updateControls) panoInterface.updateControls();
        window->updateImgManagerSelection();
    }
}

void ImgSelectMouseHandler::release(int, int, _trect& dirty, int, int button)
{
    if (button != 1) return;
    PanoramaEditorHelper* editor = project ? project->editor : nullptr;
    if (editor && editor->reorderEnabled) {
        if (view->insertIndex != -1) {
            // The photos are reordered first; the list then rearranges its items and takes the
            // selection last, as its rows depend on the new order.
            editor->insertSelectedAt(view->insertIndex);
            if (window->canvas) dirty = {0, 0, window->canvas->viewport()->width(), window->canvas->viewport()->height()};
            ImageManageWidget* list = window->imgManager;
            if (list && list->isVisible()) {
                list->rearrangeItems();
                window->updateImgManagerSelection();
            }
        }
        view->insertIndex = -1;
    }
    view->dragAnchorX = view->dragAnchorY = kNoAnchor;
}

} // namespace kvl
