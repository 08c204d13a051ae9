// The focal preset list: only "*.iniq" files, sorted ignoring case, without
// their extension; the buttons follow the selection; deleting asks and
// leaves nothing selected; a double-click accepts.
#include "dialogs/FocalSettingsDialog.h"

#include "DialogDriver.h"
#include "core/Config.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder in place of the global kvl::AppDataDir, puts the preset
// files it needs there through touch(), and then builds the dialog and compares its list, buttons
// and files. Files come before the dialog, because the tests expect the list filled once it is
// shown. TearDown puts the global back so that later tests don't see the scratch folder.
class FocalPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        ASSERT_TRUE(temp.isValid());
        saved = kvl::AppDataDir;
        kvl::AppDataDir = (temp.path() + "/").toStdWString();
    }
    void TearDown() override { kvl::AppDataDir = saved; }
    void touch(const QString& name)
    {
        // Created here rather than in SetUp, so a test that never calls touch() runs with no
        // focalSettings folder at all; MissingFolderGivesAnEmptyList depends on that.
        QDir().mkpath(temp.path() + "/focalSettings");
        QFile f(temp.path() + "/focalSettings/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    static QStringList rows(FocalSettingsDialog& d)
    {
        QStringList r;
        for (int i = 0; i < d.settings->count(); ++i) r << d.settings->item(i)->text();
        return r;
    }
    QTemporaryDir temp;
    std::wstring saved;
};

TEST_F(FocalPresets, ListsPresetsOnly)
{
    for (const char* n : {"zoom.iniq", "Alpha.iniq", "beta.iniq", "notes.txt", "old.ini", "x.iniq.bak"}) touch(n);
    // Listing the presets must leave the process's working directory as it was; it is compared
    // again after the dialog is shown.
    const QString cwd = QDir::currentPath();
    FocalSettingsDialog d(nullptr);
    d.show();
    EXPECT_EQ(rows(d), QStringList({"Alpha", "beta", "zoom"}));
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_EQ(d.settings->currentRow(), -1);
    EXPECT_FALSE(d.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_FALSE(d.deleteButton->isEnabled());
    d.settings->setCurrentRow(1);
    EXPECT_TRUE(d.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_TRUE(d.deleteButton->isEnabled());
    d.close();
}

TEST_F(FocalPresets, MissingFolderGivesAnEmptyList)
{
    FocalSettingsDialog d(nullptr);
    d.show();
    EXPECT_EQ(d.settings->count(), 0);
    d.close();
}

TEST_F(FocalPresets, DeleteAsksThenRemovesTheFile)
{
    touch("a.iniq");
    touch("b.iniq");
    // No has to come first: it leaves b.iniq in place, so row 1 exists again for the Yes round.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        FocalSettingsDialog d(nullptr);
        d.show();
        d.settings->setCurrentRow(1);
        QString title, text;
        // Armed before the click, since the click doesn't return until the message box is
        // answered. Passing &d keeps the driver from taking the preset dialog itself for the box.
        dialogtest::ModalDriver driver(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                title = box->windowTitle();
                text = box->text();
                box->button(answer)->click();
            },
            &d);
        d.deleteButton->click();
        EXPECT_EQ(title, QString("Löschen?"));
        EXPECT_EQ(text, QString("Möchten Sie \"b\" wirklich löschen?"));
        EXPECT_EQ(QFile::exists(temp.path() + "/focalSettings/b.iniq"), answer == QMessageBox::No);
        EXPECT_EQ(rows(d), answer == QMessageBox::No ? QStringList({"a", "b"}) : QStringList({"a"}));
        if (answer == QMessageBox::Yes) {
            EXPECT_EQ(d.settings->currentRow(), -1);
            EXPECT_FALSE(d.deleteButton->isEnabled());
        }
        d.close();
    }
}

TEST_F(FocalPresets, DoubleClickAccepts)
{
    touch("a.iniq");
    FocalSettingsDialog d(nullptr);
    d.show();
    d.settings->setCurrentRow(0);
    const QRect r = d.settings->visualItemRect(d.settings->item(0));
    // visualItemRect() gives viewport coordinates, so the double-click goes to the viewport and
    // not to the list widget.
    QTest::mouseDClick(d.settings->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.settings->currentItem()->text(), QString("a"));
}

} // namespace
