// A shown document window for the mouse-tool tests: a fake main window, the
// host callbacks the tools use answered by recorders, small rows of blank
// photos (with overlaps when asked), and mouse and wheel input sent to the
// canvas as Qt delivers it.
#pragma once

#include "FakeDocumentHost.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/BaseMouseHandler.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/TooltipWindow.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tooltest {

// What the tools asked of the host.
struct HostLog {
    std::vector<int> cursors;
    std::vector<std::wstring> status;
    std::vector<int> currents; // toolboxSetOverlap
    int zoomIns = 0, zoomOuts = 0, toolboxUpdates = 0, thumbnails = 0, titles = 0, controls = 0;
    int importUpdates = 0, horizonEdits = 0;
    bool toolboxShown = false, importShown = false;
    bool waitCursorAtThumbnail = false;
};

// Inline, so test sources linked into one program share a single log. The recorders capture
// nothing and reach it by name.
inline HostLog hostLog;

// Starts with an empty log, so counts from an earlier test do not leak into the next. SetUp calls
// it after kvl::resetPanoInterface(), since a reset afterwards would undo the recorders.
inline void installRecorders()
{
    hostLog = HostLog();
    // The scroll bar lookup is the canvas's real function, not a recorder, so the tools scroll the
    // actual window.
    kvl::panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
    kvl::panoInterface.setCursor = [](void*, int shape) { hostLog.cursors.push_back(shape); };
    kvl::panoInterface.statusText = [](const wchar_t* text) { hostLog.status.push_back(text); };
    kvl::panoInterface.zoomIn = [] { ++hostLog.zoomIns; };
    kvl::panoInterface.zoomOut = [] { ++hostLog.zoomOuts; };
    kvl::panoInterface.toolboxSetOverlap = [](int j, int, int) { hostLog.currents.push_back(j); };
    kvl::panoInterface.toolboxUpdate = [] { ++hostLog.toolboxUpdates; };
    // Here the log works the other way round: a test sets toolboxShown and the tools read it as
    // the host's answer. importShown works likewise.
    kvl::panoInterface.toolboxVisible = [] { return int(hostLog.toolboxShown); };
    kvl::panoInterface.updateThumbnail = [] {
        ++hostLog.thumbnails;
        // overrideCursor() returns null when no override cursor is set, so the pointer is tested
        // before its shape. The flag describes the latest thumbnail update only, as each call
        // overwrites it.
        const QCursor* c = QGuiApplication::overrideCursor();
        hostLog.waitCursorAtThumbnail = c && c->shape() == Qt::WaitCursor;
    };
    kvl::panoInterface.updateTitle = [] { ++hostLog.titles; };
    kvl::panoInterface.updateControls = [] { ++hostLog.controls; };
    kvl::panoInterface.panoImportVisible = [] { return int(hostLog.importShown); };
    kvl::panoInterface.panoImportUpdate = [] { ++hostLog.importUpdates; };
    kvl::panoInterface.horzImportEditUpdate = [] { ++hostLog.horizonEdits; };
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the widget still paints while being counted.
        return false;
    }
};

class ToolWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        kvl::resetPanoInterface();
        installRecorders();
        // These limits live in the global configuration, so they are set again before each test
        // instead of relying on what the last one left.
        kvl::globalConfig.minOverlap = 10;
        kvl::globalConfig.maxOverlap = 80;
        kvl::globalConfig.maxVertOffset = 10;
        area = std::make_unique<MyMDIArea>();
        area->resize(1100, 800);
        area->show();
        w = new MDIChildWin(nullptr, L"Werkzeuge", kvl::panoSingleRow, &host);
        // The area takes ownership of the window here, which is why w is a plain pointer and is
        // not deleted separately.
        area->addSubWindow(w);
        w->showMaximized();
        // Delivers the pending show, resize and paint events before the filter goes in, so the
        // paints of this first display are not counted.
        QCoreApplication::processEvents();
        vp()->installEventFilter(&painted);
    }
    void TearDown() override
    {
        // The filter goes while the viewport still exists, and the interface is reset last, so
        // callbacks made while the window closes still find the recorders. After area.reset() w
        // keeps its old address, so vp() must not be called again.
        if (vp()) vp()->removeEventFilter(&painted);
        host.quit = true;
        area.reset();
        kvl::resetPanoInterface();
    }

    QWidget* vp() const { return w && w->canvas ? w->canvas->viewport() : nullptr; }
    kvl::singlerow::PanoramaSingleRow* row() const
    {
        // The cast is unchecked and holds because SetUp opens the window as kvl::panoSingleRow.
        return static_cast<kvl::singlerow::PanoramaSingleRow*>(w->project->document);
    }
    kvl::PanoramaEditorHelper* editor() const { return w->project->editor; }
    kvl::DisplayProps* view() const { return w->view; }
    kvl::PanoImage* image(int i) const { return w->project->document->images[size_t(i)]->workImage; }

    // Blank photos of the widths given, h high, each overlapping its left
    // neighbour by overlapX; with overlaps, one overlap record per pair
    // (made by makeOverlap) whose strip is that wide.
    template <class OverlapType = kvl::singlerow::Overlap>
    void addImages(std::initializer_list<int> widths, int h, int overlapX = 0, bool overlaps = false)
    {
        kvl::PanoramaBase* p = w->project->document;
        for (int width : widths) {
            auto* input = new kvl::InputImage;
            input->workImage = new kvl::PanoImage(width, h, kvl::pxBGR8);
            input->useCount = 1;
            // The first photo of the row has no left neighbour and keeps its default. With widths
            // {100, 100, 100} and overlapX 20, the second and third photo get 20.
            if (!p->images.empty()) input->workImage->srState.overlapX = overlapX;
            p->images.push_back(input);
        }
        p->SizeUpdate();
        if (!overlaps) return;
        // Counts the photos of the whole document, not just the new ones, so overlaps should be
        // asked for in one call per row. Three photos give records for the pairs 0-1 and 1-2; a
        // single photo gives none.
        const int n = int(p->images.size());
        for (int k = 0; k + 1 < n; ++k) {
            auto* o = new OverlapType(image(k), image(k + 1), false, k, n - 1);
            o->width = overlapX;
            o->height = h;
            row()->overlaps.push_back(o);
        }
    }
    // Enters mode m on the screen side with item s current.
    void enter(kvl::tPanoEditMode m, int s)
    {
        // The editor's fields are set before EditMode runs, so the window switches with the new
        // mode and item already in place.
        editor()->editMode = m;
        editor()->selectedIndex = s;
        w->EditMode(m);
        // Back to the origin after the switch, so that the points a test sends do not depend on an
        // earlier scroll position.
        w->canvas->horizontalScrollBar()->setValue(0);
        w->canvas->verticalScrollBar()->setValue(0);
    }
    template <class Tool>
    Tool* tool() const
    {
        // Null when the current tool is of another class or there is none, so a test can also use
        // it to check which tool is active.
        return dynamic_cast<Tool*>(w->tool);
    }

    // Mouse input as the canvas receives it.
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent e(type, QPointF(p), button, buttons, modifiers);
        // sendEvent is synchronous: the tool has handled the input when this returns, and the
        // event may live on the stack.
        QCoreApplication::sendEvent(vp(), &e);
    }
    void press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, p, b, b, m);
    }
    void drag(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Qt names no causing button for a move; the held button appears only in the button state.
        // On a press that state includes the new button, on a release it no longer does.
        send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m);
    }
    void hover(QPoint p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier); }
    void release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    }
    void click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(p, m);
        release(p, m);
    }
    void wheel(int delta)
    {
        // The delta goes in as the angle delta, where 120 is one notch of a usual wheel and
        // positive means away from the user. The pixel delta stays null.
        QWheelEvent e(QPointF(50, 50), vp()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp(), &e);
    }

    // Declared before area and so destroyed after it, because the window was given this object's
    // address.
    FakeDocumentHost host;
    std::unique_ptr<MyMDIArea> area;
    MDIChildWin* w = nullptr;
    PaintCounter painted;
};

} // namespace tooltest
