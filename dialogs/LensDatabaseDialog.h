// "Objektiv-Datenbank": the stored lenses of "lensdb.dat" and the lens
// parameters dialog's current values as a possible new entry. Saving and
// deleting rewrite the file at once; Load (or a double click) hands one
// stored entry back. Reached only through run(), from the lens parameters
// dialog. GUI thread only; file failures are silent (see LensDatabaseFile).
#pragma once

#include "dialogs/LensDBEntry.h"
#include "ui_LensDatabaseDialog.h"

#include <QDialog>

#include <vector>

class QListWidgetItem;

class LensDatabaseDialog : public QDialog, public Ui::LensDatabaseDialog {
    Q_OBJECT
public:
    LensDatabaseDialog(QWidget* parent, const lensDBEntry& current);
    ~LensDatabaseDialog() override;

    // Runs the database over parent with current as the new entry; true
    // with the stored entry the user loaded in chosen.
    static bool run(QWidget* parent, const lensDBEntry& current, lensDBEntry& chosen);

    // Brings the buttons, the list (when rebuildList) and the summary up to
    // date.
    void formUpdate(bool rebuildList);
    // Rewrites the file from entries; false when it failed.
    bool writeDB();

    std::vector<lensDBEntry> entries;
    lensDBEntry newEntry;
    int selectedIndex = -1;
    bool updating = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_closeButton_clicked();
    void on_loadButton_clicked();
    void on_saveButton_clicked();
    void on_deleteButton_clicked();
    void on_settingsList_itemDoubleClicked(QListWidgetItem* item);
    void on_settingName_textEdited(const QString& text);
    void on_settingsList_currentRowChanged(int currentRow);
};
