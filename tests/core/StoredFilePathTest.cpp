// A path a project stores is read against the project file's folder, and
// the export takes it only from inside that folder, with links followed.
#include "core/StoredFilePath.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using kvl::storedFileInsideProject;
using kvl::storedFileLocation;

TEST(StoredFilePath, RelativePathsAreReadAgainstTheProjectFolder)
{
    struct Case {
        const wchar_t* stored;
        const wchar_t* folder;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"logo.png", L"/p/Berg/", L"/p/Berg/logo.png"},
        {L"pics\\logo.png", L"/p/Berg", L"/p/Berg/pics/logo.png"},
        {L"../x/./logo.png", L"/p/Berg/", L"/p/x/logo.png"},
        {L"/abs/logo.png", L"/p/Berg/", L"/abs/logo.png"},
        {L"/abs/logo.png", L"", L"/abs/logo.png"},
        {L"logo.png", L"", L""},        // an unsaved project has no folder
        {L"logo.png", L"relative/", L""}, // nor does a relative one stand for one
        {L"", L"/p/", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(storedFileLocation(c.stored, c.folder), c.expected) << c.stored;
}

TEST(StoredFilePath, OnlyFilesInsideTheProjectFolderAreTaken)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    QDir().mkpath(root + "/home/Projekt/sub");
    QDir().mkpath(root + "/home/Projekt-2");
    for (const char* name : {"/home/private.jpg", "/home/Projekt/logo.png", "/home/Projekt/sub/a.png",
                             "/home/Projekt-2/b.png"}) {
        QFile f(root + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(QFile::link(root + "/home/private.jpg", root + "/home/Projekt/link.jpg"));
    ASSERT_TRUE(QFile::link(root + "/home/Projekt/logo.png", root + "/home/Projekt/inner.png"));
    const std::wstring project = (root + "/home/Projekt/").toStdWString();
    const std::wstring canonicalLogo = QFileInfo(root + "/home/Projekt/logo.png").canonicalFilePath().toStdWString();
    struct Case {
        std::wstring stored;
        bool taken;
    };
    const Case cases[] = {
        {L"logo.png", true},
        {L"sub/a.png", true},
        {(root + "/home/Projekt/logo.png").toStdWString(), true},
        {L"inner.png", true},                          // a link that stays inside
        {L"link.jpg", false},                          // a link that leads out
        {L"../private.jpg", false},
        {(root + "/home/private.jpg").toStdWString(), false},
        {L"../Projekt-2/b.png", false},                // a folder whose name only begins alike
        {L"sub", false},                               // a folder
        {L"missing.png", false},
    };
    for (const Case& c : cases) {
        const std::wstring taken = storedFileInsideProject(c.stored, project);
        EXPECT_EQ(!taken.empty(), c.taken) << QString::fromStdWString(c.stored).toStdString();
    }
    EXPECT_EQ(storedFileInsideProject(L"inner.png", project), canonicalLogo);
    EXPECT_EQ(storedFileInsideProject(L"logo.png", L""), L"");
}
