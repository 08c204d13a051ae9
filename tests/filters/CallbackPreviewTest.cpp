// The line-callback preview: when its worker renders, in which order it
// continues an interrupted pass, how requests merge, and that Stop waits
// for the row under way and silences the worker.
#include "../dialogs/DialogDriver.h"

#include "filters/CallbackPreview.h"

#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// What the callbacks saw, shared with the worker thread.
struct Log {
    // Guards rows and rects, which the worker appends to while the test reads them. The other
    // members are atomics or semaphores and need no lock.
    std::mutex m;
    std::vector<int> rows;
    std::vector<std::array<int, 3>> rects; // x0, x1, row
    // Blocks the worker inside the callback of this row once.
    std::atomic<int> holdRow{-1};
    // The worker releases reached once it is inside the row; the test releases proceed to let it
    // go on.
    QSemaphore reached, proceed;
    std::atomic<bool> slowRowDone{false};
    std::atomic<int> slowRow{-1};
};
// The callbacks are plain functions without a context argument, so they find the current test's
// log through this pointer. It must stay valid as long as a worker can run.
Log* logged = nullptr;

void hold(int row)
{
    if (logged->holdRow == row) {
        // Disarmed before waiting, because the next pass draws the same row again and would
        // otherwise block a second time.
        logged->holdRow = -1;
        logged->reached.release();
        logged->proceed.acquire();
    }
    if (logged->slowRow == row) {
        logged->slowRow = -1;
        // Signalled before the sleep, so the test can act while the row is still under way.
        // slowRowDone is set only after it, and so shows whether somebody waited for the row to
        // end.
        logged->reached.release();
        QThread::msleep(150);
        logged->slowRowDone = true;
    }
}

void lineCb(int row, uint8_t* line)
{
    {
        // The lock ends with this block, before hold(), so the test can read the rows while the
        // worker is blocked.
        std::lock_guard<std::mutex> g(logged->m);
        logged->rows.push_back(row);
    }
    // Marks the row in the blue byte of its first pixel; the first test finds 37 at pixel (0, 37).
    line[0] = uint8_t(row);
    hold(row);
}

void rectCb(int x0, int x1, int row, uint8_t*)
{
    std::lock_guard<std::mutex> g(logged->m);
    logged->rects.push_back({x0, x1, row});
}

class CallbackPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        log = std::make_unique<Log>();
        logged = log.get();
        view = std::make_unique<CallbackPreview>();
        view->resize(20, 100);
        QObject::connect(view.get(), &CallbackPreview::rendered, [this] { ++renderedCount; });
    }
    void TearDown() override
    {
        // The view goes first, because its destructor joins the worker, which may be using the log
        // until then.
        view.reset();
        logged = nullptr;
    }
    // Waits for the next rendered() signals to arrive.
    bool waitRendered(int count)
    {
        // The count is the total since SetUp, not the number of further signals. Gives up after
        // 400 waits of 5 ms, about two seconds; qWait keeps the event loop running meanwhile.
        for (int i = 0; i < 400 && renderedCount < count; ++i)
            QTest::qWait(5);
        return renderedCount >= count;
    }
    std::vector<int> rows()
    {
        std::lock_guard<std::mutex> g(log->m);
        return log->rows;
    }

    std::unique_ptr<Log> log;
    std::unique_ptr<CallbackPreview> view;
    int renderedCount = 0;
};

TEST_F(CallbackPreviewTest, NothingBeforeStartThenOnePassOverEveryRow)
{
    view->setLineCallback(lineCb);
    // A request made before Start draws nothing and adds no second pass later: the rows seen after
    // Start are exactly 0 to 99.
    view->Render();
    QTest::qWait(50);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(renderedCount, 0);
    view->Start();
    ASSERT_TRUE(waitRendered(1));
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(view->snapshot().size(), QSize(20, 100));
    EXPECT_EQ(qBlue(view->snapshot().pixel(0, 37)), 37);
    view->Stop();
}

TEST_F(CallbackPreviewTest, AnInterruptedPassContinuesWhereItStopped)
{
    view->setLineCallback(lineCb);
    // Armed before Start, as the worker may reach the row at any time afterwards.
    log->holdRow = 40;
    view->Start();
    log->reached.acquire();
    view->Render(); // arrives while row 40 is under way
    log->proceed.release();
    ASSERT_TRUE(waitRendered(2));
    const std::vector<int> seen = rows();
    // The first pass draws rows 0 to 40, which is 41 calls. The second draws row 0, then 40 to 99,
    // then 0 to 39: 1 + 60 + 40 = 101, with row 0 drawn twice.
    ASSERT_EQ(seen.size(), size_t(41 + 101));
    std::vector<int> second(seen.begin() + 41, seen.end());
    std::vector<int> expected{0};
    for (int r = 40; r < 100; ++r)
        expected.push_back(r);
    for (int r = 0; r < 40; ++r)
        expected.push_back(r);
    EXPECT_EQ(second, expected);
    view->Stop();
}

TEST_F(CallbackPreviewTest, RectanglesRequestedBeforeTheWorkerTakesThemMerge)
{
    view->setLineCallback(lineCb);
    view->setRectLineCallback(rectCb);
    log->holdRow = 5;
    view->Start();
    log->reached.acquire();
    const kvl::_trect a{2, 10, 6, 12};
    const kvl::_trect b{4, 30, 9, 33};
    // Both requests arrive while row 5 is held. Their union is {2, 10, 9, 33}: the smaller left
    // and top, the larger right and bottom, with the bottom row excluded.
    view->Render(&a);
    view->Render(&b);
    log->proceed.release();
    ASSERT_TRUE(waitRendered(2));
    std::vector<std::array<int, 3>> rects;
    {
        std::lock_guard<std::mutex> g(log->m);
        rects = log->rects;
    }
    // Interrupted at row 5, the pass over rows 10 .. 32 begins with its first
    // row and goes on from row 15.
    ASSERT_EQ(rects.size(), size_t(1 + 33 - 10));
    // The position is counted from the top of the rectangle: 10 + 5 = 15. Rows 15 to 32 and then
    // 10 to 14 make 23 calls, and the leading row 10 makes 24.
    EXPECT_EQ(rects[1][2], 15);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i][0], 2);
        EXPECT_EQ(rects[i][1], 9);
    }
    EXPECT_EQ(rects.front()[2], 10);
    view->Stop();
}

TEST_F(CallbackPreviewTest, ARectangleWithoutItsCallbackIsServedByWholeRows)
{
    view->setLineCallback(lineCb);
    view->Start();
    ASSERT_TRUE(waitRendered(1));
    {
        std::lock_guard<std::mutex> g(log->m);
        // Drops the rows of the first pass, so the 100 counted below belong to the rectangle
        // request alone.
        log->rows.clear();
    }
    const kvl::_trect a{2, 10, 6, 12};
    view->Render(&a);
    ASSERT_TRUE(waitRendered(2));
    EXPECT_EQ(rows().size(), size_t(100));
    view->Stop();
}

TEST_F(CallbackPreviewTest, StopWaitsForTheRowUnderWayAndSilencesTheWorker)
{
    view->setLineCallback(lineCb);
    log->slowRow = 10;
    view->Start();
    // Row 10 has begun and sleeps for 150 ms, so Stop is called in the middle of it.
    log->reached.acquire();
    view->Stop();
    EXPECT_TRUE(log->slowRowDone);
    const size_t seen = rows().size();
    QTest::qWait(50);
    // A pass ended by Stop sends no rendered(), so the count is still 0 and the restart below
    // waits for signal 1.
    EXPECT_EQ(renderedCount, 0);
    EXPECT_EQ(rows().size(), seen);
    EXPECT_FALSE(view->isRunning());
    // Started again, it renders again.
    view->Start();
    EXPECT_TRUE(waitRendered(1));
    view->Stop();
}

TEST_F(CallbackPreviewTest, NoCallbackDrawsNothingAndSignalsNothing)
{
    view->Start();
    view->Render();
    QTest::qWait(50);
    EXPECT_EQ(renderedCount, 0);
    view->Stop();
}

TEST_F(CallbackPreviewTest, AResizedWidgetGetsAPictureOfItsNewSize)
{
    view->setLineCallback(lineCb);
    view->Start();
    ASSERT_TRUE(waitRendered(1));
    view->resize(33, 47);
    view->Render();
    ASSERT_TRUE(waitRendered(2));
    EXPECT_EQ(view->snapshot().size(), QSize(33, 47));
    view->Stop();
}

TEST_F(CallbackPreviewTest, DestroyedWhileRunning)
{
    view->setLineCallback(lineCb);
    log->slowRow = 3;
    view->Start();
    log->reached.acquire();
    // The log outlives this call, so the flag can still be read. The reset in TearDown then finds
    // an empty pointer.
    view.reset(); // stops and joins the worker
    EXPECT_TRUE(log->slowRowDone);
}

// The handle is the widget's own native window, the same on every call.
TEST_F(CallbackPreviewTest, TheNativeHandleIsTheWidgetsWindowId)
{
    EXPECT_EQ(NativeHandleFromWinId(nullptr), nullptr);
    void* handle = NativeHandleFromWinId(view.get());
    EXPECT_NE(handle, nullptr);
    // winId() creates the native window if the widget has none yet, so the view need not be shown
    // first.
    EXPECT_EQ(handle, reinterpret_cast<void*>(view->winId()));
    EXPECT_EQ(NativeHandleFromWinId(view.get()), handle);
    QWidget other;
    EXPECT_NE(NativeHandleFromWinId(&other), handle);
}

} // namespace
