#include "widgets/TFileDialog.h"

#include <QHeaderView>
#include <QTreeView>

TFileDialog::TFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
    : QFileDialog(parent, caption, directory, filter), startFolder(directory)
{
}

void TFileDialog::showEvent(QShowEvent* event)
{
    setDirectory(startFolder);
    fitDetailColumns(this);
    QFileDialog::showEvent(event);
}

void TFileDialog::fitDetailColumns(QFileDialog* dialog)
{
    // The toolkit's own dialog gives size, type and date a fixed width that
    // cuts "319,5 KiB" and longer dates; they take their texts' width, the
    // name the rest of the view (no sideways scrolling to reach the date).
    QTreeView* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QString TFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                     const QString& filter, QString* selectedFilter)
{
    TFileDialog dialog(parent, caption, directory, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
