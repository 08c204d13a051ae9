// The monitor profile as start-up reads it and the preferences show it. On
// an X server the profile is the root window's "_ICC_PROFILE" property: a
// known profile gives its description, one of 999,999 bytes is still taken,
// one of a million bytes, damaged bytes, 32-bit numbers or no property give
// "keines (sRGB)". Elsewhere (the off-screen screen) the display is sRGB, and
// the preferences say so in the language chosen, although start-up took the
// words before any translator was installed.
//
// The X server cases run in their own registration under xvfb-run (see
// DisplayProfileTest.cmake); in the off-screen run they are skipped.
// ZENTREL_SCREENSHOT_DIR: the colour page of the preferences with the
// display's profile, in German, English and French.
#include "AppFixture.h"

#include "app/Startup.h"
#include "dialogs/PrefsDialog.h"
#include "imageio/CamDB.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "support/Language.h"

#include <QListWidget>
#include <QTranslator>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using kvl::ColorManagement;

namespace {

using Bytes = std::vector<uint8_t>;

const QString kNoProfile = QStringLiteral("keines (sRGB)");

Bytes adobeBytes()
{
    const testprofiles::Profile p = testprofiles::adobeRgb();
    return testprofiles::bytesOf(p.get());
}

Bytes paddedTo(Bytes bytes, size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// The root window's property on the X server the program talks to.
class RootProperty {
public:
    explicit RootProperty(const char* name) : connection(QX11Info::connection()), root(QX11Info::appRootWindow())
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        if (reply) atom = reply->atom;
    }
    ~RootProperty() { remove(); }
    // Written in pieces: a request to the server is limited in size.
    void set(const Bytes& bytes, uint8_t format)
    {
        const size_t unit = format / 8, piece = 64 * 1024;
        change(XCB_PROP_MODE_REPLACE, format, 0, nullptr);
        for (size_t at = 0; at < bytes.size(); at += piece)
            change(XCB_PROP_MODE_APPEND, format, uint32_t(std::min(piece, bytes.size() - at) / unit),
                   bytes.data() + at);
    }
    void remove()
    {
        ASSERT_EQ(xcb_request_check(connection, xcb_delete_property_checked(connection, root, atom)), nullptr);
    }

    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_atom_t atom = XCB_ATOM_NONE;

private:
    void change(uint8_t mode, uint8_t format, uint32_t count, const uint8_t* data)
    {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_change_property_checked(connection, mode, root, atom, XCB_ATOM_CARDINAL, format, count,
                                                    data));
        EXPECT_EQ(error, nullptr);
        std::free(error);
    }
};

class DisplayProfileBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDigicams = kvl::Digicams;
        kvl::Digicams = &db;
        zentrel::programHooks(); // the dialogs' scaling, the temporary folder
    }
    void TearDown() override
    {
        ColorManagement::shutDown();
        kvl::Digicams = savedDigicams;
    }
    // What the colour page of the preferences shows in language ("en",
    // "fr"; empty: German); saved as a screenshot when asked.
    QString shownIn(const QString& language, const char* shot = nullptr)
    {
        QTranslator translator;
        EXPECT_TRUE(testsupport::installLanguage(translator, language));
        PrefsDialog dialog(nullptr);
        dialog.show();
        dialog.catList->setCurrentRow(4);
        QCoreApplication::processEvents();
        const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (shot && !folder.isEmpty()) {
            const QString name = QString::fromLatin1(shot) + QLatin1Char('-') +
                                 (language.isEmpty() ? QStringLiteral("de") : language) + QStringLiteral(".png");
            EXPECT_TRUE(dialog.grab().save(folder + QLatin1Char('/') + name));
        }
        const QString text = dialog.monitorProfileLabel_2->text();
        dialog.reject();
        QCoreApplication::removeTranslator(&translator);
        return text;
    }

    apptest::Folders folders;
    kvl::CamDB db;
    kvl::CamDB* savedDigicams = nullptr;
};

using DisplayProfile = DisplayProfileBase;
using DisplayProfileX11 = DisplayProfileBase;

TEST_F(DisplayProfile, ElsewhereTheDisplayIsSRGBAndThePreferencesSayItInTheirLanguage)
{
    if (QX11Info::isPlatformX11()) GTEST_SKIP() << "the X server's profile is tested in DisplayProfileX11";
    zentrel::openMonitorProfile();
    EXPECT_EQ(ColorManagement::hMonitorProfile, nullptr);
    EXPECT_EQ(ColorManagement::monitorProfileDescription, kNoProfile.toStdWString());
    EXPECT_EQ(shownIn(QString()), kNoProfile);
    EXPECT_EQ(shownIn(QStringLiteral("en")), QStringLiteral("none (sRGB)"));
    EXPECT_EQ(shownIn(QStringLiteral("fr")), QStringLiteral("aucun (sRGB)"));
}

TEST_F(DisplayProfileX11, TheRootWindowsProfileIsTheMonitorsWithinItsSizeLimit)
{
    if (!QX11Info::isPlatformX11()) {
        if (qEnvironmentVariableIsSet("ZENTREL_REQUIRE_X11")) FAIL() << "not on an X server";
        GTEST_SKIP() << "needs an X server (the Xvfb registration runs it)";
    }
    RootProperty property("_ICC_PROFILE");
    ASSERT_NE(property.atom, XCB_ATOM_NONE);
    const Bytes adobe = adobeBytes();
    const std::wstring adobeName = L"Compatible with Adobe RGB (1998)";
    struct Case {
        const char* name;
        Bytes bytes;
        uint8_t format; // 0: no property
        std::wstring description;
    };
    const Case cases[] = {
        {"a profile", adobe, 8, adobeName},
        {"a profile of 999,999 bytes", paddedTo(adobe, 999999), 8, adobeName},
        {"a profile of 1,000,000 bytes", paddedTo(adobe, 1000000), 8, L""},
        {"damaged bytes", Bytes(600, 0x5A), 8, L""},
        {"the profile as 32-bit numbers", paddedTo(adobe, (adobe.size() + 3) / 4 * 4), 32, L""},
        {"no property", {}, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.format)
            property.set(c.bytes, c.format);
        else
            property.remove();
        zentrel::openMonitorProfile();
        const bool taken = !c.description.empty();
        EXPECT_EQ(ColorManagement::hMonitorProfile != nullptr, taken);
        EXPECT_EQ(ColorManagement::monitorProfileDescription, taken ? c.description : kNoProfile.toStdWString());
        EXPECT_EQ(shownIn(QString()), taken ? QString::fromStdWString(c.description) : kNoProfile);
    }
}

TEST_F(DisplayProfileX11, ThePreferencesShowTheProfilesDescriptionInEveryLanguage)
{
    if (!QX11Info::isPlatformX11()) {
        if (qEnvironmentVariableIsSet("ZENTREL_REQUIRE_X11")) FAIL() << "not on an X server";
        GTEST_SKIP() << "needs an X server (the Xvfb registration runs it)";
    }
    RootProperty property("_ICC_PROFILE");
    property.set(adobeBytes(), 8);
    zentrel::openMonitorProfile();
    ASSERT_NE(ColorManagement::hMonitorProfile, nullptr);
    for (const char* language : {"", "en", "fr"})
        EXPECT_EQ(shownIn(QString::fromLatin1(language), "prefs-display-profile"),
                  QStringLiteral("Compatible with Adobe RGB (1998)"))
            << language;
    property.remove();
    zentrel::openMonitorProfile();
    EXPECT_EQ(shownIn(QStringLiteral("fr"), "prefs-display-no-profile"), QStringLiteral("aucun (sRGB)"));
}

} // namespace
