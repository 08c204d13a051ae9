// CallbackPreview: a widget whose picture a worker thread fills row by row
// through a callback of its owner. The owner sets the callback, starts the
// widget, asks it to render again whenever its parameters change and stops
// it before it goes away; a new request interrupts the pass under way, and
// the next pass goes on from the interrupted row. Used by the filter
// dialogs' after view and by the application's rotate dialog.
// Threads: every public call, paintEvent and the rendered() signal belong to
// the GUI thread; the callbacks run on the worker thread and write into a
// private line that is copied into the picture under the picture's lock.
// Nothing fails: without a callback a pass draws nothing.
#pragma once

#include "core/Rect.h"
#include "filters/Export.h"

#include <QImage>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <vector>

class CallbackPreview;

// The worker of one CallbackPreview. Lock order: requestLock before
// imageLock; requestLock guards the flags, the requested rectangle, the
// owner's pending rectangle and the wait.
class CallbackPreviewThread : public QThread {
    Q_OBJECT
public:
    explicit CallbackPreviewThread(CallbackPreview* owner);
    ~CallbackPreviewThread() override;

    // Hands a rectangle over (right -1: the whole picture) and wakes or
    // starts the worker.
    void render(kvl::_trect rect);
    // Ends the worker and waits for it; the row under way is finished first.
    void stop();

signals:
    void rendered();

protected:
    void run() override;

private:
    friend class CallbackPreview;
    void takeRequestLocked();
    void Update();
    void renderRow(int row, int x0, int x1, bool wholeRow);

    bool restart = false;
    bool stopRequested = false;
    CallbackPreview* owner;
    kvl::_trect requestRect{-1, -1, -1, -1};
    kvl::_trect currentRect{-1, -1, -1, -1};
    QMutex requestLock;
    QMutex imageLock;
    QWaitCondition wakeUp;
    // The row at which this worker's last pass was interrupted (0 after a
    // complete pass); one per worker, so that two open previews never
    // continue each other's passes.
    int breakLine = 0;
    std::vector<uint8_t> line_;
};

class CallbackPreview : public QWidget {
    Q_OBJECT
public:
    using LineCallback = void (*)(int row, uint8_t* line);
    using RectLineCallback = void (*)(int x0, int x1, int row, uint8_t* line);

    explicit CallbackPreview(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CallbackPreview() override;

    // Set before Start; the line callback renders one whole row of the
    // picture (4 bytes a pixel, B, G, R; the fourth byte is ignored), the
    // rectangle callback the columns x0 up to x1 of one row.
    void setLineCallback(LineCallback cb) { lineCallback = cb; }
    void setRectLineCallback(RectLineCallback cb) { rectLineCallback = cb; }

    void Start();
    // A new pass over the whole picture; nothing before Start.
    void Render();
    // A new pass over a rectangle (right and bottom exclusive); merged with
    // a rectangle not yet taken by the worker.
    void Render(const kvl::_trect* rect);
    void Stop();
    bool isRunning() const { return running; }
    // The widget's size as the worker sees it; any thread.
    QSize viewSize() const { return QSize(viewWidth.load(), viewHeight.load()); }

    // A copy of the picture as painted.
    QImage snapshot() const;

signals:
    void rendered();

private slots:
    void imageRendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CallbackPreviewThread;
    void handOver();

    CallbackPreviewThread* thread;
    std::atomic<LineCallback> lineCallback{nullptr};
    std::atomic<RectLineCallback> rectLineCallback{nullptr};
    kvl::_trect pendingRect{-1, -1, -1, -1};
    QImage image;
    bool running = false;
    // The widget's size as the worker reads it.
    std::atomic<int> viewWidth{0};
    std::atomic<int> viewHeight{0};
};

// The native window handle of a widget (its window id), for code that hands
// the preview to a platform drawing interface; null without a widget.
// Creates the native window when the widget has none yet. Exported by the
// library.
FX_EXPORT void* NativeHandleFromWinId(QWidget* widget);
