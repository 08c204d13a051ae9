// The start window of a new, empty project window: the user picks a task
// (single-row panorama, document, panorama import, open a project). The
// dialog does none of them; a choice posts the task's event to the main
// window (MainWindowEvents.h), records whether the dialog is to appear
// again (ShowProjectDialog) and closes. The task buttons stay disarmed for
// a moment after every show so that a click or key meant for the window
// before does not choose. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ProjectTypeDialog;
}
class QTimer;

class ProjectTypeDialog : public QDialog {
    Q_OBJECT
public:
    // receiver gets the chosen task's event; null means the parent (the
    // main window, which creates the dialog).
    explicit ProjectTypeDialog(QWidget* parent, QObject* receiver = nullptr);
    ~ProjectTypeDialog() override;

    // How long the buttons stay disarmed after a show.
    static constexpr int kArmDelayMs = 300;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the description of task button index (0 to 3) in the heading.
    void enterButton(int index);
    void leaveButton(int index);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onTimer();
    void on_singleRowButton_clicked();
    void on_documentButton_clicked();
    void on_importPanoImageButton_clicked();
    void on_projectButton_clicked();

private:
    void choose(int eventType);
    int buttonIndex(QObject* object) const;
    void setTaskControlsEnabled(bool enabled);

    std::unique_ptr<Ui::ProjectTypeDialog> ui;
    QTimer* buttonTimer = nullptr;
    bool buttonsReady = false;
    bool taskChosen = false;
    QObject* receiver;
};
