/*
 * Shows a picture that a worker thread computes row by row through callbacks. Render leaves a
 * request and starts or wakes the worker, which takes it, fills the image in Update and emits
 * rendered, upon which the widget repaints. requestLock guards the request and its flags,
 * imageLock the image; neither is taken while the other is held. Requests count only between Start
 * and Stop, and Stop waits for the worker to end.
 */
#include "filters/CallbackPreview.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// In a request handed to the worker, the same marker asks for the whole picture.
bool nothingPending(const kvl::_trect& r) { return r.right == -1; }

void unite(kvl::_trect& r, const kvl::_trect& s)
{
    r.left = std::min(r.left, s.left);
    r.top = std::min(r.top, s.top);
    r.right = std::max(r.right, s.right);
    r.bottom = std::max(r.bottom, s.bottom);
}

} // namespace

CallbackPreviewThread::CallbackPreviewThread(CallbackPreview* o) : QThread(o), owner(o) {}

CallbackPreviewThread::~CallbackPreviewThread() { stop(); }

void CallbackPreviewThread::render(kvl::_trect rect)
{
    QMutexLocker lock(&requestLock);
    requestRect = rect;
    if (isRunning()) {
        restart = true;
        wakeUp.wakeAll();
    } else {
        start(QThread::InheritPriority);
    }
}

void CallbackPreviewThread::stop()
{
    {
        QMutexLocker lock(&requestLock);
        stopRequested = true;
        wakeUp.wakeAll();
    }
    // Waits without requestLock, which the worker needs to see the flag; a row callback in
    // progress is finished first.
    wait();
    QMutexLocker lock(&requestLock);
    restart = false;
}

void CallbackPreviewThread::takeRequestLocked()
{
    // Emptying pendingRect here means that later rectangles are united only with requests not yet
    // taken.
    currentRect = requestRect;
    owner->pendingRect = {-1, -1, -1, -1};
}

void CallbackPreviewThread::run()
{
    {
        QMutexLocker lock(&requestLock);
        takeRequestLocked();
    }
    for (;;) {
        {
            QMutexLocker lock(&requestLock);
            if (stopRequested)
                return;
        }
        Update();
        QMutexLocker lock(&requestLock);
        // A request that came in during Update has already set restart, so its wake-up is not
        // missed; the loop also absorbs spurious wake-ups.
        while (!restart && !stopRequested)
            wakeUp.wait(&requestLock);
        if (stopRequested)
            return;
        restart = false;
        takeRequestLocked();
    }
}

void CallbackPreviewThread::renderRow(int row, int x0, int x1, bool wholeRow)
{
    // The callback writes into a private copy of the row, so that painting
    // never reads a row while it is being written.
    {
        QMutexLocker lock(&imageLock);
        // Starting from the present pixels keeps what a rectangle callback leaves untouched. line_
        // must be exactly one image row long, as Update sizes it.
        std::memcpy(line_.data(), owner->image.constScanLine(row), line_.size());
    }
    if (wholeRow) {
        // Runs without a lock, so a slow callback does not hold up painting or new requests. The
        // pointer is loaded again because it may have changed since Update looked.
        if (const auto cb = owner->lineCallback.load())
            cb(row, line_.data());
    } else if (const auto cb = owner->rectLineCallback.load()) {
        cb(x0, x1, row, line_.data());
    }
    QMutexLocker lock(&imageLock);
    auto* dst = reinterpret_cast<uint32_t*>(owner->image.scanLine(row));
    const auto* src = reinterpret_cast<const uint32_t*>(line_.data());
    // Format_RGB32 expects the top byte to be 0xFF, whatever the callback wrote there: 0x00112233
    // becomes 0xFF112233.
    for (int x = 0, n = owner->image.width(); x < n; ++x)
        dst[x] = src[x] | 0xFF000000u;
}

void CallbackPreviewThread::Update()
{
    // The row callback is required even for rectangles; without it nothing is drawn and rendered
    // is not emitted.
    if (!owner->lineCallback.load())
        return;
    int w, h;
    {
        QMutexLocker lock(&imageLock);
        // The worker takes the size from these copies instead of asking the widget, which belongs
        // to the GUI thread.
        const QSize size(owner->viewWidth.load(), owner->viewHeight.load());
        if (owner->image.size() != size) {
            owner->image = QImage(size, QImage::Format_RGB32);
            owner->image.fill(Qt::white);
        }
        w = owner->image.width();
        h = owner->image.height();
        line_.assign(size_t(w) * 4, 0);
    }
    // A rectangle is rendered through its own callback; without one the
    // request is served by whole rows, which cover it.
    const bool whole = currentRect.right == -1 || !owner->rectLineCallback.load();
    int x0 = 0, x1 = w, y0 = 0, e = h;
    if (!whole) {
        x0 = std::max(currentRect.left, 0);
        x1 = std::min(currentRect.right, w);
        y0 = std::max(currentRect.top, 0);
        e = std::min(currentRect.bottom, h);
    }
    const int n = e - y0;
    for (int k = y0; k < e; ++k) {
        // Interrupted at row 30 of 100, the next full pass draws row 0, then 30 .. 99, then wraps
        // to 0 .. 29. An empty range skips the loop, so n is never 0 in the modulo.
        int r = breakLine + k;
        if (r >= e)
            r = y0 + (r - y0) % n;
        // Every pass begins with its first row (the owner prepares a pass
        // there), then goes on where the last one was interrupted.
        if (k == y0 && r != y0)
            renderRow(y0, x0, x1, whole);
        renderRow(r, x0, x1, whole);
        bool interrupted = false;
        {
            QMutexLocker lock(&requestLock);
            if (stopRequested)
                return;
            // Checked after the row is drawn, so an interrupted pass still has something new to
            // show.
            if (restart) {
                breakLine = r;
                interrupted = true;
            }
        }
        if (interrupted) {
            emit rendered();
            return;
        }
    }
    {
        QMutexLocker lock(&requestLock);
        if (stopRequested)
            return;
        if (!restart)
            breakLine = 0;
    }
    emit rendered();
}

CallbackPreview::CallbackPreview(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), thread(new CallbackPreviewThread(this))
{
    viewWidth = width();
    viewHeight = height();
    // rendered is emitted on the worker thread; the queued connection moves the repaint to the
    // widget's thread.
    connect(thread, &CallbackPreviewThread::rendered, this, &CallbackPreview::imageRendered, Qt::QueuedConnection);
}

CallbackPreview::~CallbackPreview()
{
    // Must happen here: the thread's destructor waits for the worker, which uses this object's
    // members. Qt's own deletion of children would come after those members are destroyed.
    delete thread;
    thread = nullptr;
}

void CallbackPreview::Start()
{
    if (running)
        return;
    {
        QMutexLocker lock(&thread->imageLock);
        image = QImage(size(), QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    viewWidth = width();
    viewHeight = height();
    running = true;
    {
        QMutexLocker lock(&thread->requestLock);
        // Left set by an earlier Stop, the flag would make the new worker return before drawing
        // anything.
        thread->stopRequested = false;
    }
    Render();
}

void CallbackPreview::Render()
{
    if (!running)
        return;
    QMutexLocker lock(&thread->requestLock);
    pendingRect = {-1, -1, -1, -1};
    handOver();
}

void CallbackPreview::Render(const kvl::_trect* rect)
{
    if (!running || !rect)
        return;
    QMutexLocker lock(&thread->requestLock);
    // Rectangles the worker has not taken yet grow into one: left 10, right 20 and left 15, right
    // 40 become 10 .. 40.
    if (nothingPending(pendingRect))
        pendingRect = *rect;
    else
        unite(pendingRect, *rect);
    handOver();
}

// Under requestLock.
void CallbackPreview::handOver()
{
    // A hidden widget gets its resize event only when shown: every request
    // carries the current size.
    viewWidth = width();
    viewHeight = height();
    thread->requestRect = pendingRect;
    if (thread->isRunning()) {
        thread->restart = true;
        thread->wakeUp.wakeAll();
    } else {
        thread->start(QThread::InheritPriority);
    }
}

void CallbackPreview::Stop()
{
    if (!thread)
        return;
    thread->stop();
    QMutexLocker lock(&thread->requestLock);
    pendingRect = {-1, -1, -1, -1};
    running = false;
}

QImage CallbackPreview::snapshot() const
{
    QMutexLocker lock(&thread->imageLock);
    // A deep copy, so the caller's picture shares no pixels with the one the worker goes on
    // writing.
    return image.copy();
}

void CallbackPreview::imageRendered()
{
    repaint();
    emit rendered();
}

void CallbackPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The worker holds this lock only to copy a row or replace the image, so painting waits
    // briefly at most.
    QMutexLocker lock(&thread->imageLock);
    painter.drawImage(0, 0, image);
}

void CallbackPreview::resizeEvent(QResizeEvent* event)
{
    viewWidth = width();
    viewHeight = height();
    QWidget::resizeEvent(event);
}

void* NativeHandleFromWinId(QWidget* widget)
{
    // winId creates the native window if the widget has none yet.
    return widget ? reinterpret_cast<void*>(widget->winId()) : nullptr;
}
