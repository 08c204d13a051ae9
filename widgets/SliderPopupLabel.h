// Clickable labels that pop up a slider bound to a spin box: one for
// decimal values (slider in thousandths), one for integers. The pop-up
// forwards mouse moves to the active project view underneath, so the view
// keeps reacting while the slider is open. GUI thread only.
#pragma once

#include <QLabel>
#include <QMenu>

class QAbstractScrollArea;
class QDoubleSpinBox;
class QSlider;
class QSpinBox;

// A menu that passes mouse moves over a view widget on to a receiver.
class PopupMenu : public QMenu {
    Q_OBJECT

public:
    explicit PopupMenu(QWidget* parent = nullptr) : QMenu(parent) {}
    QWidget* viewWidget = nullptr; // the active canvas's viewport
    QWidget* receiver = nullptr;   // that canvas

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Milliseconds of the system clock, as the labels time presses and closings.
qint64 popupClockMs();

// What the pop-ups need of the main window: the canvas of the active
// project window, whose viewport they pass mouse moves on to. The program
// installs it once at start-up.
class ActiveCanvasSource {
public:
    virtual ~ActiveCanvasSource() = default;
    // The active project window's view canvas; null without one.
    virtual QAbstractScrollArea* activeCanvas() = 0;
};
void installActiveCanvasSource(ActiveCanvasSource* source);
ActiveCanvasSource* installedActiveCanvasSource();

// The pointers the pop-up forwards to (the active project window's canvas
// viewport and canvas); both null without a project window. False, with a
// warning, while no source is installed.
bool activeCanvasForPopup(QWidget*& viewport, QWidget*& canvas);

class SliderPopupLabel : public QLabel {
    Q_OBJECT

public:
    explicit SliderPopupLabel(QWidget* parent = nullptr);
    void initPopup(QDoubleSpinBox* spin, const QString& disabledText, int singleStep, double minimum,
                   double maximum, double start, int pageStep, const QString& suffix, int unused = 0);
    // Replaces the link text shown while enabled (a theme's link colour).
    void setLinkText(const QString& text);
    QString linkText() const { return enabledText_; }
    // The unit shown after the pop-up's value.
    void setSuffix(const QString& suffix) { suffix_ = suffix; }

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }
    PopupMenu* popup() const { return menu_; }

signals:
    void valueChanged(double value);

public slots:
    void setValue(double value);
    void sValueChanged(int value);
    void labelLinkActivated(const QString& link);
    void aboutToHide();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString enabledText_, disabledText_, suffix_;
    PopupMenu* menu_ = nullptr;
    qint64 closedAt_ = 0, pressedAt_ = 0;
    QDoubleSpinBox* spin_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};

class SliderPopupLabelInt : public QLabel {
    Q_OBJECT

public:
    explicit SliderPopupLabelInt(QWidget* parent = nullptr);
    void initPopup(QSpinBox* spin, const QString& disabledText, int maximum, int start, const QString& suffix,
                   int = 0, int = 0, int = 0, int = 0);
    // Replaces the link text shown while enabled (a theme's link colour).
    void setLinkText(const QString& text);
    QString linkText() const { return enabledText_; }

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }
    PopupMenu* popup() const { return menu_; }

signals:
    void valueChanged(double value);

public slots:
    void setValue(int value);
    void sValueChanged(int value);
    void labelLinkActivated(const QString& link);
    void aboutToHide();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString enabledText_, disabledText_, suffix_;
    PopupMenu* menu_ = nullptr;
    qint64 closedAt_ = 0, pressedAt_ = 0;
    QSpinBox* spin_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};

// A menu that shows its active action's tool tip.
class TooltipMenu : public QMenu {
    Q_OBJECT

public:
    explicit TooltipMenu(QWidget* parent = nullptr) : QMenu(parent) {}
    bool event(QEvent* event) override;
};
