// The one place where the program wires the hooks that later parts of the
// user interface fill, and the services the dialogs take from the shell. A
// hook left empty here keeps the engine's headless behaviour (see
// unfilledHooks).
#include "app/CmdLineProcessor.h"
#include "widgets/DpiScale.h"
#include "app/EditorEntries.h"
#include "app/LensStepPresets.h"
#include "app/MainToolboxHost.h"
#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "core/EditorColors.h"
#include "dialogs/CropDialog.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/MaskDialog.h"
#include "dialogs/PrefsDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/RawSettingsDialog.h"
#include "dialogs/SplashDialog.h"
#include "dialogs/UpdateCheckDialog.h"
#include "docview/PanoPreviewThumb.h"
#include "output/OutputDialogServices.h"
#include "output/PrintPosterDialog.h"
#include "project/PanoramaProject.h"
#include "toolbox/HotspotToolLink.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxHotspots.h"
#include "widgets/SliderPopupLabel.h"

namespace zentrel {

namespace {

// The editors and services that live in windows of their own, as the main
// window's commands and the lens page open them.
class ProgramEditors final : public EditorEntries, public CircularCropOpener {
public:
    bool runMaskEditor(QWidget* mainWindow, kvl::PanoramaBase* panorama, int current, bool) override
    {
        return MaskDialog::run(mainWindow, panorama, current);
    }
    void checkForUpdates(QWidget* parent, bool reportUpToDate, int timeoutSeconds, int intervalDays,
                         bool reportFailures) override
    {
        UpdateCheckDialog::checkForUpdates(parent, reportUpToDate, timeoutSeconds, intervalDays, reportFailures);
    }
    void openCircularCrop(QWidget* parent, kvl::PanoramaProject& project) override
    {
        if (project.document) CropDialog::editCrops(parent, project.document);
    }
};

QWidget* makeSplashDialog(ZentrelQT& main)
{
    return new SplashDialog(&main);
}

void makeToolboxDialog(ZentrelQT& main)
{
    auto* host = new MainToolboxHost(main);
    Toolbox = new ToolboxDialog(&main, host);
    // The host goes with the dialog it serves, which goes with the main window.
    QObject::connect(Toolbox, &QObject::destroyed, [host]() { delete host; });
    main.setToolbox(Toolbox->mainWindowSide());
    // The stitch commands open the lens step, which resumes them.
    auto* presets = new LensStepPresets(main, *Toolbox);
    main.stitchPresets = presets;
    if (Toolbox->focalPage) Toolbox->focalPage->stitchCommands = presets;
    QObject::connect(Toolbox, &QObject::destroyed, [presets]() { delete presets; });
    static ProgramEditors editors;
    main.editorEntries = &editors;
    if (Toolbox->focalPage) Toolbox->focalPage->circularCrop = &editors;
    // The link outlives the panel and every window's tool, which withdraw
    // from it when they go.
    static HotspotToolLink hotspotLink;
    auto* hotspots = static_cast<ToolboxHotspots*>(Toolbox->hotspots);
    hotspotLink.setPanel(hotspots);
    hotspots->setPlacement(&hotspotLink);
    main.hotspotLink = &hotspotLink;
    QObject::connect(Toolbox, &QObject::destroyed, []() { hotspotLink.setPanel(nullptr); });
}

// The slider pop-ups' view underneath: the main window's active project
// window.
class MainWindowCanvas final : public ActiveCanvasSource {
public:
    QAbstractScrollArea* activeCanvas() override
    {
        ProjectWindowView* active = ZentrelQT::current ? ZentrelQT::current->activeProjectWindow() : nullptr;
        return active ? active->viewCanvas() : nullptr;
    }
};

// The preferences' temporary folder, set up as at start-up.
class ProgramTempFolder final : public TempFolderSetup {
public:
    bool prepare(int* fell) override { return ZentrelQT::UpdateTempDir(fell); }
};

bool progressWindowShown()
{
    return Progress::open;
}

// The main window's cursor for the flat view's pan drag.
QCursor directionCursor(PanDirection direction)
{
    const ZentrelQT* main = ZentrelQT::current;
    if (!main)
        return QCursor(Qt::SizeAllCursor);
    switch (direction) {
    case PanDirection::Left: return main->cursorLeft;
    case PanDirection::Right: return main->cursorRight;
    case PanDirection::Up: return main->cursorUp;
    case PanDirection::Down: return main->cursorDown;
    case PanDirection::LeftUp: return main->cursorLeftUp;
    case PanDirection::RightUp: return main->cursorRightUp;
    case PanDirection::LeftDown: return main->cursorLeftDown;
    case PanDirection::RightDown: return main->cursorRightDown;
    }
    return QCursor(Qt::SizeAllCursor);
}

} // namespace

ProgramHooks programHooks()
{
    DialogShellServices services;
    services.dpiScale = &dpiScale;
    services.setIconAtNx = &setIconAtNx;
    services.mainWindowPositionFromInI = &ZentrelQT::mainWindowPositionFromInI;
    services.addDropShadow = &addDropShadow;
    installDialogShellServices(services);
    IOpenDialog::rawSettings = &RawSettingsDialog::run;
    ISaveDialog::scaleForDisplay = &dpiScale;

    OutputDialogServices output = outputDialogServices();
    output.editorBackground = [] { return uint32_t(kvl::EditorColors::editor_background) & 0xFFFFFFu; };
    output.printPoster = [](QWidget* parent, kvl::PanoImage* image, int pagesWide, void* displayTransform,
                            const uint8_t* icc, int32_t iccLength) {
        return PrintPosterDialog::printImage(parent, image, pagesWide, displayTransform, const_cast<uint8_t*>(icc),
                                             iccLength);
    };
    output.printerExists = &ZentrelQT::PrinterExists;
    output.directionCursor = &directionCursor;
    output.editLocation = [](QWidget* parent) {
        if (ZentrelQT::current)
            ZentrelQT::current->showLocationDlg(parent);
    };
    output.closeProgress = &Progress::Close;
    installOutputDialogServices(output);
    static MainWindowCanvas canvas;
    installActiveCanvasSource(&canvas);
    static ProgramTempFolder tempFolder;
    PrefsDialog::tempFolder = &tempFolder;

    ProgramHooks hooks;
    hooks.processCommandLine = &::processCommandLine;
    hooks.makeSplash = &makeSplashDialog;
    hooks.makeToolbox = &makeToolboxDialog;
    hooks.fillProgressSlots = &installProgressSlots;
    hooks.closeProgress = &Progress::Close;
    hooks.progressShown = &progressWindowShown;
    return hooks;
}

} // namespace zentrel
