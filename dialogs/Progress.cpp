#include "dialogs/Progress.h"

#include "core/HostInterface.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ProgressDialog.h"
#include "widgets/PlainMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <string>
#include <utility>

namespace {

// The bar never holds more steps than this, whatever the total.
constexpr int kMaxBarSteps = 32767;
// A status line holds at most this many characters (what its formatting
// buffer of 512 wide characters held, terminator excluded).
constexpr int kMaxStatusChars = 511;
// Events are processed on every this many-th report.
constexpr int kReportsPerEventRound = 3;

// Long stretches of the engine report nothing but poll the cancel flag. On
// the GUI thread such a poll lets the window answer, a click on Cancel and
// its question included, at most this often.
constexpr std::chrono::milliseconds kPollEventInterval{100};

ProgressDialog* progdlg = nullptr;
int pp_counter = 0;
std::chrono::steady_clock::time_point lastEventRound;
bool answeringPoll = false;

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The bar's range and value for a report.
void barSteps(int done, int total, int& maximum, int& value)
{
    if (total < kMaxBarSteps) {
        maximum = total;
        value = done;
        return;
    }
    const double scale = double(total) / double(kMaxBarSteps);
    maximum = int(double(total) / scale);
    value = int(double(done) / scale);
}

void setBar(QProgressBar* bar, int maximum, int value)
{
    bar->setMaximum(maximum);
    bar->setValue(value);
}

// The engine's status and error slots may be reached from a worker; the
// window is the GUI thread's, so such calls are handed to it and carried
// out from its event loop (without blocking the worker, which the GUI
// thread may be waiting for).
template <class Call>
void onGuiThreadLater(Call call)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void slotShow(int cancellable) { Progress::Show(cancellable); }

void clearWindow()
{
    if (ProgressDialog* dialog = Progress::dialog()) {
        dialog->progressBar()->setValue(0);
        dialog->statusLabel()->setText(QString());
    }
}

void slotClear()
{
    if (onGuiThread())
        clearWindow();
    else
        onGuiThreadLater(clearWindow);
}

void slotSetStatus(const wchar_t* text)
{
    if (onGuiThread() || !text) {
        Progress::setStatusMsg(text);
        return;
    }
    onGuiThreadLater([copy = std::wstring(text)] { Progress::setStatusMsg(copy.c_str()); });
}

void slotSetProgress(int done, int total) { Progress::setProgress(done, total); }

int slotCanceled()
{
    if (!Progress::Canceled && !answeringPoll && progdlg && Progress::open && onGuiThread()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastEventRound >= kPollEventInterval) {
            lastEventRound = now;
            answeringPoll = true;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            answeringPoll = false;
        }
    }
    return Progress::Canceled ? 1 : 0;
}

void slotResetCanceled() { Progress::Canceled = false; }

int slotMessageBoxError(const wchar_t* text, const wchar_t* caption)
{
    if (onGuiThread()) {
        Progress::MessageBoxCritical(text, caption);
        return 0;
    }
    onGuiThreadLater([message = std::wstring(text ? text : L""), title = std::wstring(caption ? caption : L"")] {
        Progress::MessageBoxCritical(message.c_str(), title.c_str());
    });
    return 0;
}

} // namespace

std::atomic<bool> Progress::Canceled{false};
int Progress::Type = 0;
bool Progress::open = false;
bool Progress::opening = false;
bool Progress::close = false;
int Progress::prev_done = 0;
int Progress::prev_all = 0;
std::mutex Progress::prog_mutex;

ProgressDialog* Progress::dialog() { return progdlg; }

void Progress::Show(int cancellable)
{
    if (opening)
        return;
    {
        std::lock_guard<std::mutex> lock(prog_mutex);
        prev_all = 0;
        prev_done = 0;
    }
    Canceled = false;
    opening = true;
    // Built outside the lock: building may run code of the shell (the
    // display scaling) that must be free to report.
    if (!progdlg) {
        ProgressDialog* dialog = new ProgressDialog(PanoMain);
        std::lock_guard<std::mutex> lock(prog_mutex);
        progdlg = dialog;
    }
    {
        std::lock_guard<std::mutex> lock(prog_mutex);
        pp_counter = 0;
    }
    if (!open) {
        progdlg->cancelButton()->setEnabled(cancellable != 0);
        if (!progdlg->isVisible()) {
            {
                std::lock_guard<std::mutex> lock(prog_mutex);
                open = true;
            }
            progdlg->open();
        }
    }
    opening = false;
    if (PanoMain)
        PanoMain->repaint();
    if (close)
        Close();
    close = false;
}

void Progress::Close()
{
    if (opening) {
        close = true;
        return;
    }
    // Reports from other threads read the pointer under the lock.
    ProgressDialog* dialog = nullptr;
    {
        std::lock_guard<std::mutex> lock(prog_mutex);
        dialog = progdlg;
        progdlg = nullptr;
        open = false;
    }
    if (dialog) {
        dialog->close();
        delete dialog;
    }
    Type = 0;
}

void Progress::setProgress(int done, int total)
{
    const bool gui = onGuiThread();
    bool processEvents = false;
    {
        std::lock_guard<std::mutex> lock(prog_mutex);
        // Another thread cannot ask a widget whether it is visible; the
        // window is open exactly while Show's open stands.
        if (!progdlg || !(gui ? progdlg->isVisible() : open))
            return;
        if (total >= 0) {
            if (total == 0)
                total = 1;
            if (done != prev_done || total != prev_all) {
                int maximum = 0, value = 0;
                barSteps(done, total, maximum, value);
                QProgressBar* bar = progdlg->progressBar();
                if (gui)
                    setBar(bar, maximum, value);
                else
                    // Queued to the bar: dropped if the window goes first.
                    QMetaObject::invokeMethod(bar, [bar, maximum, value]() { setBar(bar, maximum, value); },
                                              Qt::QueuedConnection);
                prev_done = done;
                prev_all = total;
            }
        }
        if (gui && ++pp_counter >= kReportsPerEventRound) {
            pp_counter = 0;
            processEvents = true;
        }
    }
    if (processEvents) {
        lastEventRound = std::chrono::steady_clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void Progress::setStatusMsg(const wchar_t* text)
{
    if (!text || !progdlg)
        return;
    QString line = QCoreApplication::translate("QObject", "Status: %ls");
    const int at = line.indexOf(QLatin1String("%ls"));
    if (at >= 0)
        line.replace(at, 3, QString::fromWCharArray(text));
    progdlg->statusLabel()->setText(line.left(kMaxStatusChars));
    progdlg->repaint();
}

void Progress::MessageBoxCritical(const wchar_t* text, const wchar_t* caption)
{
    if (!progdlg)
        return;
    PlainMessageBox::critical(progdlg, caption ? QString::fromWCharArray(caption) : QString(),
                          text ? QString::fromWCharArray(text) : QString(), QMessageBox::Ok);
}

void installProgressSlots(kvl::tPanoInterface& table)
{
    table.show = slotShow;
    table.clear = slotClear;
    table.setStatus = slotSetStatus;
    table.setProgress = slotSetProgress;
    table.canceled = slotCanceled;
    table.resetCanceled = slotResetCanceled;
    table.progMsgBoxError = slotMessageBoxError;
}
