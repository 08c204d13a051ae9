// The camera editor: the input checks in order with their focus, the limits
// inclusive, tabs turned into blanks, the EXIF fields fixed once set, the
// spin boxes' range and the factor implied by the 35-mm data.
#include "dialogs/CamEditDialog.h"

#include "DialogDriver.h"
#include "imageio/CamDB.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The defaults pass every check, so a test changes only the fields it is about and any message
// comes from that change.
struct Input {
    QString make = "Canon", model = "EOS", eMake = "Canon", eModel = "Canon EOS";
    int mode = 0;
    double min35 = 24, max35 = 105, minF = 15, maxF = 65;
};

// Fills the form, presses OK and answers an error box if one comes: its text
// and the name of the focused field, or "accepted".
struct Outcome {
    QString message;
    QString focus;
    bool accepted = false;
};

// Drives the form as a user would and reports what came of it. The dialog stays with the caller,
// who can read the record from it afterwards or must close it if it was refused.
Outcome run(CamEditDialog& d, const Input& in)
{
    auto& f = d.form();
    d.show();
    f.makeEdit->setText(in.make);
    f.modelEdit->setText(in.model);
    // A locked EXIF field keeps its text, since a user could not type there either.
    if (f.eMakeEdit->isEnabled()) f.eMakeEdit->setText(in.eMake);
    if (f.eModelEdit->isEnabled()) f.eModelEdit->setText(in.eModel);
    f.inputBox->setCurrentIndex(in.mode);
    f.min35Edit->setValue(in.min35);
    f.max35Edit->setValue(in.max35);
    f.minEdit->setValue(in.minF);
    f.maxEdit->setValue(in.maxF);
    Outcome out;
    // Has to exist before OK is clicked: an error box runs its own event loop inside click(), and
    // only the driver can answer it from there. The handler writes to out by reference, and
    // ASSERT_NE leaves just the handler, not run().
    dialogtest::ModalDriver driver(
        [&out](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QString("Fehler"));
            out.message = box->text();
            box->button(QMessageBox::Ok)->click();
        },
        &d);
    f.buttonBox->button(QDialogButtonBox::Ok)->click();
    if (!driver.fired()) {
        // No box: the timer was never needed.
    }
    // Both halves count: a refused input leaves the dialog open, and an accepted one must close
    // it.
    out.accepted = d.result() == QDialog::Accepted && !d.isVisible();
    // focusWidget() names the child that holds the focus within the dialog even when the window is
    // not active, as may happen offscreen.
    if (QWidget* fw = d.focusWidget()) out.focus = fw->objectName();
    return out;
}

class CamEdit : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed.
    void SetUp() override { dialogtest::application(); }
};

TEST_F(CamEdit, ChecksInOrderWithFocus)
{
    const QString noMake = "Das Feld für die Herstellerbezeichnung darf nicht leer sein!";
    const QString noModel = "Das Feld für die Modellbezeichnung darf nicht leer sein!";
    const QString equiv = "Für das Brennweitenäquivalent der Kamera sind nur Werte zwischen 10 mm und 2000 mm erlaubt!";
    const QString actual = "Für die Brennweite der Digitalkamera sind nur Werte zwischen 1 mm und 500 mm erlaubt!";
    const QString exif = "Die Felder für die EXIF-Kennung dürfen nicht leer sein!";
    // Each change starts from a valid Input. An empty message means the dialog must accept, and an
    // empty focus is not compared. Cases with two faults fix the order of the checks: an empty
    // model with min35 = 5 reports the model, and max focal 600 with an empty EXIF model reports
    // the focal length. Where a box clamps, the check sees the clamped value: 2000.01 becomes 2000
    // and passes, but 500.5 fits in its box and is refused by the check.
    struct Case {
        const char* what;
        std::function<void(Input&)> change;
        QString message, focus;
    } cases[] = {
        {"valid", [](Input&) {}, "", ""},
        {"empty make first", [](Input& i) { i.make = ""; i.model = ""; i.eMake = ""; }, noMake, "makeEdit"},
        {"empty model", [](Input& i) { i.model = ""; i.min35 = 5; }, noModel, "modelEdit"},
        {"min35 9.99", [](Input& i) { i.min35 = 9.99; }, equiv, "min35Edit"},
        {"min35 10 passes", [](Input& i) { i.min35 = 10; i.max35 = 2000; }, "", ""},
        {"max35 2000.01 beyond the box: 2000 passes", [](Input& i) { i.max35 = 2000.01; }, "", ""},
        {"max35 9", [](Input& i) { i.max35 = 9; }, equiv, "max35Edit"},
        {"min focal 1 passes, max 500 passes", [](Input& i) { i.minF = 1; i.maxF = 500; }, "", ""},
        {"min focal 0 shows 1 and passes", [](Input& i) { i.minF = 0; }, "", ""},
        {"max focal 500.5", [](Input& i) { i.maxF = 500.5; }, actual, "maxEdit"},
        {"mode 1 ignores focal limits", [](Input& i) { i.mode = 1; i.min35 = 5; i.maxF = 900; }, "", ""},
        {"mode 2 ignores focal limits", [](Input& i) { i.mode = 2; i.maxF = 900; }, "", ""},
        {"mode 2 empty EXIF make", [](Input& i) { i.mode = 2; i.eMake = ""; }, exif, "eMakeEdit"},
        {"empty EXIF model", [](Input& i) { i.eModel = ""; }, exif, "eModelEdit"},
        {"focal before EXIF", [](Input& i) { i.eModel = ""; i.maxF = 600; }, actual, "maxEdit"},
    };
    for (const Case& k : cases) {
        // A new dialog for every case, so that neither text nor focus carries over from the one
        // before.
        CamEditDialog d(nullptr);
        Input in;
        k.change(in);
        const Outcome out = run(d, in);
        EXPECT_EQ(out.message, k.message) << k.what;
        EXPECT_EQ(out.accepted, k.message.isEmpty()) << k.what;
        if (!k.focus.isEmpty()) EXPECT_EQ(out.focus, k.focus) << k.what;
        // After an error the dialog is still open; for an accepted one this changes nothing.
        d.close();
    }
}

TEST_F(CamEdit, TakesOverTheInputWithTabsAsBlanks)
{
    CamEditDialog d(nullptr);
    Input in;
    // One tab becomes one blank, so the length of the name stays the same. One tab sits in a name
    // and one in an EXIF field, to cover both kinds.
    in.make = "Can\ton";
    in.eModel = "EOS\t5D";
    in.mode = 1;
    const Outcome out = run(d, in);
    ASSERT_TRUE(out.accepted);
    kvl::_digicam c;
    d.getCamera(c);
    EXPECT_EQ(c.makeName, "Can on");
    EXPECT_EQ(c.exifModel, "EOS 5D");
    EXPECT_EQ(c.conversionMode, 1);
    EXPECT_DOUBLE_EQ(c.focal35Min, 24);
    // The focal lengths are taken over even in mode 1, which does not check their limits.
    EXPECT_DOUBLE_EQ(c.focalMax, 65);
}

TEST_F(CamEdit, ShowsTheRecordAndFixesPrefilledExif)
{
    // Each EXIF field is locked on its own by a non-empty stored value: with a make but no model,
    // the model can still be entered.
    struct Case {
        const char* exifMake;
        const char* exifModel;
        bool makeEnabled, modelEnabled;
    } cases[] = {{"", "", true, true}, {"NIKON", "", false, true}, {"NIKON", "D70", false, false}};
    for (const Case& k : cases) {
        CamEditDialog d(nullptr);
        // Zero lies below the boxes' range, so they show their minimum of 1, which the checks of
        // minEdit and max35Edit below expect.
        kvl::_digicam c; // focal lengths 0
        c.exifMake = k.exifMake;
        c.exifModel = k.exifModel;
        c.conversionMode = 7; // leaves the box as it is
        d.setCamera(c);
        d.show();
        auto& f = d.form();
        EXPECT_EQ(f.eMakeEdit->isEnabled(), k.makeEnabled);
        EXPECT_EQ(f.eModelEdit->isEnabled(), k.modelEnabled);
        EXPECT_EQ(f.eMakeEdit->text(), QString(k.exifMake));
        EXPECT_EQ(f.minEdit->text(), QString("1.00"));
        EXPECT_EQ(f.max35Edit->value(), 1.0);
        EXPECT_EQ(f.inputBox->currentIndex(), 0);
        EXPECT_TRUE(f.textLabel->text().startsWith("Mit der EXIF-Kennung im Bild"));
        d.close();
    }
}

TEST_F(CamEdit, FactorPageTakesTheImpliedFactor)
{
    // The factor is the 35-mm focal length divided by the real one: 50 / 25 = 2.0 replaces 1.5. A
    // value of 1 is the lowest a box can hold and counts as not entered, so 50 with 1 keeps 1.5
    // instead of giving 50, and 1 with 25 keeps 1.6.
    struct Case {
        double min35, minF, factorBefore, factorAfter;
    } cases[] = {{50, 25, 1.5, 2.0}, {50, 1, 1.5, 1.5}, {1, 25, 1.6, 1.6}};
    for (const Case& k : cases) {
        CamEditDialog d(nullptr);
        d.factor = k.factorBefore;
        d.show();
        auto& f = d.form();
        f.min35Edit->setValue(k.min35);
        f.minEdit->setValue(k.minF);
        // The focal lengths must be in place before this switch, because the factor is read right
        // after it.
        f.inputBox->setCurrentIndex(1);
        EXPECT_EQ(f.stackedWidget->currentIndex(), 1);
        EXPECT_DOUBLE_EQ(f.factorEdit->value(), k.factorAfter);
        f.inputBox->setCurrentIndex(2);
        EXPECT_EQ(f.stackedWidget->currentIndex(), 2);
        d.close();
    }
}

TEST_F(CamEdit, CancelLeavesTheRecord)
{
    kvl::_digicam c;
    c.makeName = "Kept";
    // edit() does not return until its dialog is closed, so the typing and the click on Cancel
    // have to be prepared beforehand. The name is changed first; otherwise an edit that wrote back
    // on Cancel would go unnoticed.
    dialogtest::ModalDriver driver([](QWidget* w) {
        auto* d = qobject_cast<CamEditDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->form().makeEdit->setText("Changed");
        d->form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(CamEditDialog::edit(nullptr, c));
    EXPECT_EQ(c.makeName, "Kept");
}

} // namespace
