/*
 * Puts pictures as layers over the panorama and lets the user place the selected one, either flat,
 * by fractions of the panorama, or projected, by angles in degrees. The editor's selectedIndex
 * says which layer is meant; currentLayer turns it into a pointer, and the page refresh and the
 * slots work on that layer. formUpdate carries the layer's values into the controls with updating
 * set, and the size slot carries its value back only while that flag is clear. Changes end in
 * redraw, which invalidates the renderer before it repaints the canvas. Adding a file appends a
 * layer, selects it, refreshes the page and then keeps the list of four recent files in step.
 */
#include "toolbox/ToolboxGraphics.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "dialogs/ImageManageWidget.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/InputImage.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxIcons.h"

#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;
// Degrees in one radian: multiply by it to get degrees, divide by it to get radians.
constexpr double kDeg = 180.0 / kPi;
// Share of the visible width a new layer takes.
constexpr double kNewLayerShare = 0.2;
// The placement a new layer's picture gets should it later be projected.
constexpr double kNewYaw = 160.0, kNewPitch = -10.0, kNewFov = 40.0;
// A projected layer put into the zenith or the nadir.
constexpr double kPoleYaw = 180.0, kPoleFov = 20.0;
// How much a typed size may pass its limit before it is set back.
constexpr double kSizeSlack = 0.00001;
// The panorama counts as reaching both poles above this height, degrees.
constexpr double kPoleToPole = 179.9;

// The pixel size of a layer's picture; false without one.
bool pictureSize(const InputImage* image, int& iw, int& ih)
{
    // The image proper is preferred and the work image stands in for it. Without a usable size iw
    // and ih stay untouched, so callers preset both to 1 and can divide by them either way.
    const PanoImage* p = image ? (image->image ? image->image : image->workImage) : nullptr;
    if (!p || p->width <= 0 || p->height <= 0) return false;
    iw = p->width;
    ih = p->height;
    return true;
}

// The single-row document's field-of-view section; null for other kinds.
const _tFOVSection* sectionOf(PanoramaBase* document)
{
    auto* row = dynamic_cast<singlerow::PanoramaSingleRow*>(document);
    return row ? &row->section : nullptr;
}

} // namespace

ToolboxGraphics::ToolboxGraphics(ToolboxDialog* owner) : ToolboxBase(owner)
{
    initToolboxIcons();
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    connect(ui.addLayerButton, &QToolButton::clicked, this, &ToolboxGraphics::addLayerButtonClicked);
    connect(ui.delLayerButton, &QToolButton::clicked, this, &ToolboxGraphics::delLayerButtonClicked);
    connect(ui.graphicsProjBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxGraphics::graphicsProjBoxIndexChanged);
    connect(ui.typeBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxGraphics::graphicsTypeBoxIndexChanged);
    // Saves repeating the qOverload that picks the double version of valueChanged for each of the
    // four spin boxes.
    const auto box = [this](QDoubleSpinBox* b, void (ToolboxGraphics::*slot)(double)) {
        connect(b, qOverload<double>(&QDoubleSpinBox::valueChanged), this, slot);
    };
    box(ui.mrYawEdit, &ToolboxGraphics::graphicsYawEditValueChanged);
    box(ui.mrPitchEdit, &ToolboxGraphics::graphicsPitchEditValueChanged);
    box(ui.mrRollEdit, &ToolboxGraphics::graphicsRollEditValueChanged);
    box(ui.mrSizeEdit, &ToolboxGraphics::graphicsSizeEditValueChanged);
    connect(ui.nadirButton, &QToolButton::clicked, this, &ToolboxGraphics::nadirButtonClicked);
    connect(ui.zenithButton, &QToolButton::clicked, this, &ToolboxGraphics::zenithButtonClicked);
    lastUsedMenu = new QMenu(owner);
    lastUsedMenu->addAction(ui.actionLastUsed);
    // The four entries share one slot, which has to find out for itself which of them was
    // triggered.
    for (QAction* a : {ui.actionLastUsed1, ui.actionLastUsed2, ui.actionLastUsed3, ui.actionLastUsed4}) {
        lastUsedMenu->addAction(a);
        connect(a, &QAction::triggered, this, &ToolboxGraphics::lastUsedClicked);
    }
    connect(lastUsedMenu, &QMenu::aboutToShow, this, &ToolboxGraphics::lastUsedMenu_aboutToShow);
    ui.addLayerButton->setMenu(lastUsedMenu);
    updating = false;
}

// The menu also has the tool box as its Qt parent; deleting it here first takes it off the
// parent's list of children, so it is not deleted a second time.
ToolboxGraphics::~ToolboxGraphics() { delete lastUsedMenu; }

// Null without an active window, without layers, or when the index is -1 or past the end. The
// pointer leads into the layer vector, so it must be fetched again after a layer has been added or
// removed.
_LayerImage* ToolboxGraphics::currentLayer() const
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return nullptr;
    LayerImages* layers = window->project->document->layers;
    const int c = window->project->editor->selectedIndex;
    if (!layers || c < 0 || c >= int(layers->layers.size())) return nullptr;
    return &layers->layers[size_t(c)];
}

void ToolboxGraphics::redraw()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    // repaint draws at once, not at the next event, so the renderer has to be marked invalid
    // beforehand; the other way round the canvas would be painted from the old state.
    if (window->renderer) window->renderer->setInvalid();
    if (window->canvas) window->canvas->viewport()->repaint();
}

void ToolboxGraphics::formUpdate(PanoramaProject* project)
{
    if (!project || !project->document) return;
    // Setting values and ranges below makes the controls emit their change signals. The flag keeps
    // graphicsSizeEditValueChanged from writing them back into the layer, so each way out after
    // this line has to clear it.
    updating = true;
    PanoramaBase* document = project->document;
    const bool multiRow = document->type == panoMultiRow, flatDocument = document->type == panoDocument;
    const bool closedRow = project->options.config.repeatFirst;
    if (multiRow) {
        ui.graphicsPrBox->show();
        ui.graphicsProjBox->setCurrentIndex(document->layers && !document->layers->spherical2D ? 1 : 0);
        ui.projectionLabel->show();
        ui.typeBox->show();
    } else {
        ui.graphicsPrBox->hide();
        ui.projectionLabel->setVisible(!flatDocument);
        ui.typeBox->setVisible(!flatDocument);
        const _tFOVSection* s = sectionOf(document);
        // The pole buttons need a closed single row whose tilt runs from pole to pole: -90 to 90
        // gives 180, which is above 179.9. For a flat document, or one without a section, they
        // stay hidden.
        const bool poles = !flatDocument && closedRow && s && s->tiltBottom - s->tiltTop > kPoleToPole;
        ui.zenithButton->setVisible(poles);
        ui.nadirButton->setVisible(poles);
    }

    const int c = project->editor ? project->editor->selectedIndex : -1;
    ui.delLayerButton->setEnabled(c >= 0);
    QWidget* const values[] = {ui.mrYawEdit,   ui.mrPitchEdit,  ui.mrRollEdit, ui.mrYawLabel,
                               ui.mrPitchLabel, ui.mrRollLabel, ui.mrSizeLabel, ui.mrSizeEdit};
    // With nothing selected the controls are emptied and disabled, and the method leaves early.
    if (c < 0) {
        ui.grapicsNameLabel->hide();
        for (QDoubleSpinBox* b : {ui.mrYawEdit, ui.mrPitchEdit, ui.mrRollEdit}) b->setValue(0);
        for (QWidget* w : values) w->setEnabled(false);
        ui.typeBox->setCurrentIndex(0);
        for (QWidget* w : std::initializer_list<QWidget*>{ui.typeBox, ui.projectionLabel, ui.zenithButton,
                                                          ui.nadirButton})
            w->setEnabled(false);
        updating = false;
        return;
    }
    ui.grapicsNameLabel->show();
    ui.grapicsNameLabel->setText(latin1Format(QObject::tr("Grafik %d:"), c + 1));
    if (!ui.mrYawEdit->isEnabled())
        for (QWidget* w : values) w->setEnabled(true);
    // isVisibleTo asks whether the button would show if the page did. isVisible would be false
    // while the page itself is hidden, and the button would then stay disabled.
    for (QToolButton* b : {ui.zenithButton, ui.nadirButton})
        if (b->isVisibleTo(page)) b->setEnabled(true);

    // The layer comes from the active window while the rest comes from the given project, so the
    // two have to belong together for the page to be consistent.
    const _LayerImage* layer = currentLayer();
    if (layer) {
        if (layer->is3D && layer->image) {
            // The suffix doubles as the record of which units are installed, so labels and ranges
            // change only on a switch between projected and flat. The ranges must be in place
            // before the values: a pan of 160 would be cut to 100 by the range of the percent
            // display.
            if (ui.mrYawEdit->suffix() != QStringLiteral("°")) {
                for (QDoubleSpinBox* b : {ui.mrYawEdit, ui.mrPitchEdit, ui.mrSizeEdit})
                    b->setSuffix(QStringLiteral("°"));
                ui.mrYawLabel->setText(QObject::tr("Pan:"));
                ui.mrPitchLabel->setText(QObject::tr("Tilt:"));
                ui.mrYawEdit->setRange(0, 360);
                ui.mrPitchEdit->setRange(-90, 90);
                ui.mrSizeEdit->setRange(0, kMaxVerticalFov);
            }
            const tImageProjection& p = layer->image->projection;
            ui.mrYawEdit->setValue(p.yaw);
            ui.mrPitchEdit->setValue(p.pitch);
            ui.mrRollEdit->setValue(p.roll);
            ui.mrSizeEdit->setValue(p.fov);
        } else {
            if (ui.mrYawEdit->suffix() != QStringLiteral("%")) {
                for (QDoubleSpinBox* b : {ui.mrYawEdit, ui.mrPitchEdit, ui.mrSizeEdit})
                    b->setSuffix(QStringLiteral("%"));
                ui.mrYawLabel->setText(QObject::tr("X:"));
                ui.mrPitchLabel->setText(QObject::tr("Y:"));
                ui.mrYawEdit->setRange(0, 100);
                ui.mrPitchEdit->setRange(0, 100);
                ui.mrSizeEdit->setMinimum(0);
            }
            // The preset of 1 by 1 gives a layer without a usable picture a square shape.
            int iw = 1, ih = 1;
            pictureSize(layer->image, iw, ih);
            const double base = multiRow ? 50.0 : (closedRow ? 50.0 : 100.0);
            ui.mrSizeEdit->setMaximum(base / std::min(1.0, double(ih) / iw));
            // Position and width are stored as fractions and shown in percent, the angle is stored
            // in radians and shown in degrees: a viewX of 0.35 reads 35.
            ui.mrYawEdit->setValue(layer->viewX * 100.0);
            ui.mrPitchEdit->setValue(layer->viewY * 100.0);
            ui.mrRollEdit->setValue(layer->viewAngle * kDeg);
            ui.mrSizeEdit->setValue(layer->viewWidth * 100.0);
        }
        if (!flatDocument) {
            ui.typeBox->setEnabled(true);
            ui.projectionLabel->setEnabled(true);
        }
        ui.typeBox->setCurrentIndex(layer->is3D ? 1 : 0);
    }
    updating = false;
}

// An empty path makes the method ask the host for a file. If no picture comes of it, index stays
// -1, so the current selection is dropped, no layer is added and the path goes to rememberFile as
// failed.
void ToolboxGraphics::addLayerFile(std::wstring path)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaProject* project = window->project;
    PanoramaBase* document = project->document;

    // Default placement: the middle of the visible part of the panorama,
    // a fifth of its visible width wide.
    const int W = std::max(1, int(document->width)), H = std::max(1, int(document->height));
    const int z = window->view ? window->view->zoom : 0;
    const int sx = window->view ? window->view->scrollPosition(true) : 0;
    const int sy = window->view ? window->view->scrollPosition(false) : 0;
    const QWidget* viewport = window->canvas ? window->canvas->viewport() : nullptr;
    const int vw = viewport ? viewport->width() : 0, vh = viewport ? viewport->height() : 0;
    int cx = zoomToPanorama(sx + vw / 2, z), cy = zoomToPanorama(sy + vh / 2, z);
    // When the panorama ends inside the viewport, the middle is taken between the scroll position
    // and that end. At a one-to-one zoom, a panorama 600 wide in a viewport of 1000 gives 300, not
    // 500.
    if (zoomToPanorama(sx + vw, z) > W) cx = zoomToPanorama(sx + int((zoomToWindow(W, z) - sx) * 0.5), z);
    if (zoomToPanorama(sy + vh, z) > H) cy = zoomToPanorama(sy + int((zoomToWindow(H, z) - sy) * 0.5), z);
    double x = double(cx) / W, y = double(cy) / H;
    // Twice the way from the left edge to the middle is the visible width. At one-to-one zoom with
    // W 4000, scroll 1000 and a viewport of 800, x is 0.35 and the edge 0.25, so the layer gets
    // 0.04, or 160 pixels. It is worked out before x is clamped, so that clamping cannot change
    // the width.
    const double scale = 2.0 * (x - double(zoomToPanorama(sx, z)) / W) * kNewLayerShare;
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);

    int index = -1;
    if (path.empty()) {
        wchar_t buffer[kPathBuffer] = {};
        if (panoInterface.getOverlayBitmapFilename && panoInterface.getOverlayBitmapFilename(buffer) != 0) {
            // Ends the text even if the host filled the whole buffer.
            buffer[kPathBuffer - 1] = L'\0';
            path = buffer;
        }
    }
    InputImage* picture = nullptr;
    if (!path.empty() && path.size() < size_t(kPathBuffer)) picture = LayerImages::loadLayerImage(path);
    // A damaged file is told as the import tells it: it loads, greyed where
    // its data failed, and would go into the panorama unseen.
    if (picture && picture->image && picture->image->_fileInfo.options.damage != 0)
        PanoramaBase::showImageDamage(path, picture->image->_fileInfo.options.damage);
    if (picture) {
        _LayerImage layer;
        layer.image = picture;
        layer.is3D = false;
        layer.viewX = layer.renderX = x;
        layer.viewY = layer.renderY = y;
        layer.viewWidth = layer.renderWidth = scale;
        layer.viewAngle = layer.renderAngle = 0.0;
        layer.path = path;
        picture->projection.yaw = kNewYaw;
        picture->projection.pitch = kNewPitch;
        picture->projection.roll = 0.0;
        picture->projection.fov = kNewFov;
        if (!document->layers) document->layers = new LayerImages;
        // May move the stored layers in memory, so pointers taken from currentLayer earlier are no
        // longer valid.
        document->layers->layers.push_back(layer);
        index = int(document->layers->layers.size()) - 1;
    }

    if (window->imgManager && window->imgManager->isVisible()) window->imgManager->setFocus(index);
    // Must be set before the refresh, since formUpdate and currentLayer both go by it.
    project->editor->selectedIndex = index;
    if (document->layers)
        for (size_t k = 0; k < document->layers->layers.size(); ++k)
            if (InputImage* image = document->layers->layers[k].image) image->selected = int(k) == index;
    parentFormUpdate();
    // The refresh ran with updating set, so the size has not been through its limits yet. Calling
    // the slot directly applies them to the new layer; without a selected layer it returns at
    // once.
    graphicsSizeEditValueChanged(ui.mrSizeEdit->value());
    rememberFile(path, picture != nullptr);
    redraw();
}

// Keeps up to four paths, newest first. A file already listed keeps its place; a new one pushes
// the last out. A path that failed to load is removed.
void ToolboxGraphics::rememberFile(const std::wstring& path, bool loaded)
{
    std::wstring* list = globalConfig.graphicsLastUsed;
    if (loaded) {
        if (std::find(list, list + 4, path) != list + 4) return;
        // Moving from the back shifts each entry one place down before its own place is
        // overwritten.
        std::move_backward(list, list + 3, list + 4);
        list[0] = path;
        return;
    }
    for (int k = 0; k < 4; ++k)
        if (list[k] == path) list[k].clear();
    // Each pass moves entries one place forward into a gap, so three passes bring even the last
    // one to the front: A, empty, empty, D becomes A, empty, D after the first pass and A, D after
    // the second.
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < 3; ++k)
            if (list[k].empty()) {
                list[k] = list[k + 1];
                list[k + 1].clear();
            }
}

void ToolboxGraphics::graphicsSizeEditValueChanged(double)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window || updating) return;
    _LayerImage* layer = currentLayer();
    if (!layer) return;
    // Read from the box and not from the argument, so the method can also be called directly.
    double v = ui.mrSizeEdit->value();
    int iw = 1, ih = 1;
    const bool sized = pictureSize(layer->image, iw, ih);
    if (layer->is3D) {
        if (!layer->image) return;
        // The box holds the horizontal angle but the limits apply to the vertical one, so it is
        // converted through the tangents of the half angles: 90 degrees on a 2000 by 1000 picture
        // gives about 53.13. Beyond a limit the held angle is converted back the same way and
        // shown with signals blocked, so that this slot is not entered again.
        const double V = 2.0 * std::atan(std::tan(v / 2.0 / kDeg) * ih / iw) * kDeg;
        if (V < kMinVerticalFov - 0.000001 || V > kMaxVerticalFov + 0.00001) {
            const double held = std::clamp(V, kMinVerticalFov, kMaxVerticalFov);
            v = 2.0 * std::atan(std::tan(held / 2.0 / kDeg) * iw / ih) * kDeg;
            const QSignalBlocker quiet(ui.mrSizeEdit);
            ui.mrSizeEdit->setValue(v);
        }
        layer->image->projection.fov = v;
    } else {
        double s = v / 100.0;
        const double base = window->project->document->type == panoMultiRow ? 0.5 : 1.0;
        // A tall picture gets a smaller width so that its height, measured in panorama widths,
        // stays within base as well: 1000 by 2000 in a multi-row project gives 0.5 / 2 = 0.25. A
        // wide picture may take the full base.
        const double limit = base / std::max(1.0, sized ? double(ih) / iw : 1.0);
        if (s > limit + kSizeSlack) {
            s = limit;
            const QSignalBlocker quiet(ui.mrSizeEdit);
            ui.mrSizeEdit->setValue(limit * 100.0);
        }
        layer->viewWidth = s;
    }
    redraw();
}

// Turns the layer into a projected one looking straight up or down, replacing its former angles
// and field of view. A layer without a picture has no projection to set and keeps its kind, but
// the page is still refreshed.
void ToolboxGraphics::moveToZenithNadir(bool zenith)
{
    MDIChildWin* window = toolbox->activeWindow();
    _LayerImage* layer = currentLayer();
    if (!window || !layer) return;
    if (layer->image) {
        layer->is3D = true;
        tImageProjection& p = layer->image->projection;
        p.yaw = kPoleYaw;
        p.pitch = zenith ? 90.0 : -90.0;
        p.roll = 0.0;
        p.fov = kPoleFov;
    }
    // The refresh sees the layer as projected now and changes the controls to degrees before the
    // canvas is drawn.
    parentFormUpdate();
    redraw();
}
