// The frameless start-up picture: the logo, the product name with its
// version, what the program does, the libraries it uses and an Ok button;
// no outside address. One instance for the whole run, a child of the main window, which
// runs it modally at start-up; it closes by itself 1.5 s after every show,
// or on Ok or a left click on the picture or its texts. GUI thread only.
#pragma once

#include "ui_SplashDialog.h"

#include <QDialog>

class QTimer;

class SplashDialog : public QDialog, private Ui::SplashDialog {
    Q_OBJECT
public:
    explicit SplashDialog(QWidget* parent);
    ~SplashDialog() override;

    // The window's own auto-close event, posted to itself when it is shown.
    static constexpr int kAutoCloseEvent = 1777;
    static constexpr int kAutoCloseDelayMs = 1500;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_Button1_clicked();

private:
    QTimer* closeTimer;
};
