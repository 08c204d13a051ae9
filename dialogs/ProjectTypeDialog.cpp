/*
 * Drives the task picker with two flags. showEvent disables the four task buttons and the checkbox
 * and starts a timer; onTimer sets buttonsReady and enables them again. A click slot passes its
 * event number to choose, which posts it to the receiver, sets taskChosen and closes the dialog.
 * In the meantime the event filter on the buttons turns Enter and Leave into the description text.
 * After a choice the hover texts stay as they are.
 */
#include "dialogs/ProjectTypeDialog.h"

#include "core/Config.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/MainWindowEvents.h"
#include "ui_ProjectTypeDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QTimer>

namespace {

// Entry i belongs to button i of buttonIndex, so both orders must change together. The macro only
// marks the texts for translation; enterButton looks them up at hover time under the same
// "QObject" context.
const char* const kTaskDescriptions[] = {
    QT_TRANSLATE_NOOP("QObject", "Fügt Bilder zu einem klassischen, einreihigen Teil- oder 360°-Rundum-Panorama zusammen."),
    QT_TRANSLATE_NOOP("QObject", "Eine Reihe von Teilbildern eines Dokuments zusammenfügen. Dient z.B. dem Zusammenfügen "
                                 "von gescannten Kartenteilen."),
    QT_TRANSLATE_NOOP("QObject", "Ein bestehendes Panoramabild importieren - zur weiteren Bearbeitung oder zur Ausgabe "
                                 "z.B. als interaktives Panorama."),
    QT_TRANSLATE_NOOP("QObject", "Ein bestehendes Zentrel-Projekt öffnen und bearbeiten oder ausgeben."),
};

} // namespace

// With receiver and parent both null, choose posts nothing but still closes the dialog.
ProjectTypeDialog::ProjectTypeDialog(QWidget* parent, QObject* receiver)
    : QDialog(parent), ui(new Ui::ProjectTypeDialog), receiver(receiver ? receiver : parent)
{
    initDialogResources();
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    shellSetIcon(ui->singleRowButton, QStringLiteral(":/projectWizard/inkscape/singlerow_small.png"));
    shellSetIcon(ui->documentButton, QStringLiteral(":/projectWizard/inkscape/dokument_small.png"));
    shellSetIcon(ui->importPanoImageButton, QStringLiteral(":/projectWizard/inkscape/import_pano_small.png"));
    shellSetIcon(ui->projectButton, QStringLiteral(":/projectWizard/inkscape/importproject_small.png"));
    buttonTimer = nullptr;
    // A disabled button ignores its shortcut, so the keys 1 to 4 are held back by the arming delay
    // just like clicks.
    ui->singleRowButton->setShortcut(QKeySequence(QStringLiteral("1"), QKeySequence::NativeText));
    ui->documentButton->setShortcut(QKeySequence(QStringLiteral("2"), QKeySequence::NativeText));
    ui->importPanoImageButton->setShortcut(QKeySequence(QStringLiteral("3"), QKeySequence::NativeText));
    ui->projectButton->setShortcut(QKeySequence(QStringLiteral("4"), QKeySequence::NativeText));
    setWindowTitle(QStringLiteral("Zentrel 3.6.7"));
    shellDpiScale(this);
    shellAddDropShadow(ui->headLabel2);
    shellAddDropShadow(ui->Desc);
    buttonsReady = false;
    taskChosen = false;
    for (QWidget* button : {ui->singleRowButton, ui->documentButton, ui->importPanoImageButton, ui->projectButton})
        button->installEventFilter(this);
}

ProjectTypeDialog::~ProjectTypeDialog() = default;

void ProjectTypeDialog::showEvent(QShowEvent* event)
{
    // Every showing starts disarmed, also a second one of the same dialog.
    if (!taskChosen) {
        buttonsReady = false;
        setTaskControlsEnabled(false);
    }
    // A timer left from an earlier show would arm the buttons too soon; a new one gives this show
    // the full delay. Deleting null is harmless.
    delete buttonTimer;
    buttonTimer = new QTimer(this);
    connect(buttonTimer, &QTimer::timeout, this, &ProjectTypeDialog::onTimer);
    buttonTimer->start(kArmDelayMs);
    activateWindow();
    QDialog::showEvent(event);
}

void ProjectTypeDialog::onTimer()
{
    if (taskChosen)
        return;
    // The timer repeats, so it is stopped. It is also the sender of the running signal, hence
    // deleteLater; the null keeps showEvent from deleting it a second time.
    if (buttonTimer) {
        buttonTimer->stop();
        buttonTimer->deleteLater();
        buttonTimer = nullptr;
    }
    buttonsReady = true;
    setTaskControlsEnabled(true);
}

void ProjectTypeDialog::setTaskControlsEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->singleRowButton), static_cast<QWidget*>(ui->documentButton),
                       static_cast<QWidget*>(ui->importPanoImageButton), static_cast<QWidget*>(ui->projectButton),
                       static_cast<QWidget*>(ui->dontShowBox)})
        w->setEnabled(enabled);
}

int ProjectTypeDialog::buttonIndex(QObject* object) const
{
    const QObject* buttons[] = {ui->singleRowButton, ui->documentButton, ui->importPanoImageButton, ui->projectButton};
    for (int i = 0; i < 4; ++i)
        if (object == buttons[i])
            return i;
    return -1;
}

bool ProjectTypeDialog::eventFilter(QObject* watched, QEvent* event)
{
    const int index = buttonIndex(watched);
    if (!taskChosen && index >= 0) {
        if (event->type() == QEvent::Enter) {
            enterButton(index);
            // False lets the button receive the event too and keep its own hover look.
            return false;
        }
        if (event->type() == QEvent::Leave) {
            leaveButton(index);
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ProjectTypeDialog::enterButton(int index)
{
    if (taskChosen)
        return;
    if (index >= 0 && index < 4)
        ui->Desc->setText(QCoreApplication::translate("QObject", kTaskDescriptions[index]));
    else
        ui->Desc->setText(QString());
}

void ProjectTypeDialog::leaveButton(int)
{
    if (!taskChosen)
        ui->Desc->setText(QString());
}

void ProjectTypeDialog::choose(int eventType)
{
    if (!buttonsReady)
        return;
    // The event is only queued and Qt takes ownership of it; the receiver handles it from the
    // event loop, not inside this click.
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(eventType)), Qt::NormalEventPriority);
    taskChosen = true;
    // Stored on a choice only: closing by the title bar leaves the setting unchanged.
    kvl::globalConfig.showProjectDialog = !ui->dontShowBox->isChecked();
    close();
}

// setupUi connects these slots by name, so renaming a slot or its button cuts the connection
// without a compile error.
void ProjectTypeDialog::on_singleRowButton_clicked() { choose(mainevents::SetSingleRowKindEvent); }

void ProjectTypeDialog::on_documentButton_clicked() { choose(mainevents::SetDocumentKindEvent); }

void ProjectTypeDialog::on_importPanoImageButton_clicked() { choose(mainevents::ImportPanoImageEvent); }

void ProjectTypeDialog::on_projectButton_clicked() { choose(mainevents::OpenProjectDialogEvent); }
