#include "dialogs/ProgressDialog.h"

#include "dialogs/DialogShellServices.h"
#include "dialogs/Progress.h"
#include "ui_ProgressDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::ProgressDialog)
{
    ui->setupUi(this);
    shellDpiScale(this);
}

ProgressDialog::~ProgressDialog() = default;

QProgressBar* ProgressDialog::progressBar() const { return ui->progressBar; }

QPushButton* ProgressDialog::cancelButton() const { return ui->cancelButton; }

QLabel* ProgressDialog::statusLabel() const { return ui->statusLabel; }

void ProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape never rejects the window: it is Cancel while Cancel may be
    // pressed, and nothing otherwise.
    if (event->key() == Qt::Key_Escape) {
        if (ui->cancelButton->isEnabled())
            on_cancelButton_clicked();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProgressDialog::showEvent(QShowEvent* event) { QDialog::showEvent(event); }

// The window's own close button while the operation runs is Cancel too:
// hiding the window would leave the operation running without its modal
// guard and without event processing. Only the facade closes it for good.
void ProgressDialog::closeEvent(QCloseEvent* event)
{
    if (Progress::dialog() != this) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    askToCancel();
}

void ProgressDialog::on_cancelButton_clicked() { askToCancel(); }

bool ProgressDialog::askToCancel()
{
    if (Progress::Canceled) return true;
    if (!ui->cancelButton->isEnabled()) return false;
    if (Progress::Type != 1) {
        // The question runs its own event loop; the operation may end and
        // close this window meanwhile.
        const QPointer<ProgressDialog> self(this);
        // A render into a file keeps the stitch: only the render stops, and
        // the file is not written.
        const QString question =
            Progress::Type == Progress::kRenderIntoFile
                ? QCoreApplication::translate("QObject",
                                              "Bei Abbruch wird nur die Berechnung in die Datei beendet: die Datei "
                                              "wird nicht geschrieben, eine frühere Datei dieses Namens bleibt "
                                              "unverändert. Das zusammengesetzte Panorama bleibt erhalten.\n"
                                              "Wirklich abbrechen?")
                : QCoreApplication::translate("QObject", "Bei Abbruch werden die Einzelbilder wiederhergestellt.\n"
                                                         "Alle Berechnungen am Panorama gehen verloren!\n"
                                                         "Wirklich abbrechen?");
        const QMessageBox::StandardButton answer =
            QMessageBox::warning(this, QCoreApplication::translate("QObject", "Hinweis"), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (!self || answer != QMessageBox::Yes)
            return false;
    }
    Progress::Canceled = true;
    Progress::setStatusMsg(QCoreApplication::translate("QObject", "Vorgang wird abgebrochen").toStdWString().c_str());
    ui->cancelButton->setEnabled(false);
    return true;
}
