/*
 * Gives a label with a link a pop-up slider coupled to a spin box, once for decimals and once for
 * integers. A click on the link copies the spin box value into the slider and opens the menu; each
 * slider change then goes to the value label, the spin box and the valueChanged signal. Time
 * stamps of the press and of the menu's closing keep one click from closing and reopening it.
 * initPopup has to run first, since it builds the slider the other methods test for.
 */
#include "widgets/SliderPopupLabel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolTip>
#include <QWidgetAction>

#include <cmath>

namespace {

// A press and a closing closer than this belong to one click.
constexpr qint64 kReopenGuardMs = 100;

// The difference is taken without sign, so either stamp may come first: closed at 5000 and pressed
// at 5040 is one click, pressed at 5100 is a new one.
bool oneClick(qint64 pressedAt, qint64 closedAt) { return std::llabs(pressedAt - closedAt) < kReopenGuardMs; }

// Returns the slider and hands back the menu and value label through the references. The label
// parents the menu and the action, and the action takes over the container, so nothing needs
// deleting by hand.
QSlider* buildPopup(QLabel* label, PopupMenu*& menu, QLabel*& valueLabel, const QString& widest)
{
    auto* container = new QWidget(label);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* slider = new QSlider(Qt::Horizontal, container);
    slider->setMinimumWidth(360);
    valueLabel = new QLabel(container);
    valueLabel->setAlignment(Qt::AlignCenter);
    valueLabel->setText(widest);
    // Reserving the width of the widest text keeps the slider from changing length as digits come
    // and go.
    valueLabel->setMinimumWidth(valueLabel->sizeHint().width());
    layout->addWidget(slider);
    layout->addWidget(valueLabel);
    auto* action = new QWidgetAction(label);
    action->setDefaultWidget(container);
    menu = new PopupMenu(label);
    menu->addAction(action);
    return slider;
}

} // namespace

qint64 popupClockMs() { return QDateTime::currentMSecsSinceEpoch(); }

namespace {
// Not owned: whoever installs a source must keep it alive, or install null before it goes.
ActiveCanvasSource* canvasSource = nullptr;
}

void installActiveCanvasSource(ActiveCanvasSource* source) { canvasSource = source; }
ActiveCanvasSource* installedActiveCanvasSource() { return canvasSource; }

// True means a source is installed, not that a canvas is active: both pointers are still null when
// the source has none. They are cleared first so that no canvas from an earlier opening remains.
bool activeCanvasForPopup(QWidget*& viewport, QWidget*& canvas)
{
    viewport = nullptr;
    canvas = nullptr;
    if (!canvasSource) {
        qWarning("the slider pop-up has no source of the active canvas; mouse moves stay with the pop-up");
        return false;
    }
    if (QAbstractScrollArea* area = canvasSource->activeCanvas()) {
        viewport = area->viewport();
        canvas = area;
    }
    return true;
}

void PopupMenu::mouseMoveEvent(QMouseEvent* event)
{
    // An open menu receives the mouse moves itself, so those over the canvas viewport are passed
    // on, with the position converted to the receiver's coordinates.
    if (viewWidget && receiver && QApplication::widgetAt(event->globalPos()) == viewWidget) {
        QMouseEvent moved(QEvent::MouseMove, receiver->mapFromGlobal(event->globalPos()), event->globalPos(),
                          event->button(), event->buttons(), event->modifiers());
        QApplication::sendEvent(receiver, &moved);
    }
    QMenu::mouseMoveEvent(event);
}

bool TooltipMenu::event(QEvent* event)
{
    // Any event other than a tool tip request over an active action hides the tip.
    if (event->type() == QEvent::ToolTip && activeAction()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), activeAction()->toolTip());
    } else {
        QToolTip::hideText();
    }
    return QMenu::event(event);
}

// ---------------------------------------------------------------- decimal

SliderPopupLabel::SliderPopupLabel(QWidget* parent) : QLabel(parent) {}

// The label must already carry its link text, as the current text is kept as the enabled one.
void SliderPopupLabel::initPopup(QDoubleSpinBox* spin, const QString& disabledText, int singleStep, double minimum,
                                 double maximum, double start, int pageStep, const QString& suffix, int)
{
    spin_ = spin;
    enabledText_ = text();
    disabledText_ = disabledText;
    suffix_ = suffix;
    slider_ = buildPopup(this, menu_, valueLabel_, QStringLiteral("%L1%2").arg(999.999, 0, 'f', 3).arg(suffix));
    // The slider counts thousandths: 0.5 to 2.25 becomes 500 to 2250. Both steps are in the same
    // unit, so a step of 10 moves by 0.01.
    slider_->setRange(int(std::trunc(minimum * 1000)), int(std::trunc(maximum * 1000)));
    slider_->setPageStep(pageStep);
    slider_->setSingleStep(singleStep);
    slider_->setValue(int(std::trunc(start * 1000)));
    // Connected after the start value is set, so setting up neither changes the spin box nor emits
    // valueChanged.
    connect(slider_, &QSlider::valueChanged, this, &SliderPopupLabel::sValueChanged);
    connect(this, &QLabel::linkActivated, this, &SliderPopupLabel::labelLinkActivated);
    connect(menu_, &QMenu::aboutToHide, this, &SliderPopupLabel::aboutToHide);
    setText(isEnabled() ? enabledText_ : disabledText_);
}

void SliderPopupLabel::setLinkText(const QString& text)
{
    // While disabled the new text is only stored; changeEvent shows it on enabling.
    enabledText_ = text;
    if (isEnabled()) setText(text);
}

void SliderPopupLabel::setValue(double value)
{
    // The slider clamps to its range and signals only a real change, so repeating a value emits
    // nothing.
    if (slider_) slider_->setValue(int(value * 1000));
}

void SliderPopupLabel::sValueChanged(int value)
{
    // Position 1250 gives 1.25, shown with three decimals. The signal goes last, when the value
    // label and spin box are already up to date.
    const double d = value / 1000.0;
    valueLabel_->setText(QStringLiteral("%L1%2").arg(d, 0, 'f', 3).arg(suffix_));
    if (spin_) spin_->setValue(d);
    emit valueChanged(d);
}

void SliderPopupLabel::labelLinkActivated(const QString&)
{
    if (!slider_) return;
    if (spin_) slider_->setValue(int(spin_->value() * 1000));
    // Called directly because the slider stays silent when its position has not changed, and the
    // value label would keep its old text.
    sValueChanged(slider_->value());
    // Clicking the link while the menu is open closes it with the press; without this test the
    // same click would open it again.
    if (oneClick(pressedAt_, closedAt_)) return;
    if (menu_ && spin_) {
        // The result can be ignored: with null pointers the menu merely forwards no moves.
        activeCanvasForPopup(menu_->viewWidget, menu_->receiver);
        menu_->popup(spin_->mapToGlobal(QPoint(0, 0)));
        // popup() returns at once, so the focus moves while the menu is open and the keys work the
        // slider.
        slider_->setFocus(Qt::OtherFocusReason);
    }
}

void SliderPopupLabel::aboutToHide() { closedAt_ = popupClockMs(); }

void SliderPopupLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    pressedAt_ = popupClockMs();
}

void SliderPopupLabel::changeEvent(QEvent* event)
{
    // Before initPopup the stored texts are not filled, and setting one would wipe the label.
    if ((event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) && slider_)
        setText(isEnabled() ? enabledText_ : disabledText_);
    QLabel::changeEvent(event);
}

// ---------------------------------------------------------------- integer

SliderPopupLabelInt::SliderPopupLabelInt(QWidget* parent) : QLabel(parent) {}

// Here one slider position is one unit, from 0 up to maximum, with fixed steps; the four unnamed
// arguments have no effect.
void SliderPopupLabelInt::initPopup(QSpinBox* spin, const QString& disabledText, int maximum, int start,
                                    const QString& suffix, int, int, int, int)
{
    spin_ = spin;
    enabledText_ = text();
    disabledText_ = disabledText;
    suffix_ = suffix;
    slider_ = buildPopup(this, menu_, valueLabel_, QStringLiteral("%L1%2").arg(19999, 0, 10).arg(suffix));
    slider_->setRange(0, maximum);
    slider_->setPageStep(10);
    slider_->setSingleStep(1);
    // A start beyond the range is clamped: 150 with a maximum of 100 gives 100.
    slider_->setValue(start);
    connect(slider_, &QSlider::valueChanged, this, &SliderPopupLabelInt::sValueChanged);
    connect(this, &QLabel::linkActivated, this, &SliderPopupLabelInt::labelLinkActivated);
    connect(menu_, &QMenu::aboutToHide, this, &SliderPopupLabelInt::aboutToHide);
    setText(isEnabled() ? enabledText_ : disabledText_);
}

void SliderPopupLabelInt::setLinkText(const QString& text)
{
    enabledText_ = text;
    if (isEnabled()) setText(text);
}

void SliderPopupLabelInt::setValue(int value)
{
    if (slider_) slider_->setValue(value);
}

void SliderPopupLabelInt::sValueChanged(int value)
{
    valueLabel_->setText(QStringLiteral("%L1%2").arg(value, 0, 10).arg(suffix_));
    if (spin_) spin_->setValue(value);
    // The signal carries a double here too, so 7 goes out as 7.0.
    emit valueChanged(double(value));
}

void SliderPopupLabelInt::labelLinkActivated(const QString&)
{
    if (!slider_) return;
    // Same order as in the decimal label, without the factor 1000: synchronise, refresh, then
    // decide whether to open.
    if (spin_) slider_->setValue(spin_->value());
    sValueChanged(slider_->value());
    if (oneClick(pressedAt_, closedAt_)) return;
    if (menu_ && spin_) {
        activeCanvasForPopup(menu_->viewWidget, menu_->receiver);
        menu_->popup(spin_->mapToGlobal(QPoint(0, 0)));
        slider_->setFocus(Qt::OtherFocusReason);
    }
}

void SliderPopupLabelInt::aboutToHide() { closedAt_ = popupClockMs(); }

void SliderPopupLabelInt::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    pressedAt_ = popupClockMs();
}

void SliderPopupLabelInt::changeEvent(QEvent* event)
{
    // Enabling or disabling swaps the two stored texts, once initPopup has filled them.
    if ((event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) && slider_)
        setText(isEnabled() ? enabledText_ : disabledText_);
    QLabel::changeEvent(event);
}
