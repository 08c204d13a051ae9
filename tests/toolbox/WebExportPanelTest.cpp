// A web export made the way a user makes one: photos of the moon row are
// stitched and rendered small; the render panel's page button opens the
// export dialog, which is filled in and saved as a user would; the panel's
// direct output renders the panorama and hands it to the web export, whose
// summary box is answered with Yes. The folder it leaves is read back file
// by file (page, viewer script, parameter, controls and gallery files,
// tiles), and the project, saved and loaded into a new window, opens the
// dialog again with the choices made.
//
// ZENTREL_EXPORT_KEEP=<folder> keeps the export there for the browser test;
// ZENTREL_SCREENSHOT_DIR=<folder> (under Xvfb) grabs the dialog and the
// summary box into PNG files.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "imageio/ImageFormats.h"
#include "output/PanoExport.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileSections.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxRender.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

// Takes the file URLs the summary's Yes hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The visible top-level window of a class (by its meta-object name), if any.
QWidget* shownWindow(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className)) return w;
    return nullptr;
}

// Answers the next window of a class once it is shown: polls the event loop
// that the window's exec() runs, so the answer comes from inside it.
class Answer : public QObject {
public:
    Answer(const char* className, std::function<void(QWidget*)> act) : className(className), act(std::move(act))
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = shownWindow(this->className);
            if (!w) return;
            timer.stop();
            answered = true;
            this->act(w);
        });
        timer.start();
    }
    bool answered = false;

private:
    const char* className;
    std::function<void(QWidget*)> act;
    QTimer timer;
};

template <class T>
T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void grabInto(QWidget* w, const char* file)
{
    const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(folder) + "/" + file)) << file;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A configuration file's object, parsed by a real parser after the script
// assignment is cut off; fails the test when it is no such text.
QJsonObject readConfiguration(const QString& path)
{
    const QByteArray text = contentOf(path);
    const QByteArray prefix = "ZentrelViewerParams = ";
    EXPECT_TRUE(text.startsWith(prefix)) << path.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(prefix.size()), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << error.errorString().toStdString();
    return doc.object()["zentrelViewer"].toObject();
}

// Every tile address an "image" description names: each level's pattern
// filled in for each row and column of its tile grid ("%0y" is the row
// padded to two digits, "%x" the column unpadded, counting from 1).
QStringList tileNames(const QJsonObject& image)
{
    static const QRegularExpression address("%(0*)([xy])");
    auto fill = [](QString pattern, int row, int column) {
        QRegularExpressionMatch m;
        while ((m = address.match(pattern)).hasMatch()) {
            const int value = m.captured(2) == "y" ? row : column;
            pattern.replace(m.capturedStart(), m.capturedLength(),
                            QString::number(value).rightJustified(m.captured(1).size() + 1, QLatin1Char('0')));
        }
        return pattern;
    };
    QStringList names;
    for (const QJsonValue& level : image["bitmap"].toArray()) {
        const QJsonObject entry = level.toObject();
        const int tile = entry["tilesize"].toInt();
        if (tile < 1) continue;
        const int columns = (entry["width"].toInt() + tile - 1) / tile;
        const int rows = (entry["height"].toInt() + tile - 1) / tile;
        QStringList patterns;
        if (entry.contains("src")) patterns << entry["src"].toString();
        for (const char* face : {"front", "back", "left", "right", "up", "down"})
            if (entry[face].isObject()) patterns << entry[face].toObject()["src"].toString();
        for (const QString& pattern : patterns)
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= columns; ++c) names << fill(pattern, r, c);
    }
    return names;
}

class WebExportPanel : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        savedConfig = globalConfig;
        savedExeDir = ExeDir;
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        SaveDialog = &saveDialog;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        Formats = &formats;
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.formatsMessage = 0;
        globalConfig.appletWinX = 1024;
        globalConfig.appletWinY = 540;
        globalConfig.appletWinXPct = 80;
        globalConfig.appletWinYPct = 80;
        globalConfig.appletWinUnit = 0;
        globalConfig.appletWinAdjust = 1;
        globalConfig.appletJpegQuality = 80;
        // The export copies the viewer script the build puts beside the
        // program.
        ExeDir = Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/");
        project().options.initConfig();
        std::vector<std::wstring> paths;
        for (int i = 1; i <= 3; ++i)
            paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img0" +
                                          std::to_string(i) + ".jpg"));
        row = editor().singleRow();
        ASSERT_TRUE(row->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(project().state.stage, kStageStitched);
        project().options.renderScale = 0.5;
        editor().enterEditMode(kEditCrop, 0);
        toolbox->SetMode(kEditCrop, kToolboxRender);
        toolbox->show();
    }
    void TearDown() override
    {
        toolbox->hide();
        ToolboxTest::TearDown();
        globalConfig = savedConfig;
        ExeDir = savedExeDir;
        Formats = nullptr;
        SaveDialog = nullptr;
    }
    ToolboxRender& panel() { return *toolbox->render; }

    // The export folder: beside the test's files, or the kept one.
    QString siteFolder()
    {
        const QString keep = qEnvironmentVariable("ZENTREL_EXPORT_KEEP");
        QString site = keep.isEmpty() ? QString::fromStdString(out.path()) + "site" : QDir(keep).absolutePath();
        QDir(site).removeRecursively();
        // The folder the file dialog would have offered exists already.
        EXPECT_TRUE(QDir().mkpath(site + "/web export"));
        return site + "/web export/";
    }

    // Loads a saved project into a new window, as opening the file does.
    int loadInto(MDIChildWin* target, const std::string& path)
    {
        auto* in = new std::ifstream(path, std::ios::binary);
        pano_header header;
        in->read(reinterpret_cast<char*>(&header), sizeof header);
        EXPECT_TRUE(in->good() && headerIsReadable(header));
        wchar_t missing[1024] = {};
        int level = -1;
        return ProjectFile::loadSingleRow(in, header, target->project, &level, missing, nullptr);
    }

    _CONFIG savedConfig;
    std::wstring savedExeDir;
    testsupport::TempDir temp, out;
    FormatFilterList openList;
    ISaveDialog saveDialog{false};
    ImageFormats formats{&openList, &saveDialog};
    PanoramaSingleRow* row = nullptr;
};

std::vector<uint8_t> blobBytes(const uint8_t* blob)
{
    if (!blob) return {};
    int32_t length = 0;
    std::memcpy(&length, blob, 4);
    return std::vector<uint8_t>(blob, blob + length);
}

TEST_F(WebExportPanel, DialogPathWritesTheWholeFolderAndTheProjectKeepsTheChoices)
{
    const QString folder = siteFolder();
    // A dotted base name, a folder with a space and a title with markup.
    const QString page = folder + "mond.pano.html";

    // The page button: the dialog is filled in and saved.
    Answer dialog("kvl::MainDlg", [&](QWidget* d) {
        child<QLineEdit>(d, "filenameEdit")->setText(page);
        child<QLineEdit>(d, "titleEdit")->setText("<b>Mond</b> & Tal");
        child<QComboBox>(d, "extensionBox")->setCurrentIndex(1); // .json
        child<QGroupBox>(d, "addGalleryBox")->setChecked(true);
        child<QCheckBox>(d, "pageSizeBox")->setChecked(false); // a block on the page
        child<QComboBox>(d, "pageSizeUnit")->setCurrentIndex(1); // in percent
        child<QComboBox>(d, "jpgQualityBox")->setCurrentIndex(2); // 90
        // Scaled for the screen as the program's own dialogs, the category
        // names stay whole.
        auto* categories = child<QListWidget>(d, "catList");
        EXPECT_LE(categories->sizeHintForColumn(0), categories->viewport()->width());
        grabInto(d, "webexport-dialog.png");
        auto* buttons = child<QDialogButtonBox>(d, "buttonBox");
        buttons->button(QDialogButtonBox::Save)->click();
    });
    panel().ui.renderSaveFlashButton->click();
    ASSERT_TRUE(dialog.answered);
    ASSERT_EQ(panel().pageFile, page.toStdWString());
    // The dialog's page and quality choices are the settings now.
    EXPECT_EQ(globalConfig.appletWinUnit, 1);
    EXPECT_EQ(globalConfig.appletWinAdjust, 0);
    EXPECT_EQ(globalConfig.appletJpegQuality, 90);
    ASSERT_NE(project().options.viewerSettingsBlob, nullptr);
    const std::vector<uint8_t> settings = blobBytes(project().options.viewerSettingsBlob);
    const std::vector<uint8_t> fov = blobBytes(project().options.viewerFovBlob);

    // The panel's direct output: the render goes to the web export alone,
    // whose summary is answered with Yes.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QString summary;
    Answer box("QMessageBox", [&](QWidget* w) {
        auto* question = static_cast<QMessageBox*>(w);
        summary = question->text();
        grabInto(question, "webexport-summary.png");
        question->button(QMessageBox::Yes)->click();
    });
    panel().imageFile.clear();
    QString notice;
    ASSERT_TRUE(panel().renderToFiles(window, notice));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_TRUE(box.answered) << "no summary: the export failed";
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(page));
    EXPECT_EQ(std::wstring(PanoExport::record().pagePath), page.toStdWString());

    // The whole folder, with the dotted base kept whole in every name.
    for (const char* name : {"mond.pano.html", "zentrelViewer.js", "mond.pano.json", "mond.pano_controls.json",
                             "zentrelViewerGallery.json", "mond.pano_tiles/mond.pano_thumb.jpg"})
        EXPECT_TRUE(QFile::exists(folder + name)) << name;
    EXPECT_EQ(contentOf(folder + "zentrelViewer.js"),
              contentOf(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/ZentrelViewer/zentrelViewer.js"))));
    EXPECT_FALSE(QFile::exists(folder + "mond.html")) << "the base was cut at its dot";
    EXPECT_GT(QImage(folder + "mond.pano_tiles/mond.pano_thumb.jpg").width(), 0);

    // The page: the chosen title without markup, a block in percent, and
    // the preview image that exists.
    const QByteArray html = contentOf(page);
    EXPECT_TRUE(html.contains("<title>Mond & Tal</title>")) << html.toStdString();
    EXPECT_TRUE(html.contains("width: 80%; height: 80vh;")) << html.toStdString();
    EXPECT_TRUE(html.contains("content=\"mond.pano_tiles/mond.pano_thumb.jpg\""));
    EXPECT_TRUE(html.contains("zentrelViewer.insert(\"zentrelViewerID\",\"mond.pano.json\","));

    // The configuration files parse; the parameter file names what exists.
    const QJsonObject params = readConfiguration(folder + "mond.pano.json");
    EXPECT_EQ(params["version"].toString(), "4.1");
    EXPECT_EQ(params["include"].toArray(), (QJsonArray{QJsonObject{{"src", "mond.pano_controls.json"}},
                                                       QJsonObject{{"src", "zentrelViewerGallery.json"}}}));
    const QJsonObject node = params["node"].toObject();
    EXPECT_EQ(node["id"].toString(), "mond.pano");
    EXPECT_EQ(node["textbox"].toArray()[0].toObject()["text"].toString(), "<b>Mond</b> & Tal");
    const QJsonObject image = node["image"].toObject();
    ASSERT_FALSE(image.isEmpty()) << "the tile writer added no image";
    EXPECT_TRUE(QFile::exists(folder + image["preview"].toObject()["src"].toString()));
    const QStringList tiles = tileNames(image);
    EXPECT_GE(tiles.size(), 6);
    // A partial row leaves the faces it does not reach unwritten (the viewer
    // is told its extent in "camera" and never asks for them; the browser
    // test sees no request fail); the front face, where the row starts, is
    // whole at every level.
    int front = 0;
    for (const QString& tile : tiles) {
        if (!QRegularExpression("_t_\\d+f_").match(tile).hasMatch()) continue;
        ++front;
        EXPECT_TRUE(QFile::exists(folder + tile)) << tile.toStdString();
    }
    EXPECT_GE(front, image["bitmap"].toArray().size());
    const QJsonObject camera = node["camera"].toObject();
    EXPECT_GT(camera["maxpan"].toDouble(), 0.0);
    EXPECT_LE(camera["maxpan"].toDouble(), 360.0);
    const QJsonObject controls = readConfiguration(folder + "mond.pano_controls.json");
    EXPECT_EQ(controls["settings"].toObject()["safeareamargin"].toString(), "-8 -8 -8 -8");
    const QJsonObject gallery = readConfiguration(folder + "zentrelViewerGallery.json");
    ASSERT_EQ(gallery["gallery"].toArray().size(), 1);
    const QJsonObject entry = gallery["gallery"].toArray()[0].toObject();
    EXPECT_EQ(entry["href"].toString(), "mond.pano.json");
    EXPECT_TRUE(QFile::exists(folder + entry["thumbnail"].toString())) << entry["thumbnail"].toString().toStdString();

    // The summary lists every file the page needs, the sizes in a column.
    EXPECT_TRUE(summary.contains("<td>zentrelViewer.js</td>")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("<td>mond.pano.html</td><td width=\"16\"></td><td align=\"right\">(1 KB)</td>"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("<td>mond.pano.json</td>")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("<td>mond.pano_controls.json</td>")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Bilddaten: ")) << summary.toStdString();
    // A successful export keeps the settings it was made with.
    EXPECT_EQ(blobBytes(project().options.viewerSettingsBlob), settings);

    // The project, saved and opened in a new window, keeps the choices: the
    // blobs are the same bytes and the dialog shows them again.
    const std::string dud = out.file("mond.dud");
    ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(dud), &project()), 1);
    auto* reopened = new MDIChildWin(nullptr, L"Reopened", panoSingleRow, &documentHost);
    area->addSubWindow(reopened);
    reopened->show();
    ASSERT_EQ(loadInto(reopened, dud), kProjectReadOk);
    EXPECT_EQ(blobBytes(reopened->project->options.viewerSettingsBlob), settings);
    EXPECT_EQ(blobBytes(reopened->project->options.viewerFovBlob), fov);

    host.window = reopened;
    struct Shown {
        QString title;
        int extension = -1, unit = -1, quality = -1;
        bool gallery = false, block = false;
    } shown;
    Answer again("kvl::MainDlg", [&](QWidget* d) {
        shown.title = child<QLineEdit>(d, "titleEdit")->text();
        shown.extension = child<QComboBox>(d, "extensionBox")->currentIndex();
        shown.gallery = child<QGroupBox>(d, "addGalleryBox")->isChecked();
        shown.block = !child<QCheckBox>(d, "pageSizeBox")->isChecked();
        shown.unit = child<QComboBox>(d, "pageSizeUnit")->currentIndex();
        shown.quality = child<QComboBox>(d, "jpgQualityBox")->currentIndex();
        child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    panel().ui.renderSaveFlashButton->click();
    ASSERT_TRUE(again.answered);
    EXPECT_EQ(shown.title, "<b>Mond</b> & Tal");
    EXPECT_EQ(shown.extension, 1);
    EXPECT_TRUE(shown.gallery);
    EXPECT_TRUE(shown.block);
    EXPECT_EQ(shown.unit, 1);
    EXPECT_EQ(shown.quality, 2);
    // Cancelled: no page is chosen, and the project keeps the same settings.
    EXPECT_TRUE(panel().pageFile.empty());
    EXPECT_EQ(blobBytes(reopened->project->options.viewerSettingsBlob), settings);
    host.window = window;
}

} // namespace

#include "WebExportPanelTest.moc"
