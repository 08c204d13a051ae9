// The main window's commands on the input images of the active project:
// selection, order, quarter and free turns, the single-image crop,
// properties, showing a photo's file, reloading, removing, moving and
// replacing photos, and the mask editor around its dialog. Most change the
// photos only before stitching; each ends with the image refresh (scroll
// bars, title, view, overview thumbnails).
#include "app/EditorEntries.h"
#include "toolbox/ToolboxHost.h"
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/MaskDialog.h"
#include "dialogs/PanoInfoDialog.h"
#include "dialogs/PicInfoDialog.h"
#include "dialogs/Progress.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "output/FlatViewOpener.h"
#include "platform/FileManager.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <utility>

using kvl::fromQString;
using kvl::globalConfig;
using kvl::toQString;

namespace {

// The project window of the active sub-window with its document, or null.
MDIChildWin* projectWindow(ProjectWindowView* view)
{
    auto* window = view ? qobject_cast<MDIChildWin*>(view->subWindow()) : nullptr;
    // A non-null result promises project, document and editor, which is why the commands below use
    // these three without testing them. View, canvas and renderer are not covered and are tested
    // where they are used.
    return window && window->project && window->project->document && window->project->editor ? window : nullptr;
}

int stageOf(const MDIChildWin* window) { return window->project->state.stage; }

// The current photo is a position, not a pointer, and may be -1 or lie past the end after the list
// has shrunk. With three photos, positions 0 to 2 give a photo, while -1 and 3 give null. The sign
// is tested before the cast to size_t, which would turn -1 into a huge number.
kvl::InputImage* currentImage(MDIChildWin* window)
{
    const int current = window->project->editor->selectedIndex;
    const auto& images = window->project->document->images;
    return current >= 0 && size_t(current) < images.size() ? images[size_t(current)] : nullptr;
}

void dropMask(kvl::InputImage* image)
{
    if (image) image->dropMask();
}

void takeCameraFromFirst(kvl::PanoramaBase& panorama)
{
    // An empty list passes null instead of calling front(), which is undefined on an empty vector.
    // Call this whenever another photo has become the first one.
    if (panorama.metadata)
        panorama.metadata->checkDigicam(panorama.images.empty() ? nullptr : panorama.images.front()->metadata.exif);
}

void repaintView(MDIChildWin* window)
{
    // repaint() draws before it returns, unlike update(), so the new state is on screen even if a
    // dialog or long work follows.
    if (window->canvas) window->canvas->viewport()->repaint();
}

std::wstring folderOf(const std::wstring& file)
{
    // absolutePath() resolves a relative name against the current directory, so the result depends
    // on where QDir::setCurrent last pointed. The closing slash lets a file name be appended
    // directly.
    const QString folder = QFileInfo(toQString(file)).absolutePath();
    return folder.isEmpty() ? std::wstring() : fromQString(QDir::toNativeSeparators(folder)) + L"/";
}

void showUnavailable(QWidget* parent)
{
    QMessageBox::information(parent, qo("Hinweis"), qo("Diese Funktion ist in dieser Version nicht verfügbar."));
}

} // namespace

void ZentrelQT::imageRefresh(MDIChildWin* window)
{
    // The scroll bars are brought up to date before the repaint, so the view is drawn with its new
    // scroll range. View and canvas may be null, the window may not.
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

void ZentrelQT::on_actionImgSelectAll_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    // The flags on the photos hold the selection; the dock is told afterwards and takes it over
    // from there.
    for (kvl::InputImage* image : window->project->document->images) image->selected = true;
    window->updateImgManagerSelection();
    repaintView(window);
    UpdateControls();
}

void ZentrelQT::on_actionDeselectAll_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    window->deselectAll();
    repaintView(window);
    UpdateControls();
}

void ZentrelQT::on_actionReverseOrder_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    auto& images = panorama.images;
    // Positions of the selected photos in ascending order. They decide which places are swapped:
    // none selected reverses the whole list, two or more reverse just these among their own
    // places.
    std::vector<size_t> selected;
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i]->selected) selected.push_back(i);
    // A single photo has no partner to swap with, so the command ends before the project is marked
    // as modified.
    if (selected.size() == 1) return;
    if (stageOf(window) < kvl::singlerow::kStageStarted && !images.empty()) {
        kvl::InputImage* first = images.front();
        int& current = window->project->editor->selectedIndex;
        // Swaps two photos and keeps selectedIndex on the same photo, not on the same place. The
        // else matters: with current at a, the first branch sets it to b, and a second independent
        // test would set it straight back.
        auto swapPlaces = [&](size_t a, size_t b) {
            std::swap(images[a], images[b]);
            if (current == int(a)) current = int(b);
            else if (current == int(b)) current = int(a);
        };
        if (selected.empty()) {
            // Half the count is enough, as each step settles two places. Five photos swap 0 with 4
            // and 1 with 3, and the middle one stays.
            for (size_t i = 0; i < images.size() / 2; ++i) swapPlaces(i, images.size() - 1 - i);
        } else {
            // Selected places 1, 3 and 4 swap 1 with 4. Place 3 is the middle of the selection and
            // stays, as do the unselected photos.
            for (size_t k = 0; k < selected.size() / 2; ++k) swapPlaces(selected[k], selected[selected.size() - 1 - k]);
        }
        // Compares addresses, so the camera data is read again only if another photo now stands
        // first. Reversing places 1 and 3 leaves it alone.
        if (images.front() != first) takeCameraFromFirst(panorama);
        panorama.SizeUpdate();
        window->project->state.modified = true;
    }
    if (imageListVisible(window)) {
        // The rows are put in the new order first and the selection is handed over afterwards, so
        // it meets the rows in their final places.
        imageListRearrange(window);
        window->updateImgManagerSelection();
    }
    imageRefresh(window);
}

namespace {

void quarterTurn(ZentrelQT& main, int degrees)
{
    MDIChildWin* window = projectWindow(main.activeProjectWindow());
    if (!window) return;
    bool anySelected = false;
    // One selected photo is enough to set the flag, which tells rotate() that there is a selection
    // to go by.
    for (kvl::InputImage* image : window->project->document->images) anySelected = anySelected || image->selected;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    window->rotate(degrees, anySelected);
    Progress::Close();
    main.imageRefresh(window);
    // Override cursors form a stack in Qt. Each set needs exactly one restore, so a return added
    // in between would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

} // namespace

void ZentrelQT::on_actionRotate90_triggered() { quarterTurn(*this, 90); }
void ZentrelQT::on_actionRotate180_triggered() { quarterTurn(*this, 180); }
void ZentrelQT::on_actionRotate270_triggered() { quarterTurn(*this, 270); }

void ZentrelQT::on_actionImageCrop_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    // Cropping is open up to the stage where the photos are loaded; later stages end here before
    // the mask is touched.
    if (!window || stageOf(window) > kvl::kStageImagesLoaded) return;
    dropMask(currentImage(window));
    kvl::PanoramaEditorHelper* editor = window->project->editor;
    // The editor enters the mode for the current photo first, then the window switches to the same
    // mode. Keep the two calls together, or editor and window disagree about the mode.
    editor->enterEditMode(kvl::kEditCrop2, editor->selectedIndex);
    window->EditMode(kvl::kEditCrop2);
    imageRefresh(window);
    UpdateControls();
}

void ZentrelQT::on_actionImageProperties2_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    // Past the detail alignment the command shows the properties of the panorama, before it, those
    // of the current photo.
    if (stageOf(window) > kvl::singlerow::kStageDetailsAligned) {
        on_actionPanoProps_triggered();
        return;
    }
    kvl::InputImage* image = currentImage(window);
    if (!image) return;
    PicInfoDialog dialog(this);
    // The dialog gets plain pointers and owns neither photo nor project. Both are set before
    // exec(), which blocks until the dialog is closed.
    dialog.image = image;
    dialog.project = window->project->document;
    dialog.exec();
}

void ZentrelQT::on_actionOpenContainingFolder_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    kvl::InputImage* image = window ? currentImage(window) : nullptr;
    // The path is stored in the loaded image, so a photo without one has nothing to show.
    if (!image || !image->image) return;
    kvl::showInFileManager(image->image->_fileInfo.path,
                           desktopLauncher ? *desktopLauncher : kvl::systemDesktopLauncher());
}

void ZentrelQT::on_actionRestoreOriginals_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    // The photos are about to be released, so the current position is cleared first. This happens
    // at other stages too, where the rest of the reload is skipped.
    window->project->editor->selectedIndex = -1;
    if (stageOf(window) == kvl::kStageImagesLoaded) {
        if (kvl::panoInterface.setProgress) kvl::panoInterface.setProgress(0, 1);
        // The paths are copied out before the release, since they live inside the photos that are
        // about to go.
        std::vector<std::wstring> paths;
        for (kvl::InputImage* image : panorama.images)
            if (image->image) paths.push_back(image->image->_fileInfo.path);
        for (kvl::InputImage* image : panorama.images) kvl::PanoramaBase::release(image);
        // After the release the vector holds dangling pointers, so it is emptied before anything
        // else can walk through it.
        panorama.images.clear();
        // The list's rows know their photos by address; a reloaded photo can
        // get a freed one's address and would inherit its row, name and all.
        if (imageListVisible(window)) imageListRearrange(window);
        // A panorama without options is loaded at the default working size.
        const int megapixels = panorama.options ? panorama.options->workMegapixels : kvl::kDefaultWorkMegapixels;
        panorama.loadImages(paths, globalConfig.exifAutoRotate, nullptr, megapixels, false);
        if (kvl::panoInterface.setProgress) kvl::panoInterface.setProgress(0, 1);
        panorama.SizeUpdate();
        window->project->state.stage = kvl::kStageImagesLoaded;
        window->project->state.modified = true;
    }
    Progress::Close();
    window->ZoomFullHeight();
    if (imageListVisible(window)) {
        // The rows were emptied before the reload; this second pass builds them for the new
        // photos.
        imageListRearrange(window);
        window->updateImgManagerSelection();
    }
    imageRefresh(window);
    QApplication::restoreOverrideCursor();
    // The photos are new: the commands follow them, not the state seen while
    // the progress window was up.
    UpdateControls();
}

void ZentrelQT::on_actionRemoveSelectedImages_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    kvl::PanoramaBase& panorama = *window->project->document;
    auto& images = panorama.images;
    if (stageOf(window) <= kvl::kStageImagesLoaded) {
        // Noted before the loop, because afterwards front() is already a different photo or there
        // is none.
        const bool firstGoes = !images.empty() && images.front()->selected;
        // Runs from the back so that an erase does not move the places still to be visited. The
        // test i-- > 0 ends cleanly with an unsigned index: three photos are visited as 2, 1, 0.
        for (size_t i = images.size(); i-- > 0;)
            if (images[i]->selected) {
                // The vector holds bare pointers and erase() frees no photo, so the release has to
                // come first.
                kvl::PanoramaBase::release(images[i]);
                images.erase(images.begin() + std::ptrdiff_t(i));
            }
        if (firstGoes) takeCameraFromFirst(panorama);
        // The remaining photos have moved up, so the old position could point at a different photo
        // or past the end.
        window->project->editor->selectedIndex = -1;
        if (images.empty()) panorama.alignment.reset();
        window->project->state.modified = true;
    }
    if (imageListVisible(window)) {
        imageListRearrange(window);
        window->updateImgManagerSelection();
    }
    UpdateControls();
    imageRefresh(window);
}

namespace {

// Moves the selected photos one place: right stands them after the last
// selected one's right neighbour, left before the first one's left neighbour.
void moveSelected(ZentrelQT& main, bool right)
{
    MDIChildWin* window = projectWindow(main.activeProjectWindow());
    if (!window) return;
    const auto& images = window->project->document->images;
    const int n = int(images.size());
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if (images[size_t(i)]->selected) {
            // The first hit is kept and the last one overwritten, so both are equal for a single
            // selected photo and stay -1 for none.
            if (first < 0) first = i;
            last = i;
        }
    if (first >= 0)
        window->project->editor->insertSelectedAt(right ? std::min(last + 2, n) : std::max(first - 1, 0));
    if (main.imageListVisible(window)) {
        main.imageListRearrange(window);
        window->updateImgManagerSelection();
    }
    main.UpdateControls();
    main.imageRefresh(window);
}

} // namespace

void ZentrelQT::on_actionMoveRight_triggered() { moveSelected(*this, true); }
void ZentrelQT::on_actionMoveLeft_triggered() { moveSelected(*this, false); }

void ZentrelQT::on_actionReplaceImages_triggered()
{
    if (QApplication::activeModalWidget() || !OpenDialog) return;
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    if (toolboxVisible()) toolboxCancel();
    kvl::PanoramaBase& panorama = *window->project->document;
    // A true answer from DiscardWarning ends the command. It is asked only from the rendered stage
    // on, and before the folder and the title are changed, so this return has nothing to restore.
    if (stageOf(window) >= kvl::singlerow::kStageRendered && DiscardWarning(&panorama)) return;

    // The current directory belongs to the whole process and the dialog object is shared, so
    // folder and title are put back at the end, after Cancel as well.
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(toQString(globalConfig.importDir));
    OpenDialog->folder = toQString(globalConfig.importDir);
    const QString savedTitle = OpenDialog->title;
    int selected = 0;
    for (kvl::InputImage* image : panorama.images) selected += image->selected ? 1 : 0;
    // The singular is used for exactly one photo; zero takes the plural. With three selected the
    // title reads "3 Bilder ersetzen...".
    QString title = selected == 1 ? qo("%d Bild ersetzen...") : qo("%d Bilder ersetzen...");
    OpenDialog->title = title.replace(QLatin1String("%d"), QString::number(selected));

    if (OpenDialog->Execute()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Progress::Show(0);
        std::vector<std::wstring> files;
        OpenDialog->GetFileNames(files);
        if (!files.empty()) {
            // The folder of the first chosen file becomes the import folder that the next import
            // or replacement starts from.
            const std::wstring folder = folderOf(files.front());
            if (!folder.empty()) globalConfig.importDir = folder;
        }
        if (stageOf(window) >= kvl::singlerow::kStageRendered) {
            // Out of the rendered stage through the exposure step, keeping
            // the user's selection.
            std::vector<bool> flags;
            for (kvl::InputImage* image : panorama.images) flags.push_back(image->selected);
            // The selection flags were copied just above because these mode changes can alter
            // them. They are put back by position, with both lengths checked.
            window->project->editor->enterEditMode(kvl::kEditBrightness, 0);
            window->project->editor->enterEditMode(kvl::kEditScroll, 0);
            window->EditMode(kvl::kEditScroll);
            for (size_t i = 0; i < flags.size() && i < panorama.images.size(); ++i)
                panorama.images[i]->selected = flags[i];
        }
        const int result = panorama.replaceImages(files);
        // Progress window and wait cursor are gone before the error boxes below appear, so the
        // boxes are not shown with a busy cursor.
        Progress::Close();
        QApplication::restoreOverrideCursor();
        window->UpdateTitle();
        if (window->renderer) window->renderer->setInvalid();
        UpdateControls();
        if (window->view) window->view->UpdateScrollBars();
        repaintView(window);
        if (imageListVisible(window)) imageListUpdateItems(window, false);
        window->notifyHost(MDIChildWin::kOverviewEvent);
        // The result is reported after the view is refreshed: -2 and -1 have a message of their
        // own, other values show none.
        if (result == -2)
            QMessageBox::critical(this, qo("Fehler"), qo("Mindestens eine Datei konnte nicht als Bild geladen werden."),
                                  QMessageBox::Ok);
        else if (result == -1)
            QMessageBox::critical(this, qo("Fehler"),
                                  qo("Mindestens ein zu ersetzendes Bild hat eine vom neuen Bild abweichende Größe."),
                                  QMessageBox::Ok);
    }
    OpenDialog->title = savedTitle;
    QDir::setCurrent(savedFolder);
}

void ZentrelQT::on_actionRotateArb_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window || !currentImage(window)) return;
    const int index = window->project->editor->selectedIndex;
    // The dialog runs before the wait cursor is set. Window and photo are fetched again after it,
    // so no pointer from before the dialog is used later.
    const RotateChoice choice = chooseRotation(this, window->project->document, index);
    // The dialog may have outlived the photo (a project closed meanwhile).
    window = projectWindow(activeProjectWindow());
    kvl::InputImage* image = window ? currentImage(window) : nullptr;
    // A turn by nothing is no edit: the mask stays and nothing is recorded.
    if (!choice.accepted || !image || !image->workImage || std::fmod(choice.degrees, 360.0) == 0.0) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    Progress::Show(0);
    // A mask drawn on the unturned photo would no longer fit its pixels.
    dropMask(image);
    // The rotation takes radians: 45 degrees become about 0.785. The same value goes to both
    // copies and to the history, so they agree.
    const double radians = choice.degrees * M_PI / 180.0;
    // The working copy holds the pixels; the photo as loaded keeps them
    // only while nothing freed them.
    kvl::tImageScale::rotate(image->workImage, choice.crop, radians, kvl::panoInterface.setProgress);
    if (image->image && kvl::tImageScale::supports(image->image))
        kvl::tImageScale::rotate(image->image, choice.crop, radians, nullptr);
    image->history.addFreeRotation(radians, choice.crop);
    // Must follow the rotation and precede the dock update at the end, so that the list gets a
    // picture of the turned photo.
    kvl::PanoramaBase::remakeThumbnail(image);
    Progress::Close();
    QApplication::restoreOverrideCursor();
    window->project->state.modified = true;
    // A free turn can change the photo's width and height, so the panorama's size is worked out
    // again before the refresh sets the scroll bars.
    window->project->document->SizeUpdate();
    imageRefresh(window);
    window->updateImgManagerImage(window->project->editor->selectedIndex);
}

void ZentrelQT::on_actionEditMask_triggered() { on_actionInputImageMask_triggered(); }

void ZentrelQT::on_actionInputImageMask_triggered()
{
    MDIChildWin* window = projectWindow(activeProjectWindow());
    if (!window) return;
    if (!editorEntries) {
        showUnavailable(this);
        return;
    }
    kvl::PanoramaBase& panorama = *window->project->document;
    kvl::PanoramaEditorHelper* editor = window->project->editor;
    bool stitchAgain = false;
    if (stageOf(window) >= kvl::singlerow::kStageStarted) {
        // Asked before anything is restored, so declining leaves the stitched panorama as it was.
        if (DiscardWarning(&panorama)) return;
        // Masks act on the photos as loaded: back to the first checkpoint,
        // and the row is stitched again once the editor closes.
        panorama.restoreStarted();
        editor->editMode = kvl::kEditSelect;
        window->EditMode(kvl::kEditSelect);
        stitchAgain = true;
    }
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    repaintView(window);
    window->updateImgManagerImage(editor->selectedIndex);
    UpdateControls();

    std::vector<bool> hadMask;
    // Recorded before the editor runs, because writeBack needs to know which photos had a mask
    // beforehand.
    for (kvl::InputImage* image : panorama.images) hadMask.push_back(image->mask.bitmap != nullptr);
    auto& c = globalConfig;
    // The reference c points at the global settings, so the corrected values stay there. A stored
    // brush size of 0 becomes 1 and 250 becomes 100.
    c.maskBrushSize = std::clamp(c.maskBrushSize, 1, 100);
    c.maskColorIdx = std::clamp(c.maskColorIdx, 0, 3);
    c.maskBrushShape = std::clamp(c.maskBrushShape, 0, 1);
    const bool accepted =
        editorEntries->runMaskEditor(this, &panorama, std::max(editor->selectedIndex, 0), c.darkTheme);
    if (accepted) MaskDialog::writeBack(&panorama, hadMask);
    // Runs after Cancel too: the panorama was already taken back before the editor opened, so it
    // has to be stitched again either way.
    if (stitchAgain) {
        editor->enterEditMode(kvl::kEditScroll, 0);
        window->EditMode(kvl::kEditScroll);
        on_actionStitchPartial_triggered();
    }
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    // The renderer is marked invalid before the repaint, so the view does not go on showing what
    // was rendered with the old masks.
    if (window->renderer) window->renderer->setInvalid();
    repaintView(window);
    UpdateControls();
    window->notifyHost(MDIChildWin::kOverviewEvent);
}
