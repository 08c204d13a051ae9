// The preferences dialog: every control shows its setting and OK stores it
// back, Cancel changes nothing, Restore Defaults writes the factory values at
// once, the temporary-folder line and its failure on OK, the language notice,
// the stitch page's value mapping and the camera page on its working copy.
#include "dialogs/PrefsDialog.h"

#include "dialogs/CamEditDialog.h"
#include "dialogs/UpdateCheckDialog.h"

#include "DialogDriver.h"
#include "app/ZentrelQT.h"
#include "widgets/Translator.h"
#include "core/Config.h"
#include "imageio/CamDB.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "singlerow/Overlap.h"
#include "support/Language.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QTextDocument>
#include <QTest>
#include <QTranslator>


#include <gtest/gtest.h>

using kvl::globalConfig;
using kvl::singlerow::Overlap;

namespace {

// The program's own set-up of the temporary folder.
struct MainWindowTempFolder : TempFolderSetup {
    // Passes the call and its out parameter straight on, so the tests on the temporary folder run
    // the real set-up and see the paths it writes to the configuration.
    bool prepare(int* fell) override { return ZentrelQT::UpdateTempDir(fell); }
};

// Answers the next message box with `button` and keeps its text.
struct BoxAnswer {
    QString title, text;
    // Stays false when no box came up; title and text are then empty too, so comparing them with
    // the expected words fails as well.
    bool seen = false;
};

// Call this before the click that opens the box, because that click does not return until the box
// is closed. Keep the returned driver in a variable until then. The handler holds `out` by
// reference, so the answer must be declared before the driver.
std::unique_ptr<dialogtest::ModalDriver> answerBox(BoxAnswer& out, QMessageBox::StandardButton button,
                                                   QWidget* outer)
{
    return std::make_unique<dialogtest::ModalDriver>(
        [&out, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // This leaves only the handler, not the test. A window of another kind is reported and
            // `seen` stays false.
            ASSERT_NE(box, nullptr);
            out.seen = true;
            out.title = box->windowTitle();
            out.text = box->text();
            // The words are read before this click, because the click closes the box. The box must
            // really have the asked button: button() gives null for one it lacks.
            box->button(button)->click();
        },
        outer);
}

class Prefs : public ::testing::Test {
protected:
    // Two tests also call this by hand at the start of each case, so everything a case may change
    // has to be set here again, not only what differs from the defaults.
    void SetUp() override
    {
        dialogtest::application();
        ASSERT_TRUE(temp.isValid());
        // A newly built configuration drops whatever an earlier test or case stored; the lines
        // below then fix the values that the tests compare with.
        globalConfig = kvl::_CONFIG();
        auto& c = globalConfig;
        c.useSystemTemp = 1;
        c.tempDir = (temp.path() + "/own/").toStdWString();
        c.minOverlap = 10;
        c.maxOverlap = 85;
        c.maxVertOffset = 10;
        c.adaptive = 1;
        c.mpsr = 3;
        c.adaptiveMr = 100;
        c.detection = 1;
        // The tile search values live outside the configuration, so the assignment above does not
        // reset them. The first is the minimum tile size shown by the dialog, the second the
        // iteration count.
        Overlap::vals.set(16, 6);
        kvl::ColorManagement::cmsEnabled = true;
        kvl::ColorManagement::displayTransformEnabled = true;
        // The position in this list is the language's index in the dialog's box: 0 is the
        // automatic choice with no file name, 2 is French.
        tTranslator::languageList = {{QString(), "automatisch", "system"},
                                     {"zentrel_en.qm", "English", "en-US"},
                                     {"zentrel_fr.qm", "Français", "fr-FR"}};
        tTranslator::currentIndex = 0;
        savedDigicams = kvl::Digicams;
        // The dialog works on the global database pointer, so it is turned to the fixture's own
        // two cameras.
        kvl::Digicams = &db;
        db.cameras = {camera("Canon", "EOS 5D", "Canon", "Canon EOS 5D"),
                      camera("Nikon", "D70", "NIKON CORPORATION", "NIKON D70")};
        // OK writes both camera files, so their paths are moved into the temporary directory, away
        // from real ones.
        db.programDbPath = (temp.path() + "/program_camdb.dat").toStdWString();
        db.userDbPath = (temp.path() + "/user_camdb.dat").toStdWString();
        PrefsDialog::editCamera = nullptr;
        // The dialog keeps this pointer in a static member that outlives a single test, so the
        // object has to be static too.
        static MainWindowTempFolder tempFolder;
        PrefsDialog::tempFolder = &tempFolder;
        // A build with an update service, as a release has; the box without
        // one is tested on its own.
        UpdateCheckDialog::serviceAddress = QUrl(QStringLiteral("https://updates.invalid"));
    }
    void TearDown() override
    {
        kvl::Digicams = savedDigicams;
        PrefsDialog::editCamera = &CamEditDialog::edit;
    }

    // Static, so that the edit callbacks can call it without capturing the fixture. The two EXIF
    // texts form the identifier a camera is looked up by; the make and model names are what the
    // grid shows.
    static kvl::_digicam camera(const char* make, const char* model, const char* exifMake, const char* exifModel)
    {
        kvl::_digicam c;
        c.makeName = make;
        c.modelName = model;
        c.exifMake = exifMake;
        c.exifModel = exifModel;
        // The database reads back only rows with their focal data.
        c.focalMin = 10, c.focalMax = 20, c.focal35Min = 15, c.focal35Max = 30;
        return c;
    }
    // Clicks the real button, so the test takes the same way through the dialog's slots as a user
    // does.
    static void ok(PrefsDialog& d) { d.buttonBox->button(QDialogButtonBox::Ok)->click(); }
    static void cancel(PrefsDialog& d) { d.buttonBox->button(QDialogButtonBox::Cancel)->click(); }

    // Removes its directory when the fixture goes, together with the camera files and folders the
    // test made in it.
    QTemporaryDir temp;
    kvl::CamDB db;
    kvl::CamDB* savedDigicams = nullptr;
};

TEST_F(Prefs, FormAsDesigned)
{
    PrefsDialog d(nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), QString("Einstellungen"));
    // Fixed in size: 640 x 604 as drawn, wider where this machine's fonts
    // need more room for the category names.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    // Only the width may grow with the fonts; the height is checked exactly. Equal minimum and
    // maximum above are what make the window fixed.
    EXPECT_GE(d.minimumWidth(), 640);
    EXPECT_EQ(d.minimumHeight(), 604);
    const QStringList cats = {"Allgemein", "Import/Export", "Stitch-Parameter", "Kameras", "Farbverwaltung"};
    ASSERT_EQ(d.catList->count(), cats.size());
    for (int i = 0; i < cats.size(); ++i) {
        EXPECT_EQ(d.catList->item(i)->text(), cats[i]);
        // Choosing a row has to bring up the page with the same index, so the order of the names
        // and the order of the pages must stay in step.
        d.catList->setCurrentRow(i);
        EXPECT_EQ(d.tabWidget->currentIndex(), i);
    }
    EXPECT_EQ(d.headerLabel1_2->text(), QString("Einzelbilder-Import / Panorama-Export"));
    EXPECT_EQ(d.headerLabel1_4->text(), QString("Digitalkameras in Datenbank"));
    // The notice group: collapsed, then open with only two of its boxes.
    EXPECT_EQ(d.showDialogsBox->maximumHeight(), 25);
    d.showDialogsBox->setChecked(true);
    EXPECT_EQ(d.showDialogsBox->minimumHeight(), 154);
    EXPECT_EQ(d.showDialogsBox->maximumHeight(), 154);
    EXPECT_FALSE(d.polygonNotice->isHidden());
    EXPECT_FALSE(d.imageSizeNotice->isHidden());
    EXPECT_TRUE(d.viewpointNotice->isHidden());
    EXPECT_TRUE(d.fisheyeNotice->isHidden());
    // Only the single-row tab remains, and with it the white balance is hidden.
    ASSERT_EQ(d.stitchTab->count(), 1);
    EXPECT_EQ(d.stitchTab->tabText(0), QString("Einreihige Panoramen"));
    EXPECT_TRUE(d.wbMatchBox->isHidden());
    // Entries 0 to 9 stand for 1 to 10 megapixels and entry 10 for no limit, so a size of n
    // megapixels sits at index n - 1.
    ASSERT_EQ(d.srPreviewSizeBox->count(), 11);
    EXPECT_EQ(d.srPreviewSizeBox->itemText(9), QString("10 Megapixel"));
    EXPECT_EQ(d.srPreviewSizeBox->itemText(10), QString("unbeschränkt"));
    // The multi-row tab's clickable label still toggles its box.
    const bool strong = d.autoStrongDistortionBox->isChecked();
    // The state is compared with the one read just before, so the check does not depend on the
    // box's default.
    QTest::mouseClick(d.autoStrongDistortionLabel, Qt::LeftButton);
    EXPECT_NE(d.autoStrongDistortionBox->isChecked(), strong);
    EXPECT_EQ(d.monitorProfileLabel_2->text(), QString("keines (sRGB)"));
    ASSERT_EQ(d.langBox->count(), 3);
    EXPECT_EQ(d.langBox->itemText(0), QString("automatisch"));
    EXPECT_EQ(d.langBox->itemText(2), QString("Français"));
    cancel(d);
}

// In each language at the dialog's own size: every page name whole in the
// page list, the language box as wide as its longest entry, the free-space
// lines whole in their label.
TEST_F(Prefs, TextsFitAtTheDefaultSizeInEveryLanguage)
{
    for (const char* language : {"de", "en", "fr"}) {
        SCOPED_TRACE(language);
        QTranslator words;
        // The translator has to be installed before the dialog is built, because the dialog takes
        // its texts while it is set up.
        ASSERT_TRUE(testsupport::installLanguage(words, QString::fromLatin1(language)));
        {
            // The inner block destroys the dialog before its translator is removed and goes out of
            // scope.
            PrefsDialog d(nullptr);
            d.show();
            // Lets pending layout work finish; the widths and heights measured below are not final
            // before that.
            QCoreApplication::processEvents();
            // The list draws its names in the font its items get; the view
            // leaves a few pixels of margin around a text.
            for (int row = 0; row < d.catList->count(); ++row) {
                const QModelIndex index = d.catList->model()->index(row, 0);
                // An item may carry a font of its own. Measuring with the list's font would then
                // give the wrong width, so that font is used only as a fallback.
                const QFont font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>()
                                                                      : d.catList->font();
                const QString text = d.catList->item(row)->text();
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(text) + 6, d.catList->viewport()->width())
                    << text.toStdString();
            }
            int longest = 0;
            for (int i = 0; i < d.langBox->count(); ++i)
                longest = std::max(longest, d.langBox->fontMetrics().horizontalAdvance(d.langBox->itemText(i)));
            EXPECT_GE(d.langBox->width(), longest + 20) << "the language box shows only part of its entries";
            // heightForWidth() is the height the wrapped text needs at the label's present width.
            // A lower label would cut off its last line.
            EXPECT_GE(d.memLabel->height(), d.memLabel->heightForWidth(d.memLabel->width()))
                << d.memLabel->text().toStdString();
            cancel(d);
        }
        QCoreApplication::removeTranslator(&words);
    }
}

TEST_F(Prefs, StitchValuesMapBothWays)
{
    // Each case puts a raw value into the configuration, checks what the dialog makes of it, and
    // checks what OK writes back. The two can differ, because values out of range are normalised:
    // a preview size of 0 or 11 shows as unlimited and comes back as -1, and an adaptive limit of
    // 2,000,000 comes back as 1,000,000.
    struct Case {
        const char* what;
        // A plain function pointer is enough, since these lambdas capture nothing.
        void (*store)(kvl::_CONFIG&);
        std::function<bool(PrefsDialog&)> shown;
        std::function<bool(const kvl::_CONFIG&)> stored;
    } cases[] = {
        {"MPSR 10", [](kvl::_CONFIG& c) { c.mpsr = 10; },
         [](PrefsDialog& d) { return d.srPreviewSizeBox->currentText() == "10 Megapixel"; },
         [](const kvl::_CONFIG& c) { return c.mpsr == 10; }},
        {"MPSR -1", [](kvl::_CONFIG& c) { c.mpsr = -1; },
         [](PrefsDialog& d) { return d.srPreviewSizeBox->currentText() == "unbeschränkt"; },
         [](const kvl::_CONFIG& c) { return c.mpsr == -1; }},
        {"MPSR 0", [](kvl::_CONFIG& c) { c.mpsr = 0; },
         [](PrefsDialog& d) { return d.srPreviewSizeBox->currentText() == "unbeschränkt"; },
         [](const kvl::_CONFIG& c) { return c.mpsr == -1; }},
        {"MPSR 11", [](kvl::_CONFIG& c) { c.mpsr = 11; },
         [](PrefsDialog& d) { return d.srPreviewSizeBox->currentIndex() == 10; },
         [](const kvl::_CONFIG& c) { return c.mpsr == -1; }},
        {"AdaptiveMr 2,000,000", [](kvl::_CONFIG& c) { c.adaptiveMr = 2000000; },
         [](PrefsDialog& d) { return d.mrBlendAdaptiveBox->isChecked() && !d.blendMPEdit->isEnabled(); },
         [](const kvl::_CONFIG& c) { return c.adaptiveMr == 1000000; }},
        {"AdaptiveMr 5", [](kvl::_CONFIG& c) { c.adaptiveMr = 5; },
         [](PrefsDialog& d) {
             // The field shows no less than 10, so a stored 5 appears as 10 and OK writes 10. A
             // negative value such as -3 takes the same way; it does not count as the static
             // choice.
             return d.mrBlendAdaptiveMPBox->isChecked() && d.blendMPEdit->value() == 10 && d.blendMPEdit->isEnabled();
         },
         [](const kvl::_CONFIG& c) { return c.adaptiveMr == 10; }},
        {"AdaptiveMr -3", [](kvl::_CONFIG& c) { c.adaptiveMr = -3; },
         [](PrefsDialog& d) { return d.mrBlendAdaptiveMPBox->isChecked() && d.blendMPEdit->value() == 10; },
         [](const kvl::_CONFIG& c) { return c.adaptiveMr == 10; }},
        {"AdaptiveMr 0", [](kvl::_CONFIG& c) { c.adaptiveMr = 0; },
         [](PrefsDialog& d) {
             // Zero selects static blending. The field then shows 100 but is disabled, and OK has
             // to store the 0 and not the number on display.
             return d.mrBlendStaticBox->isChecked() && d.blendMPEdit->value() == 100 && !d.blendMPEdit->isEnabled();
         },
         [](const kvl::_CONFIG& c) { return c.adaptiveMr == 0; }},
        {"AdaptiveMr 250", [](kvl::_CONFIG& c) { c.adaptiveMr = 250; },
         [](PrefsDialog& d) { return d.blendMPEdit->value() == 250; },
         [](const kvl::_CONFIG& c) { return c.adaptiveMr == 250; }},
        {"optimizeModeR 7", [](kvl::_CONFIG& c) { c.optimizeModeR = 7; },
         [](PrefsDialog& d) { return d.optimizeBoxRegular->currentIndex() == 0; },
         [](const kvl::_CONFIG& c) { return c.optimizeModeR == 0; }},
        {"optimizeModeF 1", [](kvl::_CONFIG& c) { c.optimizeModeF = 1; },
         [](PrefsDialog& d) { return d.optimizeBoxFisheye->currentIndex() == 1; },
         [](const kvl::_CONFIG& c) { return c.optimizeModeF == 1; }},
        {"Adaptive 0", [](kvl::_CONFIG& c) { c.adaptive = 0; },
         [](PrefsDialog& d) { return d.blendingBox->currentIndex() == 1; },
         [](const kvl::_CONFIG& c) { return c.adaptive == 0; }},
        {"Adaptive 3", [](kvl::_CONFIG& c) { c.adaptive = 3; },
         [](PrefsDialog& d) { return d.blendingBox->currentIndex() == 0; },
         [](const kvl::_CONFIG& c) { return c.adaptive == 1; }},
        {"overlaps 25/60/20", [](kvl::_CONFIG& c) { c.minOverlap = 25, c.maxOverlap = 60, c.maxVertOffset = 20; },
         [](PrefsDialog& d) {
             // The three labels are filled when the dialog opens, without a slider being moved
             // first.
             return d.minOverlapLabel->text() == "25%" && d.maxOverlapLabel->text() == "60%" &&
                    d.vertOffsetLabel->text() == "20%";
         },
         [](const kvl::_CONFIG& c) { return c.minOverlap == 25 && c.maxOverlap == 60 && c.maxVertOffset == 20; }},
        {"exposure 0/0/1", [](kvl::_CONFIG& c) { c.exposureAutoCorrect = 0, c.exposureAutoMatch = 0, c.whiteBalanceAutoCorrect = 1; },
         [](PrefsDialog& d) { return !d.expCorrectBox->isChecked() && !d.expMatchBox->isChecked() && d.wbMatchBox->isChecked(); },
         [](const kvl::_CONFIG& c) {
             // The white balance box is hidden in the form, yet its setting must still survive the
             // way through the dialog.
             return c.exposureAutoCorrect == 0 && c.exposureAutoMatch == 0 && c.whiteBalanceAutoCorrect == 1;
         }},
    };
    for (const Case& k : cases) {
        // Starts each case from the same values. It has to come before store(), because it
        // replaces the whole configuration.
        SetUp();
        k.store(globalConfig);
        // The dialog reads its controls from the configuration when it opens, so the value is
        // stored before it is built.
        PrefsDialog d(nullptr);
        d.show();
        EXPECT_TRUE(k.shown(d)) << k.what;
        ok(d);
        EXPECT_TRUE(k.stored(globalConfig)) << k.what;
    }
}

TEST_F(Prefs, TileSearchValuesFollowTheSlidersOnOk)
{
    // Differs from the fixture's 16 and 6, so the controls can show 20 and 4 only by reading the
    // current values.
    Overlap::vals.set(20, 4);
    PrefsDialog d(nullptr);
    d.show();
    EXPECT_EQ(d.minTileBar->value(), 20);
    EXPECT_EQ(d.iterLabel->text(), QString("4"));
    d.minTileBar->setValue(28);
    d.iterBar->setValue(7);
    // The labels follow the sliders at once, while the values themselves are checked after OK.
    EXPECT_EQ(d.minTileLabel->text(), QString("28"));
    EXPECT_EQ(d.iterLabel->text(), QString("7"));
    d.maxOverlapBar->setValue(55);
    EXPECT_EQ(d.maxOverlapLabel->text(), QString("55%"));
    // The third value has no part in the changes made here. OK may write the first two but has to
    // leave this one as it was.
    const int searchRange = Overlap::vals[2];
    ok(d);
    EXPECT_EQ(Overlap::vals[0], 28);
    EXPECT_EQ(Overlap::vals[1], 7);
    EXPECT_EQ(Overlap::vals[2], searchRange);
    EXPECT_EQ(globalConfig.maxOverlap, 55);
}

TEST_F(Prefs, OkStoresEveryBoxAndCancelNothing)
{
    // Pairs a check box with a function that reads its setting. The box is a pointer to a member
    // of the form class, so one table serves the dialog of both passes. The setting is read anew
    // at each call, which lets the same function serve before and after the dialog.
    struct Box {
        QCheckBox* Ui::PrefsDialog::*box;
        std::function<bool()> setting;
    } boxes[] = {
        {&Ui::PrefsDialog::exifRotateBox, [] { return globalConfig.exifAutoRotate; }},
        {&Ui::PrefsDialog::keepExifBox, [] { return globalConfig.keepExif; }},
        {&Ui::PrefsDialog::exportAsImportDirBox, [] { return globalConfig.useImportAsExportDir; }},
        {&Ui::PrefsDialog::saveImportNameBox, [] { return globalConfig.suggestNameFromSrc; }},
        {&Ui::PrefsDialog::photosphereBox, [] { return globalConfig.photoSphereXmp; }},
        {&Ui::PrefsDialog::projectDialogBox, [] { return globalConfig.showProjectDialog; }},
        {&Ui::PrefsDialog::updateNotice, [] { return globalConfig.autoUpdateCheck; }},
        {&Ui::PrefsDialog::polygonNotice, [] { return globalConfig.showPolygonHotspotsNotice; }},
        {&Ui::PrefsDialog::imageSizeNotice, [] { return globalConfig.formatsMessage != 0; }},
        {&Ui::PrefsDialog::viewpointNotice, [] { return globalConfig.showViewpointNotice; }},
        {&Ui::PrefsDialog::fisheyeNotice, [] { return globalConfig.fisheyeModeMessage; }},
        {&Ui::PrefsDialog::useExifBox, [] { return globalConfig.useExifFocalLength; }},
        {&Ui::PrefsDialog::autoOptimizeBox, [] { return globalConfig.autoOptimize; }},
        {&Ui::PrefsDialog::autoStrongDistortionBox, [] { return globalConfig.autoStrongDistortion; }},
        {&Ui::PrefsDialog::CMSBox, [] { return kvl::ColorManagement::cmsEnabled; }},
    };
    // The Cancel pass comes first and the OK pass second. Each has its own reset, dialog and list
    // of old values, so neither can hide a fault of the other.
    for (bool accept : {false, true}) {
        SetUp();
        std::vector<bool> before;
        {
            PrefsDialog d(nullptr);
            d.show();
            for (const Box& b : boxes) {
                QCheckBox* box = d.*(b.box);
                // Checked before the box is flipped, so a box wired to the wrong setting shows
                // here whenever the two values differ.
                EXPECT_EQ(box->isChecked(), b.setting()) << box->objectName().toStdString();
                before.push_back(b.setting());
                // Flipping instead of setting a fixed state makes sure that each box really
                // changes, whatever its default is.
                box->setChecked(!box->isChecked());
            }
            // Index 0 turns the display conversion off. The fixture has it on, so it ends up off
            // after OK and still on after Cancel, which is the `!accept` below.
            d.monitorCMSBox->setCurrentIndex(0);
            // Index 5 is 6 megapixels, so OK stores 6, while Cancel keeps the fixture's 3.
            d.srPreviewSizeBox->setCurrentIndex(5);
            accept ? ok(d) : cancel(d);
        }
        for (size_t i = 0; i < std::size(boxes); ++i)
            EXPECT_EQ(boxes[i].setting(), accept ? !before[i] : before[i]) << i << " accept " << accept;
        EXPECT_EQ(kvl::ColorManagement::displayTransformEnabled, !accept);
        EXPECT_EQ(globalConfig.mpsr, accept ? 6 : 3);
    }
}

// Without an update service nothing is ever asked: the box is off and
// cannot be ticked, its tool tip says why, and OK keeps the stored choice
// for a build that has a service.
TEST_F(Prefs, WithoutAnUpdateServiceTheAutomaticCheckIsOffAndSaysWhy)
{
    UpdateCheckDialog::serviceAddress = QUrl();
    // With true stored, an unticked box cannot come from the setting, and an OK that wrote the
    // box's state back would turn it into false.
    globalConfig.autoUpdateCheck = true;
    // In the language the pictures are asked for; the tool tip's words are
    // looked for in German only.
    QTranslator words;
    const QString language = testsupport::screenshotLanguage();
    ASSERT_TRUE(testsupport::installLanguage(words, language));
    // No language given counts as German, the language of the texts in the source.
    const bool german = language.isEmpty() || language == QLatin1String("de");
    {
        PrefsDialog d(nullptr);
        d.show();
        EXPECT_FALSE(d.updateNotice->isChecked());
        EXPECT_FALSE(d.updateNotice->isEnabled());
        // In another language the first half is true and the words are not looked at; the check
        // after it still asks for some tool tip.
        EXPECT_TRUE(!german || d.updateNotice->toolTip().contains(QStringLiteral("kein Update-Dienst")))
            << d.updateNotice->toolTip().toStdString();
        EXPECT_FALSE(d.updateNotice->toolTip().isEmpty());
        // Shown as a tip, the sentence wraps instead of running in one line
        // wider than the dialog.
        QLabel shown(d.updateNotice->toolTip());
        shown.setWordWrap(Qt::mightBeRichText(shown.text()));
        EXPECT_TRUE(shown.wordWrap()) << "a plain tip is one unbroken line";
        EXPECT_LT(shown.sizeHint().width(), d.width());
        // A click on a disabled box must have no effect, so it stays unticked.
        QTest::mouseClick(d.updateNotice, Qt::LeftButton);
        EXPECT_FALSE(d.updateNotice->isChecked());
        const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            EXPECT_TRUE(d.grab().save(shots + QStringLiteral("/%1-prefs-without-update-service.png")
                                                  .arg(german ? QStringLiteral("de") : language)));
        if (!shots.isEmpty()) {
            QLabel tip(d.updateNotice->toolTip());
            tip.setWordWrap(Qt::mightBeRichText(tip.text())); // as the toolkit's tip shows it
            tip.setWindowFlags(Qt::ToolTip);
            tip.show();
            EXPECT_TRUE(tip.grab().save(shots + QStringLiteral("/%1-prefs-update-tooltip.png")
                                                    .arg(german ? QStringLiteral("de") : language)));
        }
        ok(d);
    }
    // The stored true has outlived an OK given with the box unticked.
    EXPECT_TRUE(globalConfig.autoUpdateCheck);
    // With the address back, the same stored setting gives a box that is enabled, ticked and
    // without an explanation. The first dialog is gone by now, so this one reads the address
    // afresh.
    UpdateCheckDialog::serviceAddress = QUrl(QStringLiteral("https://updates.invalid"));
    PrefsDialog d(nullptr);
    d.show();
    EXPECT_TRUE(d.updateNotice->isEnabled());
    EXPECT_TRUE(d.updateNotice->isChecked());
    EXPECT_TRUE(d.updateNotice->toolTip().isEmpty());
}

TEST_F(Prefs, RestoreDefaultsWritesAtOnceAndCancelKeepsIt)
{
    auto& c = globalConfig;
    // These values differ from the factory ones, so the comparisons after the reset can tell a
    // written default from an untouched setting.
    c.useSystemTemp = 0;
    c.maxOverlap = 85;
    c.whiteBalanceAutoCorrect = 1;
    c.exifAutoRotate = false;
    c.useImportAsExportDir = true;
    c.optimizeModeF = 0;
    c.adaptiveMr = 0;
    kvl::ColorManagement::cmsEnabled = false;
    tTranslator::currentIndex = 2;
    // The folder in use has to stay as it is: restoring changes the chosen folder for later, not
    // the one the program is working in.
    const std::wstring pathInUse = L"/somewhere/in/use/";
    c.tempPath = pathInUse;

    PrefsDialog d(nullptr);
    d.show();
    d.catList->setCurrentRow(3);
    d.deleteCamButton->setEnabled(true);
    {
        // No keeps everything.
        BoxAnswer box;
        // This driver lives in its own block, so it is gone before the second one is made for the
        // Yes answer.
        auto driver = answerBox(box, QMessageBox::No, &d);
        d.buttonBox->button(QDialogButtonBox::RestoreDefaults)->click();
        EXPECT_TRUE(box.seen);
        EXPECT_EQ(c.maxOverlap, 85);
    }
    BoxAnswer box;
    auto driver = answerBox(box, QMessageBox::Yes, &d);
    d.buttonBox->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_EQ(box.title, QString("Einstellungen zurücksetzen?"));
    EXPECT_EQ(box.text, QString("Alle Einstellungen auf Werkseinstellungen zurücksetzen?"));
    // The open dialog has to show the new values as well, since it was filled with the old ones.
    EXPECT_EQ(d.maxOverlapBar->value(), 70);
    EXPECT_TRUE(d.winTempRadio->isChecked());
    EXPECT_FALSE(d.dirEdit->isEnabled());
    EXPECT_EQ(d.langBox->currentIndex(), 0);
    // Cancel does not bring the old values back, because Yes has already written the defaults. The
    // checks below would fail if the reset waited for OK.
    cancel(d);

    EXPECT_EQ(c.useSystemTemp, 1);
    EXPECT_EQ(c.tempDir, (QDir::homePath() + "/").toStdWString());
    EXPECT_EQ(c.tempPath, pathInUse);
    EXPECT_EQ(tTranslator::currentIndex, 0);
    EXPECT_EQ(c.maxOverlap, 70);
    EXPECT_EQ(c.minOverlap, 10);
    EXPECT_EQ(c.whiteBalanceAutoCorrect, 0);
    EXPECT_EQ(c.mpsr, 3);
    EXPECT_EQ(c.adaptiveMr, 100);
    EXPECT_EQ(c.optimizeModeF, 1);
    EXPECT_EQ(c.detection, 1);
    EXPECT_TRUE(c.exifAutoRotate);
    EXPECT_FALSE(c.useImportAsExportDir);
    EXPECT_TRUE(kvl::ColorManagement::cmsEnabled);
    EXPECT_TRUE(kvl::ColorManagement::displayTransformEnabled);
    // The reset covers settings only; the two cameras stay in the database.
    EXPECT_EQ(db.cameras.size(), 2u);
}

TEST_F(Prefs, TemporaryFolderLine)
{
    // A path that leads through a regular file cannot be made into a folder, even by a user with
    // full rights, so this failure is more dependable than one based on permissions.
    QFile blocker(temp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* what;
        bool own;
        QString folder;
        QString start;
    } cases[] = {
        {"system folder", false, "", "Ordner: " + QDir::toNativeSeparators(QDir::tempPath()) + "/\n"},
        {"own new folder", true, temp.path() + "/a/b", "Ordner: " + temp.path() + "/a/b/\n"},
        {"empty own folder", true, "", "Ordner: /\n"},
        {"under a file", true, temp.path() + "/file/x",
         "Fehler!\nIm Ordner " + temp.path() + "/file/x/\nkann kein temporäres Verzeichnis erzeugt werden!"},
    };
    PrefsDialog d(nullptr);
    d.show();
    for (const Case& k : cases) {
        // The text is set before the radio button is clicked, so the line is judged after both are
        // in place.
        d.dirEdit->setText(k.folder);
        (k.own ? d.userTempRadio : d.winTempRadio)->click();
        // The path field and its browse button can be used only with an own folder; with the
        // system folder they are disabled.
        EXPECT_EQ(d.dirEdit->isEnabled(), k.own) << k.what;
        EXPECT_EQ(d.dirButton->isEnabled(), k.own) << k.what;
        EXPECT_TRUE(d.memLabel->text().startsWith(k.start)) << k.what << ": " << d.memLabel->text().toStdString();
        // The error text replaces the whole line, so there is no free space to compare in that
        // case.
        if (!k.start.startsWith("Fehler")) {
            EXPECT_TRUE(d.memLabel->text().endsWith(" MB auf zugehörigem Laufwerk verfügbar.")) << k.what;
            // The space the user can write, not counting the blocks the
            // system keeps for itself (a few percent of a disk).
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("\\n(\\d+) MB auf")).match(d.memLabel->text());
            ASSERT_TRUE(m.hasMatch()) << k.what;
            // Cuts the path out of the expected text: 8 characters for "Ordner: " in front and the
            // line break at the end. For "Ordner: /\n", 10 characters long, mid(8, 1) leaves "/".
            const QStorageInfo disk(k.start.mid(8, k.start.size() - 9));
            // Both figures are in units of 1,048,576 bytes. Other programs may write to the disk
            // between the two readings, hence the margin of 64.
            EXPECT_NEAR(m.captured(1).toDouble(), double(disk.bytesAvailable() / 1048576), 64.0) << k.what;
        }
    }
    // The folder is made while the line is worked out, before OK is pressed, and Cancel does not
    // have to undo that.
    EXPECT_TRUE(QDir(temp.path() + "/a/b").exists());
    cancel(d);
}

TEST_F(Prefs, UnusableFolderOnOkKeepsTheFolderInUseAndTheChoice)
{
    QFile blocker(temp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto& c = globalConfig;
    // These paths need not exist. They only have to be recognisable, so that a change made by the
    // failed attempt is noticed.
    c.tempBaseDir = L"/base/";
    c.tempSubDir = L"pano_temp/";
    c.tempPath = L"/base/pano_temp/";
    // Taken as a copy, because OK works on the same configuration object.
    const std::wstring ownBefore = c.tempDir;
    PrefsDialog d(nullptr);
    d.show();
    d.userTempRadio->click();
    d.dirEdit->setText(temp.path() + "/file/x");
    // An unrelated setting is changed along with the folder, to show that the failure stops only
    // the folder change.
    d.keepExifBox->setChecked(true);
    BoxAnswer box;
    auto driver = answerBox(box, QMessageBox::Ok, &d);
    ok(d);
    EXPECT_EQ(box.text, QString("Wechsel auf den eingestellten temporären Ordner fehlgeschlagen"));
    EXPECT_EQ(c.tempPath, L"/base/pano_temp/");
    EXPECT_EQ(c.tempBaseDir, L"/base/");
    EXPECT_EQ(c.tempDir, ownBefore);
    // The choice goes back to the system folder too; otherwise the setting would name a folder
    // that is not the one in use.
    EXPECT_EQ(c.useSystemTemp, 1);
    EXPECT_TRUE(c.keepExif); // the other settings are stored all the same
}

// Without the program's set-up the folder cannot move: OK refuses the
// change as it refuses an unusable folder, even a usable one.
TEST_F(Prefs, WithoutATempFolderSetUpOkKeepsTheFolderInUse)
{
    // Only this test takes the set-up away; the fixture puts it back before the next one.
    PrefsDialog::tempFolder = nullptr;
    auto& c = globalConfig;
    c.tempPath = L"/base/pano_temp/";
    PrefsDialog d(nullptr);
    d.show();
    d.userTempRadio->click();
    // Nothing is wrong with this path, so the refusal can come only from the missing set-up.
    d.dirEdit->setText(temp.path() + "/usable");
    BoxAnswer box;
    auto driver = answerBox(box, QMessageBox::Ok, &d);
    ok(d);
    EXPECT_EQ(box.text, QString("Wechsel auf den eingestellten temporären Ordner fehlgeschlagen"));
    EXPECT_EQ(c.tempPath, L"/base/pano_temp/");
    EXPECT_EQ(c.useSystemTemp, 1);
}

TEST_F(Prefs, UsableOwnFolderIsTakenOnOk)
{
    PrefsDialog d(nullptr);
    d.show();
    d.userTempRadio->click();
    d.dirEdit->setText(temp.path() + "/mine");
    ok(d);
    EXPECT_EQ(globalConfig.useSystemTemp, 0);
    // The program works in a subfolder of its own below the chosen one: "mine" becomes
    // "mine/pano_temp/".
    EXPECT_EQ(globalConfig.tempPath, (temp.path() + "/mine/pano_temp/").toStdWString());
}

TEST_F(Prefs, LanguageNoticeOnlyForAnotherLanguage)
{
    {
        PrefsDialog d(nullptr);
        d.show();
        d.langBox->setCurrentIndex(0);
        ok(d); // no box: a box left open would block here
        EXPECT_EQ(tTranslator::currentIndex, 0);
    }
    PrefsDialog d(nullptr);
    d.show();
    // The list starts at index 0, so moving to 2 is a real change and brings up the notice.
    d.langBox->setCurrentIndex(2);
    BoxAnswer box;
    auto driver = answerBox(box, QMessageBox::Ok, &d);
    ok(d);
    EXPECT_EQ(box.title, QString("Hinweis"));
    EXPECT_EQ(box.text,
              QString("Die geänderte Sprach-Einstellung wird erst beim nächsten Neustart der Anwendung angewandt."));
    // The new choice is stored right away, although the notice says that it takes effect after a
    // restart.
    EXPECT_EQ(tTranslator::currentIndex, 2);
}

TEST_F(Prefs, ColourControlsFollowTheSwitch)
{
    // The selection box follows the main switch alone, while the profile lines also need the
    // display conversion at index 1. So switch on with index 0 leaves the box enabled and the
    // profile lines disabled, and switch off disables both.
    struct Case {
        bool cms;
        int display;
        bool boxEnabled, profileEnabled;
    } cases[] = {{true, 1, true, true}, {true, 0, true, false}, {false, 1, false, false}, {false, 0, false, false}};
    PrefsDialog d(nullptr);
    d.show();
    for (const Case& k : cases) {
        // Sets the index from code, which also works while the box is disabled, as it is when the
        // last case starts.
        d.monitorCMSBox->setCurrentIndex(k.display);
        d.CMSBox->setChecked(k.cms);
        EXPECT_EQ(d.monitorCMSBox->isEnabled(), k.boxEnabled);
        EXPECT_EQ(d.monitorCMSLabel->isEnabled(), k.boxEnabled);
        EXPECT_EQ(d.monitorProfileLabel->isEnabled(), k.profileEnabled);
        EXPECT_EQ(d.monitorProfileLabel_2->isEnabled(), k.profileEnabled);
    }
    cancel(d);
}

// The display profile's description comes from whatever set the display's
// profile: it is shown as the characters it is, on one line elided to the
// page, with the whole in the tool tip; markup in it draws nothing and loads
// no picture, and a long one widens neither the page list nor the dialog.
TEST_F(Prefs, TheDisplayProfilesDescriptionIsPlainTextOnOneLine)
{
    // A real picture of 300 pixels in height has to exist: if the label took the text as markup,
    // the picture would load and stretch the label well past the limit of 100 checked below.
    const QString picture = temp.filePath("big.png");
    QImage big(300, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(picture));
    const QString rich = QStringLiteral("<h1 style='color:red'>RICH</h1><img src='%1'>").arg(picture);
    const QString longText = QStringLiteral("Monitor ") + QString(300, QLatin1Char('x'));
    // The figures are copied out of the dialog, because each dialog is gone when the function
    // returns.
    struct Shown {
        QString text, toolTip;
        Qt::TextFormat format = Qt::AutoText;
        int labelHeight = 0, listWidth = 0, dialogWidth = 0;
    };
    // Opens the dialog once with a display profile of the given description and returns what the
    // label shows. The profile has to be loaded before the dialog is built, and the plain, markup
    // and long runs all go through the same steps so that their sizes can be compared.
    auto show = [&](const QString& description) {
        testprofiles::Profile p = testprofiles::rgbProfile(
            {0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, 2.2,
            description.toStdWString().c_str());
        const std::vector<uint8_t> bytes = testprofiles::bytesOf(p.get());
        EXPECT_TRUE(kvl::ColorManagement::openMonitorProfile(bytes.data(), bytes.size()));
        PrefsDialog d(nullptr);
        d.show();
        d.tabWidget->setCurrentWidget(d.monitorProfileLabel_2->parentWidget());
        // Walks from the label up through its parents and brings each stacked page on this way to
        // the front. On a hidden page the layout would not have run, and the label's height would
        // mean nothing.
        for (QWidget* w = d.monitorProfileLabel_2; w; w = w->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) stack->setCurrentWidget(w);
        QCoreApplication::processEvents();
        Shown s{d.monitorProfileLabel_2->text(), d.monitorProfileLabel_2->toolTip(),
                d.monitorProfileLabel_2->textFormat(), d.monitorProfileLabel_2->height(), d.catList->width(),
                d.width()};
        cancel(d);
        // Colour management is global, so the test's profile is not left loaded for the next run
        // or the next test.
        kvl::ColorManagement::shutDown();
        return s;
    };
    const Shown plain = show(QStringLiteral("Monitor"));
    EXPECT_EQ(plain.text, QStringLiteral("Monitor"));

    const Shown markup = show(rich);
    EXPECT_EQ(markup.format, Qt::PlainText);
    // The text is either whole or cut short with one ellipsis character at the end; without that
    // character it has to be the start of the description.
    EXPECT_TRUE(rich.startsWith(markup.text.chopped(1)) || markup.text == rich) << markup.text.toStdString();
    EXPECT_LT(markup.labelHeight, 100) << "the picture is not drawn";
    // The tool tip holds the description with its angle brackets escaped, so the tags appear as
    // characters there too.
    EXPECT_TRUE(markup.toolTip.contains(QStringLiteral("&lt;h1"))) << markup.toolTip.toStdString();
    EXPECT_FALSE(markup.toolTip.contains(QStringLiteral("<img")));

    const Shown wide = show(longText + QStringLiteral("\nzweite Zeile"));
    EXPECT_EQ(wide.format, Qt::PlainText);
    // The long description cannot fit, so the label has to end in the ellipsis character U+2026.
    EXPECT_TRUE(wide.text.endsWith(QChar(0x2026))) << wide.text.toStdString();
    EXPECT_FALSE(wide.text.contains(QLatin1Char('\n')));
    // The line break is turned into a space, and the tool tip keeps the part that the label leaves
    // out.
    EXPECT_TRUE(wide.toolTip.contains(longText + QStringLiteral(" zweite Zeile")));
    EXPECT_EQ(wide.listWidth, plain.listWidth);
    EXPECT_EQ(wide.dialogWidth, plain.dialogWidth);
    EXPECT_LT(wide.labelHeight, 2 * plain.labelHeight + 1);
}

// ---- camera page ----

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken
    // for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList gridRows(PrefsDialog& d)
{
    QStringList rows;
    auto* m = d.camGrid->model();
    // Reads the grid's own model, not the database, so it shows the dialog's working copy before
    // OK. Each row becomes "make|model".
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString() + "|" + m->index(r, 1).data().toString();
    return rows;
}

TEST_F(Prefs, AddingAskesBeforeReplacingTheSameExifIdentifier)
{
    // Now rows 0 and 2 share one EXIF identifier, which makes it visible which of them a
    // replacement hits.
    db.cameras.push_back(camera("Canon", "5D copy", "Canon", "Canon EOS 5D"));
    struct Case {
        const char* what;
        const char* exifMake;
        // The comparison is case sensitive: "CANON" does not match "Canon", so that case expects
        // no question.
        QMessageBox::StandardButton answer; // NoButton: no question expected
        QStringList rows;
        int current;
    } cases[] = {
        {"new camera appended", "Pentax", QMessageBox::NoButton,
         {"Canon|EOS 5D", "Nikon|D70", "Canon|5D copy", "New|Cam"}, 3},
        {"same identifier, No", "Canon", QMessageBox::No, {"Canon|EOS 5D", "Nikon|D70", "Canon|5D copy"}, 0},
        {"same identifier, Yes replaces the later row", "Canon", QMessageBox::Yes,
         {"Canon|EOS 5D", "Nikon|D70", "New|Cam"}, 2},
        {"case differs: a new camera", "CANON", QMessageBox::NoButton,
         {"Canon|EOS 5D", "Nikon|D70", "Canon|5D copy", "New|Cam"}, 3},
    };
    for (const Case& k : cases) {
        // The callback keeps its own copy of this string, since it is stored in a static member
        // and called later.
        const std::string exifMake = k.exifMake;
        // Takes the place of the edit dialog: it fills in the camera and returns true, as if the
        // user had confirmed.
        PrefsDialog::editCamera = [exifMake](QWidget*, kvl::_digicam& c) {
            c = camera("New", "Cam", exifMake.c_str(), "Canon EOS 5D");
            return true;
        };
        PrefsDialog d(nullptr);
        d.show();
        BoxAnswer box;
        std::unique_ptr<dialogtest::ModalDriver> driver;
        // A driver is set up only where the question is expected, since it waits for a box to
        // answer.
        if (k.answer != QMessageBox::NoButton)
            driver = answerBox(box, k.answer, &d);
        d.addCamButton->click();
        if (driver)
            EXPECT_EQ(box.text, QString("Eine Kamera mit dieser EXIF-Kennung ist bereits eingetragen! Daten ersetzen?"));
        EXPECT_EQ(gridRows(d), k.rows) << k.what;
        // The current row tells which entry was dealt with: the appended one in row 3 or the
        // replaced one in row 2. After No it is row 0.
        EXPECT_EQ(d.camGrid->currentIndex().row(), k.current) << k.what;
        cancel(d);
        EXPECT_EQ(db.cameras.size(), 3u) << k.what; // the database only changes on OK
    }
}

TEST_F(Prefs, DeleteEditAndDoubleClick)
{
    int edits = 0;
    // Counts its calls, so the test can tell that a double click edits once and that the button
    // without a current row does not edit.
    PrefsDialog::editCamera = [&edits](QWidget*, kvl::_digicam& c) {
        ++edits;
        c.modelName = "edited";
        return true;
    };
    PrefsDialog d(nullptr);
    d.show();
    d.camGrid->setCurrentIndex(d.camGrid->model()->index(1, 0));
    BoxAnswer box;
    {
        auto driver = answerBox(box, QMessageBox::Yes, &d);
        d.deleteCamButton->click();
    }
    EXPECT_EQ(box.text, QString("Kamera wirklich aus der Liste entfernen?"));
    // With row 1 deleted, the current row moves to the one that is left, which the double click
    // below depends on.
    EXPECT_EQ(gridRows(d), QStringList({"Canon|EOS 5D"}));
    EXPECT_EQ(d.camGrid->currentIndex().row(), 0);

    // The click lands near the bottom edge of the grid and not on the camera's text, so the edit
    // has to go to the current row.
    QTest::mouseDClick(d.camGrid->viewport(), Qt::LeftButton, {}, QPoint(5, d.camGrid->viewport()->height() - 3));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(gridRows(d), QStringList({"Canon|edited"}));

    {
        auto driver = answerBox(box, QMessageBox::Yes, &d);
        d.deleteCamButton->click();
    }
    EXPECT_EQ(d.camGrid->model()->rowCount(), 0);
    // After the last camera is gone there is no row to move to, so the current index must be
    // invalid.
    EXPECT_FALSE(d.camGrid->currentIndex().isValid());
    d.editCamButton->click(); // no current row: nothing
    EXPECT_EQ(edits, 1);
    cancel(d);
}

TEST_F(Prefs, OkWritesBothCameraFilesAndCancelLeavesThem)
{
    const QString program = QString::fromStdWString(db.programDbPath);
    const QString user = QString::fromStdWString(db.userDbPath);
    // Both files are written first, so the Cancel pass has real contents to compare byte by byte.
    ASSERT_TRUE(db.saveDB(db.programDbPath));
    ASSERT_TRUE(db.saveDB(db.userDbPath));
    const QByteArray programBefore = readAll(program), userBefore = readAll(user);
    PrefsDialog::editCamera = [](QWidget*, kvl::_digicam& c) {
        c = camera("Pentax", "K-1", "PENTAX", "PENTAX K-1");
        c.focalMin = 10, c.focalMax = 20, c.focal35Min = 15, c.focal35Max = 30;
        return true;
    };
    {
        PrefsDialog d(nullptr);
        d.show();
        d.addCamButton->click();
        cancel(d);
    }
    EXPECT_EQ(readAll(program), programBefore);
    EXPECT_EQ(readAll(user), userBefore);
    {
        PrefsDialog d(nullptr);
        d.show();
        d.addCamButton->click();
        ok(d);
        // After OK the dialog no longer holds a working copy; the changes are in the database.
        EXPECT_EQ(d.workingCameras(), nullptr);
    }
    // Stops the test here if the new camera is missing, because the next line reads the third
    // entry.
    ASSERT_EQ(db.cameras.size(), 3u);
    EXPECT_EQ(db.cameras[2].exifModel, "PENTAX K-1");
    for (const QString& path : {program, user}) {
        // A fresh database object reads each file, so the check sees what is on disk and not what
        // is in memory. The result -1 means no match; the three cameras are the fixture's two and
        // the added one.
        kvl::CamDB back;
        back.readDB(path.toStdWString());
        EXPECT_NE(back.getDigicam("PENTAX", "PENTAX K-1"), -1) << path.toStdString();
        EXPECT_EQ(back.cameras.size(), 3u);
    }
}

TEST_F(Prefs, UnwritableUserCameraFileIsReported)
{
    // The folders in this path do not exist, so the file cannot be created there.
    db.userDbPath = (temp.path() + "/missing/dir/camdb.dat").toStdWString();
    PrefsDialog d(nullptr);
    d.show();
    BoxAnswer box;
    auto driver = answerBox(box, QMessageBox::Ok, &d);
    ok(d);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.title, QString("Fehler"));
    // The program's file did not exist before OK, so finding it shows that it was written although
    // the user's file failed.
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(db.programDbPath)));
}

} // namespace
