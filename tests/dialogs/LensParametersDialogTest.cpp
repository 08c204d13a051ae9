// The lens parameters dialog on a real project: the conversions between
// focal length and field of view, which edits untick which "Automatisch
// ermitteln" box, the fold-out sections, filling from a lens group, applying
// after OK (lens type mapping, shift pairs by orientation, vignetting only
// where it is on) and loading a lens from the database file.
#include "dialogs/LensParametersDialog.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "dialogs/LensDatabaseFile.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"

#include "DialogDriver.h"
#include "Screenshot.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace kvl;
using kvl::singlerow::PanoramaSingleRow;

namespace {

class LensDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        project.options.initConfig();
        project.options.config.filmWidth = 36;
        project.options.config.filmHeight = 24;
        project.options.config.focalLength = 50;
        project.options.lensMode = lensModeFromStored(0);
        row = new PanoramaSingleRow(&project, panoSingleRow, L"Linse");
        project.document = row;
        project.state.stage = 3;
    }
    void TearDown() override
    {
        delete project.document;
        project.document = nullptr;
    }
    InputImage* addImage(int w, int h, int group = 0)
    {
        auto* image = new InputImage;
        image->image = new PanoImage(w, h, pxBGRA8);
        image->workImage = new PanoImage(w, h, pxBGRA8);
        image->lensGroup = group;
        image->useCount = 1;
        row->images.push_back(image);
        return image;
    }
    static void withVignetting(InputImage* image, bool on, double v)
    {
        image->projection.exposure = new ZTRegistration::ExposureCorrection;
        image->projection.exposure->vignetting = on;
        image->projection.exposure->vig1 = image->projection.exposure->vig2 = image->projection.exposure->vig3 = v;
    }
    std::unique_ptr<LensParametersDialog> opened()
    {
        auto dialog = std::make_unique<LensParametersDialog>(nullptr, row);
        dialog->lensGroup = 0;
        dialog->openFromLensGroup();
        return dialog;
    }

    PanoramaProject project{4};
    PanoramaSingleRow* row = nullptr;
};

// 4000 x 3000 pixels on the 36 x 24 mm film: 35 mm is 52.62 degrees
// rectilinear and 56.66 as either fisheye; 52.62 degrees typed back is
// 35.002 mm. Switching the type keeps the focal length.
TEST_F(LensDialog, FocalLengthAndFieldOfViewConvertByLensType)
{
    addImage(4000, 3000);
    project.options.config.focalLength = 35;
    auto dialog = opened();
    EXPECT_DOUBLE_EQ(dialog->focalLength->value(), 35.0);
    EXPECT_NEAR(dialog->hfovEdit->value(), 52.62, 0.005);
    for (int type : {1, 2}) {
        dialog->lensCombo->setCurrentIndex(type);
        EXPECT_NEAR(dialog->hfovEdit->value(), 56.66, 0.005) << type;
        EXPECT_DOUBLE_EQ(dialog->focalLength->value(), 35.0);
        EXPECT_EQ(dialog->lens.lensType, type);
    }
    dialog->lensCombo->setCurrentIndex(0);
    dialog->hfovEdit->setValue(52.62);
    EXPECT_NEAR(dialog->lens.focalLengthMm, 35.002, 0.0005);
    EXPECT_EQ(dialog->focalLength->text(), QStringLiteral("35.002mm"));
    EXPECT_NEAR(dialog->hfovEdit->value(), 52.62, 1e-9) << "a conversion never triggers the opposite one";
    // Typing a field of view with a fisheye uses the fisheye formula.
    dialog->lensCombo->setCurrentIndex(1);
    dialog->hfovEdit->setValue(56.66);
    EXPECT_NEAR(dialog->lens.focalLengthMm, 35.0, 0.002);
}

TEST_F(LensDialog, OpensFromTheFirstImageOfTheGroup)
{
    InputImage* other = addImage(3000, 4000, 1);
    other->setLens(0.5, 0, 0, 0, {}, {}, 0, false);
    InputImage* first = addImage(3000, 4000, 0);
    first->setLens(0.01, -0.02, 0.03, 1.5, {0.004, -0.003}, {0.04, 0.03}, 0, false);
    withVignetting(first, true, -0.25);
    project.options.lensFixed = true;
    project.options.lensMode = lensModeFromStored(4);
    auto dialog = opened();
    EXPECT_EQ(dialog->currentImage, first);
    EXPECT_FALSE(dialog->distortionCheck->isChecked());
    EXPECT_TRUE(dialog->vignettingCheck->isChecked());
    EXPECT_DOUBLE_EQ(dialog->lens.focalLengthMm, 50.0);
    EXPECT_EQ(dialog->lensCombo->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(dialog->lens.a, 0.01);
    EXPECT_DOUBLE_EQ(dialog->lens.d, 1.5) << "the record keeps a value beyond the editor's range";
    EXPECT_DOUBLE_EQ(dialog->dEdit->value(), 0.8);
    EXPECT_DOUBLE_EQ(dialog->lens.xShift, 0.004) << "higher than wide: the portrait pair";
    EXPECT_DOUBLE_EQ(dialog->lens.yShift, -0.003);
    EXPECT_DOUBLE_EQ(dialog->lens.v2, -0.25);
    EXPECT_TRUE(dialog->distortionLabel->text().contains(
        QStringLiteral("0.0100, -0.0200, 0.0300, 1.5000, 0.0040, -0.0030")));
    EXPECT_TRUE(dialog->vignettingLabel->text().contains(QStringLiteral("-0.2500, -0.2500, -0.2500")));

    // Below stage 3 the project is not aligned: 35 mm whatever the options say.
    project.state.stage = 2;
    EXPECT_DOUBLE_EQ(opened()->lens.focalLengthMm, 35.0);
    // No image in the group: the defaults stay and nothing converts.
    row->images[1]->lensGroup = 1;
    auto empty = opened();
    EXPECT_EQ(empty->currentImage, nullptr);
    empty->focalLength->setValue(20);
    EXPECT_DOUBLE_EQ(empty->hfovEdit->value(), 50.0);
}

// Which editor unticks which box; the focal length, the field of view and the
// lens type untick nothing.
TEST_F(LensDialog, EditsUntickTheirOwnAutomaticBox)
{
    addImage(4000, 3000);
    struct Case {
        const char* editor;
        bool distortionStays, vignettingStays;
    };
    const Case cases[] = {{"aEdit", false, true},       {"bEdit", false, true},      {"cEdit", false, true},
                          {"dEdit", false, true},       {"xShiftEdit", false, true}, {"yShiftEdit", false, true},
                          {"v1Edit", true, false},      {"v2Edit", true, false},     {"v3Edit", true, false},
                          {"focalLength", true, true},  {"hfovEdit", true, true}};
    for (const Case& c : cases) {
        auto dialog = opened();
        auto* editor = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(c.editor));
        ASSERT_NE(editor, nullptr) << c.editor;
        editor->setValue(editor->value() + 0.01);
        EXPECT_EQ(dialog->distortionCheck->isChecked(), c.distortionStays) << c.editor;
        EXPECT_EQ(dialog->vignettingCheck->isChecked(), c.vignettingStays) << c.editor;
    }
    auto dialog = opened();
    dialog->lensCombo->setCurrentIndex(2);
    EXPECT_TRUE(dialog->distortionCheck->isChecked());
    EXPECT_TRUE(dialog->vignettingCheck->isChecked());
}

// The sections start folded in; opening one shows its editors instead of the
// summary; ticking "Automatisch ermitteln" folds it in, unticking does not.
TEST_F(LensDialog, TickingFoldsTheSectionIn)
{
    addImage(4000, 3000);
    auto dialog = opened();
    dialog->show();
    struct Section {
        QGroupBox* box;
        QLabel* summary;
        QCheckBox* automatic;
        int openHeight;
    };
    for (const Section& s : {Section{dialog->distortionBox, dialog->distortionLabel, dialog->distortionCheck, 157},
                             Section{dialog->vignettingParametersBox, dialog->vignettingLabel,
                                     dialog->vignettingCheck, 73}}) {
        EXPECT_FALSE(s.box->isChecked());
        EXPECT_EQ(s.box->height(), 19);
        EXPECT_TRUE(s.summary->isVisible());
        s.automatic->setChecked(false);
        s.box->setChecked(true);
        EXPECT_EQ(s.box->height(), s.openHeight);
        EXPECT_FALSE(s.summary->isVisible());
        s.automatic->setChecked(false);
        EXPECT_TRUE(s.box->isChecked()) << "unticking leaves the section";
        s.automatic->setChecked(true);
        EXPECT_FALSE(s.box->isChecked());
        EXPECT_EQ(s.box->height(), 19);
        EXPECT_TRUE(s.summary->isVisible());
    }
    EXPECT_EQ(dialog->focalLengthBox->minimumHeight(), 210);
}

// The lens type written back: the dialog's 2 and 1 become 4 and 3; its 0
// keeps a stored 0..2 and turns a stored fisheye into 1.
TEST_F(LensDialog, ApplyMapsTheLensType)
{
    addImage(4000, 3000)->setLens(0, 0, 0, 0, {}, {}, 0, false);
    struct Case {
        int stored, chosen, expected;
    };
    const Case cases[] = {{0, 2, 4}, {1, 1, 3}, {0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 1}, {4, 0, 1}, {4, 2, 4}};
    for (const Case& c : cases) {
        project.options.lensMode = lensModeFromStored(c.stored);
        auto dialog = opened();
        dialog->lensCombo->setCurrentIndex(c.chosen);
        dialog->applyToProject();
        EXPECT_EQ(lensModeToStored(project.options.lensMode), c.expected) << c.stored << " " << c.chosen;
        EXPECT_EQ(row->images[0]->projection.distortion->lensType, c.expected);
    }
}

// OK on a group of landscape and portrait images: field of view from the new
// focal length, new lens objects only where there were any, the shifts in the
// orientation's pair, vignetting only where it is on; other groups untouched.
TEST_F(LensDialog, ApplyWritesEveryImageOfTheGroup)
{
    InputImage* wide = addImage(4000, 3000);
    InputImage* tall = addImage(3000, 4000);
    InputImage* bare = addImage(4000, 3000);
    InputImage* stranger = addImage(4000, 3000, 1);
    wide->setLens(0.1, 0, 0, 0, {0.01, 0.01}, {0.01, 0.01}, 0, false);
    tall->setLens(0.1, 0, 0, 0, {0.01, 0.01}, {0.01, 0.01}, 0, false);
    stranger->setLens(0.1, 0, 0, 0, {}, {}, 0, false);
    withVignetting(wide, true, 0);
    withVignetting(tall, false, 0.5);
    auto dialog = opened();
    dialog->focalLength->setValue(35);
    dialog->aEdit->setValue(0.02);
    dialog->xShiftEdit->setValue(0.03);
    dialog->yShiftEdit->setValue(-0.04);
    dialog->v1Edit->setValue(-0.3);
    dialog->applyToProject();

    EXPECT_TRUE(project.options.lensFixed);
    EXPECT_TRUE(project.options.vignettingFixed);
    EXPECT_DOUBLE_EQ(project.options.config.focalLength, 35.0);
    EXPECT_NEAR(wide->projection.fov, 52.62, 0.005);
    EXPECT_NEAR(bare->projection.fov, 52.62, 0.005);
    EXPECT_NEAR(tall->projection.fov, 2 * std::atan(3000 / (2 * 35 * 5000 / std::sqrt(36.0 * 36 + 24 * 24))) * 180 / M_PI,
                1e-9);
    EXPECT_DOUBLE_EQ(stranger->projection.fov, 45.0);
    EXPECT_DOUBLE_EQ(stranger->projection.distortion->a, 0.1);
    EXPECT_EQ(bare->projection.distortion, nullptr);

    const auto* w = wide->projection.distortion;
    EXPECT_DOUBLE_EQ(w->a, 0.02);
    EXPECT_DOUBLE_EQ(w->shiftLandscape[0], 0.03);
    EXPECT_DOUBLE_EQ(w->shiftLandscape[1], -0.04);
    EXPECT_DOUBLE_EQ(w->shiftPortrait[0], 0.0);
    EXPECT_DOUBLE_EQ(w->shiftPortrait[1], 0.0);
    const auto* t = tall->projection.distortion;
    EXPECT_DOUBLE_EQ(t->shiftPortrait[0], 0.03);
    EXPECT_DOUBLE_EQ(t->shiftPortrait[1], -0.04);
    EXPECT_DOUBLE_EQ(t->shiftLandscape[0], 0.0);

    EXPECT_DOUBLE_EQ(wide->projection.exposure->vig1, -0.3);
    EXPECT_DOUBLE_EQ(tall->projection.exposure->vig1, 0.5) << "vignetting off: untouched";
}

// A stored lens loaded from "lensdb.dat" replaces every value, unticks both
// boxes even when the values equal the shown ones, and is applied as loaded.
TEST_F(LensDialog, LoadingFromTheDatabaseUnticksBoth)
{
    addImage(4000, 3000)->setLens(0, 0, 0, 0, {}, {}, 0, false);
    testsupport::TempDir folder;
    const std::wstring saved = AppDataDir;
    AppDataDir = folder.wpath();
    lensDBEntry stored;
    stored.name = L"Weitwinkel";
    stored.focalLengthMm = 17;
    stored.lensType = 1;
    stored.reserved1 = 7;
    stored.b = -0.015;
    stored.v3 = 0.2;
    ASSERT_TRUE(writeLensDatabase(lensDatabasePath(), {stored}));

    auto dialog = opened();
    dialog->lens.a = 0.001; // not the stored value: no effect on the load
    dialogtest::ModalDriver load([](QWidget* w) {
        auto* list = dialogtest::child<QListWidget>(w, "settingsList");
        ASSERT_EQ(list->count(), 1);
        // As a click would: the list takes the focus, then the row.
        list->setFocus();
        QCoreApplication::processEvents();
        list->setCurrentRow(0);
        dialogtest::child<QPushButton>(w, "loadButton")->click();
    });
    dialog->databaseButton->click();
    EXPECT_TRUE(load.fired());
    AppDataDir = saved;
    EXPECT_EQ(dialog->lens.name, L"Weitwinkel");
    EXPECT_EQ(dialog->lens.reserved1, 7);
    EXPECT_DOUBLE_EQ(dialog->lens.a, 0.0);
    EXPECT_DOUBLE_EQ(dialog->bEdit->value(), -0.015);
    EXPECT_EQ(dialog->lensCombo->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(dialog->focalLength->value(), 17.0);
    EXPECT_FALSE(dialog->distortionCheck->isChecked());
    EXPECT_FALSE(dialog->vignettingCheck->isChecked());
    dialog->applyToProject();
    EXPECT_EQ(lensModeToStored(project.options.lensMode), 3);
    EXPECT_DOUBLE_EQ(row->images[0]->projection.distortion->b, -0.015);

    // Closing the database changes nothing.
    project.options.lensFixed = project.options.vignettingFixed = false;
    auto again = opened();
    dialogtest::ModalDriver close(
        [](QWidget* w) { dialogtest::child<QPushButton>(w, "closeButton")->click(); });
    AppDataDir = folder.wpath();
    again->databaseButton->click();
    AppDataDir = saved;
    EXPECT_TRUE(again->distortionCheck->isChecked());
    EXPECT_TRUE(again->lens.name.empty());
}

// The dialog as the user meets it with both sections opened.
TEST_F(LensDialog, ScreenshotWithBothSectionsOpen)
{
    InputImage* image = addImage(4000, 3000);
    image->setLens(-0.012, 0.034, -0.0051, 0, {}, {0.0021, -0.0013}, 0, false);
    withVignetting(image, true, -0.12);
    auto dialog = opened();
    dialog->show();
    dialog->distortionCheck->setChecked(false);
    dialog->distortionBox->setChecked(true);
    dialog->vignettingCheck->setChecked(false);
    dialog->vignettingParametersBox->setChecked(true);
    EXPECT_FALSE(dialog->distortionLabel->isVisible());
    EXPECT_TRUE(dialog->v3Edit->isVisible());
    dialogtest::screenshot(dialog.get(), "lens-parameters-open");
    dialog->distortionBox->setChecked(false);
    dialog->vignettingParametersBox->setChecked(false);
    dialogtest::screenshot(dialog.get(), "lens-parameters-folded");
}

} // namespace
