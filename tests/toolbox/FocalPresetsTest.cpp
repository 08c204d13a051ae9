// Focal presets: the lens settings written under a name and read into
// another project, every stored value brought into its range, the lens
// kinds mapped between file and project, and the tool box's Save and Load
// buttons with their name input, overwrite question and list.
#include "ToolboxFixture.h"

#include "../dialogs/DialogDriver.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/FocalSettingsDialog.h"
#include "imageio/PanoramaMetadata.h"
#include "support/TempDir.h"
#include "toolbox/FocalPresets.h"
#include "toolbox/ToolboxFocal.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>

#include <cmath>
#include <memory>

using namespace kvl;

namespace {

// Opens the lens page on two photos with AppDataDir pointing into the test's own folder, and
// drives the modal dialogs of the Save button.
class Presets : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The base class goes first: the project, editor and tool box used below come from it.
        ToolboxTest::SetUp();
        AppDataDir = temp.wpath();
        globalConfig.useExifFocalLength = true;
        globalConfig.autoStrongDistortion = false;
        addPhotos({{600, 400}, {600, 400}});
        editor().editMode = kEditHorizon;
        project().state.stage = 1;
        toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
    }
    void TearDown() override
    {
        // AppDataDir is cleared only after the base class is done; the folder itself goes later,
        // with the temp member.
        ToolboxTest::TearDown();
        AppDataDir.clear();
    }
    PanoramaOptions& options() { return project().options; }
    // The file on disk is looked up with a "q" added to the path, while the ini calls in these
    // tests get the path without it.
    bool exists(const char* name) { return QFileInfo::exists(toQString(focalPresetFile(QString::fromUtf8(name)) + L"q")); }
    void write(const std::wstring& file, const wchar_t* key, const QVariant& value)
    {
        // A QVariant holding a bool is written as a bool, every other type as a float, so whole
        // numbers in the tables go through double too.
        if (value.type() == QVariant::Bool)
            iniWriteBool(L"Settings", key, value.toBool(), file);
        else
            iniWriteFloat(L"Settings", key, value.toDouble(), file);
    }
    // Types the name into the input of Save and answers the question, if any.
    // The answer None means that no question is expected.
    void save(const char* name, QMessageBox::StandardButton answer, QString* question = nullptr)
    {
        // Must exist before the click below, which does not return until the input dialog is
        // closed.
        dialogtest::ModalDriver input([&](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Einstellung speichern"));
            EXPECT_EQ(dialog->labelText(), QStringLiteral("Bezeichnung:"));
            dialog->setTextValue(QString::fromUtf8(name));
            // The next modal window is the one that follows this dialog.
            if (answer != QMessageBox::NoButton)
                later.push_back(std::make_unique<dialogtest::ModalDriver>([answer, question](QWidget* box) {
                    auto* message = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(message, nullptr);
                    if (question) *question = message->text();
                    message->button(answer)->click();
                }));
            // Accepting comes last: the driver for the overwrite question has to be waiting before
            // this dialog closes and the message box opens.
            dialog->accept();
        });
        toolbox->on_SaveButton_clicked();
        QCoreApplication::processEvents();
    }

    testsupport::TempDir temp;
    // Owns the drivers created inside another driver's callback, which would otherwise be
    // destroyed when that callback returns, before their window appears.
    std::vector<std::unique_ptr<dialogtest::ModalDriver>> later;
};

// Checks each pair in both directions. Stored 2 is the strong distortion kind; the stored numbers
// above it are one higher than the project's, so 3 maps to 2, 5 to 4 and 7 to 6.
TEST(FocalPresetLensKinds, MapBetweenFileAndProject)
{
    const int32_t stored[] = {0, 1, 2, 3, 4, 5, 7};
    const int32_t kind[] = {0, 1, kLensStrongDistortion, 2, 3, 4, 6};
    for (size_t i = 0; i < std::size(stored); ++i) {
        EXPECT_EQ(lensModeFromPreset(stored[i]), kind[i]) << stored[i];
        EXPECT_EQ(lensModeToPreset(kind[i]), stored[i]) << kind[i];
    }
}

TEST_F(Presets, ARoundTripKeepsTheLensSettings)
{
    _panoconfig& c = options().config;
    // Needed for the focal length check: a preset with UseExif set leaves the project's focal
    // length alone on loading.
    c.useExif = false;
    c.focalSearch = 2;
    options().focalLengthSetting = c.focalLength = 17.5;
    c.focalRange = 12;
    c.cameraType = 5;
    c.filmWidth = 23.5;
    c.filmHeight = 15.6;
    c.useConverter = true;
    c.converterFactor = 1400;
    c.spherical = true;
    options().barrelDistortion = -12;
    options().lensMode = 4;
    options().lensModeMr = 3;
    options().falloffMode = 0;
    options().falloffModeMr = 0;
    // Both kinds of slash become underscores, so the name cannot lead into another folder: a/b\c
    // is stored as a_b_c.
    const std::wstring file = focalPresetFile(focalPresetName(QStringLiteral("a/b\\c")));
    ASSERT_TRUE(QDir().mkpath(toQString(focalPresetFolder())));
    ASSERT_TRUE(writeFocalPreset(file, options()));
    EXPECT_TRUE(exists("a_b_c"));
    // The file holds its own numbering: project kind 4 is stored as 5. The default of -1 would
    // show a missing key.
    EXPECT_EQ(iniReadInteger(L"Settings", L"SRBarrelMode", -1, file), 5);

    // The reset stands between writing and reading, so that settings it changes must come back
    // from the file. c is a reference into the options and stays valid.
    project().options.initConfig();
    readFocalPreset(file, options());
    EXPECT_EQ(c.focalSearch, 2);
    EXPECT_EQ(options().focalSearchSetting, 2) << "the remembered mode follows";
    EXPECT_DOUBLE_EQ(c.focalLength, 17.5);
    EXPECT_EQ(c.focalRange, 12);
    EXPECT_EQ(c.cameraType, 5);
    EXPECT_DOUBLE_EQ(c.filmWidth, 23.5);
    EXPECT_DOUBLE_EQ(c.filmHeight, 15.6);
    EXPECT_TRUE(c.useConverter);
    EXPECT_EQ(c.converterFactor, 1400);
    EXPECT_TRUE(c.spherical);
    EXPECT_EQ(options().barrelDistortion, -12);
    EXPECT_EQ(options().lensMode, 4);
    EXPECT_EQ(options().lensModeMr, 3);
    EXPECT_EQ(options().falloffMode, 0);
}

// One row of the range test: a single key with the value put in the file, the name by which
// fieldOf finds the loaded setting, and the result expected there. Results are doubles so that
// whole-number settings and lengths share one table.
struct StoredCase {
    const wchar_t* key;
    QVariant stored;
    const char* field;
    double loaded;
};

class PresetRanges : public Presets, public ::testing::WithParamInterface<StoredCase> {};

// An unknown name gives -1, which is none of the numbers written as results in the table, so a
// misspelt field fails instead of passing unnoticed.
double fieldOf(PanoramaOptions& o, const std::string& f)
{
    const _panoconfig& c = o.config;
    if (f == "focal") return c.focalLength;
    if (f == "converter") return c.converterFactor;
    if (f == "search") return c.focalSearch;
    if (f == "searchSetting") return o.focalSearchSetting;
    if (f == "type") return c.cameraType;
    if (f == "width") return c.filmWidth;
    if (f == "range") return c.focalRange;
    if (f == "barrel") return o.barrelDistortion;
    if (f == "lens") return o.lensMode;
    if (f == "falloff") return o.falloffMode;
    return -1;
}

TEST_P(PresetRanges, AreBroughtIntoRangeOnLoad)
{
    const StoredCase c = GetParam();
    // Starts at a value that no searchSetting row expects (they expect 0 and 1), so those rows
    // pass only if loading really wrote the field.
    options().focalSearchSetting = 2;
    const std::wstring file = focalPresetFile(QStringLiteral("ranges"));
    QDir().mkpath(toQString(focalPresetFolder()));
    // Only this one key is in the file; the others are missing and read as their defaults.
    write(file, c.key, c.stored);
    readFocalPreset(file, options());
    EXPECT_DOUBLE_EQ(fieldOf(options(), c.field), c.loaded);
}

// Two rules show here. Lengths, range and distortion are clamped to the nearest limit: 0.5 becomes
// 1, 500 becomes 400, 250 becomes 100. The converter factor, search mode and type fall back to a
// default instead: 4 and 10001 both give 1000, while the limits 5 and 10000 are kept. NaN has no
// nearest limit and gives 40; 1e300 checks a number far too large for an integer.
INSTANTIATE_TEST_SUITE_P(
    Values, PresetRanges,
    ::testing::Values(StoredCase{L"FocalLength", 0.5, "focal", 1}, StoredCase{L"FocalLength", 500.0, "focal", 400},
                      StoredCase{L"FocalLength", std::nan(""), "focal", 40},
                      StoredCase{L"ConverterFactor", 4.0, "converter", 1000},
                      StoredCase{L"ConverterFactor", 10001.0, "converter", 1000},
                      StoredCase{L"ConverterFactor", 5.0, "converter", 5},
                      StoredCase{L"ConverterFactor", 10000.0, "converter", 10000},
                      StoredCase{L"ConverterFactor", 1e300, "converter", 1000},
                      StoredCase{L"Search", 3.0, "search", 0}, StoredCase{L"Search", 3.0, "searchSetting", 0},
                      StoredCase{L"Search", 1.0, "searchSetting", 1}, StoredCase{L"Type", 6.0, "type", 0},
                      StoredCase{L"FilmWidth", 0.0, "width", 1}, StoredCase{L"Range", 250.0, "range", 100},
                      StoredCase{L"BarrelDistortion", -1e9, "barrel", -100},
                      StoredCase{L"SRBarrelMode", 2.0, "lens", kLensStrongDistortion},
                      StoredCase{L"SRFalloffMode", 2.0, "falloff", 1}));

TEST_F(Presets, AnExifPresetKeepsTheFocalLengthOfTheProject)
{
    const std::wstring file = focalPresetFile(QStringLiteral("exif"));
    QDir().mkpath(toQString(focalPresetFolder()));
    write(file, L"UseExif", true);
    // Differs from the project's 24, so the check below would notice if the stored length were
    // applied.
    write(file, L"FocalLength", 200.0);
    options().config.focalLength = 24.0;
    readFocalPreset(file, options());
    EXPECT_DOUBLE_EQ(options().config.focalLength, 24.0);
    // Missing keys read as the defaults.
    EXPECT_EQ(options().config.focalRange, 30);
    EXPECT_DOUBLE_EQ(options().config.filmWidth, 36.0);
}

// Goes through the buttons from start to end: a first save without a question, a second one under
// the same name that is declined, then a load that has to bring back the first values.
TEST_F(Presets, SaveAsksBeforeOverwritingAndLoadAppliesTheChosenPreset)
{
    options().config.focalLength = options().focalLengthSetting = 21.0;
    options().config.focalSearch = 2;
    // No file of this name exists yet, so no second driver is set up for a question.
    save("wide/angle", QMessageBox::NoButton);
    EXPECT_TRUE(exists("wide_angle"));

    // A length other than the stored 21 makes an unwanted overwrite visible in the file.
    options().config.focalLength = options().focalLengthSetting = 85.0;
    QString question;
    save("wide/angle", QMessageBox::No, &question);
    EXPECT_EQ(question, QStringLiteral("Eine Einstellung mit dieser Bezeichnung existiert bereits!\nÜberschreiben?"));
    EXPECT_DOUBLE_EQ(iniReadFloat(L"Settings", L"FocalLength", 0, focalPresetFile(QStringLiteral("wide_angle"))),
                     21.0)
        << "No keeps the stored preset";

    // Moved away from the saved mode 2, so that the checks after loading see a real change in both
    // fields.
    options().config.focalSearch = 0;
    options().focalSearchSetting = 0;
    dialogtest::ModalDriver pick([](QWidget* w) {
        auto* list = qobject_cast<FocalSettingsDialog*>(w);
        ASSERT_NE(list, nullptr);
        // One entry only, as both saves used the same name. The list shows the cleaned name, not
        // the typed one.
        ASSERT_EQ(list->settings->count(), 1);
        EXPECT_EQ(list->settings->item(0)->text(), QStringLiteral("wide_angle"));
        list->settings->setCurrentRow(0);
        list->accept();
    });
    // Blocks until pick has chosen the row and accepted the list.
    toolbox->on_LoadButton_clicked();
    EXPECT_DOUBLE_EQ(options().config.focalLength, 21.0);
    EXPECT_EQ(options().config.focalSearch, 2);
    EXPECT_EQ(options().focalSearchSetting, 2);
    EXPECT_EQ(toolbox->focalPage->form().focalLength->value(), 21.0) << "the page shows what was loaded";
}

// The name passes the input dialog, and the failure shows only when the file is written; the user
// must then get a message box.
TEST_F(Presets, ANameTheFileSystemRefusesIsReported)
{
    QString error;
    dialogtest::ModalDriver input([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Common file systems allow 255 bytes for a name, so 300 letters make the write fail
        // without changing any folder rights.
        dialog->setTextValue(QString(300, QLatin1Char('x'))); // longer than a file name may be
        // The error box is the second modal window, so its driver is set up before the input is
        // accepted and kept in later.
        later.push_back(std::make_unique<dialogtest::ModalDriver>([&error](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            error = message->text();
            message->button(QMessageBox::Ok)->click();
        }));
        dialog->accept();
    });
    toolbox->on_SaveButton_clicked();
    // Only the start of the message is fixed here; the text after it may vary.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Einstellung konnte nicht gespeichert werden!"))) << error.toStdString();
}

} // namespace
