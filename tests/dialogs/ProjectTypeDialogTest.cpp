// The project-type dialog: disarmed for a moment after every show (clicks,
// shortcuts and Return choose nothing), then each task button posts its
// event to the main window, writes ShowProjectDialog from the check box and
// closes; closing without a choice changes nothing; hover descriptions.
#include "dialogs/ProjectTypeDialog.h"

#include "DialogDriver.h"
#include "core/Config.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/MainWindowEvents.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands for the main window: records the event types posted to it.
class Receiver : public QWidget {
public:
    // Holds the types in the order they arrive. Nothing empties it by itself, so a test that makes
    // several choices in one body clears it first.
    std::vector<int> types;
    bool event(QEvent* e) override
    {
        // QEvent::User is 1000, so the task events from 1704 up are taken here and answered as
        // handled. Lower types go on to QWidget, because the receiver is still a real widget that
        // has to process its ordinary events.
        if (e->type() >= QEvent::User) {
            types.push_back(int(e->type()));
            return true;
        }
        return QWidget::event(e);
    }
};

// The arrays down to kKeys run in parallel: one index names the same task in each. Index 2, for
// example, is importPanoImageButton, key 3 and event 1707. Reordering one of them means reordering
// them all.
const char* const kButtons[] = {"singleRowButton", "documentButton", "importPanoImageButton", "projectButton"};
const char* const kDescriptions[] = {
    "Fügt Bilder zu einem klassischen, einreihigen Teil- oder 360°-Rundum-Panorama zusammen.",
    "Eine Reihe von Teilbildern eines Dokuments zusammenfügen. Dient z.B. dem Zusammenfügen von gescannten "
    "Kartenteilen.",
    "Ein bestehendes Panoramabild importieren - zur weiteren Bearbeitung oder zur Ausgabe z.B. als interaktives "
    "Panorama.",
    "Ein bestehendes Zentrel-Projekt öffnen und bearbeiten oder ausgeben.",
};
// The numbers skip 1706, so an event must be looked up by its index and cannot be computed as 1704
// + i.
const int kEvents[] = {1704, 1705, 1707, 1708};
const Qt::Key kKeys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};

class ProjectType : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        installDialogShellServices(DialogShellServices());
        // The setting is global and the cases with a checked box leave it false, so it is put back
        // before each test.
        kvl::globalConfig.showProjectDialog = true;
    }
    // Shows the dialog and makes it the active window, as exec would.
    std::unique_ptr<ProjectTypeDialog> shown()
    {
        // The test owns the returned dialog and drops it at the end of its body, before the
        // fixture destroys the mainWindow the dialog was given.
        auto dialog = std::make_unique<ProjectTypeDialog>(&mainWindow);
        dialog->show();
        activate(*dialog);
        return dialog;
    }
    // Shortcuts reach only the active window.
    static void activate(QWidget& window)
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // A button's shortcut clicks it animated, a moment after the key.
    static void pressShortcut(QWidget& dialog, Qt::Key key)
    {
        QTest::keyClick(&dialog, key);
        // Qt's animated click lets go of the button 100 ms after the key. Waiting 150 ms with the
        // event loop running also delivers whatever the click posted.
        QTest::qWait(150);
    }
    static void armed(ProjectTypeDialog& dialog)
    {
        // The wait counts from this call, not from the show, so time already spent activating the
        // window only adds to the margin.
        QTest::qWait(ProjectTypeDialog::kArmDelayMs + 150);
        // A failed ASSERT in a helper leaves only the helper. The calling test runs on with a
        // dialog that is still disarmed, and its later checks fail as well.
        ASSERT_TRUE(dialog.findChild<QPushButton*>("singleRowButton")->isEnabled());
    }
    // The application exists before the window below is built.
    struct ApplicationFirst {
        // Members are built in the order of their declaration and before SetUp runs, so the call
        // in SetUp would come too late for mainWindow: a QWidget cannot be built without an
        // application.
        ApplicationFirst() { dialogtest::application(); }
    } applicationFirst;
    Receiver mainWindow;
};

TEST_F(ProjectType, FormAsDesigned)
{
    // This dialog is never shown, so the disabled buttons and check box found below are the state
    // the constructor leaves, before any timer has a part in it.
    ProjectTypeDialog dialog(&mainWindow);
    EXPECT_EQ(dialog.windowTitle(), QString("Zentrel 3.6.7"));
    EXPECT_EQ(dialog.size(), QSize(398, 518));
    EXPECT_EQ(dialog.minimumSize(), QSize(398, 518));
    EXPECT_EQ(dialog.maximumSize(), QSize(398, 518));
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    EXPECT_EQ(dialog.findChild<QLabel*>("headLabel2")->text(), QString("Neues Projekt - Aufgabe auswählen"));
    const char* texts[] = {"Einreihiges Panorama erstellen", "Dokument zusammenfügen", "Panoramabild importieren",
                           "Projekt laden"};
    for (int i = 0; i < 4; ++i) {
        auto* button = dialog.findChild<QPushButton*>(kButtons[i]);
        ASSERT_NE(button, nullptr) << kButtons[i];
        EXPECT_EQ(button->text(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(button->shortcut(), QKeySequence(kKeys[i]));
        EXPECT_FALSE(button->isEnabled());
        // On Return a QDialog clicks its default button, and an autoDefault button can become that
        // one. Both must be off for Return to choose nothing once the buttons are enabled.
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->icon().isNull()) << "the form's own icon";
    }
    auto* box = dialog.findChild<QCheckBox*>("dontShowBox");
    EXPECT_EQ(box->text(), QString("Dieses Fenster nicht mehr anzeigen"));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
}

TEST_F(ProjectType, NothingChoosesWhileDisarmed)
{
    // The arming timer is held from the showing on while the clicks go in:
    // on a slow run (under the sanitizers) they take longer than its delay.
    auto dialog = std::make_unique<ProjectTypeDialog>(&mainWindow);
    // Shown by hand and not through shown(), because that helper waits for activation while the
    // arming timer is already running.
    dialog->show();
    // The arming timer is found as the one QTimer directly below the dialog. Timers deeper in the
    // child widgets do not count, but a second direct one would make this lookup ambiguous and
    // stop the test.
    const QList<QTimer*> timers = dialog->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    QTimer* arming = timers.front();
    ASSERT_TRUE(arming->isActive());
    arming->stop();
    activate(*dialog);
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(kButtons[i]), Qt::LeftButton);
        QTest::keyClick(dialog.get(), kKeys[i]);
    }
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QTest::qWait(150); // a shortcut's animated click would have come by now
    EXPECT_FALSE(dialog->findChild<QPushButton*>("singleRowButton")->isEnabled()) << "still disarmed";
    EXPECT_TRUE(mainWindow.types.empty());
    EXPECT_TRUE(dialog->isVisible());
    // Starts the held timer again with the dialog's own delay, so that armed() sees the normal
    // arming.
    arming->start(ProjectTypeDialog::kArmDelayMs);
    armed(*dialog);
    // The same key once more, now with enabled buttons: the first Return could have failed just
    // because everything was disarmed.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QTest::qWait(150);
    EXPECT_TRUE(mainWindow.types.empty()) << "Return never chooses";
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ProjectType, EachTaskPostsItsEventAndWritesTheSetting)
{
    // Buttons 0 and 3 are chosen both by mouse and by key, button 1 by key and button 2 by mouse.
    // Checked and unchecked boxes are mixed in, so the event and the setting are seen to be
    // independent.
    struct Case {
        int button;
        bool byKey;
        bool dontShow;
    } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {3, true, false}, {0, true, true},
                 {3, false, true}};
    for (const Case& c : cases) {
        kvl::globalConfig.showProjectDialog = true;
        mainWindow.types.clear();
        auto dialog = shown();
        armed(*dialog);
        dialog->findChild<QCheckBox*>("dontShowBox")->setChecked(c.dontShow);
        if (c.byKey)
            pressShortcut(*dialog, kKeys[c.button]);
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(kButtons[c.button]), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << c.button;
        // Only the mouse case can tell posting from sending. The click returns without running the
        // event loop, so a posted event is still waiting, whereas pressShortcut has waited in the
        // loop and already delivered it.
        if (!c.byKey)
            EXPECT_TRUE(mainWindow.types.empty()) << "posted, not sent";
        QCoreApplication::processEvents();
        // Comparing the whole vector also catches a doubled event: button 3 must give exactly
        // {1708}.
        EXPECT_EQ(mainWindow.types, std::vector<int>{kEvents[c.button]}) << c.button;
        EXPECT_EQ(kvl::globalConfig.showProjectDialog, !c.dontShow) << c.button;
    }
}

TEST_F(ProjectType, EventsGoToAGivenReceiver)
{
    // Declared before the dialog so that it outlives it.
    Receiver other;
    ProjectTypeDialog dialog(&mainWindow, &other);
    dialog.show();
    armed(dialog);
    QTest::mouseClick(dialog.findChild<QPushButton*>("documentButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The named constant is used here, while the table above expects 1705 for the same button, so
    // the two together pin its value.
    EXPECT_EQ(other.types, std::vector<int>{int(mainevents::SetDocumentKindEvent)});
    EXPECT_TRUE(mainWindow.types.empty());
}

TEST_F(ProjectType, ClosingWithoutAChoiceChangesNothing)
{
    for (bool setting : {true, false}) {
        kvl::globalConfig.showProjectDialog = setting;
        auto dialog = shown();
        armed(*dialog);
        // The box is set so that a choice would flip the setting: with true it is checked, which
        // would write false, and with false it is unchecked, which would write true. Had closing
        // written anything, the check below would see it.
        dialog->findChild<QCheckBox*>("dontShowBox")->setChecked(setting);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        // Gives a wrongly posted event the chance to arrive before the list is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(mainWindow.types.empty());
        EXPECT_EQ(kvl::globalConfig.showProjectDialog, setting);
    }
}

TEST_F(ProjectType, HoverShowsDescriptionsUntilAChoice)
{
    auto dialog = shown();
    auto* desc = dialog->findChild<QLabel*>("Desc");
    for (int i = 0; i < 4; ++i) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(dialog->findChild<QPushButton*>(kButtons[i]), &enter);
        EXPECT_EQ(desc->text(), QString::fromUtf8(kDescriptions[i])) << "also while disarmed";
        QEvent leave(QEvent::Leave);
        // The leave goes to the next button, not to the one entered, and for i = 3 that is button
        // 0. A leave from any of the four clears the text.
        QCoreApplication::sendEvent(dialog->findChild<QPushButton*>(kButtons[(i + 1) % 4]), &leave);
        EXPECT_EQ(desc->text(), QString());
    }
    // Valid indices are 0 to 3. One below and one above must give an empty text and not read past
    // the descriptions.
    dialog->enterButton(-1);
    EXPECT_EQ(desc->text(), QString());
    dialog->enterButton(4);
    EXPECT_EQ(desc->text(), QString());

    armed(*dialog);
    // A synthetic click brings no enter event with it, so the description that has to survive the
    // choice is set here.
    dialog->enterButton(2);
    QTest::mouseClick(dialog->findChild<QPushButton*>("importPanoImageButton"), Qt::LeftButton);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(dialog->findChild<QPushButton*>("singleRowButton"), &enter);
    EXPECT_EQ(desc->text(), QString::fromUtf8(kDescriptions[2])) << "no hover after a choice";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dialog->findChild<QPushButton*>("singleRowButton"), &leave);
    EXPECT_EQ(desc->text(), QString::fromUtf8(kDescriptions[2]));
}

TEST_F(ProjectType, EveryShowStartsDisarmed)
{
    auto dialog = shown();
    armed(*dialog);
    dialog->hide();
    dialog->show();
    // Hiding gave up the active window. Without activating it again the key would be lost for that
    // reason, and the check below would pass without testing the disarming.
    activate(*dialog);
    pressShortcut(*dialog, Qt::Key_1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(mainWindow.types.empty());
    armed(*dialog);
    // The same key now works, which shows that the earlier silence came from the disarming and not
    // from a dead shortcut.
    pressShortcut(*dialog, Qt::Key_1);
    QCoreApplication::processEvents();
    EXPECT_EQ(mainWindow.types, std::vector<int>{1704});
}

TEST_F(ProjectType, ShellServicesAreUsedWhenInstalled)
{
    EXPECT_EQ(missingDialogShellServices(),
              (std::vector<std::string>{"dpiScale", "setIconAtNx", "addDropShadow", "mainWindowPositionFromInI"}));
    // Static, so the lambdas can use them without a capture. They are emptied by hand because they
    // keep their contents if the test runs again in the same process.
    static std::vector<QString> icons;
    static int scaled = 0, shadows = 0;
    icons.clear();
    scaled = shadows = 0;
    DialogShellServices services;
    services.dpiScale = [](QWidget*, bool withPosition) {
        EXPECT_FALSE(withPosition);
        ++scaled;
    };
    services.setIconAtNx = [](QAbstractButton*, const QString& path, double, const QSize& size, QIcon::Mode,
                              QIcon::State) {
        EXPECT_FALSE(size.isValid()) << "the picture's own size";
        icons.push_back(path);
    };
    services.addDropShadow = [](QLabel*) { ++shadows; };
    // Must come before the dialog is built, since the constructor is what calls the services
    // counted below.
    installDialogShellServices(services);
    ProjectTypeDialog dialog(&mainWindow);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(shadows, 2);
    EXPECT_EQ(icons, (std::vector<QString>{":/projectWizard/inkscape/singlerow_small.png",
                                           ":/projectWizard/inkscape/dokument_small.png",
                                           ":/projectWizard/inkscape/import_pano_small.png",
                                           ":/projectWizard/inkscape/importproject_small.png"}));
    // The one service left out is still reported, and the dialog was built without it.
    EXPECT_EQ(missingDialogShellServices(), std::vector<std::string>{"mainWindowPositionFromInI"});
    // SetUp clears the services only for this fixture's tests. Left installed, these lambdas could
    // still be called by dialogs of other suites in the same process.
    installDialogShellServices(DialogShellServices());
}

} // namespace
