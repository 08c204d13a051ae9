/*
 * Supplies the functions the engine calls when it needs something from the program, and gathers
 * them into one table of pointers. The slots that act on a window get no context argument for it:
 * they look up ZentrelQT::current, and often its active project window, anew on each call and do
 * nothing when it is missing. Scroll bars are the exception, as the engine passes their view in.
 * applicationHostTable() only builds the table; headlessSlotNames() later compares whatever is
 * installed with the engine's defaults.
 */
#include "app/HostTable.h"

#include "app/PanoImportView.h"
#include "toolbox/ToolboxHost.h"
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/PathUtils.h"
#include "widgets/TFileDialog.h"
#include "imageio/ImageFormats.h"
#include "output/PFilters.h"
#include "widgets/PlainMessageBox.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QMdiSubWindow>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>

#include <cstdlib>
#include <cstring>
#include <cwchar>

using kvl::fromQString;
using kvl::globalConfig;
using kvl::toQString;

namespace zentrel {

namespace {

ZentrelQT* mainWindow() { return ZentrelQT::current; }

ProjectWindowView* activeWindow() { return mainWindow() ? mainWindow()->activeProjectWindow() : nullptr; }

// A null pointer from the engine becomes an empty QString, so callers need no check of their own.
QString text(const wchar_t* t) { return t ? toQString(t) : QString(); }

void repaintActive()
{
    // repaint() paints before it returns, whereas the update() used for the main window only
    // queues a paint for the event loop. Engine code that keeps the GUI thread busy therefore
    // still gets its picture shown.
    if (ProjectWindowView* w = activeWindow())
        if (QAbstractScrollArea* canvas = w->viewCanvas()) canvas->viewport()->repaint();
}

void updateMain()
{
    if (mainWindow()) mainWindow()->update();
}

void updateControls()
{
    if (mainWindow()) mainWindow()->UpdateControls();
}

void updateThumbnail()
{
    if (mainWindow()) {
        QEvent event(QEvent::Type(1711));
        // sendEvent() delivers before it returns, so the event may live on the stack. postEvent()
        // would take ownership and need one from the heap.
        QCoreApplication::sendEvent(mainWindow(), &event);
    }
}

void updateTitle()
{
    if (ProjectWindowView* w = activeWindow()) w->updateTitle();
}

void horzImportEditUpdate()
{
    if (mainWindow() && mainWindow()->panoImportDialog) mainWindow()->panoImportDialog->repaintHorizonEdit();
}

// The engine has one box for what it must tell; a text it titles "Hinweis"
// (a photo given twice, left out) is a notice, not an error, and gets the
// information icon rather than the red one.
int messageBoxError(const wchar_t* message, const wchar_t* caption)
{
    const QString title = text(caption);
    // Compares with the translated title, so the context and the source text must stay the same as
    // those the engine translates. If they drift apart, notices get the error icon.
    const bool notice = title == QCoreApplication::translate("kvl::PanoramaBase", "Hinweis");
    // Its texts name photos and projects, shown as they are spelt.
    return PlainMessageBox::show(mainWindow(), notice ? QMessageBox::Information : QMessageBox::Critical, title,
                                 text(message), QMessageBox::Ok);
}

int messageBoxQuestion(const wchar_t* message, const wchar_t* caption)
{
    return PlainMessageBox::question(mainWindow(), text(caption), text(message), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes);
}

void statusText(const wchar_t* message)
{
    if (mainWindow()) mainWindow()->statusBar()->showMessage(text(message));
}

void toolboxUpdate()
{
    if (mainWindow() && mainWindow()->toolboxHost()) mainWindow()->toolboxHost()->formUpdate();
}

int toolboxVisible() { return mainWindow() && mainWindow()->toolboxHost() && mainWindow()->toolboxHost()->isVisible(); }

int panoImportVisible()
{
    // window() climbs to the top-level widget that holds the import view, and it is that widget's
    // visibility that counts.
    return mainWindow() && mainWindow()->panoImportDialog && mainWindow()->panoImportDialog->window()->isVisible();
}

void panoImportUpdate()
{
    if (mainWindow() && mainWindow()->panoImportDialog) mainWindow()->panoImportDialog->formUpdate();
}

void toolboxSetOverlap(int index, int flag, int control)
{
    if (mainWindow() && mainWindow()->toolboxHost()) mainWindow()->toolboxHost()->setOverlap(index, flag != 0, control);
}

// Gives -1 as long as the format table does not exist.
int jpegFormatId() { return Formats ? Formats->jpegId : -1; }

// The pointer goes into globalConfig's own string and holds only until tempPath is changed.
const wchar_t* tempPath() { return globalConfig.tempPath.c_str(); }

// Static destructors and atexit handlers run, but the stack is not unwound: destructors of local
// objects in the calling functions are skipped.
void panExit(int status) { std::exit(status); }

// The chosen picture's path into the caller's buffer; a path that does not
// fit is refused, leaving buffer and folder as they were.
int pictureFileName(wchar_t* buffer, const char* caption, const char* filter, std::wstring& folder)
{
    const QString chosen = TFileDialog::getOpenFileName(mainWindow(), qo(caption), toQString(folder), qo(filter),
                                                        nullptr);
    // An empty result means the user cancelled; buffer and folder keep their contents.
    if (chosen.isEmpty()) return 0;
    std::wstring path = fromQString(chosen);
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    // The extra 1 is the terminator: with kHostPathBuffer at 1024, a path of 1023 characters still
    // fits and one of 1024 is refused. The caller's buffer must really have that size, since it is
    // not passed in.
    if (path.size() + 1 > size_t(kHostPathBuffer)) return 0;
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    // folder refers to a field of globalConfig, so the next dialog of the same kind starts where
    // this picture was found.
    folder = kvl::extractFilePath(path);
    return 1;
}

int overlayBitmapSlot(wchar_t* buffer)
{
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools and leaves them in the
    // source language; pictureFileName() puts them through qo() when the dialog opens.
    return pictureFileName(buffer, QT_TRANSLATE_NOOP("QObject", "Bilddatei öffnen"),
                           QT_TRANSLATE_NOOP("QObject", "Bitmaps (*.png *.gif *.jpg *.tif *.webp)"),
                           globalConfig.overlayBitmapDir);
}

void alternativePath(const wchar_t* path, wchar_t* buffer)
{
    if (!buffer) return;
    // Emptied first, so that the caller reads an empty string rather than old contents when there
    // is no main window.
    buffer[0] = 0;
    if (mainWindow()) mainWindow()->alternativePath(path, buffer);
}

// An empty body rather than a null slot, so the engine can call it without testing the pointer.
void debugOut(const char*, int) {}

void zoomIn()
{
    if (mainWindow())
        if (QAction* a = mainWindow()->findChild<QAction*>(QStringLiteral("actionZoomIn"))) a->trigger();
}

void zoomOut()
{
    if (mainWindow())
        if (QAction* a = mainWindow()->findChild<QAction*>(QStringLiteral("actionZoomOut"))) a->trigger();
}

} // namespace

int hotspotBitmapSlot(wchar_t* buffer)
{
    return pictureFileName(buffer, QT_TRANSLATE_NOOP("QObject", "Hotspot-Bitmap öffnen"),
                           QT_TRANSLATE_NOOP("QObject", "Hotspot Bitmaps (*.png *.gif *.jpg *.webp)"),
                           globalConfig.bitmapHotspotsDir);
}

// Command 0 moves the bar, 1 reads its position, 2 sets the length of the content and 3 reads that
// length back. Setters, unknown commands and a missing view or canvas return 0, which a caller
// cannot tell from a real position 0.
int scrollBarsSlot(void* window, int horizontal, int command, int value)
{
    // The void pointer must have been made from a ProjectWindowView*. One made from a derived
    // class pointer can hold another address under multiple inheritance, and this cast would not
    // correct it.
    auto* view = static_cast<ProjectWindowView*>(window);
    QAbstractScrollArea* canvas = view ? view->viewCanvas() : nullptr;
    if (!canvas) return 0;
    QScrollBar* bar = horizontal ? canvas->horizontalScrollBar() : canvas->verticalScrollBar();
    if (!bar) return 0;
    const int page = horizontal ? canvas->viewport()->width() : canvas->viewport()->height();
    int& extent = view->canvasExtent[horizontal ? 0 : 1];
    switch (command) {
    case 0:
        // update() marks the whole viewport for painting even when the value stays the same and
        // the bar signals nothing. Qt merges pending requests, so two calls do not mean two
        // paints.
        canvas->viewport()->update();
        bar->setValue(value);
        canvas->viewport()->update();
        return 0;
    case 1: return bar->value();
    case 2:
        // The largest position puts the end of the content at the end of the view: content of 3000
        // in a viewport of 800 gives 0 to 2200. For content smaller than the view, Qt raises the
        // negative maximum to 0.
        bar->setRange(0, value - page);
        bar->setPageStep(page);
        // Kept on the view because the bar stores only the range, from which the length cannot be
        // recovered once the viewport has been resized.
        extent = value;
        return 0;
    case 3: return extent;
    default: return 0;
    }
}

void setCursorSlot(void* window, int shape)
{
    // The engine's busy pair is the application-wide wait cursor.
    if (shape == kvl::kCursorBusyBegin) {
        // Override cursors form a stack, so each begin needs its own end. Both are handled before
        // the window checks and work with no project open.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    if (shape == kvl::kCursorBusyEnd) {
        QApplication::restoreOverrideCursor();
        return;
    }
    ZentrelQT* main = mainWindow();
    ProjectWindowView* active = activeWindow();
    if (!main || !active || shape < 0 || shape > 21) return;
    QWidget* target = active->viewCanvas() ? static_cast<QWidget*>(active->viewCanvas()->viewport())
                                       : static_cast<QWidget*>(active->subWindow());
    static const Qt::CursorShape kShapes[] = {
        Qt::PointingHandCursor, Qt::ArrowCursor,   Qt::ArrowCursor,    Qt::SizeAllCursor, Qt::SizeHorCursor,
        Qt::SizeVerCursor,      Qt::SizeFDiagCursor, Qt::SizeBDiagCursor};
    const QCursor* resource[] = {&main->cursorRotate, &main->cursorLeft, &main->cursorRight,
                                 &main->cursorUp, &main->cursorDown, &main->cursorLeftUp,
                                 &main->cursorRightUp, &main->cursorLeftDown, &main->cursorRightDown};
    // The shape number runs through three tables in turn: 0 to 7 Qt shapes, 8 to 16 the main
    // window's own cursors, 17 to 21 further Qt shapes. Shape 10 takes resource[2], cursorRight;
    // shape 19 takes kLate[2], the open hand. A new entry must also move the offsets and the limit
    // of 21 above.
    if (shape <= 7)
        target->setCursor(kShapes[shape]);
    else if (shape <= 16)
        target->setCursor(*resource[shape - 8]);
    else {
        static const Qt::CursorShape kLate[] = {Qt::CrossCursor, Qt::WhatsThisCursor, Qt::OpenHandCursor,
                                                Qt::ForbiddenCursor, Qt::ClosedHandCursor};
        target->setCursor(kLate[shape - 17]);
    }
}

kvl::tPanoInterface applicationHostTable()
{
    // The braces set every slot to null, so those not assigned below are empty rather than
    // undefined.
    kvl::tPanoInterface t{};
    t.palloc = kvl::palloc;
    t.prealloc = kvl::prealloc;
    t.pfree = kvl::pfree;
    t.repaintActive = repaintActive;
    t.update = updateMain;
    t.updateControls = updateControls;
    t.updateThumbnail = updateThumbnail;
    t.updateTitle = updateTitle;
    t.horzImportEditUpdate = horzImportEditUpdate;
    t.messageBoxError = messageBoxError;
    t.messageBoxQuestion = messageBoxQuestion;
    t.statusText = statusText;
    t.toolboxUpdate = toolboxUpdate;
    t.toolboxVisible = toolboxVisible;
    t.panoImportVisible = panoImportVisible;
    t.panoImportUpdate = panoImportUpdate;
    t.toolboxSetOverlap = toolboxSetOverlap;
    // 17 to 19: the engine's own JPEG-module and registry entries.
    t.getJPGFilterID = jpegFormatId;
    t.panoTempPath = tempPath;
    t.scrollBars = scrollBarsSlot;
    t.setCursor = setCursorSlot;
    // 24 to 26: the filter bridge.
    fillFilterSlots(t);
    t.pan_exit = panExit;
    t.getHotspotBitmapFilename = hotspotBitmapSlot;
    t.getOverlayBitmapFilename = overlayBitmapSlot;
    t.panAlternativePath = alternativePath;
    t.debugOut = debugOut;
    t.zoomIn = zoomIn;
    t.zoomOut = zoomOut;
    // Points into the live settings, not at a copy, so later changes to globalConfig show through
    // the table.
    t.configData = &globalConfig.minOverlap;
    return t;
}

std::vector<std::string> headlessSlotNames()
{
    const kvl::tPanoInterface installed = kvl::panoInterface;
    kvl::resetPanoInterface();
    const kvl::tPanoInterface headless = kvl::panoInterface;
    kvl::panoInterface = installed;

    static const char* const kNames[] = {
        "palloc", "prealloc", "pfree", "repaintActive", "update", "updateControls", "updateThumbnail",
        "updateTitle", "horzImportEditUpdate", "messageBoxError", "messageBoxQuestion", "statusText",
        "toolboxUpdate", "toolboxVisible", "panoImportVisible", "panoImportUpdate", "toolboxSetOverlap",
        "writeJPG2Mem", "freeJPGMem", "getRAWFilterID", "getJPGFilterID", "panoTempPath", "scrollBars",
        "setCursor", "filterGetParams", "filterGetID", "filterSetParams", "pan_exit", "getHotspotBitmapFilename",
        "getOverlayBitmapFilename", "panAlternativePath", "debugOut", "zoomIn", "zoomOut", "show", "clear",
        "setStatus", "setProgress", "canceled", "resetCanceled", "progMsgBoxError", "configData"};
    constexpr size_t kSlots = sizeof(kvl::tPanoInterface) / sizeof(void*);
    // Catches a missing or surplus name but not a wrong order: the names must follow the members
    // of tPanoInterface one by one.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == kSlots, "one name per slot");
    const void* a[kSlots];
    const void* h[kSlots];
    // Copying the bytes lets function pointers be compared as plain addresses. It relies on the
    // table holding nothing but pointer-sized members.
    std::memcpy(a, &installed, sizeof installed);
    std::memcpy(h, &headless, sizeof headless);
    // The allocator and the data slot are the real ones in both tables.
    std::vector<std::string> names;
    // Runs from slot 3 to the one before last.
    for (size_t i = 3; i + 1 < kSlots; ++i)
        if (a[i] == h[i]) names.emplace_back(kNames[i]);
    return names;
}

} // namespace zentrel
