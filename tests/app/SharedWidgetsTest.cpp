// The shared widgets: the notice box's answer, the slider labels and their
// pop-up, the DPI scaling of a widget tree and of action icons, the icon
// with its double-resolution file and the dark-theme inversion, and the
// pop-up's source of the active canvas.
#include "AppFixture.h"

#include "widgets/DpiScale.h"
#include "widgets/NotificationBox.h"
#include "widgets/SliderPopupLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

// Shows the notice box, answers it as a user would and returns what show() made of the answer.
// With tick the check box is clicked first; OK closes the box either way.
bool notice(bool tick)
{
    // Has to be in place before show(), which does not return until the box is closed; nothing
    // after that call could still press a button.
    dialogtest::ModalDriver answer([tick](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        auto* check = box->findChild<QCheckBox*>();
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), QStringLiteral("Diesen Hinweis nicht mehr anzeigen"));
        if (tick) check->click();
        box->button(QMessageBox::Ok)->click();
    });
    return NotificationBox::show(nullptr, QStringLiteral("Hinweis"), QStringLiteral("Text"));
}

// A square of a single colour, side pixels wide. The size tells the pixmaps apart inside an icon,
// and after an inversion one pixel speaks for the whole picture.
QPixmap filled(int side, QColor colour)
{
    QPixmap p(side, side);
    p.fill(colour);
    return p;
}

} // namespace

TEST(SharedWidgets, NoticeBoxAnswersItsCheckBox)
{
    apptest::Folders folders;
    EXPECT_FALSE(notice(false));
    EXPECT_TRUE(notice(true));
}

TEST(SharedWidgets, DecimalSliderLabelDrivesItsSpinBoxInTheUsersLocale)
{
    apptest::Folders folders;
    // The default locale decides how the value label writes its number, here with a comma. It
    // applies to the whole process and is set back at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QWidget form;
    auto* spin = new QDoubleSpinBox(&form);
    spin->setRange(0.0, 5.0);
    auto* label = new SliderPopupLabel(&form);
    label->setText(QStringLiteral("<a href=\"x\">Dauer</a>"));
    // A slider knows only whole numbers, so it counts in thousandths: the range 0.0 to 5.0 becomes
    // 0 to 5000, and the position 2500 stands for 2.5.
    label->initPopup(spin, QStringLiteral("Dauer"), 100, 0.0, 5.0, 1.0, 1000, QStringLiteral(" sek"));
    EXPECT_EQ(label->slider()->minimum(), 0);
    EXPECT_EQ(label->slider()->maximum(), 5000);
    EXPECT_EQ(label->slider()->singleStep(), 100);
    EXPECT_EQ(label->slider()->pageStep(), 1000);
    // Lies outside the range, so a signal that never came could not be mistaken for a value.
    double emitted = -1;
    QObject::connect(label, &SliderPopupLabel::valueChanged, [&](double v) { emitted = v; });
    // One move of the slider has to reach three places: the text beside it, the spin box and the
    // signal. The text shows three decimals to match the thousandths.
    label->slider()->setValue(2500);
    EXPECT_EQ(label->valueLabel()->text(), QStringLiteral("2,500 sek"));
    EXPECT_DOUBLE_EQ(spin->value(), 2.5);
    EXPECT_DOUBLE_EQ(emitted, 2.5);
    // Disabled, the label drops the link and keeps its words, so there is nothing to click. The
    // markup has to be remembered meanwhile, because enabling must bring back the same link.
    label->setEnabled(false);
    EXPECT_EQ(label->text(), QStringLiteral("Dauer"));
    label->setEnabled(true);
    EXPECT_EQ(label->text(), QStringLiteral("<a href=\"x\">Dauer</a>"));
    QLocale::setDefault(QLocale::c());
}

TEST(SharedWidgets, TheClickThatClosesThePopupDoesNotReopenIt)
{
    apptest::Folders folders;
    QWidget form;
    auto* spin = new QSpinBox(&form);
    // Comes before setValue(), which would otherwise be held to the spin box's initial range of 0
    // to 99. initPopup() is given no range in this variant.
    spin->setRange(0, 100);
    spin->setValue(40);
    auto* label = new SliderPopupLabelInt(&form);
    label->setText(QStringLiteral("<a href=\"x\">Stärke</a>"));
    label->initPopup(spin, QStringLiteral("Stärke"), 100, 10, QStringLiteral(" %"));
    form.show();
    // These two calls together stand for one click on the link: the press arrives first, then the
    // link fires. The same pair is repeated for each click below, and the order matters.
    QTest::mousePress(label, Qt::LeftButton);
    label->labelLinkActivated(QString());
    EXPECT_TRUE(label->popup()->isVisible());
    EXPECT_EQ(label->slider()->value(), 40); // taken from the spin box
    // The press on the label closes the pop-up; its link then fires at once.
    label->popup()->hide();
    QTest::mousePress(label, Qt::LeftButton);
    label->labelLinkActivated(QString());
    EXPECT_FALSE(label->popup()->isVisible());
    // The label tells the closing click from a new one by the time since the pop-up went away.
    // After 150 ms the click counts as new; a much shorter wait could have it swallowed like the
    // one before.
    QTest::qWait(150);
    QTest::mousePress(label, Qt::LeftButton); // a later click opens it again
    label->labelLinkActivated(QString());
    EXPECT_TRUE(label->popup()->isVisible());
    label->popup()->hide();
}

// The pop-up passes mouse moves on to the canvas that the installed source
// names; without a source it finds none and says so.
TEST(SharedWidgets, ThePopupForwardsToTheActiveCanvasOfTheInstalledSource)
{
    apptest::Folders folders;
    // Names whatever area points to, so the test can switch between no canvas and a real one
    // without installing another source.
    struct Source : ActiveCanvasSource {
        QAbstractScrollArea* area = nullptr;
        QAbstractScrollArea* activeCanvas() override { return area; }
    } source;
    // Kept so that it can be put back at the end. The source above is a local object, and leaving
    // it installed would leave a dangling pointer behind for later tests.
    ActiveCanvasSource* const installed = installedActiveCanvasSource();
    QScrollArea canvas;
    // Both pointers start out set, so finding them null afterwards proves that the call cleared
    // them and did not just leave them alone.
    QWidget* viewport = &canvas;
    QWidget* receiver = &canvas;
    installActiveCanvasSource(nullptr);
    EXPECT_FALSE(activeCanvasForPopup(viewport, receiver));
    EXPECT_EQ(viewport, nullptr);
    EXPECT_EQ(receiver, nullptr);
    installActiveCanvasSource(&source);
    // The return value tells only whether a source is installed, not whether there is a canvas. A
    // caller has to check the pointers for null even after true.
    EXPECT_TRUE(activeCanvasForPopup(viewport, receiver)); // no project window: nothing to forward to
    EXPECT_EQ(viewport, nullptr);

    source.area = &canvas;
    QWidget form;
    auto* spin = new QSpinBox(&form);
    auto* label = new SliderPopupLabelInt(&form);
    label->setText(QStringLiteral("<a href=\"x\">Stärke</a>"));
    label->initPopup(spin, QStringLiteral("Stärke"), 100, 10, QStringLiteral(" %"));
    form.show();
    QTest::mousePress(label, Qt::LeftButton);
    label->labelLinkActivated(QString());
    ASSERT_TRUE(label->popup()->isVisible());
    // The two differ on purpose: viewWidget is the viewport inside the scroll area, receiver is
    // the scroll area itself.
    EXPECT_EQ(label->popup()->viewWidget, canvas.viewport());
    EXPECT_EQ(label->popup()->receiver, &canvas);
    label->popup()->hide();
    installActiveCanvasSource(installed);
}

TEST(SharedWidgets, DpiScaleScalesATreeButKeepsUnlimitedMaxima)
{
    apptest::Folders folders;
    QDialog dialog;
    dialog.resize(400, 300);
    auto* label = new QLabel(QStringLiteral("Text"), &dialog);
    label->setGeometry(10, 10, 100, 25);
    auto* small = new QPushButton(QStringLiteral("OK"), &dialog);
    small->setGeometry(0, 100, 80, 24);
    QFont segoe(QStringLiteral("Segoe UI"));
    segoe.setPointSizeF(9.0);
    label->setFont(segoe);
    // A font sized in pixels grows by its pixels (its point size is -1).
    auto* pixels = new QLabel(QStringLiteral("Pixel"), &dialog);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(12);
    pixels->setFont(tahoma);
    // Sizes and fonts grow by different factors. Geometry takes 1.2, so 400 x 300 becomes 480 x
    // 360; the 9 point font takes 1.33 and becomes 11.97; the font of 12 pixels becomes 18.
    dpiScale(&dialog);
    EXPECT_EQ(pixels->font().pixelSize(), 18);
    EXPECT_EQ(dialog.size(), QSize(480, 360));
    // This maximum means "no limit". Multiplied like the other sizes it would no longer have that
    // meaning.
    EXPECT_EQ(dialog.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(label->geometry(), QRect(12, 12, 120, 30));
    EXPECT_NEAR(label->font().pointSizeF(), 9.0 * 1.33, 0.01);
    // The button's height is fixed by an equal minimum and maximum: 24 grows to 32, more than the
    // 28.8 that the factor 1.2 would give.
    EXPECT_EQ(small->minimumHeight(), 32);
    EXPECT_EQ(small->maximumHeight(), 32);
    EXPECT_EQ(small->iconSize(), QSize(int(16 * 1.2), int(16 * 1.2)));
}

TEST(SharedWidgets, ActionIconScalingAddsTheSmallSizeFirst)
{
    apptest::Folders folders;
    QAction pair(nullptr);
    QIcon icon;
    // The large picture goes in first, so the small size leading the list below is the work of the
    // scaling and not of this order.
    icon.addPixmap(filled(32, Qt::red));
    icon.addPixmap(filled(16, Qt::blue));
    pair.setIcon(icon);
    scaleActionIcon(&pair);
    const QList<QSize> sizes = pair.icon().availableSizes();
    // Both original sizes stay and one is added. Stops the test if the list is shorter, since the
    // next line takes its first element.
    ASSERT_EQ(sizes.size(), 3);
    // 16 * 1.2 is 19.2, cut to 19: the smaller of the two pictures is the one that is scaled.
    EXPECT_EQ(sizes[0], QSize(19, 19));

    QAction single(nullptr);
    single.setIcon(QIcon(filled(20, Qt::green)));
    scaleActionIcon(&single);
    // An icon with a single size is scaled from that one: 20 * 1.2 = 24.
    EXPECT_TRUE(single.icon().availableSizes().contains(QSize(24, 24)));

    QAction none(nullptr);
    // An action without an icon has nothing to scale and must not be given an empty picture.
    scaleActionIcon(&none);
    EXPECT_TRUE(none.icon().isNull());
}

TEST(SharedWidgets, IconFilesComeWithTheirDoubleResolutionTwinAndInvertForTheDarkTheme)
{
    apptest::Folders folders;
    const QString base = folders.dir.path() + QStringLiteral("/knopf");
    ASSERT_TRUE(filled(16, Qt::white).save(base + QStringLiteral(".png")));
    // The twin's name has "@2x" before the extension, and setIconAtNx() is given only the plain
    // name.
    ASSERT_TRUE(filled(32, Qt::white).save(base + QStringLiteral("@2x.png")));
    QPushButton button;
    setIconAtNx(&button, base + QStringLiteral(".png"), 1.0, QSize(16, 16));
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    // One size from each file; a single size would mean that the twin was not picked up.
    EXPECT_EQ(button.icon().availableSizes().size(), 2);

    // The format is named because this file has no extension from which save() could tell it. No
    // plain "ohne" is written, so the icon below can only come from the twin.
    ASSERT_TRUE(filled(8, Qt::white).save(folders.dir.path() + QStringLiteral("/ohne@2x"), "PNG"));
    QPushButton bare;
    setIconAtNx(&bare, folders.dir.path() + QStringLiteral("/ohne"), 1.0, QSize(8, 8));
    EXPECT_FALSE(bare.icon().isNull()); // the name without "." takes "@2x" at its end

    // Replaces the icon on the button itself, so it has to be fetched from there again. White
    // turns to black; as the picture has one colour, any pixel inside it would do.
    ThemeHelpers::invertIcon(&button);
    const QImage inverted = button.icon().pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(inverted.pixelColor(3, 3), QColor(Qt::black));
}
