// A file dialog that opens in the folder it was given, even when the toolkit
// would rather show the one it remembers. Used by the open dialogs for one
// existing file and by the import of several files. GUI thread only; a
// cancelled choice is a null string, not an error.
#pragma once

#include <QFileDialog>

class TFileDialog : public QFileDialog {
    Q_OBJECT

public:
    TFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);

    // One existing file, or a null string when the user cancels. The name
    // filter chosen is stored back through selectedFilter (when given); a
    // non-empty one is preselected.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter, QString* selectedFilter);

    // Lets the detail view's size, type and date columns take their texts'
    // width (for the toolkit's own dialog; a native one is left alone).
    static void fitDetailColumns(QFileDialog* dialog);

    QString startFolder;

protected:
    void showEvent(QShowEvent* event) override;
};
