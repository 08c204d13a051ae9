// The stitch commands of the main window: a partial row (in a document
// project, the document) and a closed 360-degree row, from the menu and the
// tool bar's stitch button. They ask the two questions before a first stitch,
// test the temporary space once per window, then stitch under the progress
// dialog with Cancel while the other controls are off. Running out of memory
// is reported here: it never leaves the command. A window closed during the
// stitch asks the Cancel question first and closes only after the stitch.
#include "app/StitchPresets.h"
#include "app/StitchProgress.h"
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "dialogs/ImageManageWidget.h"
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "ui_ZentrelQT.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <new>

using kvl::singlerow::PanoramaSingleRow;

namespace {

// Tool-box actions the presets continue with when they close.
constexpr int kPresetsThenPartial = 1;
constexpr int kPresetsThenClosedRow = 4;

bool askYesNo(QWidget* parent, const char* text)
{
    return QMessageBox::warning(parent, qo("Hinweis"), qo(text), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes) == QMessageBox::Yes;
}

void leaveEditMode(MDIChildWin* window)
{
    window->project->editor->enterEditMode(kvl::kEditScroll, 0);
    window->EditMode(kvl::kEditScroll);
}

void repaintView(MDIChildWin* window)
{
    if (window->canvas) window->canvas->viewport()->repaint();
}

// Whether a loaded photo has more than 8 bits per component: the stitcher
// then works in 16 bits.
bool needsSixteenBits(const PanoramaSingleRow& row)
{
    for (const kvl::InputImage* in : row.images)
        if (in && in->image && in->image->hasMemory() && in->image->bytesPerPixel != 4) return true;
    return false;
}

// The stitch itself; false when it failed, was cancelled or ran out of
// memory (outOfMemory then set). Whatever happens in between, the project
// is at its photos as loaded after a failure and nothing is thrown.
bool runStitch(PanoramaSingleRow& row, bool closedRow, bool& outOfMemory)
{
    outOfMemory = false;
    const StitchProgress wholeBar(row.state ? &row.state->stage : nullptr);
    // The first step reports nothing until it ends: the window is drawn
    // now, so that the user sees it named.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        const bool stitched = row.Stitch(closedRow, false, nullptr, nullptr, true);
        outOfMemory = !stitched && row.stitchRanOutOfMemory();
        return stitched;
    } catch (const std::bad_alloc&) {
        // The driver resets the project itself after a failed stage; this
        // catches what a stitcher lets through all the same, so that it
        // never reaches the event loop.
        outOfMemory = true;
        return false;
    }
}

} // namespace

void ZentrelQT::on_actionStitchPartial_triggered() { stitchRow(false); }

void ZentrelQT::on_actionStitch360_triggered() { stitchRow(true); }

// In a single-row project the button only opens its menu; a document has
// one way to be stitched, which the button starts.
void ZentrelQT::stitchTBAction_triggered()
{
    ProjectWindowView* window = activeProjectWindow();
    kvl::PanoramaBase* document = window ? window->document() : nullptr;
    if (document && document->type == kvl::panoDocument) stitchRow(false);
}

// The stitch button's menu names the step as the project's kind has it: a
// document is put together, and only a row of photos can close into a ring.
void ZentrelQT::stitchPopup_aboutToShow()
{
    ProjectWindowView* window = activeProjectWindow();
    kvl::PanoramaBase* panorama = window ? window->document() : nullptr;
    if (!panorama) return;
    on_menuPanorama_aboutToShow();
    const bool row = panorama->type == kvl::panoSingleRow;
    ui->actionStitch360->setVisible(row);
    ui->actionStitchPartial->setText(row ? qo("(Teil-)Panorama ausrichten") : qo("Dokument zusammenfügen"));
    ui->actionStitchPartial->setToolTip(row ? qo("Bilder eines einreihigen (Teil-)Panoramas ausrichten")
                                            : qo("Eine Reihe von Teilbildern eines Dokuments zusammenfügen"));
}

// The presets open on their own, without a stitch to resume: the lens page
// takes the focal length from the first photo's EXIF data when the project
// (or, before the first stitch, the settings) says so.
void ZentrelQT::on_actionPresets_triggered()
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = dynamic_cast<MDIChildWin*>(activeProjectWindow());
    if (!window || !window->project || !window->project->editor || !window->project->document) return;
    kvl::PanoramaOptions& options = window->project->options;
    if (!options.presetsAsked) options.useExifFocalLength = kvl::globalConfig.useExifFocalLength;
    if (stitchPresets) stitchPresets->setExifFocalLength(window, options.useExifFocalLength);
    window->project->editor->enterEditMode(kvl::kEditHorizon, 0);
    window->EditMode(kvl::kEditHorizon);
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    UpdateControls();
    if (Toolbox) Toolbox->activateWindow();
}

void ZentrelQT::stitchRow(bool closedRow)
{
    if (QApplication::activeModalWidget()) return;
    MDIChildWin* window = dynamic_cast<MDIChildWin*>(activeProjectWindow());
    if (!window || !window->project || !window->project->editor || !window->project->document) return;
    kvl::PanoramaProject* project = window->project;
    kvl::PanoramaEditorHelper* editor = project->editor;
    auto* row = dynamic_cast<PanoramaSingleRow*>(project->document);
    const bool document = project->document->type == kvl::panoDocument;
    // A document cannot be closed into a ring.
    if (closedRow && (!row || document)) return;
    if (!EqualFocalLengthCheck(window)) return;

    if (editor->editMode != kvl::kEditScroll && editor->editMode != kvl::kEditSelect) {
        Progress::Show(0);
        leaveEditMode(window);
        Progress::Close();
    }
    if (!row) return;
    row->highBitDepth = needsSixteenBits(*row);

    // The questions before a first stitch.
    kvl::PanoramaOptions& options = project->options;
    const size_t images = row->images.size();
    if (document) options.presetsAsked = true;
    if (!options.presetsAsked && images >= 2) {
        options.useExifFocalLength = kvl::globalConfig.useExifFocalLength;
        if (stitchPresets) stitchPresets->setExifFocalLength(window, options.useExifFocalLength);
        if (askYesNo(this,
                     QT_TRANSLATE_NOOP("QObject",
                                       "Keine Vorgaben für Brennweite und Horizont eingestellt! Jetzt einstellen?"))) {
            options.presetsAsked = true;
            if (stitchPresets)
                stitchPresets->openBeforeStitch(window, closedRow ? kPresetsThenClosedRow : kPresetsThenPartial);
            else
                QMessageBox::information(this, qo("Hinweis"),
                                         qo("Diese Funktion ist in dieser Version nicht verfügbar."));
            UpdateControls();
            return;
        }
    } else if (images == 1 && project->state.stage < kvl::singlerow::kStageStarted) {
        if (!askYesNo(this,
                      QT_TRANSLATE_NOOP(
                          "QObject", "Ein Panorama muss aus mindestens zwei Bildern bestehen. Trotzdem fortfahren?")))
            return;
    }
    options.presetsAsked = true;

    if (project->state.stage < kvl::singlerow::kStageStarted && !window->spaceCheckDone) {
        if (!window->CheckTempDirSpace()) {
            // The user wants another temporary folder; the stitch goes on
            // whatever was chosen.
            showPrefsDlg(true);
        }
        window->spaceCheckDone = true;
    }
    if (editor->editMode != kvl::kEditScroll) leaveEditMode(window);

    Progress::Show(1);
    DisableAll();
    if (!closedRow) repaintView(window);
    bool outOfMemory = false;
    stitchingWindow = window;
    closeAfterStitch = nullptr;
    bool stitched = runStitch(*row, closedRow, outOfMemory);
    // A click on Cancel that is still waiting (the last steps report
    // nothing) is answered before the result is shown: Yes gives the stitch
    // up as a cancel during it would.
    QCoreApplication::processEvents();
    if (stitched && Progress::Canceled) {
        Progress::Canceled = false;
        row->reset();
        stitched = false;
    }
    stitchingWindow = nullptr;
    EnableAll();
    Progress::Close();
    window->ZoomFullHeight();

    if (!stitched) {
        if (project->state.stage == kvl::kStageImagesLoaded) {
            editor->editMode = kvl::kEditSelect;
            editor->selectedIndex = row->images.empty() ? -1 : 0;
        }
        window->EditMode(kvl::kEditSelect);
    }
    UpdateControls();
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    // The help box speaks of the stage the stitch reached.
    if (window->renderer) window->renderer->helpOutdated();
    repaintView(window);
    if (window->imgManager) window->imgManager->updatePanoramaStatus(true, true);

    // Photos that do not run left to right stopped the stitch before it
    // warped them: reversed or kept as given, the row is stitched again.
    if (!stitched && !outOfMemory && followRowOrder(*row)) {
        stitchRow(closedRow);
        row->rowOrderAccepted = false;
        return;
    }

    if (outOfMemory)
        QMessageBox::critical(this, qo("Fehler"),
                              qo("Nicht ausreichend Speicher im System verfügbar!\nVersuchen Sie das Panorama mit "
                                 "verkleinerten Ausgangsbildern neu zu erzeugen!"),
                              QMessageBox::Ok);

    // A window that asked to close during the stitch closes now, from the
    // event loop, once this command has left the project.
    if (QWidget* target = closeAfterStitch.data()) {
        closeAfterStitch = nullptr;
        QTimer::singleShot(0, target, [target] { target->close(); });
    }
}

bool ZentrelQT::mayCloseNow(MDIChildWin* window)
{
    return window != stitchingWindow || closeDuringStitch(window);
}

bool ZentrelQT::closeDuringStitch(QWidget* target)
{
    if (!stitchingWindow) return true;
    // The question is the stitch's own Cancel question; a stitch already
    // being cancelled is not asked about again.
    ProgressDialog* progress = Progress::dialog();
    // Quitting covers a project window's own close.
    if ((Progress::Canceled || (progress && progress->askToCancel())) && closeAfterStitch != this)
        closeAfterStitch = target;
    return false;
}
