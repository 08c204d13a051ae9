// The import of a finished panorama: the XMP properties a saved panorama
// carries (element or attribute, bounded, clamped, incomplete), the import
// dialog's defaults and formulas as a user types, its closing, and the whole
// import through the main window with and without usable properties.
#include "AppFixture.h"
#include "ModalAnswers.h"

#include "app/ImportedPanoProperties.h"
#include "app/PanoApplication.h"
#include "app/PanoImportDialog.h"
#include "app/ZentrelQT.h"
#include "core/PanoImage.h"
#include "docview/HorizonMouseHandler.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QAction>
#include <QChildEvent>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using kvl::singlerow::PanoramaSingleRow;

namespace {

// The same property text is tried on two levels: handed straight to the parser, and embedded in a
// JPEG that the window fixture writes for a whole import. The dialog tests need no file; they
// build a document by hand, show the dialog on it and read the document's section, field of view
// and options back after each edit. The window tests record the names of the triggered follow-up
// actions, which tells the automatic set-up, a dialog that goes on and a cancelled dialog apart.
// An import needs a project without photos, so tests that import repeatedly open a new project in
// between.
const std::string kSphere = "-minpan 0.0000 -maxpan 360.0000 -mintilt -90.0000 -maxtilt 90.0000 -projection spherical";

TEST(ImportedProperties, ReadFromTheElementOrTheAttributeBoundedAndClamped)
{
    // The numbers are what the parser should report after clamping. They are compared for
    // incomplete packets too, so a rejected packet still has to yield the values that could be
    // read, with 0 for those that could not.
    struct Case {
        const char* name;
        std::string packet;
        bool complete;
        double minPan, maxPan, minTilt, maxTilt;
        bool spherical;
    };
    // Pan is held to 0 to 360 and tilt to -90 to 90, and the order of the limits counts after
    // that: 400 and 361 both become 360, so the range is empty and the result incomplete. A value
    // must be a number to its end: "360deg" gives 0 and not 360, and "-45,5" gives 0 and not -45.
    // An unknown projection leaves spherical false, just as cylindrical does, so only complete
    // tells the two apart.
    const Case cases[] = {
        {"element", "<x><ZentrelXMP:properties>" + kSphere + "</ZentrelXMP:properties></x>", true, 0, 360, -90, 90,
         true},
        {"attribute", "<rdf:Description ZentrelXMP:properties=\"" + std::string("-minpan 10 -maxpan 190 -mintilt -30 "
                                                                              "-maxtilt 20 -projection cylindrical") +
                          "\"/>",
         true, 10, 190, -30, 20, false},
        {"clamped", "<ZentrelXMP:properties>-minpan -5 -maxpan 400 -mintilt -120 -maxtilt 95 -projection spherical"
                    "</ZentrelXMP:properties>",
         true, 0, 360, -90, 90, true},
        {"unknown projection", "<ZentrelXMP:properties>-minpan 0 -maxpan 360 -mintilt -90 -maxtilt 90 -projection "
                               "mercator</ZentrelXMP:properties>",
         false, 0, 360, -90, 90, false},
        {"a value missing", "<ZentrelXMP:properties>-minpan 0 -maxpan 360 -mintilt -90 -projection spherical"
                            "</ZentrelXMP:properties>",
         false, 0, 360, -90, 0, true},
        {"name last", "<ZentrelXMP:properties>-projection</ZentrelXMP:properties>", false, 0, 0, 0, 0, false},
        {"quoted value", "<ZentrelXMP:properties>-minpan \"0\" -maxpan \"180\" -mintilt \"-45\" -maxtilt \"45\" "
                         "-projection \"cylindrical\"</ZentrelXMP:properties>",
         true, 0, 180, -45, 45, false},
        {"none", "<x:xmpmeta/>", false, 0, 0, 0, 0, false},
        {"empty", "", false, 0, 0, 0, 0, false},
        {"unclosed element", "<ZentrelXMP:properties>" + kSphere, true, 0, 360, -90, 90, true},
        {"leading plus", "<ZentrelXMP:properties>-minpan +10 -maxpan 190.5 -mintilt -30.25 -maxtilt 20 -projection "
                         "cylindrical</ZentrelXMP:properties>",
         true, 10, 190.5, -30.25, 20, false},
        // Geometry that describes no picture, and values that are no numbers,
        // leave the properties incomplete.
        {"pan backwards", "<ZentrelXMP:properties>-minpan 200 -maxpan 100 -mintilt -90 -maxtilt 90 -projection "
                          "spherical</ZentrelXMP:properties>",
         false, 200, 100, -90, 90, true},
        {"pan empty", "<ZentrelXMP:properties>-minpan 90 -maxpan 90 -mintilt -90 -maxtilt 90 -projection "
                      "spherical</ZentrelXMP:properties>",
         false, 90, 90, -90, 90, true},
        {"pan empty after clamping", "<ZentrelXMP:properties>-minpan 400 -maxpan 361 -mintilt -90 -maxtilt 90 "
                                     "-projection spherical</ZentrelXMP:properties>",
         false, 360, 360, -90, 90, true},
        {"word", "<ZentrelXMP:properties>-minpan abc -maxpan 360 -mintilt -90 -maxtilt 90 -projection spherical"
                 "</ZentrelXMP:properties>",
         false, 0, 360, -90, 90, true},
        {"number and more", "<ZentrelXMP:properties>-minpan 0 -maxpan 360deg -mintilt -90 -maxtilt 90 -projection "
                            "spherical</ZentrelXMP:properties>",
         false, 0, 0, -90, 90, true},
        {"decimal comma", "<ZentrelXMP:properties>-minpan 0 -maxpan 360 -mintilt -45,5 -maxtilt 90 -projection "
                          "spherical</ZentrelXMP:properties>",
         false, 0, 360, 0, 90, true},
        {"not a number", "<ZentrelXMP:properties>-minpan 0 -maxpan 360 -mintilt -90 -maxtilt nan -projection "
                         "spherical</ZentrelXMP:properties>",
         false, 0, 360, -90, 0, true},
        {"infinite", "<ZentrelXMP:properties>-minpan 0 -maxpan inf -mintilt -90 -maxtilt 90 -projection spherical"
                     "</ZentrelXMP:properties>",
         false, 0, 0, -90, 90, true},
        {"empty quoted value", "<ZentrelXMP:properties>-minpan \"\" -maxpan 360 -mintilt -90 -maxtilt 90 "
                               "-projection spherical</ZentrelXMP:properties>",
         false, 0, 360, -90, 90, true},
    };
    for (const Case& c : cases) {
        // The trace adds the case name to a failure inside this pass, since the comparisons below
        // are the same lines for each packet.
        SCOPED_TRACE(c.name);
        const ImportedPanoProperties p = readImportedPanoProperties(c.packet);
        EXPECT_EQ(p.complete, c.complete);
        EXPECT_DOUBLE_EQ(p.minPan, c.minPan);
        EXPECT_DOUBLE_EQ(p.maxPan, c.maxPan);
        EXPECT_DOUBLE_EQ(p.minTilt, c.minTilt);
        EXPECT_DOUBLE_EQ(p.maxTilt, c.maxTilt);
        EXPECT_EQ(p.spherical, c.spherical);
    }
    // Only the first 1023 characters count: a property pushed past them is lost.
    const std::string padded = "<ZentrelXMP:properties>" + std::string(1000, ' ') + kSphere + "</ZentrelXMP:properties>";
    // The opening tag has 23 characters and 1000 blanks follow it, so the first property name
    // starts right after character 1023. Without the limit this packet would be complete, as it
    // differs from a good one by blanks alone.
    EXPECT_FALSE(readImportedPanoProperties(padded).complete);
    // A huge packet is no trouble.
    EXPECT_FALSE(readImportedPanoProperties(std::string(4 << 20, 'x')).complete);
}

// An imported panorama of one w x h picture, as the import leaves it before
// the dialog shows.
struct Imported {
    // The project is held by value and its address goes to the document, so the project has to
    // outlive every use of doc.
    kvl::PanoramaProject project;
    PanoramaSingleRow* doc = nullptr;
    Imported(int w, int h)
    {
        // The options get their initial values before the document is built on the project, so
        // each test starts from the same configuration.
        project.options.initConfig();
        doc = new PanoramaSingleRow(&project, kvl::panoSingleRow, L"");
        // The constructor call alone does not set the project's own pointer to the document, so
        // the link back is made by hand here.
        project.document = doc;
        auto* in = new kvl::InputImage();
        // The picture's pixels are never filled: the dialog tests depend on its size, not on its
        // content.
        in->workImage = new kvl::PanoImage(w, h, kvl::pxBGRA8);
        doc->images.push_back(in);
        // The document's size repeats that of the picture. The dialog's expected values follow
        // from these two numbers, for example 900 x 300 with a field of 180° gives 0.2° per pixel.
        doc->width = w;
        doc->height = h;
        // This flag is what makes the dialog write into the document; with it cleared, typed
        // values have no effect, as a later test checks.
        doc->importedPanoFlag = true;
        doc->importedFov = 180;
        doc->importedHorizon = 0.5;
    }
};

// Holds the dialog under test without a main window around it. The tests read its boxes and
// buttons directly and set them as a user would, so the dialog's own slots do the work.
class ImportDialog : public ::testing::Test {
protected:
    void show(Imported& imported)
    {
        // Each call makes a new dialog, so nothing typed in an earlier one can carry over. A test
        // about showing the same dialog twice must therefore call the dialog's own show instead.
        dialog = std::make_unique<PanoImportDialog>(nullptr);
        // The document has to be set before the dialog shows, because showing fills the boxes from
        // the picture's aspect and writes the defaults back.
        dialog->project = imported.doc;
        dialog->show();
    }
    // Declared before the dialog and therefore destroyed after it.
    apptest::Folders folders;
    std::unique_ptr<PanoImportDialog> dialog;
};

TEST_F(ImportDialog, EachShowStartsFromTheDefaultsOfTheAspect)
{
    // The angles are in degrees with the upper limit negative: top is the smaller tilt and bottom
    // the larger one.
    struct Case {
        int w, h;
        bool sphere;
        double hfov, vfov, top, bottom;
    };
    // 1999 x 1000 and 2001 x 1000 are wide angle; 4001 x 2000 (2.0005) a sphere.
    const Case cases[] = {
        {800, 400, true, 360, 180, -90, 90},      {900, 300, false, 180, 55.27, -27.64, 27.64},
        {1999, 1000, false, 180, 76.32, -38.16, 38.16}, {2001, 1000, false, 180, 76.26, -38.13, 38.13},
        {4001, 2000, true, 360, 179.96, -89.98, 89.98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // A cylinder's vertical field follows from its radius in pixels. For 900 x 300 at 180° the
        // radius is 900 / pi = 286.48, and twice the arc tangent of 150 / 286.48 is 55.27°. A
        // sphere uses one scale for both directions: 4001 x 2000 gives 360 * 2000 / 4001 =
        // 179.96°.
        Imported imported(c.w, c.h);
        show(imported);
        EXPECT_EQ(dialog->typeButton1->isChecked(), c.sphere);
        EXPECT_EQ(dialog->typeButton2->isChecked(), !c.sphere);
        // A full sphere is fixed at 360° across, so its horizontal field cannot be edited.
        EXPECT_EQ(dialog->hfovEdit->isEnabled(), !c.sphere);
        EXPECT_EQ(dialog->projectionBox->currentText(), QString::fromUtf8(c.sphere ? "Sphärisch" : "Zylindrisch"));
        // The expected numbers are rounded to two decimals, which can be off by 0.005; the
        // tolerance lies just above that.
        EXPECT_NEAR(dialog->hfovEdit->value(), c.hfov, 0.006);
        EXPECT_NEAR(dialog->vfovEdit->value(), c.vfov, 0.006);
        EXPECT_NEAR(dialog->minTiltEdit->value(), c.top, 0.006);
        EXPECT_NEAR(dialog->maxTiltEdit->value(), c.bottom, 0.006);
        EXPECT_EQ(dialog->horizonEdit->value(), 50);
        EXPECT_TRUE(imported.doc->importedPano());
        EXPECT_FALSE(dialog->textLabel->text().isEmpty());
        // The document of this pass ends with the loop body, so the dialog is hidden while its
        // document still exists.
        dialog->hide();
    }
    // A later show forgets what the user typed.
    Imported imported(900, 300);
    show(imported);
    dialog->hfovEdit->setValue(100);
    dialog->hide();
    // This shows the same dialog object again. The fixture's helper would build a new one, which
    // starts from the defaults anyway and would prove nothing.
    dialog->show();
    EXPECT_DOUBLE_EQ(dialog->hfovEdit->value(), 180.0);
}

TEST_F(ImportDialog, TypedValuesGoStraightIntoTheProject)
{
    Imported imported(900, 300);
    show(imported);
    // A vertical field of view gives the horizontal one through the cylinder.
    dialog->vfovEdit->setValue(60.0);
    // Half the height over the tangent of half the angle is the radius, 150 / tan 30° = 259.81
    // pixels. The width of 900 laid around it covers 900 / 259.81 = 3.464 radians, or 198.48°.
    EXPECT_NEAR(dialog->hfovEdit->value(), 198.48, 0.006);
    EXPECT_NEAR(dialog->minTiltEdit->value(), -30.0, 0.006);
    EXPECT_NEAR(dialog->maxTiltEdit->value(), 30.0, 0.006);
    EXPECT_NEAR(imported.doc->importedFov, 198.48, 0.006);
    EXPECT_DOUBLE_EQ(dialog->vfovEdit->value(), 60.0) << "the box typed in keeps its text";

    // A lower limit above the upper one pushes the upper one just past it,
    // without its own slot running again.
    dialog->maxTiltEdit->setValue(30.0);
    // The lower bound of 40 would lie past the other limit at 30, so that limit moves to 40 + 1 =
    // 41. Had its slot run in turn, it could have changed the limits once more.
    dialog->minTiltEdit->setValue(40.0);
    EXPECT_DOUBLE_EQ(dialog->maxTiltEdit->value(), 41.0);
    EXPECT_DOUBLE_EQ(imported.doc->section.tiltBottom, 41.0);

    // The horizon at the top edge puts every row below it, at the bottom above.
    // (The limits above put the horizon far outside the picture, which the
    // box shows at its bound.)
    EXPECT_EQ(dialog->horizonEdit->value(), 100);
    // The box already stands at 100, and setting a spin box to the value it holds emits no change
    // signal. The step to 50 makes the following 100 a real change that reaches the project.
    dialog->horizonEdit->setValue(50);
    dialog->horizonEdit->setValue(100);
    // At 100 the horizon lies on the top edge, so the vertical centre is 0 and the upper tilt
    // limit is 0. At 0 it lies on the bottom edge and the lower tilt limit becomes 0.
    EXPECT_DOUBLE_EQ(imported.project.options.config.verticalCentre, 0.0);
    EXPECT_NEAR(imported.doc->section.tiltTop, 0.0, 1e-9);
    dialog->horizonEdit->setValue(0);
    EXPECT_NEAR(imported.doc->section.tiltBottom, 0.0, 1e-9);

    // The 360° type fixes the horizontal field; the other gives 180 back.
    dialog->typeButton1->click();
    EXPECT_FALSE(dialog->hfovEdit->isEnabled());
    EXPECT_DOUBLE_EQ(dialog->hfovEdit->value(), 360.0);
    // A full turn closes on itself, and the type button has to set this option along with the
    // field of view.
    EXPECT_TRUE(imported.project.options.config.repeatFirst);
    dialog->typeButton2->click();
    EXPECT_TRUE(dialog->hfovEdit->isEnabled());
    EXPECT_DOUBLE_EQ(dialog->hfovEdit->value(), 180.0);

    // Spherical: the vertical field is the height at the row's scale.
    dialog->horizonEdit->setValue(50);
    // Index 1 is the spherical entry. With 180° across 900 pixels each pixel is 0.2°, so 300 rows
    // give 60°, where the cylinder gave 55.27° for the same picture.
    dialog->projectionBox->setCurrentIndex(1);
    EXPECT_TRUE(imported.project.options.config.spherical);
    EXPECT_NEAR(dialog->vfovEdit->value(), 60.0, 0.006);
}

TEST_F(ImportDialog, ValuesAreIgnoredWithoutAnImportedPicture)
{
    Imported imported(900, 300);
    show(imported);
    // The flag is cleared only after the show, so the dialog has set its defaults and the value
    // noted next is the one the edits must leave alone.
    imported.doc->importedPanoFlag = false;
    const double before = imported.doc->section.panRight;
    // The box stood at 180, so 90 is a real change and its slot does run; the section stays as it
    // was because the slot ignores the edit.
    dialog->hfovEdit->setValue(90);
    dialog->typeButton1->click();
    EXPECT_DOUBLE_EQ(imported.doc->section.panRight, before);
    EXPECT_FALSE(imported.project.options.config.repeatFirst);
}

// The main window with its document windows and the format modules.
class ImportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<ZentrelQT>();
        // The helper hands back the project window the tests import into. Without one the
        // remaining set-up would make no sense, so the assertion ends it here.
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
        connect(main->findChild<QAction*>("actionRender"));
        connect(main->findChild<QAction*>("actionEditMRHorizon"));
    }
    // Notes the action's object name each time it fires, in order, so a test can compare the whole
    // list and also catch an action that should not have run.
    void connect(QAction* action)
    {
        ASSERT_NE(action, nullptr);
        QObject::connect(action, &QAction::triggered, [this, action] { triggered << action->objectName(); });
    }
    // A 2:1 JPEG with the packet in its XMP segment.
    std::wstring panorama(const std::string& packet, int w = 400, int h = 200)
    {
        // Each call writes the same pano.jpg again, so a path from an earlier call then names the
        // newer picture. The checks in this function are EXPECT because gtest's ASSERT can only
        // leave a function that returns void.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 160));
        const QString path = folders.dir.path() + "/pano.jpg";
        EXPECT_TRUE(image.save(path, "JPEG"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // The XMP identifier has 28 characters and must end with a zero byte. The explicit length
        // of 29 takes in the literal's terminator, which the constructor would otherwise drop.
        const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + QByteArray::fromStdString(packet);
        QByteArray segment("\xFF\xE1", 2);
        // A JPEG segment's length counts its own two bytes but not the marker, high byte first. An
        // empty packet gives 29 + 2 = 31, written as 00 1F. Two bytes hold at most 65535, so a
        // packet may have up to 65504 bytes.
        const int length = xmp.size() + 2;
        segment.append(char(length >> 8)).append(char(length & 0xFF)).append(xmp);
        // Offset 2 is just behind the two-byte start marker that opens every JPEG, so the new
        // segment comes before the ones the encoder wrote.
        bytes.insert(2, segment);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return path.toStdWString();
    }

    // Declared first and so destroyed last: the folder with the test picture outlives the main
    // window.
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
    QStringList triggered;
};

TEST_F(ImportWindow, CompletePropertiesSetThePanoramaUpWithoutAsking)
{
    const std::wstring file = panorama("<x:xmpmeta><rdf:Description ZentrelXMP:properties=\"" + kSphere +
                                       "\"/></x:xmpmeta>");
    ASSERT_TRUE(main->importPanoramaFile(window, file, false));
    auto* p = dynamic_cast<PanoramaSingleRow*>(window->project->document);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->importedPano());
    EXPECT_TRUE(p->options->config.repeatFirst);
    EXPECT_TRUE(p->options->config.spherical);
    EXPECT_DOUBLE_EQ(p->importedHorizon, 0.5);
    // The width of the section is compared rather than its two ends, so the test does not fix
    // where the full turn begins.
    EXPECT_DOUBLE_EQ(p->section.panRight - p->section.panLeft, 360.0);
    EXPECT_NEAR(p->section.tiltTop, -90.0, 1e-6);
    EXPECT_NEAR(p->section.tiltBottom, 90.0, 1e-6);
    EXPECT_GE(window->project->state.stage, 9) << "stitched";
    // The dialog may not have been created at all or may exist hidden; both mean that the user was
    // not asked.
    EXPECT_TRUE(main->panoImportDialog == nullptr || !main->panoImportDialog->window()->isVisible());
    EXPECT_EQ(triggered, QStringList({"actionRender"}));
}

TEST_F(ImportWindow, WithoutUsablePropertiesTheDialogAsksAndClosingGoesOn)
{
    const std::wstring file = panorama("<ZentrelXMP:properties>-minpan 0 -maxpan 360 -mintilt -90 -maxtilt 90 "
                                       "-projection mercator</ZentrelXMP:properties>");
    ASSERT_TRUE(main->importPanoramaFile(window, file, false));
    ASSERT_NE(main->panoImportDialog, nullptr);
    // The main window keeps the dialog under a more general pointer type, so the cast is needed to
    // reach its buttons.
    auto* dialog = static_cast<PanoImportDialog*>(main->panoImportDialog);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(window->project->editor->editMode, kvl::tPanoEditMode(2));
    EXPECT_NE(dynamic_cast<kvl::HorizonMouseHandler*>(window->tool), nullptr) << "the horizon is marked in the view";
    EXPECT_TRUE(dialog->typeButton1->isChecked()) << "2:1 reads as a full sphere";
    // The import call has returned with the dialog still open, so the test can work it directly,
    // and no further step may have run by now.
    EXPECT_TRUE(triggered.isEmpty());
    // For looking at: ZENTREL_SCREENSHOT_DIR under a real X server.
    const QByteArray shots = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // Pending layout and paint events are handled first, so the pictures show the settled
        // windows.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shots) + "/panoimport.png"));
        EXPECT_TRUE(main->grab().save(QString::fromLocal8Bit(shots) + "/panoimport-main.png"));
    }

    // The title bar's close goes on to cropping, with the photo turned to the middle.
    dialog->close();
    auto* p = dynamic_cast<PanoramaSingleRow*>(window->project->document);
    // The photo's centre is at 180°, the middle of a full turn from 0 to 360.
    EXPECT_DOUBLE_EQ(p->images[0]->projection.yaw, 180.0);
    EXPECT_EQ(window->project->editor->editMode, kvl::tPanoEditMode(5)) << "the render step";
    EXPECT_EQ(triggered, QStringList({"actionRender"}));
}

// Properties that are all there but describe no picture once took the
// automatic set-up, which showed a field of view of -1,0° x 180,0°; now the
// dialog asks, each time in a fresh project.
TEST_F(ImportWindow, PropertiesWithoutAUsableGeometryLetTheDialogAsk)
{
    // One packet for each way to fail: limits in the wrong order, an empty range, a word and nan.
    // Each has all five names, so a check that only counted them would let it through.
    const char* const properties[] = {
        "-minpan 181 -maxpan 180 -mintilt -90 -maxtilt 90 -projection spherical",
        "-minpan 90 -maxpan 90 -mintilt -90 -maxtilt 90 -projection cylindrical",
        "-minpan 0 -maxpan wide -mintilt -90 -maxtilt 90 -projection spherical",
        "-minpan 0 -maxpan 360 -mintilt -90 -maxtilt nan -projection spherical",
    };
    MDIChildWin* into = window;
    for (const char* text : properties) {
        SCOPED_TRACE(text);
        const std::wstring file = panorama("<x:xmpmeta><rdf:Description ZentrelXMP:properties=\"" +
                                           std::string(text) + "\"/></x:xmpmeta>");
        ASSERT_TRUE(main->importPanoramaFile(into, file, false));
        auto* dialog = static_cast<PanoImportDialog*>(main->panoImportDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(triggered.isEmpty()) << "no render step without the user";
        auto* p = dynamic_cast<PanoramaSingleRow*>(into->project->document);
        // The limits 181 and 180 taken as they are would give a width of -1; a positive width
        // shows that the dialog's defaults replaced them.
        EXPECT_GT(p->section.panRight - p->section.panLeft, 0.0);
        EXPECT_TRUE(dialog->typeButton1->isChecked()) << "the dialog's own 2:1 defaults";
        // Escape ends the dialog without a next step, which keeps the list of triggered actions
        // empty for the check in the next pass.
        QTest::keyClick(dialog, Qt::Key_Escape);
        main->onNewProject();
        // The project just used has its photo and would refuse another import, so the next pass
        // goes into the window that the new project opened.
        into = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
        ASSERT_NE(into, nullptr);
    }
}

TEST_F(ImportWindow, TheHorizonButtonGoesOnToStraighteningAndEscapeReenablesTheWindow)
{
    // An empty packet has no properties, so the dialog comes up; at 900 x 300 it starts as a wide
    // angle picture.
    ASSERT_TRUE(main->importPanoramaFile(window, panorama("", 900, 300), false));
    auto* dialog = static_cast<PanoImportDialog*>(main->panoImportDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->horizonButton->click();
    // The button sets this flag and the close acts on it: straightening is triggered in place of
    // the render step that a plain close triggers.
    EXPECT_TRUE(dialog->straightenNext);
    EXPECT_EQ(triggered, QStringList({"actionEditMRHorizon"}));

    // A second import into a fresh window reuses the dialog; Escape leaves it
    // without the next step but with the main window usable again.
    main->onNewProject();
    auto* second = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
    ASSERT_TRUE(second && second != window);
    ASSERT_TRUE(main->importPanoramaFile(second, panorama(""), false));
    EXPECT_EQ(static_cast<PanoImportDialog*>(main->panoImportDialog), dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // While the dialog is open the main window's actions are held back; this one stands for them
    // and must be enabled again after Escape.
    EXPECT_TRUE(main->findChild<QAction*>("actionPreferences")->isEnabled());
    // The one entry is from the first import, so Escape has added nothing.
    EXPECT_EQ(triggered.size(), 1);
}

TEST_F(ImportWindow, NothingIsImportedIntoAProjectThatHasPhotos)
{
    ASSERT_TRUE(main->importPanoramaFile(window, panorama(kSphere), false));
    // The first import left its picture in the project, so the same file that was just accepted is
    // now refused.
    EXPECT_FALSE(main->importPanoramaFile(window, panorama(kSphere), false));
    EXPECT_FALSE(main->importPanoramaFile(window, folders.dir.path().toStdWString() + L"/none.jpg", false));
}

// A file that is no picture is told, and leaves an ordinary empty project:
// photos imported next are a row of photos, listed and prepared as such,
// not a panorama's single picture.
TEST_F(ImportWindow, AFileThatDoesNotLoadLeavesAProjectForPhotos)
{
    // The loader tells the user through the program's host table.
    zentrel::installHostTable(zentrel::programHooks());
    // The destructor puts the host table back even when a failed ASSERT leaves the test early, so
    // later tests do not run with this one installed.
    struct Reset {
        ~Reset() { kvl::resetPanoInterface(); }
    } reset;
    auto* p = dynamic_cast<PanoramaSingleRow*>(window->project->document);
    ASSERT_NE(p, nullptr);
    // Noted before the attempt, because setting up a panorama changes this option and a failed
    // import must leave it as it was.
    const bool repeatFirst = p->options->config.repeatFirst;
    const QString text = folders.dir.path() + "/text.png";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kein Bild, nur Text");
    file.close();
    QStringList told;
    // The message box is modal and would hold the import call until someone closes it. This
    // handler notes the text of message boxes and closes whatever dialog appears.
    apptest::ModalAnswers answers([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) told << box->text();
        w->close();
    });
    EXPECT_FALSE(main->importPanoramaFile(window, text.toStdWString(), false));
    answers.stop();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("text.png")) << told[0].toStdString();
    EXPECT_FALSE(p->importedPano());
    EXPECT_EQ(p->options->config.repeatFirst, repeatFirst);
    EXPECT_FALSE(window->project->state.modified);

    ASSERT_TRUE(main->importImageFiles({kvl::fromQString(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/img01.jpg"))),
                                        kvl::fromQString(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/img02.jpg")))}));
    // Both photos arrive in the same document that the failed import used. A picture left behind
    // by that attempt would make the count 3.
    ASSERT_EQ(p->images.size(), 2u);
    EXPECT_FALSE(p->importedPano());
}

} // namespace
