/*
 * Works on a list of lenses read once in the constructor and written back whole after a save or
 * delete. selectedIndex carries the state: a row number means that stored entry is shown and can
 * be loaded or deleted, -1 means newEntry is shown and may be saved. The handlers change entries,
 * newEntry or selectedIndex and then call formUpdate, which derives the buttons, the list and the
 * summary from them. Accepting the dialog leaves selectedIndex for run() to pick the entry to copy
 * out.
 */
#include "dialogs/LensDatabaseDialog.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/LensDatabaseFile.h"

#include <QEvent>
#include <QMessageBox>

#include <algorithm>

namespace {

QString fixed4(double v) { return QString::asprintf("%.4f", v); }

} // namespace

LensDatabaseDialog::LensDatabaseDialog(QWidget* parent, const lensDBEntry& current)
    : QDialog(parent), newEntry(current)
{
    // Also connects the on_<widget>_<signal> slots by name; renaming a widget or slot on one side
    // drops its connection without a build error.
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint);
    shellDpiScale(this);
    entries = readLensDatabase(lensDatabasePath());
    // Focus-in has no signal of its own on a line edit, hence the filter. It can trigger
    // formUpdate, which needs the widgets and entries in place.
    settingName->installEventFilter(this);
}

LensDatabaseDialog::~LensDatabaseDialog() { settingName->removeEventFilter(this); }

bool LensDatabaseDialog::run(QWidget* parent, const lensDBEntry& current, lensDBEntry& chosen)
{
    LensDatabaseDialog dialog(parent, current);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Without a valid row the result counts as cancelled, and chosen keeps its old value.
    if (dialog.selectedIndex < 0 || dialog.selectedIndex >= int(dialog.entries.size())) return false;
    chosen = dialog.entries[size_t(dialog.selectedIndex)];
    return true;
}

bool LensDatabaseDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the name field switches to the new entry. The event is passed on afterwards, so the
    // field still gets its focus.
    if (watched == settingName && event->type() == QEvent::FocusIn) {
        selectedIndex = -1;
        formUpdate(true);
    }
    return QDialog::eventFilter(watched, event);
}

void LensDatabaseDialog::showEvent(QShowEvent* event)
{
    formUpdate(true);
    QDialog::showEvent(event);
}

void LensDatabaseDialog::formUpdate(bool rebuildList)
{
    // Clearing and refilling the list emits currentRowChanged; without this flag its handler would
    // overwrite selectedIndex and call back into here.
    updating = true;
    loadButton->setEnabled(selectedIndex >= 0);
    deleteButton->setEnabled(selectedIndex >= 0);
    saveButton->setEnabled(selectedIndex == -1 && !settingName->text().isEmpty());
    if (rebuildList) {
        settingsList->clear();
        for (const lensDBEntry& e : entries) settingsList->addItem(kvl::toQString(e.name));
        settingsList->setCurrentRow(selectedIndex);
    }
    updating = false;

    const bool stored = selectedIndex >= 0 && selectedIndex < int(entries.size());
    const lensDBEntry& e = stored ? entries[size_t(selectedIndex)] : newEntry;
    const QString name = e.name.empty() ? tr("<unbenannt>") : kvl::toQString(e.name);
    QString type;
    switch (e.lensType) {
    case 1: type = tr("Vollbild-Fischauge"); break;
    case 2: type = tr("Rundbild-Fischauge"); break;
    default: type = tr("reguläres Objektiv"); break;
    }
    // The name is escaped because it is user text, and because "<unbenannt>" would otherwise be
    // taken for a tag and not shown.
    QString html = QStringLiteral("<table><tr><td align = \"left\" style=\"color: #303030;\"><b>") +
                   (stored ? tr("Datenbank-Eintrag: ") : tr("Neuer Eintrag: ")) + name.toHtmlEscaped() +
                   QStringLiteral("</b></td></tr>");
    html += QStringLiteral("<tr><td align=\"left\" style=\"color: #444444;\">") + tr("Brennweite:") +
            QStringLiteral("<font style=\"color: #303030;\"><b>&nbsp;&nbsp;&nbsp;&nbsp;") +
            QString::asprintf("%.3f", e.focalLengthMm) + tr(" mm</b>,  (") + type + QStringLiteral(")") +
            QStringLiteral("</font></td></tr>");
    html += QStringLiteral("<tr><td align=\"left\" style=\"color: #444444;\">") +
            tr("Objektiv-Parameter [a, b, c, d, x-Shift, y-Shift]:") +
            QStringLiteral("</td></tr><tr><td align=\"left\" style=\"color: #303030;\">&nbsp;&nbsp;&nbsp;&nbsp;") +
            QStringList{fixed4(e.a), fixed4(e.b), fixed4(e.c), fixed4(e.d), fixed4(e.xShift), fixed4(e.yShift)}.join(
                QStringLiteral(", ")) +
            QStringLiteral("</td></tr>");
    html += QStringLiteral("<tr><td align=\"left\" style=\"color: #444444;\">") + tr("Vignettierung [v1, v2, v3]:") +
            QStringLiteral("<font style=\"color: #303030;\">&nbsp;&nbsp;&nbsp;&nbsp;") +
            QStringList{fixed4(e.v1), fixed4(e.v2), fixed4(e.v3)}.join(QStringLiteral(", ")) +
            QStringLiteral("</font></td></tr></table>");
    // The swap matches the colour codes above literally, so a colour changed there must be changed
    // here too.
    if (kvl::globalConfig.darkTheme) {
        html.replace(QStringLiteral("#303030"), QStringLiteral("#d0d0d0"));
        html.replace(QStringLiteral("#444444"), QStringLiteral("#bbbbbb"));
    }
    parametersLabel->setText(html);
}

bool LensDatabaseDialog::writeDB() { return writeLensDatabase(lensDatabasePath(), entries); }

void LensDatabaseDialog::on_closeButton_clicked() { reject(); }

void LensDatabaseDialog::on_loadButton_clicked() { accept(); }

void LensDatabaseDialog::on_saveButton_clicked()
{
    // Tabs and line breaks would split the entry's line and lose it at the
    // next reading; the field shows the name as it is stored.
    const QString name = storableLensName(settingName->text());
    // setText does not emit textEdited, so the handler for typing stays out of this.
    if (name != settingName->text()) settingName->setText(name);
    newEntry.name = kvl::fromQString(name);
    // A name of blanks enables the button but is trimmed to nothing and ends here.
    if (name.isEmpty()) return;
    bool overwritten = false;
    for (lensDBEntry& e : entries) {
        // The match respects case: "Zoom" and "zoom" can both be stored, although _lensDB_cmp
        // ranks them equal.
        if (e.name != newEntry.name) continue;
        const auto answer =
            QMessageBox::question(this, tr("Eintrag vorhanden"),
                                  tr("Ein gleichnamiger Eintrag ist bereits vorhanden. Überschreiben?"),
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
        e = newEntry;
        overwritten = true;
    }
    if (!overwritten) {
        entries.push_back(newEntry);
        std::stable_sort(entries.begin(), entries.end(), _lensDB_cmp);
    }
    writeDB();
    // Sorting may have moved the entry, so its row is looked up again by name and then shown as
    // stored.
    selectedIndex = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == newEntry.name) {
            selectedIndex = int(i);
            break;
        }
    formUpdate(true);
}

void LensDatabaseDialog::on_deleteButton_clicked()
{
    if (selectedIndex < 0 || selectedIndex >= settingsList->count() || selectedIndex >= int(entries.size())) return;
    const auto answer = QMessageBox::question(this, tr("Eintrag löschen"),
                                              tr("Möchten Sie diesen Eintrag wirklich löschen?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    entries.erase(entries.begin() + selectedIndex);
    // The old index would now mean the following entry or lie past the end, so it is reset before
    // formUpdate reads it.
    selectedIndex = -1;
    writeDB();
    formUpdate(true);
}

void LensDatabaseDialog::on_settingsList_itemDoubleClicked(QListWidgetItem* item)
{
    if (!item) return;
    selectedIndex = settingsList->row(item);
    accept();
}

void LensDatabaseDialog::on_settingName_textEdited(const QString& text)
{
    selectedIndex = -1;
    newEntry.name = kvl::fromQString(text);
    formUpdate(true);
}

void LensDatabaseDialog::on_settingsList_currentRowChanged(int currentRow)
{
    if (updating) return;
    // entries is unchanged, so the list is not rebuilt; row -1 brings newEntry back into the
    // summary.
    selectedIndex = currentRow;
    formUpdate(false);
}
