// HsConfigWidget: the hotspot panel's pop-up with the display properties of
// the selected picture hotspot: its transparency, its transparency under
// the pointer, and for an animated hotspot the frame rate, start delay,
// repetitions, the mouse-over switch and a restart. Every change goes
// straight into the hotspot record; the panel's Cancel undoes them. The
// panel creates it once and re-targets it at each opening (open); it forgets
// its hotspot when the panel frees that hotspot (forget). GUI thread only;
// nothing fails: without a hotspot the slots do nothing.
#pragma once

#include <QWidget>

#include "ui_HsConfigWidget.h"

class MDIChildWin;
class PopupMenu;

namespace kvl {
class PanoramaBase;
class hotSpotv3;
}

class HsConfigWidget : public QWidget, public Ui::hsConfigPopup {
    Q_OBJECT
public:
    explicit HsConfigWidget(QWidget* parent);

    // Fills the controls from hotspot (writing nothing back) and remembers
    // it with its panorama and window.
    void open(kvl::hotSpotv3* hotspot, kvl::PanoramaBase* panorama, MDIChildWin* window);
    // Drops the remembered hotspot when it is the one given (null: any).
    void forget(const kvl::hotSpotv3* freed = nullptr);
    void updateStyle();

    kvl::hotSpotv3* hotspot = nullptr;
    kvl::PanoramaBase* panorama = nullptr;
    MDIChildWin* window = nullptr;
    bool updating = false;
    // The menu that shows the pop-up (set by the panel), resized with it.
    PopupMenu* menu = nullptr;

public slots:
    void on_transparencyEdit_valueChanged(int value);
    void on_hoverTransparencyEdit_valueChanged(int value);
    void on_frameRateEdit_valueChanged(double value);
    void on_delayEdit_valueChanged(double value);
    void on_iterationsEdit_valueChanged(int value);
    void on_mouseOverAnimBox_stateChanged(int state);
    void on_updateButton_clicked();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showTimingRows(bool show);
    void repaintView();
};
