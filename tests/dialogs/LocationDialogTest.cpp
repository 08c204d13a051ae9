// The location dialog: each field parsed when its editing finishes and
// rewritten from the record, the order of the coordinate parsers, the error
// boxes that keep the old value, and a project record that changes only when
// the dialog is accepted.
#include "dialogs/LocationDialog.h"

#include "DialogDriver.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <stdexcept>

namespace {

using dialogtest::ModalDriver;

// What an error box said; empty when none appeared.
struct ErrorBox {
    QString title;
    QString text;
};

// Types text into the focused edit and finishes its editing (as leaving the
// field does); an error box that appears is read and closed, and must be the
// only one even though the edit loses its focus to it.
ErrorBox finishEditing(QLineEdit* edit, const QString& text, bool expectError)
{
    ErrorBox seen;
    std::unique_ptr<ModalDriver> driver;
    if (expectError) {
        driver = std::make_unique<ModalDriver>([&seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            seen.title = box->windowTitle();
            seen.text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    }
    edit->setFocus();
    edit->setText(text);
    edit->setModified(true); // as typing leaves it
    QMetaObject::invokeMethod(edit, "editingFinished");
    QApplication::processEvents();
    if (driver) {
        EXPECT_TRUE(driver->fired()) << text.toStdString();
    }
    return seen;
}

class LocationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        record.locale = std::locale::classic();
    }

    // A dialog shown on `record` (non-modally, so the test drives it directly).
    std::unique_ptr<LocationDialog> shown()
    {
        auto dialog = std::make_unique<LocationDialog>(nullptr);
        dialog->setProjectLocation(&record);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    kvl::LocationInformation record;
};

TEST_F(LocationDialogTest, FormTitleSizeAndTabOrder)
{
    auto dialog = shown();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Standort bearbeiten (Geotagging)"));
    EXPECT_EQ(dialog->size(), QSize(480, 300)); // no shell scaling installed in this test
    EXPECT_EQ(dialog->ui.groupBox->title(), QString::fromUtf8("GPS-Koordinaten"));
    EXPECT_TRUE(dialog->ui.textLabel->text().startsWith(
        QString::fromUtf8("Hier können Sie dem Panorama Ortsinformation hinzufügen oder bearbeiten.")));
    EXPECT_TRUE(dialog->ui.latitudeEdit->toolTip().contains(QString::fromUtf8("N40° 41' 21,3\"")));
    EXPECT_TRUE(dialog->ui.longitudeEdit->toolTip().contains(QString::fromUtf8("W74° 2' 40,2\"")));
    // The next widget that Tab reaches from each edit.
    const auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTabStop(dialog->ui.latitudeEdit), dialog->ui.longitudeEdit);
    EXPECT_EQ(nextTabStop(dialog->ui.longitudeEdit), dialog->ui.directionEdit);
    EXPECT_EQ(nextTabStop(dialog->ui.directionEdit), dialog->ui.altitudeEdit);
    EXPECT_TRUE(dialog->windowFlags() & Qt::Tool);
}

TEST_F(LocationDialogTest, ShowFillsFieldsAndHintsFromTheRecord)
{
    record.hasPosition = 1;
    record.latitude = -33.8675;
    record.longitude = 151.207;
    record.hasDirection = 1;
    record.direction = 180.0;
    auto dialog = shown();
    EXPECT_EQ(dialog->ui.latitudeEdit->text().toStdString(), record.getLatitude());
    EXPECT_EQ(dialog->ui.latitudeLabel->text().toStdString(), record.getLatitudeHint());
    EXPECT_EQ(dialog->ui.longitudeEdit->text().toStdString(), record.getLongitude());
    EXPECT_EQ(dialog->ui.longitudeLabel->text().toStdString(), record.getLongitudeHint());
    EXPECT_EQ(dialog->ui.directionEdit->text().toStdString(), record.getDirection());
    EXPECT_EQ(dialog->ui.directionLabel->text().toStdWString(), record.getDirectionHint());
    EXPECT_TRUE(dialog->ui.altitudeEdit->text().isEmpty());
    EXPECT_TRUE(dialog->ui.altitudeLabel->text().isEmpty());
}

TEST_F(LocationDialogTest, DirectionIsReadRangedAndRewritten)
{
    const char* const kError = "Die Richtung muss eine Gradzahl zwischen 0 und 360 sein.";
    struct Case {
        const char* text;
        bool error;
        double direction; // stored value; the old 100 after an error
        bool present;
    };
    const Case cases[] = {
        {"-90", false, 270.0, true},  {"725", false, 5.0, true},     {"360.4", false, 0.0, true},
        {"360", false, 360.0, true},  {"359.6", false, 359.6, true}, {"12abc", false, 12.0, true},
        {"  45", false, 45.0, true},  {"-1", false, 359.0, true},    {"-720.5", false, 359.0, true},
        {"", false, 0.0, false},      {"abc", true, 100.0, true},    {"nan", true, 100.0, true},
        {"inf", true, 100.0, true},   {"1e40", true, 100.0, true},   {"°", true, 100.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        record.hasDirection = 1;
        record.direction = 100.0;
        auto dialog = shown();
        const ErrorBox box = finishEditing(dialog->ui.directionEdit, QString::fromUtf8(c.text), c.error);
        const kvl::LocationInformation& edited = dialog->location();
        if (c.error) {
            EXPECT_EQ(box.title, QString::fromUtf8("Fehler!"));
            EXPECT_EQ(box.text, QString::fromUtf8(kError));
            EXPECT_EQ(edited.directionEdited, 0);
        } else {
            EXPECT_EQ(edited.directionEdited, 1);
        }
        EXPECT_NEAR(edited.direction, c.direction, 1e-4);
        EXPECT_EQ(bool(edited.hasDirection), c.present);
        EXPECT_EQ(dialog->ui.directionEdit->text().toStdString(), edited.getDirection());
        EXPECT_EQ(dialog->ui.directionLabel->text().toStdWString(), edited.getDirectionHint());
        EXPECT_EQ(record.direction, 100.0); // the project's record is not touched while editing
    }
}

TEST_F(LocationDialogTest, AltitudeIsReadOrRefused)
{
    record.hasAltitude = 1;
    record.altitude = 12.0;
    auto dialog = shown();
    finishEditing(dialog->ui.altitudeEdit, "-35.5 m", false);
    EXPECT_DOUBLE_EQ(dialog->location().altitude, -35.5);
    EXPECT_EQ(dialog->ui.altitudeEdit->text().toStdString(), dialog->location().getAltitude());

    const ErrorBox box = finishEditing(dialog->ui.altitudeEdit, "hoch", true);
    EXPECT_EQ(box.text, QString::fromUtf8("Die Höhe muss eine Zahl in Metern sein."));
    EXPECT_DOUBLE_EQ(dialog->location().altitude, -35.5);
    EXPECT_EQ(dialog->ui.altitudeEdit->text().toStdString(), dialog->location().getAltitude());

    finishEditing(dialog->ui.altitudeEdit, "", false);
    EXPECT_EQ(dialog->location().hasAltitude, 0);
    EXPECT_EQ(dialog->location().altitudeEdited, 1);
    EXPECT_TRUE(dialog->ui.altitudeEdit->text().isEmpty());
}

TEST_F(LocationDialogTest, CoordinatesTryEachParserInTurn)
{
    struct Case {
        bool latitudeField;
        const char* text;
        bool error;
        double latitude;
        double longitude;
    };
    // The record starts at latitude 1, longitude 2.
    const Case cases[] = {
        {true, "40.68925", false, 40.68925, 2.0},
        {true, "N40\u00b0 41' 21.3\"", false, 40.68925, 2.0},
        {true, "40\u00b0 41.355' S", false, -40.68925, 2.0},
        {false, "-74.0445", false, 1.0, -74.0445},
        {false, "W74\u00b0 2' 40.2\"", false, 1.0, -74.04450},
        {false, "W 74 2 40.2", false, 1.0, -74.04450},
        // A map link pasted into either field gives both coordinates.
        {false, "https://maps.google.com/?ll=40.6892,-74.0445&z=15", false, 40.6892, -74.0445},
        {true, "https://www.bing.com/maps?cp=40.6892~-74.0445&lvl=16", false, 40.6892, -74.0445},
        {true, "Freiheitsstatue", true, 1.0, 2.0},
        {false, "https://www.google.com/maps/place/Somewhere/data", true, 1.0, 2.0},
        {true, "\u00b0\u00b0\"\"''", true, 1.0, 2.0},
        // No place lies beyond a pole or half a turn east or west.
        {true, "90", false, 90.0, 2.0},
        {false, "-180", false, 1.0, -180.0},
        {true, "95", true, 1.0, 2.0},
        {true, "S91\u00b0 0' 0\"", true, 1.0, 2.0},
        {false, "200", true, 1.0, 2.0},
        {true, "1e300", true, 1.0, 2.0},
        {false, "https://maps.google.com/?ll=95.5,-74.0445&z=15", true, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        record.hasPosition = 1;
        record.latitude = 1.0;
        record.longitude = 2.0;
        auto dialog = shown();
        QLineEdit* edit = c.latitudeField ? dialog->ui.latitudeEdit : dialog->ui.longitudeEdit;
        const ErrorBox box = finishEditing(edit, QString::fromUtf8(c.text), c.error);
        const kvl::LocationInformation& edited = dialog->location();
        if (c.error) {
            EXPECT_EQ(box.title, QString::fromUtf8("Fehler!"));
            EXPECT_EQ(box.text, QString::fromUtf8("Kein gültiger Wert für Längen-/Breitengrad."));
        }
        EXPECT_EQ(edited.positionEdited, c.error ? 0 : 1);
        EXPECT_NEAR(edited.latitude, c.latitude, 1e-5);
        EXPECT_NEAR(edited.longitude, c.longitude, 1e-5);
        // Both fields and both hints are rewritten from the record.
        EXPECT_EQ(dialog->ui.latitudeEdit->text().toStdString(), edited.getLatitude());
        EXPECT_EQ(dialog->ui.longitudeEdit->text().toStdString(), edited.getLongitude());
        EXPECT_EQ(dialog->ui.latitudeLabel->text().toStdString(), edited.getLatitudeHint());
        EXPECT_EQ(dialog->ui.longitudeLabel->text().toStdString(), edited.getLongitudeHint());
    }
}

// Leaving a field that was not changed, or finishing it again after it was
// rewritten, neither parses nor marks anything edited.
TEST_F(LocationDialogTest, UnchangedTextIsNotParsedAgain)
{
    record.hasDirection = 1;
    record.direction = 100.0;
    auto dialog = shown();
    QMetaObject::invokeMethod(dialog->ui.directionEdit, "editingFinished");
    EXPECT_EQ(dialog->location().directionEdited, 0);
    finishEditing(dialog->ui.directionEdit, "725", false);
    EXPECT_EQ(dialog->location().direction, 5.0);
    EXPECT_FALSE(dialog->ui.directionEdit->isModified());
}

TEST_F(LocationDialogTest, EmptiedLatitudeRemovesThePosition)
{
    record.hasPosition = 1;
    record.latitude = 48.1;
    record.longitude = 11.5;
    auto dialog = shown();
    finishEditing(dialog->ui.latitudeEdit, "", false);
    EXPECT_EQ(dialog->location().hasPosition, 0);
    EXPECT_EQ(dialog->location().positionEdited, 1);
    EXPECT_DOUBLE_EQ(dialog->location().latitude, 0.0);
    EXPECT_TRUE(dialog->ui.longitudeEdit->text().isEmpty());
    EXPECT_TRUE(dialog->ui.longitudeLabel->text().isEmpty());
}

TEST_F(LocationDialogTest, DecimalCommaUnderAGermanLocale)
{
    try {
        record.locale = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    }
    auto dialog = shown();
    finishEditing(dialog->ui.latitudeEdit, "40,5", false);
    EXPECT_DOUBLE_EQ(dialog->location().latitude, 40.5);
    finishEditing(dialog->ui.longitudeEdit, "74\u00b0 2,670' W", false);
    EXPECT_NEAR(dialog->location().longitude, -74.0445, 1e-6);
    // A decimal point is read through the classic attempts, also where the
    // locale would take it for a thousands separator.
    finishEditing(dialog->ui.latitudeEdit, "40.25", false);
    EXPECT_DOUBLE_EQ(dialog->location().latitude, 40.25);
    finishEditing(dialog->ui.latitudeEdit, "48.123", false);
    EXPECT_DOUBLE_EQ(dialog->location().latitude, 48.123);
    finishEditing(dialog->ui.longitudeEdit, "11.575", false);
    EXPECT_DOUBLE_EQ(dialog->location().longitude, 11.575);
    finishEditing(dialog->ui.longitudeEdit, "0.123", false);
    EXPECT_DOUBLE_EQ(dialog->location().longitude, 0.123);
    finishEditing(dialog->ui.directionEdit, "12,5", false);
    EXPECT_NEAR(dialog->location().direction, 12.5, 1e-6);
    EXPECT_TRUE(dialog->ui.directionEdit->text().startsWith(QString::fromUtf8("12,50")));
}

// editLocation as the main window uses it: Cancel keeps the project's
// record byte for byte even after valid edits; OK hands over the copy,
// including a field that still had the focus.
TEST_F(LocationDialogTest, CancelKeepsTheRecordAndOkReplacesIt)
{
    record.hasPosition = 1;
    record.latitude = 10.0;
    record.longitude = 20.0;
    uint8_t before[kvl::LocationInformation::kBlockSize];
    record.writeBlock(before);

    ModalDriver cancel([](QWidget* w) {
        auto* dialog = qobject_cast<LocationDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        finishEditing(dialog->ui.latitudeEdit, "45.5", false);
        finishEditing(dialog->ui.directionEdit, "90", false);
        dialog->ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(editLocation(nullptr, record));
    EXPECT_TRUE(cancel.fired());
    uint8_t after[kvl::LocationInformation::kBlockSize];
    record.writeBlock(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);

    ModalDriver ok([](QWidget* w) {
        auto* dialog = qobject_cast<LocationDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        finishEditing(dialog->ui.directionEdit, "90", false);
        // Typed but not finished: OK takes the focus and so finishes it.
        dialog->ui.altitudeEdit->setFocus();
        dialog->ui.altitudeEdit->setText("512");
        dialog->ui.altitudeEdit->setModified(true);
        QPushButton* button = dialog->ui.buttonBox->button(QDialogButtonBox::Ok);
        button->setFocus();
        button->click();
    });
    EXPECT_TRUE(editLocation(nullptr, record));
    EXPECT_TRUE(ok.fired());
    EXPECT_EQ(record.hasDirection, 1);
    EXPECT_EQ(record.directionEdited, 1);
    EXPECT_DOUBLE_EQ(record.direction, 90.0);
    EXPECT_EQ(record.hasAltitude, 1);
    EXPECT_DOUBLE_EQ(record.altitude, 512.0);
    EXPECT_DOUBLE_EQ(record.latitude, 10.0);
}

TEST_F(LocationDialogTest, WithoutAProjectTheDialogClosesAtOnce)
{
    LocationDialog dialog(nullptr);
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
}

// Grabs the filled dialog into ZENTREL_SCREENSHOT_DIR when it is set.
TEST_F(LocationDialogTest, Screenshot)
{
    record.hasPosition = 1;
    record.latitude = 40.68925;
    record.longitude = -74.0445;
    record.hasDirection = 1;
    record.direction = 225.0;
    record.hasAltitude = 1;
    record.altitude = 93.0;
    auto dialog = shown();
    const QPixmap picture = dialog->grab();
    EXPECT_EQ(picture.size(), dialog->size() * picture.devicePixelRatio());
    const QString dir = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(dir).filePath("LocationDialog.png")));
    }
}

} // namespace
