/*
 * Changes the orientation of the active window's panorama in place and redraws it. A multi-row
 * arrangement is turned as a whole through PanoramaOrientation, while other documents have the
 * projection of their first image altered. The sideways switch lives in
 * globalConfig.horizonToolState: the check box writes it, and formUpdate reads it to enable or
 * disable the turn buttons. metadataPose serves twice, once to decide whether the metadata button
 * is shown and again on the click to fetch the values.
 */
#include "toolbox/ToolboxHorizon.h"

#include "align/PanoramaOrientation.h"
#include "align/XmpParse.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/ViewParts.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/HorizonLevelling.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxIcons.h"

using namespace kvl;

ToolboxHorizon::ToolboxHorizon(ToolboxDialog* owner) : ToolboxBase(owner)
{
    initToolboxIcons();
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    // Stays hidden until formUpdate has found a pose to offer.
    ui.horMetadataItem->hide();
    // Uses clicked rather than toggled: setChecked in formUpdate emits no clicked, so the refresh
    // cannot call this slot again.
    connect(ui.horMoveHorizontallyBox, &QCheckBox::clicked, this, &ToolboxHorizon::horMoveHorizontallyBoxClicked);
    connect(ui.horRot90Item, &QPushButton::clicked, this, &ToolboxHorizon::horRot90ItemClicked);
    connect(ui.horRot180Item, &QPushButton::clicked, this, &ToolboxHorizon::horRot180ItemClicked);
    connect(ui.horRot270Item, &QPushButton::clicked, this, &ToolboxHorizon::horRot270ItemClicked);
    connect(ui.horRotAutoItem, &QPushButton::clicked, this, &ToolboxHorizon::horRotAutoItemClicked);
    connect(ui.horMetadataItem, &QPushButton::clicked, this, &ToolboxHorizon::horMetadataItemClicked);
}

// The early returns leave pitch and roll unset, so callers may read them only after true. The
// heading is parsed but not handed out.
bool ToolboxHorizon::metadataPose(PanoramaBase* document, double& pitch, double& roll)
{
    if (!document || !document->importedPano() || document->images.empty() || !document->images[0]) return false;
    const InputImage* image = document->images[0];
    const PanoImage* picture = image->image ? image->image : image->workImage;
    if (!picture || !Formats) return false;
    // The packet is read from the panorama's file; "empty" when it has none.
    const std::string packet = Formats->readXMPData(picture->_fileInfo.path.c_str());
    double heading = 0.0;
    pitch = roll = 0.0;
    return XmpParse::getGPanoPose(packet, heading, pitch, roll);
}

void ToolboxHorizon::formUpdate(PanoramaProject* project)
{
    const bool free = globalConfig.horizonToolState == 0;
    ui.horMoveHorizontallyBox->setChecked(!free);
    for (QWidget* w : std::initializer_list<QWidget*>{ui.horRot90Item, ui.horRot180Item, ui.horRot270Item,
                                                      ui.horRotAutoItem, ui.horizonBox})
        w->setEnabled(free);
    // pitch and roll only satisfy the call here. metadataPose stands last in the condition because
    // it reads the panorama's file, which the cheaper tests can spare.
    double pitch, roll;
    const bool offered = toolbox->activeWindow() && project && !project->state.flagC &&
                         metadataPose(project->document, pitch, roll);
    ui.horMetadataItem->setVisible(offered);
}

void ToolboxHorizon::onShow()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    // The automatic levelling works on a multi-row arrangement only.
    ui.horRotAutoItem->setVisible(window->project->document->type == panoMultiRow);
}

void ToolboxHorizon::horMoveHorizontallyBoxClicked()
{
    globalConfig.horizonToolState = ui.horMoveHorizontallyBox->isChecked() ? 1 : 0;
    if (toolbox->activeWindow()) parentFormUpdate();
}

// Needs an active window, which the callers check. The renderer is invalidated first because
// repaint draws at once and would otherwise show the old orientation.
void ToolboxHorizon::refreshView()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (window->renderer) window->renderer->setInvalid();
    if (window->canvas) window->canvas->viewport()->repaint();
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

void ToolboxHorizon::turn(int k)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaBase* document = window->project->document;
    if (document->type == panoMultiRow) {
        // Works through a pointer to the document's own image list, so the temporary object
        // changes the images in place. The angle is passed as its complement: 90 becomes 270.
        PanoramaOrientation(&document->images).transformArbitrary3D(360.0 - k);
    } else if (!document->images.empty() && document->images[0]) {
        double& roll = document->images[0]->projection.roll;
        roll += k;
        // One subtraction is enough for a roll that starts below 360, as k is at most 270: 300 +
        // 90 = 390 becomes 30.
        if (roll >= 360.0) roll -= 360.0;
    }
    refreshView();
}

void ToolboxHorizon::horRotAutoItemClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaBase* document = window->project->document;
    // Levelling acts on a multi-row arrangement only; every other project
    // stays as it is.
    if (document->type != panoMultiRow) return;
    LevellingSettings settings;
    settings.grid = &document->alignment;
    settings.spherical = window->project->options.config.spherical;
    levelHorizonAutomatically(document->images, settings);
    refreshView();
}

void ToolboxHorizon::horMetadataItemClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaBase* document = window->project->document;
    double pitch, roll;
    if (!metadataPose(document, pitch, roll)) return;
    // metadataPose has already checked that the first image exists. The pose replaces pitch and
    // roll instead of being added, and yaw goes through the normalisation with them because the
    // three angles belong together.
    tImageProjection& p = document->images[0]->projection;
    p.pitch = pitch;
    p.roll = roll;
    VirtualCamera::normalizeYPR_deg(&p.yaw, &p.pitch, &p.roll);
    refreshView();
}
