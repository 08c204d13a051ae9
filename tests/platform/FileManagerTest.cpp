// Showing a photo in the file manager: the path reaches the file manager
// only as a URI argument, whatever characters it holds, and the folder is
// opened instead when no file manager answers on the bus.
#include "platform/FileManager.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

class RecordingLauncher : public kvl::DesktopLauncher {
public:
    bool showItems(const QStringList& uris, const QString& startupId) override
    {
        shown.push_back(uris);
        this->startupId = startupId;
        return fileManagerAnswers;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started.push_back(program);
        startedArguments.push_back(arguments);
        return programStarts;
    }
    bool fileManagerAnswers = true;
    bool programStarts = true;
    std::vector<QStringList> shown;
    QString startupId;
    std::vector<QString> started;
    std::vector<QStringList> startedArguments;
};

// Paths a script or shell would take apart: blanks, both quotes, a command
// substitution, separators and non-ASCII letters.
const char* const kPaths[] = {
    "/home/anna/Bilder/img01.jpg",
    "/home/anna/Meine Bilder/Berg und Tal.jpg",
    "/tmp/a \"quoted\" name.jpg",
    "/tmp/it's here/b.jpg",
    "/tmp/$(touch x)/c;d&e.jpg",
    "/tmp/Grüße aus Köln/#1 50%.tif",
};

class ShowInFileManager : public ::testing::TestWithParam<const char*> {};

TEST_P(ShowInFileManager, TheFileManagerGetsTheFileAsOneUriThatDecodesToThePath)
{
    RecordingLauncher launcher;
    const QString path = QString::fromUtf8(GetParam());
    EXPECT_TRUE(kvl::showInFileManager(path.toStdWString(), launcher));
    ASSERT_EQ(launcher.shown.size(), 1u);
    ASSERT_EQ(launcher.shown[0].size(), 1);
    const QUrl uri(launcher.shown[0][0], QUrl::StrictMode);
    EXPECT_TRUE(uri.isValid());
    EXPECT_EQ(uri.scheme(), QStringLiteral("file"));
    EXPECT_EQ(uri.toLocalFile(), path);
    EXPECT_TRUE(launcher.started.empty());
}

TEST_P(ShowInFileManager, WithoutAFileManagerTheFolderIsOpened)
{
    RecordingLauncher launcher;
    launcher.fileManagerAnswers = false;
    const QString path = QString::fromUtf8(GetParam());
    EXPECT_TRUE(kvl::showInFileManager(path.toStdWString(), launcher));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0], QStringLiteral("xdg-open"));
    ASSERT_EQ(launcher.startedArguments[0].size(), 1);
    EXPECT_EQ(QUrl(launcher.startedArguments[0][0], QUrl::StrictMode).toLocalFile(),
              path.left(path.lastIndexOf(QLatin1Char('/'))));
}

INSTANTIATE_TEST_SUITE_P(Paths, ShowInFileManager, ::testing::ValuesIn(kPaths));

TEST(ShowInFileManagerFailures, NothingStartsForNoPathAndAFailedStartIsReported)
{
    RecordingLauncher launcher;
    EXPECT_FALSE(kvl::showInFileManager(L"", launcher));
    EXPECT_TRUE(launcher.shown.empty());
    EXPECT_TRUE(launcher.started.empty());

    launcher.fileManagerAnswers = false;
    launcher.programStarts = false;
    EXPECT_FALSE(kvl::showInFileManager(L"/tmp/x.jpg", launcher));
}

} // namespace
