// renderpanel_bench OUT_FOLDER BUDGET_MB PHOTO...: a row of photos stitched
// by the program's pipeline in a real document window, then rendered at
// factor 1.0 through the render panel's OK, which above the in-memory limit
// streams the panorama into OUT_FOLDER/pano.tif (BigTIFF) and exports
// OUT_FOLDER/page/pano.html from the same render. The streamed images keep
// at most BUDGET_MB of blocks in memory. Prints the time and peak resident
// memory of every stage and one line "RESULT ..." for run.sh. Exit 0 only when both files were written.
// A benchmark driver, not part of the program; run it offscreen
// (QT_QPA_PLATFORM=offscreen). Environment: WORK_MP (the working size of
// the photos in megapixels; default 12, so that 108 MP photos are aligned
// at 1/3 scale), MALLOC_TRIM_AFTER_STITCH and
// STOP_AFTER_STITCH (for finding where the memory of the stitch goes).
#include "align/RegistrationConfig.h"
#include "app/ZentrelQT.h"
#include "bench/common/ProcessMemory.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "docview/DocumentHost.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ImageFormats.h"
#include "output/PanoExport.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxRender.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kvl;
using benchsupport::peakMegabytes;
using benchsupport::residentMegabytes;

namespace {

// Bounds on the command line.
constexpr int kMaxPhotos = 1000;
constexpr long kMaxBudgetMegabytes = 1L << 20;
constexpr int kDefaultWorkingMegapixels = 12;
constexpr int kMaxWorkingMegapixels = 1000;

// Where the resident memory is: the stream images' blocks, and what the
// heap holds free (kept by the allocator, not returned to the system).
void printMemory(const char* when)
{
    const struct mallinfo2 heap = mallinfo2();
    std::printf("  memory %-14s resident %7.0f MB, stream blocks %7.0f MB, heap in use %7.0f MB, heap free %7.0f MB, "
                "mapped %7.0f MB\n",
                when, residentMegabytes(),
                double(ZTRenderer::DiskStreamImgManager::numBlocksInMemory.load()) *
                    ZTRenderer::StreamImage::kBlockLimit / 1048576.0,
                double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0,
                double(heap.hblkhd) / 1048576.0);
    std::fflush(stdout);
}

// The resident memory sampled every few milliseconds on a thread of its
// own: the largest sample since the last take. (Resetting the system's peak
// would also reset the one /usr/bin/time reports for the whole process.)
class ResidentSampler {
public:
    ResidentSampler()
        : thread([this] {
              const long page = sysconf(_SC_PAGESIZE);
              while (!stop.load()) {
                  long size = 0, resident = 0;
                  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                      if (std::fscanf(f, "%ld %ld", &size, &resident) == 2) {
                          const double megabytes = double(resident) * double(page) / 1048576.0;
                          double seen = peak.load();
                          while (megabytes > seen && !peak.compare_exchange_weak(seen, megabytes)) {
                          }
                      }
                      std::fclose(f);
                  }
                  if (watchSeconds.load() < 0) {
                      std::lock_guard<std::mutex> lock(watchMutex);
                      if (!watchPath.isEmpty() && QFileInfo::exists(watchPath)) {
                          watchPeak = peak.load();
                          watchSeconds = watchClock.nsecsElapsed() * 1e-9;
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMilliseconds));
              }
          })
    {
    }
    ~ResidentSampler()
    {
        stop = true;
        thread.join();
    }
    // The largest sample since the last call; the next period starts now.
    double take() { return peak.exchange(residentMegabytes()); }
    // From now on, notes when the file at path appears: the seconds since
    // this call and the largest sample until then (-1 before).
    void watch(const QString& path)
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        watchPath = path;
        watchClock.start();
        watchSeconds = -1;
    }
    std::atomic<double> watchSeconds{-1};
    std::atomic<double> watchPeak{0};

private:
    static constexpr int kSampleMilliseconds = 10;
    std::mutex watchMutex;
    QString watchPath;
    QElapsedTimer watchClock;
    std::atomic<bool> stop{false};
    std::atomic<double> peak{0};
    std::thread thread;
};

class StageClock {
public:
    StageClock() { clock.start(); }
    // "stage WHAT seconds, the stage's peak (sampled), the process's peak
    // so far"; the next stage begins.
    double lap(const char* what)
    {
        const double seconds = clock.nsecsElapsed() * 1e-9;
        last = sampler.take();
        std::printf("stage %-8s %9.2f s   stage peak %7.0f MB   process peak so far %7.0f MB\n", what, seconds,
                    last, peakMegabytes());
        printMemory(what);
        clock.restart();
        return seconds;
    }
    double last = 0;

    ResidentSampler sampler;

private:
    QElapsedTimer clock;
};

// The main window behind the document window: nothing to show, nothing
// to save.
class BenchDocumentHost : public DocumentHost {
public:
    void UpdateControls() override {}
    bool saveProject(MDIChildWin*) override { return false; }
    void onNewProject() override {}
    void loadProject(const std::wstring&, bool) override {}
    void openImageAlign(MDIChildWin*, int, int) override {}
    int documentCount() const override { return 1; }
    bool quitting() const override { return quit; }
    QObject* eventReceiver() override { return &events; }
    QComboBox* zoomBox() override { return &zoom; }
    QMenu* menuInputImages() override { return nullptr; }
    bool toolboxVisible() override { return false; }
    void toolboxEndForSave() override {}
    void toolboxCancel() override {}
    void toolboxClearPage() override {}
    void toolboxShowStep(int, int) override {}
    void toolboxHide() override {}
    void tileMoveClick(int) override {}
    void tileNext() override {}
    void tilePrevious() override {}
    void tileReset() override {}
    void deleteHotspot() override {}
    bool imageListVisible(MDIChildWin*) override { return false; }
    void imageListSelect(MDIChildWin*, const std::vector<int>&, int) override {}
    void imageListUpdateItem(MDIChildWin*, int, int) override {}
    void imageListUpdateItems(MDIChildWin*, bool) override {}
    void imageListRearrange(MDIChildWin*) override {}
    void imageListClearSelection(MDIChildWin*) override {}
    void imageListResetMinimumSize(MDIChildWin*) override {}

    bool quit = false;
    QObject events;
    QComboBox zoom;
};

// The main window as the tool box sees it: one document window.
class BenchWindowHost : public ToolboxWindowHost {
public:
    MDIChildWin* activeWindow() override { return window; }
    MultiRowArrangement* arrangement(MDIChildWin*) override { return nullptr; }
    QWidget* mainWindow() override { return nullptr; }
    void disableAll() override {}
    void enableAll() override {}
    void updateControls() override {}
    void showBusy() override {}
    void closeBusy() override {}
    void scaleForScreen(QWidget*) override {}
    void stitchPartial() override {}
    void renderPanorama() override {}
    // The main window's own notice and name proposal.
    void formatLimitNotice() override { ZentrelQT::FormatLimitMessage(); }
    std::wstring nameFromSource(kvl::PanoramaBase& panorama) override
    {
        return ZentrelQT::SuggestNameFromSource(panorama);
    }

    MDIChildWin* window = nullptr;
};

// The engine's messages are printed, never shown; its questions (photos
// that barely overlap) are answered Yes, as a user who wants the panorama
// would.
std::wstring tempFolder;
const wchar_t* hostTempPath() { return tempFolder.c_str(); }
int hostMessage(const wchar_t* text, const wchar_t*)
{
    std::printf("engine: %ls\n", text ? text : L"");
    return kAnswerOk;
}
int hostQuestion(const wchar_t* text, const wchar_t*)
{
    std::printf("engine asks (Yes): %ls\n", text ? text : L"");
    return kAnswerYes;
}

int fail(const char* why)
{
    std::fprintf(stderr, "renderpanel_bench: %s\n", why);
    return 1;
}

int run(const QString& outDir, long budgetMegabytes, const QStringList& files)
{
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/renderpanelXXXXXX"));
    if (!temp.isValid()) return fail("cannot create a temporary folder");
    tempFolder = Utf8ToWString(temp.path().toStdString() + "/");

    tPanoInterface host{};
    host.panoTempPath = hostTempPath;
    host.messageBoxError = hostMessage;
    host.progMsgBoxError = hostMessage;
    host.messageBoxQuestion = hostQuestion;
    host.scrollBars = PanoScrollCanvas::scrollBarsOf;
    startEngine(&host);
    globalConfig.formatsMessage = 0;
    globalConfig.tempBaseDir = tempFolder;
    globalConfig.tempSubDir.clear();
    // The web export copies its viewer script from beside the program.
    ExeDir = Utf8ToWString(QCoreApplication::applicationDirPath().toStdString() + "/");

    FormatFilterList openList;
    ISaveDialog saveDialog{false};
    ImageFormats formats{&openList, &saveDialog};
    Formats = &formats;
    SaveDialog = &saveDialog;
    if (!formats.setup(Utf8ToWString(QCoreApplication::applicationDirPath().toStdString() + "/io/")).ok() ||
        formats.bigTiffId < 0)
        return fail("cannot load the image format modules");

    ZTRenderer::DiskStreamImgManager::initialize(tempFolder);
    const int blocks =
        int(std::max<int64_t>(1, int64_t(budgetMegabytes) * 1048576 / ZTRenderer::StreamImage::kBlockLimit));
    ZTRenderer::DiskStreamImgManager::limitBudget(blocks);
    std::printf("stream budget %ld MB = %d blocks of %d bytes\n", budgetMegabytes, blocks,
                int(ZTRenderer::StreamImage::kBlockLimit));

    int workMp = kDefaultWorkingMegapixels;
    if (const char* mp = std::getenv("WORK_MP")) workMp = std::clamp(std::atoi(mp), 1, kMaxWorkingMegapixels);

    int status = 0;
    {
        StageClock clock;
        BenchDocumentHost documentHost;
        MyMDIArea area;
        area.resize(1000, 700);
        area.show();
        auto* window = new MDIChildWin(nullptr, L"bench", panoSingleRow, &documentHost);
        area.addSubWindow(window);
        window->show();
        BenchWindowHost windowHost;
        windowHost.window = window;
        auto toolbox = std::make_unique<ToolboxDialog>(nullptr, &windowHost);
        QCoreApplication::processEvents();
        PanoramaProject& project = *window->project;
        project.options.initConfig();
        singlerow::PanoramaSingleRow* row = project.editor->singleRow();

        std::vector<std::wstring> paths;
        for (const QString& f : files)
            paths.push_back(Utf8ToWString(f.toStdString()));
        const bool loaded = row->loadImages(paths, true, nullptr, workMp, true);
        const double loadSeconds = clock.lap("load");
        const double loadPeak = clock.last;
        if (!loaded || row->images.size() != paths.size()) return fail("cannot load the photos");
        std::printf("working scale %.4f\n", project.options.workScale);

        const bool stitched = row->Stitch(true, false, nullptr, nullptr, true);
        const double stitchSeconds = clock.lap("stitch");
        const double stitchPeak = clock.last;
        if (!stitched) return fail("the stitch failed");
        // MALLOC_TRIM_AFTER_STITCH: hand the heap's free memory back, to
        // tell it from memory still in use.
        if (std::getenv("MALLOC_TRIM_AFTER_STITCH")) {
            malloc_trim(0);
            printMemory("trimmed");
        }
        if (std::getenv("STOP_AFTER_STITCH")) return 0;

        // The finishing step as the user opens it, at the full resolution.
        project.editor->enterEditMode(kEditCrop, 0);
        toolbox->SetMode(kEditCrop, kToolboxRender);
        toolbox->show();
        ToolboxRender& panel = *toolbox->render;
        panel.ui.cropSizeEdit->setValue(100);
        project.options.renderScale = 1.0;
        panel.updateCropWidthHeight();
        int w = 0, h = 0;
        row->projectedRenderSize(w, h, nullptr);
        std::printf("output %d x %d = %.1f MP (panel shows %d x %d)\n", w, h, double(w) * h / 1e6,
                    panel.ui.pixelXEdit->value(), panel.ui.pixelYEdit->value());
        if (rendersInMemory(w, h)) return fail("the output fits in memory: the panel would not stream it");

        const QString image = outDir + QStringLiteral("/pano.tif");
        const QString page = outDir + QStringLiteral("/page/pano.html");
        QFile::remove(image);
        QDir(outDir + QStringLiteral("/page")).removeRecursively();
        QDir().mkpath(outDir + QStringLiteral("/page"));
        // The page is chosen as its button does, without the dialog.
        const wchar_t* chosen =
            PanoExport::exportAppletShowDialog(row, w, h, true, Utf8ToWString(page.toStdString()));
        panel.pageFile = chosen ? chosen : L"";
        panel.imageFile = Utf8ToWString(image.toStdString());
        panel.saveFormatId = formats.bigTiffId;
        panel.parentFormUpdate();
        if (!toolbox->OkButton->isEnabled()) return fail("OK stays disabled");
        clock.lap("panel");

        // The page export copies the viewer script first: the image file is
        // written by then.
        clock.sampler.watch(outDir + QStringLiteral("/page/zentrelViewer.js"));
        // The panel ends with a notice on the written file: nobody is there
        // to answer it, so it is answered as it comes.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        answer.start(200);
        toolbox->OkButton->click();
        answer.stop();
        const double renderSeconds = clock.lap("render");
        const double renderPeak = clock.last;
        const double fileSeconds = clock.sampler.watchSeconds.load();
        std::printf("  the image file took %.2f s (stage peak until then %.0f MB), the page %.2f s\n", fileSeconds,
                    clock.sampler.watchPeak.load(), renderSeconds - fileSeconds);
        const bool haveImage = QFileInfo(image).size() > 0;
        const bool havePage = QFileInfo::exists(page);
        std::printf("image %s (%lld bytes), page %s\n", haveImage ? "written" : "MISSING",
                    static_cast<long long>(QFileInfo(image).size()), havePage ? "written" : "MISSING");
        std::printf("swap: %lld misses, %lld blocks read back, %lld written\n",
                    static_cast<long long>(ZTRenderer::DiskStreamImgManager::totalCacheMisses.load()),
                    static_cast<long long>(ZTRenderer::DiskStreamImgManager::totalSwappedIn.load()),
                    static_cast<long long>(ZTRenderer::DiskStreamImgManager::totalSwappedOut.load()));
        std::printf("RESULT budget_mb %ld width %d height %d load_s %.2f load_peak_mb %.0f stitch_s %.2f "
                    "stitch_peak_mb %.0f render_s %.2f render_peak_mb %.0f file_s %.2f process_peak_mb %.0f\n",
                    budgetMegabytes, w, h, loadSeconds, loadPeak, stitchSeconds, stitchPeak, renderSeconds,
                    renderPeak, fileSeconds, peakMegabytes());
        if (!haveImage || !havePage) status = fail("an output file is missing");

        toolbox.reset();
        documentHost.quit = true;
    }
    ZTRenderer::DiskStreamImgManager::shutdown();
    Formats = nullptr;
    SaveDialog = nullptr;
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3) return fail("usage: renderpanel_bench OUT_FOLDER BUDGET_MB PHOTO...");
    const QString outDir = args.takeFirst();
    const long budget = args.takeFirst().toLong();
    if (budget <= 0 || budget >= kMaxBudgetMegabytes) return fail("BUDGET_MB out of range");
    if (args.size() > kMaxPhotos) return fail("too many photos");
    if (!QDir().mkpath(outDir)) return fail("cannot create the output folder");
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    ThreadPool::pool.start(int(workers));
    InitRegistrationConfig();
    const int status = run(outDir, budget, args);
    ThreadPool::pool.stop();
    return status;
}
