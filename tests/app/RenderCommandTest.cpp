// The render command of the main window on real photos: it opens the
// finishing step with the render panel, whose OK renders the panorama; on a
// rendered panorama it first asks before that panorama is given up.
#include "AppFixture.h"

#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "dialogs/Progress.h"
#include "dialogs/PaintCanvas.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/Language.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxRender.h"
#include "imageio/ImageFormats.h"
#include "widgets/Translate.h"

#include <QAction>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

#include <memory>

using kvl::singlerow::PanoramaSingleRow;

namespace {

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));
const QString kDiscardQuestion = QString::fromUtf8(
    "Das bereits erstellte Panoramabild wird bei einer Änderung oder Neuberechnung verworfen!\nFortfahren?");

class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFreeSpace = apptest::buildMainWindow(main);
        zentrel::programHooks().makeToolbox(*main);
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(Toolbox, nullptr);
        std::vector<std::wstring> paths;
        for (int i = 1; i <= 3; ++i)
            paths.push_back(kvl::fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(main->importImageFiles(paths));
        auto* row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
        ASSERT_NE(row, nullptr);
        window->project->editor->enterEditMode(kvl::kEditScroll, 0);
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(stage(), 10);
    }
    void TearDown() override
    {
        apptest::closeMainWindow(main, savedFreeSpace);
    }
    int stage() const { return window->project->state.stage; }
    int mode() const { return int(window->project->editor->editMode); }
    void render() { main->findChild<QAction*>(QStringLiteral("actionRender"))->trigger(); }
    // Answers the discard question with the button and returns its text.
    std::shared_ptr<QString> answer(QMessageBox::StandardButton button)
    {
        auto text = std::make_shared<QString>();
        driver = std::make_unique<dialogtest::ModalDriver>([text, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            *text = box->text();
            box->button(button)->click();
        });
        return text;
    }

    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
    std::unique_ptr<dialogtest::ModalDriver> driver;
    apptest::FreeSpaceQuery savedFreeSpace = nullptr;
};

TEST_F(RenderCommand, OpensTheFinishingStepAndItsOkRendersThePanorama)
{
    render();
    EXPECT_EQ(mode(), kvl::kEditCrop);
    ASSERT_TRUE(Toolbox->isVisible());
    EXPECT_EQ(Toolbox->currentTool, Toolbox->render);
    EXPECT_EQ(Toolbox->action, kToolboxRender);
    EXPECT_EQ(Toolbox->windowTitle(), QStringLiteral("Panorama fertigstellen"));
    EXPECT_TRUE(Toolbox->render->getWidget()->isVisible());
    EXPECT_TRUE(Toolbox->ResetButton->isVisible());
    EXPECT_TRUE(Toolbox->OkButton->isEnabled());
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(50);
        EXPECT_TRUE(main->grab().save(shots + QStringLiteral("/render-main.png")));
        EXPECT_TRUE(Toolbox->grab().save(shots + QStringLiteral("/render-toolbox.png")));
    }

    QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
    EXPECT_EQ(stage(), 12);
    ASSERT_NE(window->project->document->result, nullptr);
    EXPECT_EQ(mode(), kvl::kEditScroll);
    EXPECT_FALSE(Toolbox->isVisible());
    EXPECT_TRUE(window->project->state.modified);
    EXPECT_EQ(Progress::dialog(), nullptr);
    EXPECT_TRUE(main->isEnabled() && main->findChild<QAction*>(QStringLiteral("actionRender"))->isEnabled());
}

// The finishing step's box keeps the crop band's right edge free to drag:
// where its usual place, right of the window's middle, would cover the
// edge it moves aside; where it would not, it stays there. The edge is
// found as the user sees it, as the band's bright red in the view.
TEST_F(RenderCommand, TheFinishingBoxLeavesTheCropBandsRightEdgeFree)
{
    for (const int width : {1400, 1000, 760}) {
        SCOPED_TRACE(width);
        main->resize(width, 700);
        QCoreApplication::processEvents();
        window->ZoomFullView();
        render();
        ASSERT_TRUE(Toolbox->isVisible());
        PaintCanvas* canvas = window->canvas->paintCanvas;
        canvas->repaint();
        QCoreApplication::processEvents();
        const QImage shown = canvas->grab().toImage();
        int edge = -1;
        for (int x = shown.width() - 1; x >= 0 && edge < 0; --x)
            for (int y = 0; y < shown.height() && edge < 0; ++y) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80) edge = x;
            }
        ASSERT_GE(edge, 0) << "no crop band in the view";
        const int onScreen = canvas->mapToGlobal(QPoint(edge, 0)).x();
        const QRect box = Toolbox->frameGeometry();
        EXPECT_TRUE(onScreen < box.left() || onScreen > box.right())
            << "edge at " << onScreen << ", box " << box.left() << ".." << box.right();
        const int W = main->width();
        const int usual = main->x() + W / 9 + (2 * W) / 3 - Toolbox->width() / 2;
        if (onScreen < usual || onScreen > usual + box.width()) EXPECT_EQ(box.left(), usual);
        const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QImage screen(Toolbox->screen()->geometry().size(), QImage::Format_RGB32);
            screen.fill(Qt::black);
            QPainter painter(&screen);
            painter.drawPixmap(main->geometry().topLeft(), main->grab());
            painter.drawPixmap(box.topLeft(), Toolbox->grab());
            painter.end();
            EXPECT_TRUE(screen.save(shots + QStringLiteral("/render-box-%1.png").arg(width)));
        }
        QTest::mouseClick(Toolbox->CancelButton, Qt::LeftButton);
        ASSERT_FALSE(Toolbox->isVisible());
    }
}

TEST_F(RenderCommand, ARenderedPanoramaIsGivenUpOnlyWhenTheUserAgrees)
{
    render();
    QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
    ASSERT_EQ(stage(), 12);
    kvl::PanoImage* rendered = window->project->document->result;

    auto asked = answer(QMessageBox::No);
    render();
    EXPECT_EQ(*asked, kDiscardQuestion);
    EXPECT_EQ(stage(), 12);
    EXPECT_EQ(window->project->document->result, rendered);
    EXPECT_FALSE(Toolbox->isVisible());

    asked = answer(QMessageBox::Yes);
    render();
    EXPECT_EQ(*asked, kDiscardQuestion);
    EXPECT_EQ(mode(), kvl::kEditCrop);
    EXPECT_EQ(stage(), 10);
    EXPECT_TRUE(Toolbox->isVisible());
}

// Yes to the question and then Cancel with nothing changed keeps the
// rendered project as it was: stage, panorama, crop, size and the output
// commands; Cancel after the crop moved, or a new render, gives it up.
TEST_F(RenderCommand, CancelInTheFinishingStepKeepsTheRenderedPanorama)
{
    render();
    QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
    ASSERT_EQ(stage(), 12);
    kvl::PanoramaBase* doc = window->project->document;
    kvl::PanoImage* rendered = doc->result;
    const std::vector<double> crop(doc->crop, doc->crop + 4);
    const QSize size(doc->width, doc->height);
    const QString title = window->windowTitle();
    QAction* saveImage = main->findChild<QAction*>(QStringLiteral("actionSaveAsImage"));
    ASSERT_TRUE(saveImage->isEnabled());

    auto asked = answer(QMessageBox::Yes);
    render();
    ASSERT_EQ(mode(), kvl::kEditCrop);
    EXPECT_EQ(stage(), 10);
    QTest::mouseClick(Toolbox->CancelButton, Qt::LeftButton);
    EXPECT_EQ(mode(), kvl::kEditScroll);
    EXPECT_EQ(stage(), 12);
    EXPECT_EQ(doc->result, rendered);
    EXPECT_EQ(std::vector<double>(doc->crop, doc->crop + 4), crop);
    EXPECT_EQ(QSize(doc->width, doc->height), size);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_TRUE(saveImage->isEnabled());
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(50);
        EXPECT_TRUE(main->grab().save(shots + QStringLiteral("/render-cancel-kept.png")));
    }

    // A crop moved before Cancel no longer fits the rendered panorama.
    asked = answer(QMessageBox::Yes);
    render();
    ASSERT_EQ(mode(), kvl::kEditCrop);
    doc->crop[0] += 5;
    QTest::mouseClick(Toolbox->CancelButton, Qt::LeftButton);
    EXPECT_EQ(stage(), 10);
    EXPECT_EQ(doc->result, nullptr);
    EXPECT_FALSE(saveImage->isEnabled());

    // A new render replaces it.
    render();
    QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
    ASSERT_EQ(stage(), 12);
    EXPECT_NE(doc->result, nullptr);
    EXPECT_FALSE(window->project->editor->holdsRender());
}

// Every way from the finishing step's OK to the render either renders or
// says why it does not: no click closes the tool box in silence.
TEST_F(RenderCommand, OkRendersOrSaysWhyNot)
{
    auto* row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
    ASSERT_NE(row, nullptr);
    kvl::PanoramaOptions& options = window->project->options;
    const double scale = options.renderScale;
    // ZENTREL_SCREENSHOT_LANG=en or fr: the boxes in that language (their
    // pictures under ZENTREL_SCREENSHOT_DIR).
    QTranslator translator;
    const QString language = testsupport::screenshotLanguage();
    ASSERT_TRUE(testsupport::installLanguage(translator, language));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* context; // where the text is translated
        const char* said;    // what the user is told; null: the panorama is rendered
    };
    const std::vector<Case> cases = {
        // (Whether the host then names no window depends on the platform;
        // the tool box's own tests take the host's window away.)
        {"the tool box has the focus, no sub-window active",
         [&] {
             main->mdiArea->setActiveSubWindow(nullptr);
             QApplication::setActiveWindow(Toolbox);
         },
         nullptr, nullptr},
        {"an empty crop", [&] { row->cropQuad = decltype(row->cropQuad){}; }, "ToolboxRender",
         "Der Ausschnitt des Panoramas ist leer. Bitte ziehen Sie die Markierungslinien im Panorama "
         "auseinander."},
        {"too large for memory and no file to render into", [&] { options.renderScale = scale * 60; },
         "ToolboxRender",
         "Ein Panorama dieser Größe wird direkt in eine Datei berechnet. Bitte wählen Sie unter "
         "„Ausgabe“ eine Bilddatei oder eine Webpanorama-Seite."},
        {"an image file whose type cannot hold the output",
         [&] {
             options.renderScale = scale * 60;
             Toolbox->render->imageFile = kvl::fromQString(folders.dir.path() + QStringLiteral("/gross.jpg"));
             Toolbox->render->saveFormatId = Formats->jpegId;
         },
         "ToolboxDialog",
         "Das gewählte Dateiformat kann ein Panorama dieser Größe nicht aufnehmen. Bitte wählen Sie "
         "unter „Ausgabe“ eine Bilddatei in einem anderen Format."},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (stage() == 12) answer(QMessageBox::Yes);
        render();
        ASSERT_EQ(mode(), kvl::kEditCrop);
        const auto crop = row->cropQuad;
        ASSERT_TRUE(Toolbox->isVisible());
        c.arrange();
        // Every box is read and closed: a message box with its first
        // button, any other window (the format notice, the save dialog)
        // as cancelled.
        QStringList told;
        QTimer answers;
        QObject::connect(&answers, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->property("answered").toBool()) return;
            modal->setProperty("answered", true);
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                told << box->text();
                const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
                if (!shots.isEmpty())
                    EXPECT_TRUE(box->grab().save(
                        shots + QStringLiteral("/render-ok-%1%2.png").arg(language).arg(++shot)));
                QMetaObject::invokeMethod(box->buttons().value(0), "click", Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
        });
        answers.start(10);
        QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        answers.stop();
        if (!c.said) {
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(stage(), 12);
            EXPECT_NE(window->project->document->result, nullptr);
            EXPECT_FALSE(Toolbox->isVisible());
            // The project window active again for the next case.
            main->mdiArea->setActiveSubWindow(window);
            QApplication::setActiveWindow(main.get());
            continue;
        }
        // (A file type chosen for a smaller output first brings the notice
        // that not every type is offered, and the save dialog.)
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.back(), QCoreApplication::translate(c.context, c.said))
            << told.join(QLatin1Char('|')).toStdString();
        // Nothing was rendered and the step stays open to be mended.
        EXPECT_TRUE(Toolbox->isVisible());
        EXPECT_EQ(mode(), kvl::kEditCrop);
        EXPECT_NE(stage(), 12);
        options.renderScale = scale;
        row->cropQuad = crop;
        Toolbox->render->imageFile.clear();
        QTest::mouseClick(Toolbox->CancelButton, Qt::LeftButton);
    }
}

// The colour beside "Lücken füllen" is a setting of the project: saved with
// the rendered panorama and opened again, the finishing step shows the
// colour it showed before, also while the gaps are filled from their
// surroundings (switching back to the colour must find it).
TEST_F(RenderCommand, TheGapColourComesBackWithTheProject)
{
    struct Case {
        int completion;    // the entry of "Lücken füllen"
        uint32_t colour;
    } cases[] = {{1, 0x808080}, {0, 0x406080}};
    // A rendered panorama is given up only after a question: Yes.
    QTimer yes;
    QObject::connect(&yes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (box->isVisible()) box->button(QMessageBox::Yes)->click();
    });
    yes.start(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completion);
        window->project->options.fillColour = c.colour;
        render();
        ASSERT_TRUE(Toolbox->isVisible());
        ToolboxRender* panel = Toolbox->render;
        EXPECT_EQ(panel->fillColour, c.colour);
        panel->ui.completionBox->setCurrentIndex(c.completion);
        QTest::mouseClick(Toolbox->OkButton, Qt::LeftButton);
        ASSERT_NE(window->project->document->result, nullptr);

        const QString file = folders.dir.path() + QStringLiteral("/gap%1.dud").arg(c.completion);
        ASSERT_TRUE(main->saveProjectTo(window, kvl::fromQString(file)));
        // A fresh default, so that only the file can bring the colour back.
        window->project->options.fillColour = 0xFFFFFF;
        kvl::globalConfig.fillColor = 0xFFFFFF;
        main->loadProject(kvl::fromQString(file), false);
        auto* opened = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened, window);
        EXPECT_EQ(opened->project->options.fillColour, c.colour);
        EXPECT_EQ(opened->project->options.fillGaps, c.completion == 0 ? 1 : 2);
        // The opened panorama is rendered: the step asks before it is given up.
        render();
        ASSERT_TRUE(Toolbox->isVisible());
        EXPECT_EQ(panel->ui.completionBox->currentIndex(), c.completion);
        EXPECT_EQ(panel->fillColour, c.colour);
        const QImage swatch = panel->ui.completionColorButton->icon().pixmap(panel->ui.completionColorButton->iconSize()).toImage();
        EXPECT_EQ(swatch.pixel(swatch.width() / 2, swatch.height() / 2) & 0xFFFFFFu, c.colour);
        QTest::mouseClick(Toolbox->CancelButton, Qt::LeftButton);
        window = opened;
    }
}

} // namespace
