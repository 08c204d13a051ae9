// PreviewBoxFilter: the before/after panel every filter dialog embeds as its
// "previewBox". The before view paints the record's source rows on the GUI
// thread; the after view is a CallbackPreview whose worker runs the filter's
// effect on one source row per view line (AfterCallback). Both views share
// one zoom (12-bit fixed-point sampling steps) and one position.
// Threads: all members but AfterCallback run on the GUI thread; what the
// worker reads at the start of a pass (zoom, fit mode, after offsets) is held
// in atomics, and every change is followed by a new pass request. Only one
// box is active at a time (the last one constructed). Nothing here fails
// loudly: without a record the box shows nothing.
#pragma once

#include "filters/EffectRecord.h"

#include "ui_PreviewBoxFilter.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <climits>
#include <cstdint>

class QMainWindow;
class QMouseEvent;
class QWheelEvent;

// Posted by the worker to the after view when a pass starts.
class WaitImgEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(1752);
    explicit WaitImgEvent(int w) : QEvent(kType), waiting(w) {}
    int32_t waiting;
};

class PreviewBoxFilter : public QWidget, public Ui::previewBoxFilter {
    Q_OBJECT
public:
    explicit PreviewBoxFilter(QWidget* parent = nullptr);
    ~PreviewBoxFilter() override;

    using PreviewProc = int (*)();

    // Attaches the record and the effect (which processes the record's area);
    // called once per dialog, before Start.
    void setPic(kvl::_EffectRecord* record, PreviewProc proc);
    void Start();
    void Stop();
    void UpdateBoxes();
    // A new after view; the dialogs call it after every parameter change.
    void UpdateResult();
    void AfterPaint();
    void FormUpdate();
    // The sampling step of slider position s (4096 = 1:1), or the fit step
    // when s is negative or "Übersicht" is checked, or 4096 without a record.
    int getDelta(int s) const;
    void ReCenter(int from, int to);
    void UpdateZoomValue();
    void ZoomBar2ZoomAll();

    // 0: "Vorher/Nachher", 1: "Nachher"; kept for the plug-in's lifetime.
    static int32_t Mode;

    // The after view's line callback, on its worker thread.
    static void AfterCallback(int line, unsigned char* viewLine);
    // The destination line the record points at while the effect runs.
    static void* getTempLine(int row);

    // The table step of a slider position 0 .. 30.
    static int tableStep(int s);
    // The fit step of the after view.
    int fitStep() const;

    struct Offset {
        std::atomic<int32_t> x{0};
        std::atomic<int32_t> y{0};
    };

public slots:
    void on_zoomBar_valueChanged(int value);
    void on_singlePrevAction_triggered();
    void on_doublePrevAction_triggered();
    void on_zoomAllAction_triggered();
    void on_zoom11Action_triggered();
    void on_zoomInAction_triggered();
    void on_zoomOutAction_triggered();
    void afterRendered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestViews();
    void modeChanged();
    void centreAtStep(int d);
    void settle(Offset& o, int viewW, int viewH, int d) const;
    void zoomStepDone();
    void BeforePaint();
    void beforeMouseMove(QMouseEvent* e);
    void afterMouseMove(QMouseEvent* e);
    void pan(QMouseEvent* e, QPoint& dragPos, QWidget* view);
    void beforeMouseUp();
    void afterMouseUp();
    void previewMouseWheel(QWheelEvent* e);
    void buildToolBar();

    kvl::_EffectRecord* effectRecord = nullptr;
    PreviewProc previewProc = nullptr;
    QImage beforeImage{1, 1, QImage::Format_RGB32};
    int32_t initialZoom = 15;
    int32_t lastZoom = 15;
    Offset beforeOffset;
    Offset afterOffset;
    QPoint beforeDragPos{INT_MAX, INT_MAX};
    QPoint afterDragPos{INT_MAX, INT_MAX};
    bool zoomLock = false;
    // Set once the user has zoomed, panned or switched the view; until then
    // the views are kept centred while the dialog's layout settles.
    bool userPlaced = false;
    QMainWindow* toolHost = nullptr;
    // What the worker reads at the start of a pass.
    std::atomic<int> zoomPosition{15};
    std::atomic<bool> fitChecked{false};
};
