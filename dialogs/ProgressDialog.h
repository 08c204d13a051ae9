// The one progress window of the application: a bar, a status line and a
// Cancel button whose answer sets the flag that long computations poll.
// Owned and driven by the progress facade (Progress.h); GUI thread only.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ProgressDialog;
}
class QLabel;
class QProgressBar;
class QPushButton;

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent);
    ~ProgressDialog() override;

    QProgressBar* progressBar() const;
    QPushButton* cancelButton() const;
    QLabel* statusLabel() const;
    // What Cancel does: asks (unless the progress type cancels at once) and
    // on Yes sets the flag the running operation polls. True when the
    // operation is now being cancelled; false while Cancel is off.
    bool askToCancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_cancelButton_clicked();

private:
    std::unique_ptr<Ui::ProgressDialog> ui;
};
