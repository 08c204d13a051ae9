/*
 * Fills a list from the preset files on disk and keeps the OK and delete buttons in step with
 * whether a row is chosen. The folder is the only store: the list is read anew at each show and
 * after each deletion, and nothing else is remembered. A double click, caught by an event filter
 * on the list's viewport, counts as OK.
 */
#include "dialogs/FocalSettingsDialog.h"

#include "core/Config.h"
#include "dialogs/DialogShellServices.h"
#include "imageio/FileRemoval.h"
#include "widgets/PlainMessageBox.h"

#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include <cwchar>
#include <vector>

namespace {

// Joined without a separator, so AppDataDir has to end in one.
QString presetFolder() { return QString::fromStdWString(AppDataDir) + QStringLiteral("focalSettings"); }

} // namespace

FocalSettingsDialog::FocalSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool);
    settings->viewport()->installEventFilter(this);
    shellDpiScale(this);
}

FocalSettingsDialog::~FocalSettingsDialog() { settings->viewport()->removeEventFilter(this); }

void FocalSettingsDialog::showEvent(QShowEvent* event)
{
    UpdateList();
    QDialog::showEvent(event);
}

bool FocalSettingsDialog::eventFilter(QObject* object, QEvent* event)
{
    // The filter sees double clicks on the empty part of the list too, so the dialog can be
    // accepted with no row chosen.
    if (object == settings->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        accept();
        return true;
    }
    return QDialog::eventFilter(object, event);
}

void FocalSettingsDialog::UpdateList()
{
    settings->clear();
    // Listed without changing the process's current folder.
    const QDir folder(presetFolder());
    if (folder.exists()) {
        const QStringList names = folder.entryList({QStringLiteral("*.iniq")}, QDir::Files,
                                                   QDir::Name | QDir::IgnoreCase);
        // Cuts off the five characters of ".iniq"; on_deleteButton_clicked adds them again to get
        // back to the file.
        for (const QString& name : names)
            settings->addItem(name.left(name.size() - 5));
    }
    settings->setCurrentRow(-1);
    // Called directly because the list signals only a change of row: if the row was already -1,
    // the buttons would otherwise keep their old state.
    on_settings_currentRowChanged(-1);
}

void FocalSettingsDialog::on_settings_currentRowChanged(int row)
{
    const bool selected = row >= 0;
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(selected);
    deleteButton->setEnabled(selected);
}

void FocalSettingsDialog::on_deleteButton_clicked()
{
    QListWidgetItem* item = settings->currentItem();
    if (settings->currentRow() < 0 || !item)
        return;
    const std::wstring name = item->text().toStdWString();
    std::vector<wchar_t> text(256, L'\0');
    std::swprintf(text.data(), text.size(), QObject::tr("Möchten Sie \"%ls\" wirklich löschen?").toStdWString().c_str(),
                  name.c_str());
    if (PlainMessageBox::question(this, QObject::tr("Löschen?"), QString::fromWCharArray(text.data()),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    const std::wstring path = (presetFolder() + QLatin1Char('/')).toStdWString() + name + L".iniq";
    kvl::tDeleteFileW(path.c_str());
    // Reading the folder again, rather than removing the row, keeps the list true to the disk
    // whether or not the deletion worked. It also clears the selection.
    UpdateList();
}
