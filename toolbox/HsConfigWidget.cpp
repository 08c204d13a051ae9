/*
 * Binds a set of sliders and edits to one hotspot record. Opening copies the record into the
 * controls under a guard flag; after that each edit's slot writes its own field straight back, and
 * the sprite clock picks the animation fields up on its next tick. The record is only borrowed, so
 * it has to be forgotten before it is freed. Showing the pop-up recomputes its size, because the
 * visible groups depend on the hotspot's type.
 */
#include "toolbox/HsConfigWidget.h"

#include "widgets/SliderPopupLabel.h"
#include "core/Config.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "project/Hotspots.h"
#include "toolbox/HotspotClock.h"

#include <QEvent>
#include <QLayout>
#include <QShowEvent>

#include <algorithm>

using namespace kvl;

namespace {

const char* const kLightLink = "#303030";
const char* const kDarkLink = "#d0d0d0";
// The value the repetitions show for "endlessly".
const QString kEndless = QStringLiteral("∞");

} // namespace

HsConfigWidget::HsConfigWidget(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    // Besides building the controls, setupUi connects the on_<object>_<signal> slots by name, so
    // renaming a slot or a control breaks its link without a compile error. The set-up below may
    // already fire them; they do nothing while hotspot is null.
    setupUi(this);
    const auto caption = [](const char* text) { return QCoreApplication::translate("hsConfigPopup", text); };
    const QString percent = QStringLiteral("%");
    transparencyLabel->initPopup(transparencyEdit, caption("Transparenz (regulär):"), 100, 0, percent);
    hoverTransparencyLabel->initPopup(hoverTransparencyEdit, caption("Transparenz (onhover):"), 100, 0, percent);
    frameWidthLabel->initPopup(frameWidthEdit, caption("Frame-Breite:"), 1024, 48, QString());
    frameHeightLabel->initPopup(frameHeightEdit, caption("Frame-Höhe:"), 1024, 48, QString());
    framesLabel->initPopup(framesEdit, caption("Frames:"), 10000, 10, QString());
    // Frame rate and delay: slider in thousandths, steps of 0.1 and 1.
    frameRateLabel->initPopup(frameRateEdit, caption("Bildrate:"), 100, 1.0, 60.0, 24.0, 1000,
                              QStringLiteral(" fps"));
    delayLabel->initPopup(delayEdit, caption("Verzögerung:"), 100, 0.0, 60.0, 0.0, 1000, QStringLiteral(" sek"));
    iterationsLabel->initPopup(iterationsEdit, caption("Wiederholungen:"), 256, 0, QString());
    // Zero means no limit: the clock tests the cycle count only when it is above 0. The sign
    // replaces the number in the label alone, the edit still holds 0.
    connect(iterationsLabel, &SliderPopupLabelInt::valueChanged, this, [this](double value) {
        if (value == 0.0 && iterationsLabel->valueLabel()) iterationsLabel->valueLabel()->setText(kEndless);
    });
    spriteSheetPropertiesBox->hide();
}

void HsConfigWidget::open(hotSpotv3* spot, PanoramaBase* pano, MDIChildWin* win)
{
    hotspot = spot;
    panorama = pano;
    window = win;
    spriteSheetPropertiesBox->hide();
    if (!spot) return;
    // Each setValue below can emit valueChanged; without the flag the slots would write
    // half-loaded values back, for instance a frame rate rounded by its edit.
    updating = true;
    transparencyEdit->setValue(spot->opacity1);
    hoverTransparencyEdit->setValue(spot->opacity2);
    if (spot->type == hsSprite) {
        animationPropertiesBox->show();
        // The record holds the length of a whole cycle, so the rate is derived: 48 frames in 2 s
        // show as 24 fps.
        if (spot->duration > 0.0 && spot->frameCount > 0) frameRateEdit->setValue(spot->frameCount / spot->duration);
        showTimingRows(!spot->mouseOver);
        delayEdit->setValue(spot->delay);
        iterationsEdit->setValue(std::max(0, spot->cycleCount));
        mouseOverAnimBox->setChecked(spot->mouseOver);
        frameWidthEdit->setValue(spot->frameWidth);
        frameHeightEdit->setValue(spot->frameHeight);
        framesEdit->setValue(spot->frameCount);
    } else {
        animationPropertiesBox->hide();
    }
    updating = false;
}

void HsConfigWidget::forget(const hotSpotv3* freed)
{
    if (!freed || freed == hotspot) hotspot = nullptr;
}

void HsConfigWidget::showTimingRows(bool show)
{
    // The clock ignores both the start delay and the cycle limit for a mouse-over animation, so
    // their rows are hidden for one.
    for (QWidget* w : {static_cast<QWidget*>(delayEdit), static_cast<QWidget*>(iterationsEdit),
                       static_cast<QWidget*>(delayLabel), static_cast<QWidget*>(iterationsLabel)})
        w->setVisible(show);
}

void HsConfigWidget::repaintView()
{
    if (window && window->canvas) window->canvas->viewport()->repaint();
}

void HsConfigWidget::on_transparencyEdit_valueChanged(int value)
{
    if (updating || !hotspot || value == hotspot->opacity1) return;
    hotspot->opacity1 = value;
    repaintView();
}

void HsConfigWidget::on_hoverTransparencyEdit_valueChanged(int value)
{
    if (updating || !hotspot) return;
    hotspot->opacity2 = value;
}

void HsConfigWidget::on_frameRateEdit_valueChanged(double value)
{
    if (updating || !hotspot || hotspot->frameCount < 1 || !(value > 0.0)) return;
    // Both fields must change together, since the clock steps by frameTime while open derives the
    // rate from duration. With 48 frames at 24 fps, duration becomes 2 s and frameTime 2 / 48,
    // about 0.042 s.
    hotspot->duration = hotspot->frameCount / value;
    hotspot->frameTime = hotspot->duration / hotspot->frameCount;
}

void HsConfigWidget::on_delayEdit_valueChanged(double value)
{
    if (updating || !hotspot) return;
    // A countdown already running keeps its old length; restartSprite copies the new delay into
    // delayLeft.
    hotspot->delay = value;
}

void HsConfigWidget::on_iterationsEdit_valueChanged(int value)
{
    if (updating || !hotspot) return;
    hotspot->cycleCount = value;
}

void HsConfigWidget::on_mouseOverAnimBox_stateChanged(int state)
{
    if (updating || !hotspot) return;
    hotspot->mouseOver = state == Qt::Checked;
    showTimingRows(!hotspot->mouseOver);
    // Frames and cycles gathered under the old rule would otherwise carry over into the new one.
    if (panorama && hotspot->type == hsSprite) restartSprite(hotspot);
}

void HsConfigWidget::on_updateButton_clicked()
{
    if (!hotspot || !panorama) return;
    // The restart has to come first because it sets currentFrame to 0. At 0 the clock holds a
    // mouse-over sprite until the pointer arrives; starting at 1 lets it run on and stop when it
    // wraps round to the rest frame.
    if (hotspot->type == hsSprite) restartSprite(hotspot);
    // A mouse-over animation plays one cycle without the pointer.
    if (hotspot->mouseOver) hotspot->currentFrame = 1;
}

void HsConfigWidget::updateStyle()
{
    const bool dark = globalConfig.darkTheme;
    // The link colour is embedded in the label text, so the other theme's colour is searched for
    // and swapped. A text already in the right colour has no match and stays as it is, which makes
    // repeated calls harmless.
    const QLatin1String from(dark ? kLightLink : kDarkLink), to(dark ? kDarkLink : kLightLink);
    for (SliderPopupLabelInt* label : {transparencyLabel, hoverTransparencyLabel, frameWidthLabel, frameHeightLabel,
                                       iterationsLabel})
        label->setLinkText(label->linkText().replace(from, to));
    for (SliderPopupLabel* label : {delayLabel, frameRateLabel})
        label->setLinkText(label->linkText().replace(from, to));
}

void HsConfigWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) updateStyle();
    QWidget::changeEvent(event);
}

void HsConfigWidget::showEvent(QShowEvent* event)
{
    // The pop-up shrinks to the groups that are visible.
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (menu) menu->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Sizes are settled from the inside out: the groups, then the pop-up, then the menu around it.
    // The menu is first collapsed to zero so that it does not keep the larger size of an earlier
    // opening.
    for (QWidget* w : {static_cast<QWidget*>(hotspotProperties), generalPropertiesBox,
                       static_cast<QWidget*>(animationPropertiesBox), static_cast<QWidget*>(spriteSheetPropertiesBox)})
        w->adjustSize();
    adjustSize();
    if (menu) {
        menu->resize(0, 0);
        menu->adjustSize();
    }
    QWidget::showEvent(event);
}
