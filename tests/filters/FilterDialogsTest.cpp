// The sharpen, unsharp-mask, brightness and colour-balance dialogs opened by
// command 1 through the application's bridge on a photo of the sample row:
// their controls edit the filter's record, OK keeps and Cancel restores it,
// and the after view shows exactly what the effect writes.
#include "FilterDialogHarness.h"

#include "filters/FilterParams.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace filterdialogtest;
using dialogtest::child;

namespace {

// Copies the filter's block into a T. The copy stops at the shorter of the two, and fields beyond
// the block stay zero; memcpy also avoids reading the bytes through a pointer of another type.
template <class T>
T paramsAs(int menu)
{
    const std::vector<uint8_t> b = params(menu);
    T v{};
    std::memcpy(&v, b.data(), std::min(sizeof v, b.size()));
    return v;
}

void typeInto(QAbstractSpinBox* box, const char* text)
{
    // Selecting the old text first makes the keys replace it, and Enter makes the box take the
    // typed value.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
    QTest::keyClick(box, Qt::Key_Enter);
}

// A click on the button's indicator.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(7, b->height() / 2)); }

// The filters live in the one bridge of the program, so their parameters outlast a test; resetting
// all six gives each test the same start. The geometry a dialog closed with is not reset and
// carries over.
class FilterDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        bridge();
        // The ids run without a gap from 1801 to 1806, which the loop relies on.
        for (int m = kSharpen; m <= kBalance; ++m)
            reset(m);
    }
};

struct DialogCase {
    int menu;
    const char* title;
    int width, height;
};

// The exact sizes hold only while no dialog has been closed at another size in this process. The
// test therefore has to stay ahead of those that resize the dialogs.
TEST_F(FilterDialogs, OpenWithPreviewOnTopAndTheirOwnTitleAndSize)
{
    const DialogCase cases[] = {{kSharpen, "Schärfen", 615, 419},
                                {kUnsharp, "Unscharfmaske", 615, 414},
                                {kBrightness, "Helligkeit/Kontrast", 615, 437},
                                {kBalance, "Farbausgleich", 620, 501},
                                {kCurve, "Tonkurve", 615, 613},
                                {kLevels, "Ebenenausgleich", 635, 622}};
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.title);
        const intptr_t answer = runDialog(c.menu, [&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(w->size(), QSize(c.width, c.height));
            EXPECT_TRUE(w->isModal());
            auto* box = child<QWidget>(w, "previewBox");
            auto* buttons = child<QDialogButtonBox>(w, "buttonBox");
            // A failed ASSERT leaves only this lambda; the harness then closes the dialog and the
            // loop goes on.
            ASSERT_TRUE(box && buttons);
            EXPECT_LT(box->geometry().bottom(), buttons->geometry().top());
            EXPECT_NE(buttons->button(QDialogButtonBox::Reset), nullptr);
            EXPECT_TRUE(waitForPreview(w));
            // Escape counts as Cancel, hence the answer 0.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(answer, 0);
    }
}

TEST_F(FilterDialogs, FormSizesWithoutAStoredGeometry)
{
    // The first dialog of a class opens at its form's size (later ones at the
    // last geometry, see below); the unsharp mask is checked here alone, as
    // the other classes have been opened before in this program.
    QRect seen;
    runDialog(kUnsharp, [&](QWidget* w) {
        seen = w->geometry();
        press(w, QDialogButtonBox::Cancel);
    });
    // A lower bound and not an equality: in a full run the unsharp mask has been opened before
    // too, so the geometry seen here may be a stored one.
    EXPECT_GE(seen.width(), 615);
}

TEST_F(FilterDialogs, SharpenCancelKeepsOkTakesResetStaysOpen)
{
    const int32_t medium = 1;
    setParams(kSharpen, &medium, 4);
    intptr_t answer = runDialog(kSharpen, [](QWidget* w) {
        auto* bar = child<QSlider>(w, "sharpenBar");
        EXPECT_EQ(bar->value(), 1);
        bar->setValue(2);
        // The slider writes into the filter's block at once, before OK. Cancel therefore has to
        // put the old value back, which the check for 1 after the dialog proves.
        EXPECT_EQ(paramsAs<kvl::SharpenValues>(kSharpen).strength, 2);
        press(w, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(paramsAs<kvl::SharpenValues>(kSharpen).strength, 1);

    answer = runDialog(kSharpen, [](QWidget* w) {
        auto* bar = child<QSlider>(w, "sharpenBar");
        bar->setValue(0);
        // Reset brings back the filter's default of 1, not the value the dialog opened with; here
        // the two happen to be the same. It must not close the dialog, as the slider is used again
        // below.
        press(w, QDialogButtonBox::Reset);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(bar->value(), 1);
        EXPECT_EQ(paramsAs<kvl::SharpenValues>(kSharpen).strength, 1);
        bar->setValue(2);
        press(w, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(paramsAs<kvl::SharpenValues>(kSharpen).strength, 2);
}

TEST_F(FilterDialogs, ReopenAtTheGeometryTheyClosedWith)
{
    for (int menu : {kSharpen, kUnsharp, kBrightness, kCurve, kLevels, kBalance}) {
        SCOPED_TRACE(menu);
        // The left edge differs between most of the dialogs: 1801 % 7 = 2 gives 42, and 1806 % 7 =
        // 0 gives 40. Only the size is compared afterwards, since the place of a window is partly
        // up to the platform.
        const QRect moved(40 + menu % 7, 50, 700, 700);
        runDialog(menu, [&](QWidget* w) {
            w->setGeometry(moved);
            // From here on each dialog opens at 700 by 700 in the later tests.
            press(w, QDialogButtonBox::Ok);
        });
        QRect again;
        runDialog(menu, [&](QWidget* w) {
            again = w->geometry();
            press(w, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(again.size(), moved.size());
    }
}

// The program scales every dialog it opens; a dialog that came back at its
// last place scaled once more grew by a fifth at every opening, until its
// buttons left the screen.
TEST_F(FilterDialogs, ScaledDialogsKeepTheirSizeFromOneOpeningToTheNext)
{
    for (int menu : {kSharpen, kUnsharp, kBrightness, kCurve, kLevels, kBalance}) {
        SCOPED_TRACE(menu);
        std::vector<std::string> seen;
        // The first opening may start from any stored geometry; it is the measure for the other
        // two. A width of 700 growing by a fifth would come back as 840 and then 1008.
        for (int opening = 0; opening < 3; ++opening)
            runDialog(
                menu,
                [&](QWidget* w) {
                    const QRect g = w->geometry();
                    // Kept as text, so a failure prints size and place in readable form.
                    seen.push_back(QStringLiteral("%1x%2 at %3,%4")
                                       .arg(g.width())
                                       .arg(g.height())
                                       .arg(g.x())
                                       .arg(g.y())
                                       .toStdString());
                    press(w, QDialogButtonBox::Cancel);
                },
                nullptr, true);
        // Stops before the entries are read if an opening didn't run its action.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_EQ(seen[2], seen[0]);
    }
}

TEST_F(FilterDialogs, GammaControlsMirrorEachOther)
{
    runDialog(kBrightness, [](QWidget* w) {
        auto* bar = child<QSlider>(w, "gammaBar");
        auto* edit = child<QDoubleSpinBox>(w, "gammaEdit");
        EXPECT_EQ(bar->value(), 100);
        EXPECT_EQ(edit->text(), QStringLiteral("1.00"));
        EXPECT_FLOAT_EQ(paramsAs<kvl::BrightnessValues>(kBrightness).gamma, 1.0f);
        bar->setValue(150);
        // The slider counts hundredths, so 150 stands for 1.50. The stored value is pinned at
        // exactly 1.5001, while the edit still shows two decimals.
        EXPECT_EQ(paramsAs<kvl::BrightnessValues>(kBrightness).gamma, 1.5001f);
        EXPECT_EQ(edit->text(), QStringLiteral("1.50"));
        // Hundredths often have no exact binary form. The float nearest to 0.59 lies just below
        // it, so cutting off instead of rounding would put the slider at 58 and not 59.
        for (const char* typed : {"0.53", "0.59", "1.05", "1.17", "2.09", "2.37"}) {
            typeInto(edit, typed);
            EXPECT_EQ(bar->value(), int(std::lround(std::atof(typed) * 100))) << typed;
        }
        auto* bright = child<QSlider>(w, "brightBar");
        bright->setValue(-40);
        EXPECT_EQ(child<QSpinBox>(w, "brightEdit")->value(), -40);
        typeInto(child<QSpinBox>(w, "contrastEdit"), "33");
        EXPECT_EQ(child<QSlider>(w, "contrastBar")->value(), 33);
        // This copy is taken while the dialog is open; the one after Cancel has to show the reset
        // values again, also for the gamma typed last.
        const auto v = paramsAs<kvl::BrightnessValues>(kBrightness);
        EXPECT_EQ(v.brightness, -40);
        EXPECT_EQ(v.contrast, 33);
        press(w, QDialogButtonBox::Cancel);
    });
    const auto v = paramsAs<kvl::BrightnessValues>(kBrightness);
    EXPECT_EQ(v.brightness, 0);
    EXPECT_EQ(v.contrast, 0);
    EXPECT_FLOAT_EQ(v.gamma, 1.0f);
}

TEST_F(FilterDialogs, UnsharpRadiusIsShownAndStoredWhole)
{
    // Neither value fits the controls: the radius has a fraction and the threshold is above 255.
    const kvl::UnsharpValues stored{2.7f, 300};
    setParams(kUnsharp, &stored, 8);
    runDialog(kUnsharp, [](QWidget* w) {
        EXPECT_EQ(child<QSpinBox>(w, "valueEdit")->value(), 2);
        EXPECT_EQ(child<QSlider>(w, "valueBar")->value(), 2);
        EXPECT_EQ(child<QSpinBox>(w, "thresEdit")->value(), 255);
        // Opening alone has already changed the block: 2.7 was cut to 2, not rounded to 3, and 300
        // was limited to 255.
        const auto v = paramsAs<kvl::UnsharpValues>(kUnsharp);
        EXPECT_EQ(v.radius, 2.0f);
        EXPECT_EQ(v.threshold, 255);
        typeInto(child<QSpinBox>(w, "valueEdit"), "9");
        EXPECT_EQ(child<QSlider>(w, "valueBar")->value(), 9);
        EXPECT_EQ(paramsAs<kvl::UnsharpValues>(kUnsharp).radius, 9.0f);
        press(w, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(paramsAs<kvl::UnsharpValues>(kUnsharp).radius, 9.0f);
}

TEST_F(FilterDialogs, ColourBalanceEditsTheChosenRange)
{
    runDialog(kBalance, [](QWidget* w) {
        EXPECT_TRUE(child<QRadioButton>(w, "shadowRadio")->isChecked());
        click(child<QRadioButton>(w, "mediumRadio"));
        child<QSlider>(w, "redBar")->setValue(40);
        auto v = paramsAs<kvl::BalanceValues>(kBalance);
        // The radio button chooses which of the three ranges the sliders edit: 0 for shadows, 1
        // for midtones, 2 for highlights. Only the chosen one may change.
        EXPECT_EQ(v.range, 1);
        EXPECT_EQ(v.midtones[0], 40);
        EXPECT_EQ(v.shadows[0], 0);
        EXPECT_EQ(v.highlights[0], 0);
        typeInto(child<QSpinBox>(w, "greenEdit"), "55");
        EXPECT_EQ(child<QSlider>(w, "greenBar")->value(), 55);
        EXPECT_EQ(paramsAs<kvl::BalanceValues>(kBalance).midtones[1], 55);
        click(child<QRadioButton>(w, "shadowRadio"));
        // Switching the range loads its own values into the sliders. The 40 set before belongs to
        // the midtones and must survive the switch, as the check after OK shows.
        EXPECT_EQ(child<QSlider>(w, "redBar")->value(), 0);
        click(child<QRadioButton>(w, "lightRadio"));
        child<QCheckBox>(w, "brightBox")->setChecked(true);
        child<QSlider>(w, "blueBar")->setValue(-100);
        press(w, QDialogButtonBox::Ok);
    });
    auto v = paramsAs<kvl::BalanceValues>(kBalance);
    EXPECT_EQ(v.range, 2);
    EXPECT_EQ(v.midtones[0], 40);
    EXPECT_EQ(v.highlights[2], -100);
    EXPECT_EQ(v.keepBrightness, 1);

    // The second opening has to show the range chosen last, with its values, and not start at the
    // shadows again.
    runDialog(kBalance, [](QWidget* w) {
        EXPECT_TRUE(child<QRadioButton>(w, "lightRadio")->isChecked());
        EXPECT_EQ(child<QSpinBox>(w, "blueEdit")->value(), -100);
        press(w, QDialogButtonBox::Reset);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(child<QRadioButton>(w, "shadowRadio")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(w, "brightBox")->isChecked());
        for (const char* name : {"redEdit", "greenEdit", "blueEdit"})
            EXPECT_EQ(child<QSpinBox>(w, name)->value(), 0) << name;
        // An edit after the Reset makes sure Cancel goes back to the accepted block and not just
        // to the state after the Reset.
        child<QSlider>(w, "redBar")->setValue(70);
        press(w, QDialogButtonBox::Cancel);
    });
    // Cancel, also after a Reset, leaves the balance accepted last.
    const kvl::BalanceValues accepted = v;
    v = paramsAs<kvl::BalanceValues>(kBalance);
    // Comparing the bytes covers every field, also those the test never set.
    EXPECT_EQ(std::memcmp(&v, &accepted, sizeof v), 0);
    // The same Reset, this time confirmed with OK, is kept; the defaults of the balance are all
    // zero.
    runDialog(kBalance, [](QWidget* w) {
        EXPECT_EQ(child<QSpinBox>(w, "blueEdit")->value(), -100);
        press(w, QDialogButtonBox::Reset);
        press(w, QDialogButtonBox::Ok);
    });
    v = paramsAs<kvl::BalanceValues>(kBalance);
    const kvl::BalanceValues zero{};
    EXPECT_EQ(std::memcmp(&v, &zero, sizeof v), 0);
}

// The after view at 1:1 shows the pixels the effect writes into the image;
// the record and the source's alpha are as before every pass.
TEST_F(FilterDialogs, AfterViewShowsWhatTheFilterWrites)
{
    const kvl::UnsharpValues usm{3.0f, 0};
    setParams(kUnsharp, &usm, 8);
    const int32_t strong = 2;
    setParams(kSharpen, &strong, 4);
    const kvl::BrightnessValues bc{30, 40, 1.3f};
    setParams(kBrightness, &bc, 12);
    kvl::LevelsValues lv{};
    // The channels get different values, so a mix-up between them would show: inLow runs 0, 10,
    // 20, 30, outHigh 250 down to 247 and gamma 0.8 to 1.1.
    for (int i = 0; i < 4; ++i) {
        lv.inLow[i] = 10 * i;
        lv.inHigh[i] = 230;
        lv.outHigh[i] = 250 - i;
        lv.gamma[i] = 0.8 + 0.1 * i;
    }
    setParams(kLevels, &lv, 104);
    kvl::BalanceValues bal{};
    bal.midtones[0] = 60;
    bal.shadows[2] = -40;
    bal.keepBrightness = 1;
    setParams(kBalance, &bal, 44);
    for (int menu : {kSharpen, kUnsharp, kBrightness, kLevels, kBalance}) {
        SCOPED_TRACE(menu);
        kvl::tbaseImageData& image = photo();
        // The filter works in place, so the expected picture is made on a copy; photo() is shared
        // by all tests and has to stay as it was.
        kvl::tbaseImageData filtered(image.width, image.height, kvl::pxBGRA8);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(filtered.line(y), image.line(y), size_t(image.width) * 4);
        ASSERT_TRUE(bridge().applyFilter(nullptr, &filtered, nullptr, menu));
        const QImage expected = photoPicture(filtered);
        const QImage source = photoPicture(image);

        runDialog(menu, [&](QWidget* w) {
            ASSERT_TRUE(waitForPreview(w));
            const QImage view = afterPicture(w);
            QWidget* after = child<QWidget>(w, "after");
            // Centred at 1:1 by the box.
            const int ox = (image.width - after->width()) / 2;
            const int oy = (image.height - after->height()) / 2;
            int differ = 0, changed = 0;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x) {
                    const QRgb v = view.pixel(x, y);
                    differ += v != expected.pixel(ox + x, oy + y);
                    changed += v != source.pixel(ox + x, oy + y);
                }
            EXPECT_EQ(differ, 0);
            // More than a tenth of the pixels must differ from the source; otherwise a filter that
            // did nothing, in the view and in applyFilter alike, would pass.
            EXPECT_GT(changed, view.width() * view.height() / 10);
            const kvl::_EffectRecord& r = bridge().record;
            // Once a pass is over the area in the record spans the image again and no destination
            // line function is left set, so a later command finds the record as it was.
            EXPECT_EQ(r.areaX0, 0);
            EXPECT_EQ(r.areaY1, image.height);
            EXPECT_EQ(r.dstLineFn, nullptr);
            EXPECT_EQ(r.progressFn != nullptr, true);
            press(w, QDialogButtonBox::Cancel);
        });
        // The preview reads the shared photo, whose stored alpha of 0 must not have been touched.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_EQ(image.line(y)[4 * x + 3], 0) << x << "," << y;
    }
}

TEST_F(FilterDialogs, ChangesReachThePreviewAndClosingDuringAPassIsClean)
{
    runDialog(kBrightness, [](QWidget* w) {
        ASSERT_TRUE(waitForPreview(w));
        const QImage before = afterPicture(w);
        child<QSlider>(w, "brightBar")->setValue(120);
        // Waiting again is needed because the change is rendered in a pass of its own; grabbing at
        // once could still show the old picture.
        ASSERT_TRUE(waitForPreview(w));
        const QImage brighter = afterPicture(w);
        EXPECT_NE(before, brighter);
        EXPECT_GT(qGray(brighter.pixel(brighter.width() / 2, brighter.height() / 2)),
                  qGray(before.pixel(before.width() / 2, before.height() / 2)));
        press(w, QDialogButtonBox::Cancel);
    });
    // A dialog closed while its worker is in a pass (the slowest effect, many
    // requests) stops the worker before it goes.
    const kvl::UnsharpValues wide{16.0f, 0};
    setParams(kUnsharp, &wide, 8);
    for (int i = 0; i < 3; ++i)
        runDialog(kUnsharp, [](QWidget* w) {
            auto* bar = child<QSlider>(w, "thresBar");
            // Twenty changes in a row without returning to the event loop, then Cancel right
            // behind them, so passes can still be due when the dialog closes. There is no value to
            // compare: a crash or a hang would be the failure, and three rounds give it more
            // chances to appear.
            for (int t = 0; t < 20; ++t)
                bar->setValue(t);
            press(w, QDialogButtonBox::Cancel);
        });
}

} // namespace
