// The scale dialog: sides and percents follow each other with and without
// the ratio lock, the fields' ranges, the print size in each unit, and the
// choices that carry over to the next use.
#include "dialogs/SizeDialog.h"

#include "DialogDriver.h"

#include <QLocale>
#include <QPushButton>
#include <QSize>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds the dialog for a given picture size, changes one field or box from code and compares what
// the other fields, the size label and the result values then show. The ratio, unit and dpi
// choices are static members of SizeDialog, so they pass from one dialog to the next and would
// pass from one test to the next too; SetUp puts them back to fixed values before each test. A
// test that needs another ratio setting writes the static before it calls prepared, because the
// dialog takes it over while it is being set up.
class Scale : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        SizeDialog::_ratio = 1;
        // Unit index 1 is centimetres, so a test that picks index 0 first makes a real change and
        // the combo box signals it.
        SizeDialog::_unit = 1;
        SizeDialog::_dpi = 100;
    }
    // Prepared as the main window's scale action prepares it.
    std::unique_ptr<SizeDialog> prepared(float width, float height, int dpi)
    {
        auto d = std::make_unique<SizeDialog>(nullptr);
        d->prepare(width, height, dpi);
        return d;
    }
    static void type(QSpinBox* field, int value)
    {
        // A spin box emits nothing when it is given the value it already holds, so each caller
        // passes a number that differs from the prepared one.
        field->setValue(value); // emits valueChanged as typing does
    }
};

TEST_F(Scale, FormAsDesigned)
{
    SizeDialog d(nullptr);
    EXPECT_EQ(d.windowTitle(), QString("Panorama skalieren"));
    // Wider than the German texts need: the English and French ones fit too.
    EXPECT_EQ(d.minimumSize(), QSize(400, 244));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(d.maximumSize(), QSize(400, 244));
    EXPECT_EQ(d.groupBox->title(), QString("Neue Größe"));
    EXPECT_EQ(d.groupBox2->title(), QString("Reale Abmessungen"));
    EXPECT_EQ(d.ratioBox->text(), QString("Seitenverhältnis beibehalten"));
    EXPECT_EQ(d.label_3->text(), QString("Bei Auflösung von"));
    struct Range {
        QSpinBox* field;
        int lo, hi;
    } ranges[] = {{d.pixelXEdit, 1, 300000}, {d.pixelYEdit, 1, 300000}, {d.prozXEdit, 1, 1000},
                  {d.prozYEdit, 1, 1000}, {d.dpiEdit, 1, 10000}};
    for (const Range& r : ranges) {
        EXPECT_EQ(r.field->minimum(), r.lo) << r.field->objectName().toStdString();
        EXPECT_EQ(r.field->maximum(), r.hi) << r.field->objectName().toStdString();
    }
    EXPECT_EQ(d.prozXEdit->suffix(), QString("%"));
    // Without a call to prepare the sizes start at 1, not 0.
    EXPECT_EQ(d.newWidth, 1.0f);
    EXPECT_EQ(d.origHeight, 1.0f);
}

TEST_F(Scale, SidesAndPercentsFollowEachOther)
{
    struct Case {
        const char* what;
        float width, height;
        bool ratio;
        // A pointer to member lets the table name the field to change before any dialog exists; it
        // is applied to the fresh dialog in the loop.
        QSpinBox* SizeDialog::*field;
        int value;
        // Values expected after the change, rounded to whole numbers: 50 % of 1001 is 500.5 and
        // gives 501, and 335 of 1000 is 33.5 % and shows 34. Anything below one is raised to 1.
        // With the ratio kept, the second percent follows the first and is not worked out from the
        // raised side: 4000 x 2 at width 1 gives a height of 0.0005, raised to 1, yet it shows 1 %
        // and not the 50 % that one of two pixels would be.
        int pixelX, pixelY, prozX, prozY;
    } cases[] = {
        {"width 1000 of 4000 x 2000, ratio kept", 4000, 2000, true, &SizeDialog::pixelXEdit, 1000, 1000, 500, 25, 25},
        {"height 500 of 4000 x 2000, ratio kept", 4000, 2000, true, &SizeDialog::pixelYEdit, 500, 1000, 500, 25, 25},
        {"width alone", 4000, 2000, false, &SizeDialog::pixelXEdit, 1000, 1000, 2000, 25, 100},
        {"333 of 1000 shows 33 %", 1000, 500, false, &SizeDialog::pixelXEdit, 333, 333, 500, 33, 100},
        {"335 of 1000 rounds to 34 %", 1000, 500, false, &SizeDialog::pixelXEdit, 335, 335, 500, 34, 100},
        {"50 % of 1001 gives 501", 1001, 600, false, &SizeDialog::prozXEdit, 50, 501, 600, 50, 100},
        {"1 % of 10 gives 1", 10, 10, false, &SizeDialog::prozXEdit, 1, 1, 10, 1, 100},
        {"50 % of the height, ratio kept", 4000, 2000, true, &SizeDialog::prozYEdit, 50, 2000, 1000, 50, 50},
        {"1000 % of 1 x 1, ratio kept", 1, 1, true, &SizeDialog::prozXEdit, 1000, 10, 10, 1000, 1000},
        {"a side of 1 unchanged shows 100 %", 1, 7, true, &SizeDialog::pixelYEdit, 14, 2, 14, 200, 200},
        {"a side never falls below 1 pixel", 4000, 2, true, &SizeDialog::pixelXEdit, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SizeDialog::_ratio = c.ratio;
        auto d = prepared(c.width, c.height, 100);
        type((*d).*(c.field), c.value);
        EXPECT_EQ(d->pixelXEdit->value(), c.pixelX) << c.what;
        EXPECT_EQ(d->pixelYEdit->value(), c.pixelY) << c.what;
        EXPECT_EQ(d->prozXEdit->value(), c.prozX) << c.what;
        EXPECT_EQ(d->prozYEdit->value(), c.prozY) << c.what;
        // The cast drops a fraction, so a newWidth left at 500.5 would come out as 500 and fail
        // against the 501 in the field.
        EXPECT_EQ(int(d->newWidth), c.pixelX) << c.what;
        EXPECT_EQ(int(d->newHeight), c.pixelY) << c.what;
    }
}

// The panorama as it is shows 100 %, however few its pixels (a 1 x 1
// panorama once showed 150 %).
TEST_F(Scale, ThePanoramaAsItIsShowsAHundredPercent)
{
    const QSize sizes[] = {{1, 1}, {3, 2}, {7, 1}, {4000, 2000}};
    for (const QSize& size : sizes) {
        // No field is changed here, so the percents come from prepare alone.
        auto d = prepared(size.width(), size.height(), 100);
        EXPECT_EQ(d->prozXEdit->value(), 100) << size.width() << "x" << size.height();
        EXPECT_EQ(d->prozYEdit->value(), 100) << size.width() << "x" << size.height();
    }
}

TEST_F(Scale, CheckingTheRatioRecomputesTheHeightFromTheWidth)
{
    // The lock has to be off first, otherwise typing a height would move the width along with it.
    SizeDialog::_ratio = 0;
    auto d = prepared(4000, 2000, 100);
    type(d->pixelYEdit, 1234);
    EXPECT_EQ(d->pixelXEdit->value(), 4000);
    // The width wins: 4000 x 2000 / 4000 gives 2000 again, and the typed 1234 is lost.
    d->ratioBox->setChecked(true);
    EXPECT_EQ(d->pixelYEdit->value(), 2000);
    EXPECT_EQ(d->prozYEdit->value(), 100);
    EXPECT_EQ(d->newHeight, 2000.0f);
}

TEST_F(Scale, PrintSizeInEachUnit)
{
    struct Case {
        int unit;
        const char* text;
    } cases[] = {{0, "50.8 x 25.4 "}, {1, "5.08 x 2.54 "}, {2, "2.00 x 1.00 "}};
    // 200 pixels at 100 dpi are 2 inches, which is 5.08 cm or 50.8 mm; the 100 pixels of height
    // give half of that. Millimetres show one decimal, the other two units show two.
    auto d = prepared(200, 100, 100);
    for (const Case& c : cases) {
        d->mBox->setCurrentIndex(c.unit);
        EXPECT_EQ(d->sizeLabel->text(), QString(c.text)) << c.unit;
    }
    // The unit is still inches from the last round, so doubling the dpi halves both numbers.
    d->dpiEdit->setValue(200);
    EXPECT_EQ(d->sizeLabel->text(), QString("1.00 x 0.50 "));
    EXPECT_EQ(d->pixelXEdit->value(), 200) << "the unit and dpi change only the label";
}

TEST_F(Scale, PrintSizeInTheLanguagesNumbers)
{
    // A copy of the current default. The default locale belongs to the whole process, so it has to
    // be put back at the end or later tests would get the last language's decimal sign. The checks
    // in between use EXPECT, which does not return early.
    const QLocale before;
    const struct {
        QLocale::Language language;
        const char* text;
    } cases[] = {{QLocale::French, "50,8 x 25,4 "}, {QLocale::German, "50,8 x 25,4 "}, {QLocale::English, "50.8 x 25.4 "}};
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        // A new dialog for each language, built after the default is set, so that its whole setup
        // already runs under that locale.
        auto d = prepared(200, 100, 100);
        d->mBox->setCurrentIndex(0);
        EXPECT_EQ(d->sizeLabel->text(), QString(c.text)) << c.language;
    }
    QLocale::setDefault(before);
}

TEST_F(Scale, ChoicesCarryOverToTheNextUse)
{
    {
        auto d = prepared(4000, 2000, 300);
        d->show();
        // The dpi handed to prepare counts, not the 100 that SetUp left in the static.
        EXPECT_EQ(d->dpiEdit->value(), 300);
        EXPECT_TRUE(d->ratioBox->isChecked());
        d->ratioBox->setChecked(false);
        d->mBox->setCurrentIndex(2);
        d->dpiEdit->setValue(240);
        // The ratio was unlocked above, so the height stays at 2000; locked, it would have become
        // 1500.
        type(d->pixelXEdit, 3000);
        d->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(int(d->newWidth), 3000);
        EXPECT_EQ(int(d->newHeight), 2000);
    }
    // The first dialog is already destroyed here, so the choices must have outlived it.
    EXPECT_EQ(SizeDialog::_ratio, 0);
    EXPECT_EQ(SizeDialog::_unit, 2);
    EXPECT_EQ(SizeDialog::_dpi, 240);
    // The caller passes the remembered dpi on itself, while the ratio and the unit reach the new
    // dialog through the statics.
    auto next = prepared(4000, 2000, SizeDialog::_dpi);
    EXPECT_FALSE(next->ratioBox->isChecked());
    EXPECT_EQ(next->mBox->currentText(), QString("Zoll"));
    EXPECT_EQ(next->dpiEdit->value(), 240);

    // Cancel leaves the choices alone.
    next->mBox->setCurrentIndex(0);
    next->show();
    next->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(next->result(), QDialog::Rejected);
    // Index 0 was picked before cancelling, so 2 can only be the value accepted earlier.
    EXPECT_EQ(SizeDialog::_unit, 2);
}

} // namespace
