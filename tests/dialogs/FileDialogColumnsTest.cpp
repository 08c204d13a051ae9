// The program's file dialogs in the toolkit's own form: the detail view's
// size, type and date columns are as wide as their texts, so "319,5 KiB"
// and a whole date show without an ellipsis, also where the toolkit brings
// back the narrow columns an earlier dialog was closed with.
#include "widgets/TFileDialog.h"
#include "tests/dialogs/DialogDriver.h"

#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class FileDialogColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        // The toolkit keeps its dialogs' column widths in the user's
        // settings: here in a scratch folder.
        ::setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        small = QString::fromStdString(folder.path()) + QStringLiteral("klein.jpg");
        std::ofstream(small.toStdString(), std::ios::binary) << "tiny";
        path = QString::fromStdString(folder.path()) + QStringLiteral("Panorama_Bergsee_Abendlicht_final.jpg");
    }

    // An earlier dialog closed with narrow columns; the toolkit remembers
    // them and gives them to the next one.
    void leaveNarrowColumns()
    {
        QFileDialog earlier(nullptr, QString(), QString::fromStdString(folder.path()));
        earlier.setOption(QFileDialog::DontUseNativeDialog);
        earlier.setViewMode(QFileDialog::Detail);
        earlier.show();
        auto* details = earlier.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        for (int column = 1; column < details->header()->count(); ++column) details->header()->resizeSection(column, 30);
        earlier.reject();
    }

    // The dialog lists a tiny photo first; then a photo just under a
    // megabyte ("1023,44 KiB") arrives in the folder, as a render being
    // written does. Every column after the name holds the text it shows
    // for that photo.
    void expectWholeTexts(QFileDialog& dialog)
    {
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(details->model());
        ASSERT_NE(model, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!model->index(small, 1).data().toString().isEmpty(), 5000);
        QCoreApplication::processEvents();
        std::ofstream(path.toStdString(), std::ios::binary) << std::string(1048000, 'x');
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(QDateTime(QDate(2026, 9, 28), QTime(23, 58)), QFileDevice::FileModificationTime));
        }
        QTRY_VERIFY_WITH_TIMEOUT(model->index(path).isValid() && !model->index(path, 1).data().toString().isEmpty(),
                                 5000);
        QTest::qWait(50);
        const QFontMetrics metrics(details->font());
        for (int column = 1; column < details->header()->count(); ++column) {
            if (details->isColumnHidden(column)) continue;
            const QString text = model->index(path, column).data().toString();
            // The view leaves a few pixels of margin on each side of a text.
            EXPECT_GE(details->columnWidth(column), metrics.horizontalAdvance(text) + 6)
                << column << ": " << text.toStdString();
        }
        // Under a real X server (ZENTREL_SCREENSHOT_DIR set) the dialog is
        // kept as a picture to be looked at.
        const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/file-dialog-") +
                                           (dialog.acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("save")
                                                                                          : QStringLiteral("open")) +
                                           QStringLiteral(".png")));
    }

    testsupport::TempDir folder, settings;
    QString small, path;
};

TEST_F(FileDialogColumns, TheOpenDialogShowsSizeAndDateWhole)
{
    leaveNarrowColumns();
    TFileDialog dialog(nullptr, QStringLiteral("Bild öffnen"), QString::fromStdString(folder.path()),
                       QStringLiteral("Bilder (*.jpg)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    expectWholeTexts(dialog);
}

TEST_F(FileDialogColumns, ASaveDialogFittedWhileItRunsShowsThemWhole)
{
    leaveNarrowColumns();
    QFileDialog dialog(nullptr, QStringLiteral("Speichern"), QString::fromStdString(folder.path()),
                       QStringLiteral("Bilder (*.jpg)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    TFileDialog::fitDetailColumns(&dialog);
    expectWholeTexts(dialog);
}

} // namespace
