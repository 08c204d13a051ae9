// The import of one finished panorama image as an imported-panorama project:
// its geometry from the image's own XMP properties when they are complete
// and consistent, else from the import dialog.
#include "app/ImportedPanoProperties.h"
#include "app/PanoImportDialog.h"
#include "toolbox/ToolboxHost.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/Progress.h"
#include "docview/DisplayProps.h"
#include "docview/HorizonMouseHandler.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "ui_ZentrelQT.h"

#include <QApplication>
#include <QChildEvent>
#include <QDir>

#include <cmath>

using kvl::globalConfig;
using kvl::singlerow::PanoramaSingleRow;

namespace {

// The imported-panorama defaults: half a turn, the horizon in the middle.
void importDefaults(PanoramaSingleRow& p)
{
    p.importedPanoFlag = true;
    p.importedFov = 180.0;
    p.importedHorizon = 0.5;
    p.options->config.repeatFirst = false;
}

} // namespace

void ZentrelQT::on_actionImportPanoImage_triggered() { importPanoImage(false); }

void ZentrelQT::importPanoImage(bool fromTypeDialog)
{
    MDIChildWin* window = dynamic_cast<MDIChildWin*>(activeProjectWindow());
    if (!window || !window->project || !window->project->document || !OpenDialog) return;
    if (window->project->state.stage > kvl::kStageImagesLoaded || !window->project->document->images.empty()) return;
    modeIndexChanged(0);
    // An imported panorama has no photos to list.
    if (window->imgManager) ImageManageWidget::remove(window);
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(kvl::toQString(globalConfig.importDir));
    OpenDialog->folder = kvl::toQString(globalConfig.importDir);
    OpenDialog->multiSelect = false;
    const QString savedTitle = OpenDialog->title;
    OpenDialog->title = QCoreApplication::translate("QObject", "Panoramabild importieren...");
    if (OpenDialog->Execute()) {
        importPanoramaFile(window, OpenDialog->GetFileName(), fromTypeDialog);
    } else if (window->canvas) {
        window->canvas->viewport()->repaint();
    }
    OpenDialog->multiSelect = true;
    OpenDialog->title = savedTitle;
    QDir::setCurrent(savedFolder);
}

bool ZentrelQT::importPanoramaFile(MDIChildWin* window, const std::wstring& file, bool fromTypeDialog)
{
    auto* p = window && window->project ? dynamic_cast<PanoramaSingleRow*>(window->project->document) : nullptr;
    if (!p || !p->options || !p->images.empty() || file.empty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    // A file that does not load leaves an ordinary empty project, ready for
    // photos, not one set up for a panorama it never got.
    const bool wasImported = p->importedPanoFlag, wasModified = window->project->state.modified;
    const double fov = p->importedFov, horizon = p->importedHorizon;
    const bool repeatFirst = p->options->config.repeatFirst;
    importDefaults(*p);
    const bool loaded = p->loadImages({file}, false, nullptr, -1, false) && !p->images.empty() &&
                        p->images[0] && p->images[0]->workImage;
    const size_t slash = file.find_last_of(L'/');
    if (slash != std::wstring::npos) globalConfig.importDir = file.substr(0, slash + 1);
    Progress::Close();
    zoomAfterImport(window);
    bool ok = false;
    if (!loaded) {
        p->importedPanoFlag = wasImported;
        p->importedFov = fov;
        p->importedHorizon = horizon;
        p->options->config.repeatFirst = repeatFirst;
        window->project->state.modified = wasModified;
        if (fromTypeDialog)
            QCoreApplication::postEvent(this, new QChildEvent(QEvent::Type(kShowProjectTypeEvent), window));
        else if (window->canvas)
            window->canvas->viewport()->repaint();
    } else {
        kvl::PanoramaProject* project = window->project;
        if (project->state.stage == kvl::kStageImagesLoaded && project->editor) {
            project->editor->editMode = kvl::kEditSelect;
            project->editor->selectedIndex = -1;
        }
        window->EditMode(kvl::kEditSelect);
        importDefaults(*p);
        const kvl::PanoImage* image = p->images[0]->image ? p->images[0]->image : p->images[0]->workImage;
        int bytes = 0, channels = 0;
        kvl::getPixelProperties(kvl::tPixelType(image->pixelType), bytes, channels);
        if (bytes == 8) p->highBitDepth = true;
        p->options->config.expMatch = false;
        p->options->config.expCorr = false;
        p->options->wbMatch = false;
        p->options->wbMatched = false;
        const std::string packet = Formats ? Formats->readXMPData(file.c_str()) : std::string();
        if (applyImportedPanoProperties(*p, readImportedPanoProperties(packet))) {
            p->Stitch(p->options->config.repeatFirst, false, nullptr, nullptr, true);
            if (project->editor) project->editor->enterEditMode(kvl::tPanoEditMode(0), 0);
            window->EditMode(kvl::tPanoEditMode(0));
            if (window->view) window->view->UpdateScrollBars();
            window->UpdateTitle();
            UpdateControls();
            if (window->canvas) window->canvas->viewport()->repaint();
            continueImportedPanorama(false);
        } else {
            if (!panoImportDialog) panoImportDialog = new PanoImportDialog(this);
            auto* dialog = static_cast<PanoImportDialog*>(panoImportDialog);
            dialog->projectWindow = window;
            dialog->project = p;
            if (project->editor) project->editor->enterEditMode(kvl::tPanoEditMode(2), 0);
            // The horizon is marked in the view while the dialog stands in
            // for the tool box.
            window->installTool(new kvl::HorizonMouseHandler);
            p->Stitch(false, false, nullptr, nullptr, true);
            dialog->show();
        }
        ok = true;
    }
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    UpdateControls();
    if (window->canvas) window->canvas->viewport()->repaint();
    QApplication::restoreOverrideCursor();
    return ok;
}

// The step after the import: cropping and rendering, or straightening the
// horizon first. Both run the main window's own commands.
void ZentrelQT::continueImportedPanorama(bool straighten)
{
    if (straighten) {
        ui->actionEditMRHorizon->trigger();
        // Ready then bakes the straightened horizon into the panorama and
        // goes on to stitching and rendering.
        if (toolbox) toolbox->setAction(kToolboxStraightenImport);
    } else {
        ui->actionRender->trigger();
    }
}
