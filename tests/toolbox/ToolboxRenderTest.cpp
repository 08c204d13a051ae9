// The render panel of the finishing step, driven through the tool box
// offscreen: its lists and the options OK stores, the output size kept in
// step across bar, pixel edits and megapixels, the in-memory limit and the
// OK rule above it, the edit-modes menu, and the choice of the output file
// against the formats' size rules. The crop is set directly where only its
// size matters; rendering runs in ToolboxRenderStitchedTest.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "core/PanoImage.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "imageio/ImageFormats.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxRender.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// Puts the panel on one sample photo without stitching anything: the stage, the crop and the
// photo's outline are assigned directly. That makes any output size cheap to try, as long as a
// test does not render.
class RenderPanel : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        savedConfig = globalConfig;
        globalConfig.proposedRenderSize = 250;
        globalConfig.formatsMessage = 0;
        project().options.initConfig();
        // The photo has to exist before setCrop, which writes into the outline of images[0].
        addPhotos({{400, 300}});
        row = editor().singleRow();
        project().state.stage = kStageStitched;
        setCrop(4000, 2000);
        editor().editMode = kEditCrop;
    }
    void TearDown() override
    {
        toolbox->hide();
        globalConfig = savedConfig;
        ToolboxTest::TearDown();
    }
    // A level crop of w x h working pixels at full resolution; the one
    // photo's outline is that rectangle, so the automatic crop is too.
    void setCrop(double w, double h)
    {
        row->cropQuad = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
        // The corners run in the same order as in the crop. In the outline c picks the corner and
        // k the coordinate, 0 for x and 1 for y.
        const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k) row->images[0]->workImage->srState.outline[0][c][k] = corners[c][k];
        // With this scale at 1, working pixels equal output pixels, so the sizes passed in are the
        // full output sizes that the tests expect.
        project().options.workScale = 1.0;
    }
    // Shows the panel without entering the step through the editor, so the crop put there by
    // setCrop stays as it is.
    void open()
    {
        toolbox->SetMode(kEditCrop, kToolboxRender);
        toolbox->show();
    }
    ToolboxRender& panel() { return *toolbox->render; }
    Ui::renderWidget& ui() { return toolbox->render->ui; }

    _CONFIG savedConfig;
    PanoramaSingleRow* row = nullptr;
};

TEST_F(RenderPanel, InterpolationItemsStoreTheirModesAndUnlistedModesShowBicubic)
{
    // The modes 0, 1, 3, 4, 6, 7, 8 and 12 have the items 0 to 7 and come back unchanged, for
    // instance 12 to item 7 to 12. Any other mode tried falls to item 1 and is stored as 1, for
    // instance 5 to item 1 to 1.
    const struct {
        int mode, item, stored;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 3}, {4, 3, 4},  {5, 1, 1},  {6, 4, 6},  {7, 5, 7},
                 {8, 6, 8}, {9, 1, 1}, {10, 1, 1}, {11, 1, 1}, {12, 7, 12}, {13, 1, 1}, {-1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(interpolationItemOfMode(c.mode), c.item);
        EXPECT_EQ(interpolationModeOfItem(c.item), c.stored);
    }
    // One past the last item, and Qt's index for "nothing selected", both give the bicubic mode
    // instead of an invalid one.
    EXPECT_EQ(interpolationModeOfItem(8), 1);
    EXPECT_EQ(interpolationModeOfItem(-1), 1);

    project().options.config.interpolation = 5;
    open();
    EXPECT_EQ(ui().interpolationBox->currentText(), QStringLiteral("Bikubisch (normal)"));
    EXPECT_TRUE(ui().interpolationBox->itemData(1, Qt::FontRole).value<QFont>().bold());
}

TEST_F(RenderPanel, SixteenBitIsSelectedAtEveryShowingExactlyWhenTheImagesHaveIt)
{
    // The order matters together with the check after the loop: the first round ends with 8 bits
    // chosen for 16-bit images, and a later showing for such images must select 16 bits again.
    for (bool sixteen : {true, false}) {
        SCOPED_TRACE(sixteen);
        row->highBitDepth = sixteen;
        open();
        EXPECT_EQ(ui().crop16BitBox->isChecked(), sixteen);
        EXPECT_EQ(ui().crop16BitBox->isEnabled(), sixteen);
        EXPECT_EQ(ui().crop8BitBox->isChecked(), !sixteen);
        ui().crop8BitBox->setChecked(true); // the user's choice lasts until the next showing
        toolbox->hide();
    }
    row->highBitDepth = true;
    open();
    EXPECT_TRUE(ui().crop16BitBox->isChecked());
}

TEST_F(RenderPanel, MultiRowControlsNeverShowAndGapFillingDrivesTheColourButton)
{
    project().options.fillGaps = 2;
    open();
    // The list's type is written out because the controls are of different classes and no common
    // type could be deduced. isVisibleTo asks whether a control would show with the tool box, so
    // it does not depend on the window itself being on screen.
    for (QWidget* w : std::initializer_list<QWidget*>{ui().equirectangularButton, ui().cropProjectionLabel,
                                                      ui().cropProjectionBox, ui().blendMethodLabel,
                                                      ui().blendMethodBox, ui().aspectRatioLabel, ui().aspectRatioBox})
        EXPECT_FALSE(w->isVisibleTo(toolbox.get())) << w->objectName().toStdString();
    EXPECT_TRUE(ui().crop8BitBox->isVisibleTo(toolbox.get()));
    EXPECT_EQ(ui().cropOptionsBox->height(), 190);
    EXPECT_EQ(ui().completionBox->currentText(), QStringLiteral("Umgebung interpolieren"));
    EXPECT_FALSE(ui().completionColorButton->isEnabled());
    // Item 0 is the choice that needs a colour, so the button follows the list at once, without OK
    // or another showing.
    ui().completionBox->setCurrentIndex(0);
    EXPECT_TRUE(ui().completionColorButton->isEnabled());
}

TEST_F(RenderPanel, ResetProposesTheSizeFromTheSetting)
{
    // The factor is the square root of proposed over full megapixels. 40000 x 20000 is 800
    // megapixels, so 250 gives sqrt(0.3125) = 0.559: the bar shows 55, cut and not rounded, and
    // the width is 22360.7, rounded to 22361. A crop of 8 megapixels is never enlarged and stays
    // at 100. A proposal of 5 is raised to 10, giving sqrt(10 / 800) = 0.1118 and 4472 pixels.
    const struct {
        double w, h;
        int proposed;
        int bar, pixelsX, pixelsY;
        const char* megapixels;
    } cases[] = {
        {40000, 20000, 250, 55, 22361, 11180, "Größe: 250.00 Megapixel"},
        {4000, 2000, 250, 100, 4000, 2000, "Größe: 8.00 Megapixel"},
        // 5 gigapixels: the full size does not fit a 32-bit count.
        {100000, 50000, 250, 22, 22361, 11180, "Größe: 250.00 Megapixel"},
        {40000, 20000, 5, 11, 4472, 2236, "Größe: 10.00 Megapixel"}, // held at the smallest proposal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megapixels);
        globalConfig.proposedRenderSize = c.proposed;
        setCrop(c.w, c.h);
        // Back to full size for each case, so that the expected numbers can only come from the
        // reset and not from the case before.
        project().options.renderScale = 1.0;
        open();
        QTest::mouseClick(toolbox->ResetButton, Qt::LeftButton);
        EXPECT_EQ(ui().cropSizeBar->value(), c.bar);
        EXPECT_EQ(ui().cropSizeEdit->value(), c.bar);
        EXPECT_EQ(ui().pixelXEdit->value(), c.pixelsX);
        EXPECT_EQ(ui().pixelYEdit->value(), c.pixelsY);
        EXPECT_EQ(ui().mpLabel->text(), QString::fromUtf8(c.megapixels));
        toolbox->hide();
    }
    // Checks the last case once more: the project keeps the exact factor 0.1118..., although bar
    // and edit show the whole number 11.
    EXPECT_NEAR(project().options.renderScale, std::sqrt(10.0 / 800.0), 1e-12);
}

TEST_F(RenderPanel, SizeControlsKeepInStep)
{
    setCrop(40000, 20000);
    project().options.renderScale = 0.004;
    open();
    // A factor below one percent shows as 1 % and is kept.
    EXPECT_EQ(ui().cropSizeBar->value(), 1);
    EXPECT_EQ(ui().cropSizeEdit->value(), 1);
    // Filling the bar with 1 must not write back into the project. That would turn the factor into
    // 0.01 and the width into 400 instead of 40000 * 0.004 = 160.
    EXPECT_EQ(project().options.renderScale, 0.004);
    EXPECT_EQ(ui().pixelXEdit->value(), 160);

    // setValue raises the same change signal as typing does. The width is held at the full 40000
    // and the other controls follow from there, with the factor at exactly 1.
    ui().pixelXEdit->setValue(50000); // wider than the full width
    EXPECT_EQ(ui().pixelXEdit->value(), 40000);
    EXPECT_EQ(ui().pixelYEdit->value(), 20000);
    EXPECT_EQ(project().options.renderScale, 1.0);
    EXPECT_EQ(ui().cropSizeBar->value(), 100);

    // The height drives the rest: 5000 of 20000 is a factor of 0.25, hence a width of 10000 and 25
    // percent.
    ui().pixelYEdit->setValue(5000);
    EXPECT_EQ(project().options.renderScale, 0.25);
    EXPECT_EQ(ui().pixelXEdit->value(), 10000);
    EXPECT_EQ(ui().cropSizeEdit->value(), 25);

    // Half of each side is 20000 x 10000, so the megapixels fall to a quarter, from 800 to 200.
    ui().cropSizeBar->setValue(50);
    EXPECT_EQ(ui().cropSizeEdit->value(), 50);
    EXPECT_EQ(ui().pixelXEdit->value(), 20000);
    EXPECT_EQ(ui().mpLabel->text(), QStringLiteral("Größe: 200.00 Megapixel"));
    ui().cropSizeEdit->setValue(10);
    EXPECT_EQ(ui().cropSizeBar->value(), 10);
    EXPECT_EQ(ui().pixelYEdit->value(), 2000);
}

TEST_F(RenderPanel, AboveTheLimitOnlyAnOutputFileEnablesOk)
{
    // The first two cases sit on either side of the limit. 26368421 x 19 is 500,999,999 pixels and
    // still renders in memory; 1000000 x 501 is 501,000,000 and does not. Both labels read 501.00,
    // so the label cannot be used to tell them apart.
    const struct {
        double w, h;
        int kind;
        const char* megapixels;
        bool direct;
    } cases[] = {
        {26368421, 19, panoSingleRow, "Größe: 501.00 Megapixel", false}, // 500,999,999 pixels
        {1000000, 501, panoSingleRow, "Größe: 501.00 Megapixel", true},
        {1000000, 501, panoDocument, "Größe: 501.00 Megapixel", true},
        {20000, 10000, panoDocument, "Größe: 200.00 Megapixel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megapixels + std::to_string(c.kind));
        // The limit is the same for both kinds of document; only the field-of-view text depends on
        // the kind and is hidden for panoDocument.
        project().document->type = c.kind;
        setCrop(c.w, c.h);
        project().options.renderScale = 1.0;
        open();
        EXPECT_EQ(ui().mpLabel->text(), QString::fromUtf8(c.megapixels));
        EXPECT_EQ(ui().sizeInfoLabel->isVisibleTo(toolbox.get()), c.direct);
        EXPECT_EQ(ui().fileSaveBox->isVisibleTo(toolbox.get()), c.direct);
        EXPECT_EQ(ui().cropFovInfo->isVisibleTo(toolbox.get()), c.kind != panoDocument);
        // No output file is chosen yet, so above the limit OK has to be off.
        EXPECT_EQ(toolbox->OkButton->isEnabled(), !c.direct);
        // The group holds the notice's room only while the notice shows.
        const int lastRow = ui().resetFOVButton->geometry().bottom();
        // Below the limit the group must end within 12 pixels of its last button; above it the
        // group must reach past the notice.
        if (c.direct)
            EXPECT_GT(ui().cropBox->height(), ui().sizeInfoLabel->geometry().bottom());
        else
            EXPECT_LE(ui().cropBox->height(), lastRow + 12) << "an empty band under the field of view";
        if (c.direct) {
            EXPECT_EQ(ui().sizeInfoLabel->text(),
                      QString::fromUtf8("Größen über 500 Megapixel können nur direkt auf Festplatte ausgegeben "
                                        "werden!"));
            // The field is set directly, as if the export had been chosen, and FormUpdate is
            // called because a plain assignment notifies nobody. A page alone is enough to enable
            // OK.
            panel().pageFile = L"/web/pano.html";
            toolbox->FormUpdate();
            EXPECT_TRUE(toolbox->OkButton->isEnabled());
            EXPECT_EQ(ui().flashFileName->text(), QStringLiteral("/web/pano.html"));
        }
        toolbox->hide();
        // Every showing starts without output files.
        open();
        EXPECT_TRUE(panel().pageFile.empty());
        EXPECT_TRUE(ui().flashFileName->text().isEmpty());
        toolbox->hide();
    }
    // The same two sizes, asked of the rule itself and not through the controls.
    EXPECT_FALSE(rendersInMemory(1000000, 501));
    EXPECT_TRUE(rendersInMemory(26368421, 19));
}

TEST_F(RenderPanel, NumbersFollowTheUsersLocale)
{
    // Passing null only asks for the current locale. The answer is copied because a later
    // setlocale call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Only a probe. A failed setlocale changes nothing, so skipping here leaves the process as it
    // was.
    if (!std::setlocale(LC_NUMERIC, "de_DE.utf8")) GTEST_SKIP() << "no German locale on this machine";
    std::setlocale(LC_NUMERIC, before.c_str());
    const QByteArray saved = qgetenv("LC_ALL");
    // LC_ALL overrides the other locale variables. The process itself stays in its former locale,
    // so a comma can appear only if the panel switches for its own formatting.
    qputenv("LC_ALL", "de_DE.utf8");
    setCrop(4000, 2000);
    project().options.renderScale = 1.0;
    open();
    // Can be put back at once, since the texts were formatted while the panel opened. If the
    // variable was unset it becomes empty, which setlocale treats the same way.
    qputenv("LC_ALL", saved);
    EXPECT_EQ(ui().mpLabel->text(), QStringLiteral("Größe: 8,00 Megapixel"));
    EXPECT_TRUE(ui().cropFovInfo->text().contains(QLatin1Char(','))) << ui().cropFovInfo->text().toStdString();
    // A locale left switched would change how every later printf or strtod in the process treats
    // the decimal point.
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before); // put back after formatting
}

TEST_F(RenderPanel, TheColourDialogChangesTheFillColourOnlyWhenAccepted)
{
    project().options.fillColour = 0x336699;
    open();
    EXPECT_EQ(panel().fillColour, 0x336699u);
    {
        // The driver must exist before the click, because the click returns only when the dialog
        // has closed. fired() proves that a dialog really opened, as an unchanged colour alone
        // would not. The block ends this driver before the next one is made.
        dialogtest::ModalDriver cancel([](QWidget* w) { w->close(); });
        QTest::mouseClick(ui().completionColorButton, Qt::LeftButton);
        EXPECT_TRUE(cancel.fired());
    }
    EXPECT_EQ(panel().fillColour, 0x336699u);
    {
        dialogtest::ModalDriver pick([](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Red is the high byte of the stored number: 0x10, 0x20 and 0x30 become 0x102030.
            dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
            dialog->accept();
        });
        QTest::mouseClick(ui().completionColorButton, Qt::LeftButton);
        EXPECT_TRUE(pick.fired());
    }
    EXPECT_EQ(panel().fillColour, 0x102030u);
    EXPECT_EQ(project().options.fillColour, 0x336699u); // the project takes it with OK
}

TEST_F(RenderPanel, EditModesMenuShowsWhatTheProjectCanEdit)
{
    // Plays the main window. The actions carry only object names, and they are children of the
    // window, so they go away with it.
    QWidget main;
    const char* names[] = {"actionEditFocal",   "actionEditMask",      "actionEditKeyPoints",
                           "actionEditImgAlignment", "actionEditDetails", "actionEditBlendings",
                           "actionEditExposure", "actionEditMRHorizon", "actionInsertGraphics"};
    for (const char* name : names) (new QAction(&main))->setObjectName(QLatin1String(name));
    host.main = &main;
    // Two photos in a single row allow all but the key points and the horizon. One photo leaves
    // the exposure and the graphics, and an imported panorama adds the horizon. For panoDocument
    // the imported flag changes nothing.
    const struct {
        int images, kind;
        bool imported;
        const char* shown; // one letter per action above: + shown, - hidden
    } cases[] = {
        {2, panoSingleRow, false, "++-++++-+"},
        {1, panoSingleRow, false, "------+-+"},
        {1, panoSingleRow, true, "------+++"},
        {3, panoDocument, false, "-+-+-++-+"},
        {3, panoDocument, true, "-+-+-++-+"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto& images = project().document->images;
        // The document keeps plain pointers, so a photo is deleted by hand before its entry is
        // removed. The rows of the table shrink and grow the list, which is why both loops are
        // needed.
        while (int(images.size()) > c.images) {
            delete images.back();
            images.pop_back();
        }
        while (int(images.size()) < c.images) addPhotos({{400, 300}});
        project().document->type = c.kind;
        row->importedPanoFlag = c.imported;
        // The entries are brought up to date on this signal. Emitting it directly does that
        // without opening a popup, which would wait for input.
        emit panel().editModesMenu->aboutToShow();
        const QList<QAction*> actions = panel().editModesMenu->actions();
        ASSERT_EQ(actions.size(), 9);
        QString shown;
        for (QAction* a : actions) shown += a->isVisible() ? QLatin1Char('+') : QLatin1Char('-');
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    }
    // The window is a local of this test, so the host must let go of its address before it is
    // destroyed.
    host.main = nullptr;
}

// The output file against the formats' size rules, with the real format
// modules and the program's save dialog.
class RenderOutputFile : public RenderPanel {
protected:
    // Runs after the base set-up, which has already saved the settings, so the changed save folder
    // is undone by the base TearDown. The format modules are loaded from the build's own folder,
    // and the test stops if that fails.
    void SetUp() override
    {
        RenderPanel::SetUp();
        SaveDialog = &saveDialog;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        Formats = &formats;
        globalConfig.saveImgDir = Utf8ToWString(std::string(ZENTREL_BINARY_DIR)) + L"/";
    }
    void TearDown() override
    {
        RenderPanel::TearDown();
        Formats = nullptr;
        SaveDialog = nullptr;
    }
    // Answers the next save dialog with Save (true) or Cancel; returns the
    // name it showed.
    std::shared_ptr<QString> answer(bool save)
    {
        // Filled only when the dialog opens, long after this function has returned. Sharing the
        // string keeps it alive for both the handler and the caller.
        auto shown = std::make_shared<QString>();
        // Replaces the driver of an earlier call, so fired() refers to the latest answer only. It
        // has to be called before whatever opens the dialog.
        driver = std::make_unique<dialogtest::ModalDriver>([shown, save](QWidget* w) {
            *shown = w->findChild<QLineEdit*>(QStringLiteral("filenameEdit"))->text();
            auto* box = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            box->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel)->click();
        });
        return shown;
    }

    FormatFilterList openList;
    ISaveDialog saveDialog{false};
    ImageFormats formats{&openList, &saveDialog};
    std::unique_ptr<dialogtest::ModalDriver> driver;
};

TEST_F(RenderOutputFile, AFormatThatCannotHoldTheOutputAsksAgainAndACancelRendersNothing)
{
    // 70000 x 35000 at 8 bits: 7.35 GB of RGB, sides above 65500.
    setCrop(70000, 35000);
    project().options.renderScale = 1.0;
    open();
    ASSERT_TRUE(ui().fileSaveBox->isVisibleTo(toolbox.get()));
    const std::wstring tiff = Utf8ToWString(std::string(ZENTREL_BINARY_DIR)) + L"/pano.tif";
    // Both types can hold the output, so no dialog may appear. No driver is waiting at this point,
    // and a dialog would block the test.
    for (const auto& [id, name] : {std::pair{formats.bigTiffId, "BigTIFF"}, std::pair{formats.psbId, "PSB"}}) {
        SCOPED_TRACE(name);
        panel().imageFile = tiff;
        panel().saveFormatId = id;
        EXPECT_TRUE(panel().outputWritable(window)); // no dialog
    }
    // Classic TIFF uses 32-bit offsets and ends at 4 GB, below the 7.35 GB needed here.
    panel().saveFormatId = formats.tiffId;
    auto shown = answer(false);
    EXPECT_FALSE(panel().outputWritable(window));
    EXPECT_TRUE(driver->fired());
    // The dialog offered only the types that hold the output.
    ASSERT_EQ(saveDialog.filterList.size(), 2);
    EXPECT_EQ(panel().imageFile, tiff); // the cancelled dialog kept the choice
    EXPECT_EQ(panel().saveFormatId, formats.tiffId);

    // OK returns to the panel and says why: nothing is rendered, the
    // choice stays.
    answer(false);
    // OK brings up two windows in a row: the save dialog, which the driver cancels, and then the
    // message. The timer reacts only to a QMessageBox and so leaves the first one alone.
    QString told;
    QTimer notice;
    QObject::connect(&notice, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !told.isEmpty()) return;
        told = box->text();
        // Queued, so the box closes after the handler has returned.
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    });
    notice.start(10);
    QTest::mouseClick(toolbox->OkButton, Qt::LeftButton);
    notice.stop();
    EXPECT_TRUE(driver->fired());
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("Das gewählte Dateiformat kann ein Panorama dieser Größe nicht")))
        << told.toStdString();
    EXPECT_TRUE(toolbox->isVisible());
    EXPECT_EQ(editor().editMode, kEditCrop);
    EXPECT_EQ(project().state.stage, kStageStitched);

    // A page alone needs no format.
    panel().imageFile.clear();
    // The format is still the one refused above, but with no image file chosen it is not looked
    // at.
    panel().pageFile = L"/web/pano.html";
    panel().saveFormatId = formats.tiffId;
    EXPECT_TRUE(panel().outputWritable(window));
}

TEST_F(RenderOutputFile, TheProposedNameComesFromTheProjectOrTheFirstPhoto)
{
    auto* photo = new PanoImage(8, 8, pxBGRA8);
    photo->_fileInfo.path = L"/photos/IMG_0042.JPG";
    project().document->images[0]->image = photo;
    const std::wstring saveDir = Utf8ToWString(std::string(ZENTREL_BINARY_DIR)) + L"/";
    // Without a saved project the setting decides between the first photo's name plus "_pano" and
    // the project's own name. The ending .dud is dropped. A name with a full path marks a saved
    // project and wins even when the setting is on.
    const struct {
        bool suggest;
        const wchar_t* name;
        const char* shown; // without the type's extension
    } cases[] = {
        {true, L"Neues Panorama 1", "/IMG_0042_pano"},
        {false, L"Neues Panorama 1", "/Neues Panorama 1"},
        {false, L"Berg.dud", "/Berg"},
        {true, L"/projects/Berg.dud", "/projects/Berg"}, // a saved project keeps its own name
    };
    setCrop(4000, 2000);
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        globalConfig.suggestNameFromSrc = c.suggest;
        // Set again in each round, so every case begins in the same folder whatever the dialog
        // before it did.
        globalConfig.saveImgDir = saveDir;
        project().document->name = c.name;
        auto shown = answer(false);
        QTest::mouseClick(ui().renderSaveImgButton, Qt::LeftButton);
        ASSERT_TRUE(driver->fired());
        // Cuts at the last dot, so the check does not depend on which file type the dialog
        // proposes.
        const QString name = shown->left(shown->lastIndexOf(QLatin1Char('.')));
        // A full path is compared as it stands. Otherwise the save folder goes in front, without
        // its final slash, because the expected names already begin with one.
        if (c.name[0] == L'/')
            EXPECT_EQ(name, QString::fromUtf8(c.shown));
        else
            EXPECT_EQ(name, QString::fromStdWString(saveDir).chopped(1) + QString::fromUtf8(c.shown));
        EXPECT_TRUE(panel().imageFile.empty());
    }
}

TEST_F(RenderOutputFile, TheChosenFileAndFormatShowInThePanel)
{
    // 800 megapixels lie above the in-memory limit, so the panel offers the choice of a file.
    setCrop(40000, 20000);
    project().options.renderScale = 1.0;
    project().document->name = L"Berg.dud";
    open();
    auto shown = answer(true);
    QTest::mouseClick(ui().renderSaveImgButton, Qt::LeftButton);
    ASSERT_TRUE(driver->fired());
    EXPECT_TRUE(shown->endsWith(QStringLiteral("/Berg.tif")) || shown->contains(QStringLiteral("/Berg.")))
        << shown->toStdString();
    ASSERT_FALSE(panel().imageFile.empty());
    EXPECT_EQ(QString::fromStdWString(panel().imageFile), *shown);
    EXPECT_EQ(ui().imgFileName->text(), *shown);
    // The type the dialog settled on must be able to hold this output, whichever one it was.
    EXPECT_TRUE(formats.holdsSize(panel().saveFormatId, 40000, 20000, 4));
    const std::wstring chosen = panel().imageFile;
    const int id = panel().saveFormatId;

    // A second dialog that is cancelled must leave the path, the format and the label from the
    // first one in place, which is why both values were copied above.
    answer(false);
    QTest::mouseClick(ui().renderSaveImgButton, Qt::LeftButton);
    EXPECT_EQ(panel().imageFile, chosen);
    EXPECT_EQ(panel().saveFormatId, id);
    EXPECT_EQ(ui().imgFileName->text(), QString::fromStdWString(chosen));
}

} // namespace
