// ToolboxBase: one panel of the tool box. A panel is not a widget: it owns a
// page widget (a child of the tool box, shown in its panel area) and receives
// the tool box's calls when it is shown, hidden, refreshed or confirmed. It
// reads everything it shows from the project handed to formUpdate or from the
// active document window at that moment and keeps no pointer to the project
// between calls. The tool box creates and deletes its panels. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class MDIChildWin;
class QWidget;
class ToolboxDialog;

namespace kvl {
class PanoramaProject;
}

// A translated status format ("Bild %d und %d:") filled in its Latin-1 form,
// as the panels' status lines are built; at most 511 characters. A format
// with other conversions than %d is not filled (its numbers are appended).
QString latin1Format(const QString& format, int first, int second = 0);

// The number (from 1) of the right photo of the project's overlap s: s + 2,
// but 1 for the closing pair of a closed row, whose right image is a copy of
// the first photo that the user never numbered.
int rightPhotoNumber(const kvl::PanoramaProject& project, int s);

class ToolboxBase : public QObject {
    Q_OBJECT
public:
    explicit ToolboxBase(ToolboxDialog* owner) : toolbox(owner) {}

    ToolboxDialog* const toolbox;

public slots:
    virtual void updateStyle() {}
    virtual QWidget* getWidget() = 0;
    // Re-runs the tool box's FormUpdate, and with it this panel's formUpdate.
    virtual void parentFormUpdate();
    virtual void formUpdate(kvl::PanoramaProject* project) = 0;
    virtual void onShow() {}
    virtual void onHide() {}
    virtual void onInit() {}
    virtual void okClicked(MDIChildWin* window) { (void)window; }
    virtual void readyClicked() {}
    virtual void resetClicked(MDIChildWin* window) { (void)window; }
    virtual void cancelClicked(MDIChildWin* window) { (void)window; }
    virtual void setOverlap(int index, bool scroll)
    {
        (void)index;
        (void)scroll;
    }
};
