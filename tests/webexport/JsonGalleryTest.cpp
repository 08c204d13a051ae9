// The gallery list of an export folder: which files count as earlier
// exports (one fixture file per rule under tests/data/webexport/gallery),
// the entries they give and their order, the current folder left alone
// while the folder is scanned, and two exports written one after the other
// into one folder, through the configuration writer and through the
// library's entry point.
#include "RecordFixture.h"
#include "support/TempDir.h"
#include "webexport/ExportHooks.h"
#include "webexport/JsonGallery.h"
#include "webexport/JsonParameters.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace kvl;

// Lets the test library print a QString as readable text in failure messages. It is found through
// the argument's namespace, so it has to stay in the global one, outside the unnamed namespace
// below.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Ends with a slash, because the tests and the gallery code join folder and file name by plain
// concatenation.
const QString kFixtures = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/webexport/gallery/"));

// A file that cannot be opened gives an empty text; galleryFileList notices that because the
// expected head is then absent.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// True only if every byte was accepted. The file closes on return, so the code under test can read
// the complete content at once.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A parameter file as the writer lays it out, with "node".
QByteArray parameterFile(const char* version, const char* description)
{
    // The version goes in without quotes of its own, so the caller picks its JSON type: 4 becomes
    // a number and "4" with quotes a text. The assignment in front means the whole is not plain
    // JSON, and a reader has to take the framing off first.
    return QByteArray("ZentrelViewerParams = {\n\"zentrelViewer\": {\n\"node\": {\n\t\"image\": {\"multilevel\":true},"
                      "\n\t\"view\": {\"shortdescription\": \"") +
           description + "\"}\n},\n\"version\": " + version + "\n}\n}";
}

// Copies the fixture folder (hidden file included) into `folder`.
void copyFixtures(const QString& folder)
{
    QDir source(kFixtures);
    const QStringList names = source.entryList(QDir::Files | QDir::Hidden);
    // Guards against a wrong or nearly empty fixture folder, with which the checks for absent
    // names would pass without testing anything.
    ASSERT_GT(names.size(), 15);
    for (const QString& name : names)
        ASSERT_TRUE(QFile::copy(source.filePath(name), folder + name)) << name.toStdString();
}

// Keeps the order of the gallery, so one comparison covers both which entries exist and how they
// are sorted.
QStringList hrefs(const QJsonArray& gallery)
{
    QStringList list;
    for (const QJsonValue& v : gallery) list << v.toObject().value("href").toString();
    return list;
}

// The location is taken by value because createGalleryJSON wants an object it can refer to as
// non-const. With the defaults, the current entry has neither text nor location.
QJsonArray scan(const std::wstring& current, const std::wstring& folder, const std::wstring& text = L"",
                QJsonObject location = QJsonObject())
{
    QJsonArray gallery;
    JsonGallery::createGalleryJSON(gallery, current, folder, text, location);
    return gallery;
}

// ---------------------------------------------------------------- entries

TEST(GalleryEntry, ThumbnailFollowsTheBaseOfEveryExtension)
{
    struct Case {
        const char* file;
        const char* thumbnail;
    };
    // The base is the name up to its last dot and is used twice, for the folder and for the
    // picture: "my.pano.JSON" gives "my.pano_tiles/my.pano_thumb.jpg". A name without a dot is
    // used whole.
    const Case cases[] = {
        {"pano.json", "pano_tiles/pano_thumb.jpg"},
        {"pano.jsonp", "pano_tiles/pano_thumb.jpg"},
        {"pano.js", "pano_tiles/pano_thumb.jpg"},
        {"my.pano.JSON", "my.pano_tiles/my.pano_thumb.jpg"},
        {"Berg und Tal.js", "Berg und Tal_tiles/Berg und Tal_thumb.jpg"},
        {"plain", "plain_tiles/plain_thumb.jpg"},
    };
    for (const Case& c : cases) {
        QJsonArray gallery;
        JsonGallery::addGalleryEntry(gallery, c.file, QString(), QJsonObject());
        ASSERT_EQ(gallery.size(), 1);
        const QJsonObject entry = gallery[0].toObject();
        EXPECT_EQ(entry["thumbnail"].toString(), c.thumbnail) << c.file;
        EXPECT_EQ(entry["href"].toString(), c.file);
        // Nothing else without a text or a location.
        EXPECT_EQ(entry.keys(), (QStringList{"href", "thumbnail"})) << c.file;
    }
}

TEST(GalleryEntry, TextAndLocationOnlyWhenNotEmpty)
{
    QJsonArray gallery;
    QJsonObject location{{"lat", 47.5}, {"lon", 11.25}};
    JsonGallery::addGalleryEntry(gallery, "a.js", "Gipfel", location);
    // An empty text leaves the key out altogether, so a reader of the gallery can test for its
    // presence.
    JsonGallery::addGalleryEntry(gallery, "b.js", "", location);
    JsonGallery::addGalleryEntry(gallery, "c.js", "Tal", QJsonObject());
    ASSERT_EQ(gallery.size(), 3);
    EXPECT_EQ(gallery[0].toObject()["text"].toString(), "Gipfel");
    EXPECT_EQ(gallery[0].toObject()["location"].toObject(), location);
    EXPECT_FALSE(gallery[1].toObject().contains("text"));
    EXPECT_EQ(gallery[1].toObject()["location"].toObject(), location);
    EXPECT_EQ(gallery[2].toObject()["text"].toString(), "Tal");
    EXPECT_FALSE(gallery[2].toObject().contains("location"));
}

// ---------------------------------------------------------------- one file

TEST(GalleryFile, EachAcceptanceRuleByItsFixture)
{
    struct Case {
        const char* file;
        bool accepted;
        const char* text; // of the entry, when accepted
        double lat;       // 0: no location
    };
    // Rejected rows carry an empty text and a zero latitude only as fillers, because the loop
    // moves on before it looks at them.
    const Case cases[] = {
        {"accepted-node-layout.json", true, "Gipfelkreuz", 47.5},
        {"accepted-flat-layout.js", true, "Hafen", -33.9},
        {"trailing-comma.json", true, "Komma", 0},
        {"node-without-view.json", true, "", 0},
        {"crlf-line-ends.jsonp", true, "Zeilenenden", 0},
        {"upper-case-extension.JSON", true, "Grossbuchstaben", 47.5},
        {"version-3.9.json", false, "", 0},
        {"version-x.json", false, "", 0},
        {"version-true.json", false, "", 0},
        {"version-missing.json", false, "", 0},
        {"node-without-image.json", false, "", 0},
        {"image-not-object.json", false, "", 0},
        {"viewer-not-object.json", false, "", 0},
        {"without-framing.json", false, "", 0},
        {"not-json.js", false, "", 0},
        {"pano_controls.json", false, "", 0},
        {"zentrelViewerGallery.json", false, "", 0},
        {"zentrelViewer.js", false, "", 0},
        {"no-such-file.json", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QJsonArray gallery;
        JsonGallery::parseJSON(gallery, kFixtures, c.file);
        // Has to stop the test on a mismatch, since the lines below read the first entry.
        ASSERT_EQ(gallery.size(), c.accepted ? 1 : 0);
        if (!c.accepted) continue;
        const QJsonObject entry = gallery[0].toObject();
        EXPECT_EQ(entry["href"].toString(), c.file);
        EXPECT_EQ(entry["text"].toString(), c.text);
        // A missing key also reads as an empty text, so the comparison above cannot tell the two
        // apart. This line requires the key to be absent when no text is expected.
        EXPECT_EQ(entry.contains("text"), *c.text != 0);
        // Zero stands for "no location" in the table, so a fixture that has a location needs a
        // latitude other than 0.
        EXPECT_EQ(entry.contains("location"), c.lat != 0);
        if (c.lat != 0) EXPECT_EQ(entry["location"].toObject()["lat"].toDouble(), c.lat);
    }
}

TEST(GalleryFile, VersionsAsNumbersAndTexts)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    struct Case {
        const char* version;
        bool accepted;
    };
    // A version counts from 4 upwards, as a number or as a text that is a number in full: "4.1"
    // passes and "4x" does not. The row with 17 shows that the value is compared and not its first
    // digit, and -4 that the sign counts. Null, lists and objects are refused.
    const Case cases[] = {{"4", true},        {"4.0", true},     {"\"4\"", true},  {"\"4.1\"", true},
                          {"17", true},       {"3.99", false},   {"\"3.9\"", false}, {"\"x\"", false},
                          {"\"\"", false},    {"null", false},   {"[4]", false},   {"{\"v\": 4}", false},
                          {"-4", false},      {"\"4x\"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each round overwrites the same file, so only the version differs from one case to the
        // next.
        ASSERT_TRUE(writeText(folder + "p.json", parameterFile(c.version, "d")));
        QJsonArray gallery;
        JsonGallery::parseJSON(gallery, folder, "p.json");
        EXPECT_EQ(gallery.size(), c.accepted ? 1 : 0);
    }
}

TEST(GalleryFile, OversizedCandidateIsNotRead)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // A valid parameter file padded past the bound with blanks, which the
    // trimming would otherwise take away.
    QByteArray text = parameterFile("4.1", "gross");
    QFile f(folder + "big.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    // One byte over the limit is the smallest size that must be refused, so the test also catches
    // a bound that is off by one.
    ASSERT_TRUE(f.resize(JsonGallery::kMaxParameterFileBytes + 1));
    f.close();
    QJsonArray gallery;
    JsonGallery::parseJSON(gallery, folder, "big.json");
    EXPECT_TRUE(gallery.isEmpty());

    // The same content with a little padding is accepted, which shows that the size caused the
    // refusal above and not the text or the trailing blanks.
    ASSERT_TRUE(writeText(folder + "small.json", text + QByteArray(1000, ' ')));
    JsonGallery::parseJSON(gallery, folder, "small.json");
    EXPECT_EQ(gallery.size(), 1);
}

// ---------------------------------------------------------------- the folder

TEST(GalleryFolder, CurrentFirstThenTheAcceptedInNameOrder)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    copyFixtures(folder);
    // Names that are no plain visible files of the folder.
    ASSERT_TRUE(QDir(folder).mkdir("folder.json"));
    // The link points to a file that is accepted under its own name, so only its being a link can
    // keep it out of the list.
    ASSERT_TRUE(QFile::link(folder + "accepted-node-layout.json", folder + "link.json"));
    // A pipe would block the export if it were opened.
    ASSERT_EQ(mkfifo((dir.path() + "pipe.json").c_str(), 0600), 0);

    QJsonObject location{{"lat", 1.5}};
    // The current file does not exist in the folder yet, and its name would sort last. It still
    // has to come first, because its entry is made from the arguments and not from the scan.
    QJsonArray gallery = scan(L"zz-current.json", dir.wpath(), L"Jetzt", location);
    EXPECT_EQ(hrefs(gallery),
              (QStringList{"zz-current.json", "accepted-flat-layout.js", "accepted-node-layout.json",
                           "crlf-line-ends.jsonp", "node-without-view.json", "trailing-comma.json",
                           "upper-case-extension.JSON"}));
    QJsonObject current = gallery[0].toObject();
    EXPECT_EQ(current["thumbnail"].toString(), "zz-current_tiles/zz-current_thumb.jpg");
    EXPECT_EQ(current["text"].toString(), "Jetzt");
    EXPECT_EQ(current["location"].toObject(), location);
    // Scanned files get their thumbnail path from the name as well; no such picture exists in this
    // folder.
    EXPECT_EQ(gallery[2].toObject()["thumbnail"].toString(),
              "accepted-node-layout_tiles/accepted-node-layout_thumb.jpg");
    EXPECT_EQ(gallery[3].toObject()["thumbnail"].toString(), "crlf-line-ends_tiles/crlf-line-ends_thumb.jpg");

    // The old content shows that findJsonFiles replaces the list instead of adding to it.
    QStringList files{"stale"};
    JsonGallery::findJsonFiles(folder, files);
    EXPECT_FALSE(files.contains("stale"));
    for (const char* name : {"folder.json", "link.json", "pipe.json", ".hidden.json", "wrong-extension.txt"})
        EXPECT_FALSE(files.contains(name)) << name;
    // This step selects by kind of file and extension only. The viewer's own script therefore
    // still is a candidate here, and parseJSON turns it down later.
    EXPECT_TRUE(files.contains("zentrelViewer.js"));
}

TEST(GalleryFolder, OrderIgnoresCaseAndTheCurrentName)
{
    // The three current names would sort before, among and after the others, yet each must stand
    // first and leave the order of the rest alone.
    for (const wchar_t* current : {L"0.js", L"B.js", L"Zeta.json"}) {
        testsupport::TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        // Written out of order, so the expected sequence cannot come from the order of creation.
        for (const char* name : {"c.js", "A.json", "b.jsonp"})
            ASSERT_TRUE(writeText(folder + name, parameterFile("4.1", name)));
        QJsonArray gallery = scan(current, dir.wpath());
        EXPECT_EQ(hrefs(gallery), (QStringList{QString::fromWCharArray(current), "A.json", "b.jsonp", "c.js"}));
    }
}

TEST(GalleryFolder, AnOlderFileOfTheCurrentNameIsNotListedTwice)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // Stands for an earlier export under the name that is about to be written again. Its text
    // "alt" must give way to the "neu" of the current entry.
    ASSERT_TRUE(writeText(folder + "pano.json", parameterFile("4.1", "alt")));
    // Needs a file system that tells upper from lower case; otherwise both writes would land in
    // one file.
    ASSERT_TRUE(writeText(folder + "PANO.json", parameterFile("4.1", "anderes")));
    QJsonArray gallery = scan(L"pano.json", dir.wpath(), L"neu");
    // The comparison is exact: the upper-case name is another export.
    EXPECT_EQ(hrefs(gallery), (QStringList{"pano.json", "PANO.json"}));
    EXPECT_EQ(gallery[0].toObject()["text"].toString(), "neu");
    EXPECT_EQ(gallery[1].toObject()["text"].toString(), "anderes");
}

TEST(GalleryFolder, MissingOrEmptyFolderGivesTheCurrentEntryAlone)
{
    testsupport::TempDir dir;
    // A folder that does not exist, one without files and an empty path all have to give the same
    // result, without an error.
    for (const std::wstring& folder : {dir.wpath() + L"missing/", dir.wpath(), std::wstring()}) {
        QJsonArray gallery = scan(L"pano.js", folder);
        ASSERT_EQ(gallery.size(), 1);
        EXPECT_EQ(gallery[0].toObject().keys(), (QStringList{"href", "thumbnail"}));
    }
}

// The scan reads every candidate by its full path: the process's current
// folder, which every thread shares, is never changed, and same-named files
// in it are never read in place of the export folder's.
TEST(GalleryFolder, CurrentFolderIsNeitherChangedNorRead)
{
    testsupport::TempDir exports, decoys;
    const QString exportFolder = QString::fromStdString(exports.path());
    const QString decoyFolder = QString::fromStdString(decoys.path());
    // Both folders hold the same twenty names and differ only in the text, so the text of an entry
    // tells which folder it was read from.
    for (int i = 0; i < 20; ++i) {
        const QByteArray name = QByteArray("p") + QByteArray::number(i) + ".json";
        ASSERT_TRUE(writeText(exportFolder + name, parameterFile("4.1", "echt")));
        ASSERT_TRUE(writeText(decoyFolder + name, parameterFile("4.1", "Attrappe")));
    }
    // Only the decoy folder holds this one.
    ASSERT_TRUE(writeText(decoyFolder + "only-here.json", parameterFile("4.1", "Attrappe")));

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(decoyFolder));
    // Asked for again after the change, because the folder string used above ends with a slash and
    // the path from getcwd does not.
    const std::string decoyCwd = QDir::currentPath().toStdString();

    std::atomic<bool> done{false};
    std::atomic<int> changes{0};
    // The current folder belongs to the whole process, so this thread would see a change made by
    // the scan. It compares as fast as it can and counts every deviation or failed query.
    std::thread watcher([&] {
        while (!done) {
            char buffer[4096];
            if (!getcwd(buffer, sizeof buffer) || decoyCwd != buffer) ++changes;
        }
    });
    QJsonArray gallery;
    // A change that is undone between two looks of the watcher would go unseen, so the scan is
    // repeated to give it many chances.
    for (int round = 0; round < 20; ++round) gallery = scan(L"current.json", exports.wpath());
    // Has to come before the join, since the watcher loops until it sees this flag.
    done = true;
    watcher.join();
    const QString after = QDir::currentPath();
    // Restored before the checks, so a failed assertion does not leave later tests in a folder
    // that is only temporary.
    QDir::setCurrent(before);

    EXPECT_EQ(changes.load(), 0);
    EXPECT_EQ(after.toStdString(), decoyCwd);
    // One current entry and twenty from the export folder. The file that only the decoy folder
    // holds would make it 22.
    ASSERT_EQ(gallery.size(), 21);
    // Starts at 1 because the current entry was made without a text.
    for (int i = 1; i < gallery.size(); ++i)
        EXPECT_EQ(gallery[i].toObject()["text"].toString(), "echt") << i;

    // A folder given relative to the current one is read there, too.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(exports.path())));
    ASSERT_TRUE(QDir().mkdir("sub"));
    ASSERT_TRUE(writeText("sub/rel.json", parameterFile("4", "relativ")));
    gallery = scan(L"current.json", L"sub/");
    // Back to the old folder before the temporary one goes out of scope.
    QDir::setCurrent(before);
    EXPECT_EQ(hrefs(gallery), (QStringList{"current.json", "rel.json"}));
}

// ---------------------------------------------------------------- two exports

int writeTiles(void*, int, const wchar_t* folder, const wchar_t*, const wchar_t* base, QJsonObject& node, int, int,
               int, int, int, double, double, double, int, void*, int, int*, int*)
{
    // Builds the same path as the gallery's thumbnail entry: base "gipfel" gives "gipfel_tiles/"
    // and in it "gipfel_thumb.jpg".
    const QString tiles = QString::fromWCharArray(folder) + QString::fromWCharArray(base) + "_tiles/";
    QDir().mkpath(tiles);
    writeText(tiles + QString::fromWCharArray(base) + "_thumb.jpg", "jpeg");
    // The image object is what makes the written parameter file count as an export later on.
    // Without it parseJSON would refuse the file, and the second gallery would lack the first
    // export.
    node.insert("image", QJsonObject{{"projection", "cubic"}, {"multilevel", true}});
    return 1;
}

// The untyped pointer is the JSON object to fill. The latitude goes in only when a position is
// asked for, and expectTwoExports looks for the same 46.25.
void giveLocation(void*, void* json, bool position, bool)
{
    if (position) static_cast<QJsonObject*>(json)->insert("lat", 46.25);
}

// The viewer elements as the library forwards the scan; nothing else.
class ForwardingElements : public ViewerElements {
public:
    void addTBBox(QJsonObject&, QJsonArray&, int, int, const QString&, bool, bool, _PAQTVRRecord*,
                  const wchar_t*) override
    {
    }
    void addBorderNavButtons(QJsonArray&, int) override {}
    void addOrientationElement(QJsonArray&, QJsonArray&, int) override {}
    void addContextMenu(QJsonObject&, QJsonArray&, QJsonObject&, _AppletContextMenu&, bool) override {}
    // The one element with an effect: it hands the writer's own list and arguments straight to the
    // real scan, so the test covers the path from the writer to the gallery file.
    void createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile, const std::wstring& resourceFolder,
                           const std::wstring& shortDescription, QJsonObject& location) override
    {
        JsonGallery::createGalleryJSON(gallery, paramFile, resourceFolder, shortDescription, location);
    }
};

// The gallery file's list, read back by a real parser after its framing.
QJsonArray galleryFileList(const QString& path)
{
    // Uses the checks that carry on after a failure, because the ones that abort cannot be used in
    // a function that returns a value. If parsing fails, the result is an empty list and the
    // caller's size check fails too.
    const QString text = readText(path);
    const QString head = "ZentrelViewerParams = {\n\"zentrelViewer\":\n";
    EXPECT_TRUE(text.startsWith(head)) << text.left(60).toStdString();
    EXPECT_TRUE(text.endsWith("\n}"));
    QJsonParseError error;
    // Cuts off the head and the last two characters, the line break and the closing brace, so that
    // only the inner JSON object reaches the parser.
    QJsonDocument doc = QJsonDocument::fromJson(text.mid(head.size(), text.size() - head.size() - 2).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object().value("gallery").toArray();
}

void expectTwoExports(const QJsonArray& gallery, const QString& first, const QString& second)
{
    // Ends this function on a wrong size, before the two entries are read by index.
    ASSERT_EQ(gallery.size(), 2);
    // The export written last is the current one and therefore stands first. The older entry can
    // only come from reading its parameter file back from the folder.
    QJsonObject newer = gallery[0].toObject(), older = gallery[1].toObject();
    EXPECT_EQ(newer["href"].toString(), second);
    EXPECT_EQ(newer["text"].toString(), "Tal");
    EXPECT_EQ(older["href"].toString(), first);
    EXPECT_EQ(older["text"].toString(), "Gipfel");
    EXPECT_EQ(older["location"].toObject()["lat"].toDouble(), 46.25);
    // Follows the rule for thumbnails: "gipfel.json" has the base "gipfel" and so
    // "gipfel_tiles/gipfel_thumb.jpg".
    const QString base = first.left(first.lastIndexOf('.'));
    EXPECT_EQ(older["thumbnail"].toString(), base + "_tiles/" + base + "_thumb.jpg");
}

TEST(TwoExports, TheSecondGalleryListsBothThroughTheWriter)
{
    testsupport::TempDir out;
    RecordFixture fixture;
    // The address of the fixture serves merely as an image pointer that is not null; the tile
    // callback above ignores its arguments for the image.
    fixture.record.image = &fixture;
    fixture.record.spherical = 1;
    fixture.record.writeTiledImageDataCb = writeTiles;
    fixture.record.getJsonLocationDataCb = giveLocation;
    // This global and the hook below point to local objects of the test, so both are set back to
    // null before it ends.
    parcd = &fixture.record;
    ForwardingElements elements;
    exportHooks().elements = &elements;

    const std::wstring folder = out.wpath();
    ViewerProperties props;
    props.imageWidth = 2000;
    props.imageHeight = 1000;
    // Resets the settings before each export, so nothing carries over from the first to the
    // second. The switches and the description have to follow initConfig, which would otherwise
    // overwrite them.
    auto write = [&](const std::wstring& base, const std::wstring& description) {
        Settings::initConfig();
        Settings::initFov();
        Settings::aconfig.ExtensionJSON = true;
        Settings::aconfig.AddGallery = true;
        Settings::aconfig.AddMap = true;
        Settings::aconfig.ShortDescription = description;
        // The names follow from the base, and the ".json" ending goes with the ExtensionJSON
        // switch set above.
        const std::wstring param = base + L".json", controls = base + L"_controls.json";
        return JsonParameters::createJSONandImageData(folder.c_str(), folder.c_str(), folder.c_str(), L"",
                                                      param.c_str(), controls.c_str(), L"",
                                                      L"zentrelViewerGallery.json", &fixture.record, props);
    };
    EXPECT_NE(write(L"gipfel", L"Gipfel"), 0);
    const QString galleryFile = QString::fromStdString(out.path()) + "zentrelViewerGallery.json";
    // After the first export the gallery holds only that export, so the second entry checked later
    // must be the work of the second run.
    EXPECT_EQ(hrefs(galleryFileList(galleryFile)), QStringList{"gipfel.json"});
    // Writes into the same folder and replaces the gallery file. Its scan now finds the
    // "gipfel.json" that the first call left there.
    EXPECT_NE(write(L"tal", L"Tal"), 0);
    // Cleared before the last checks, as the elements object and the record live only as long as
    // this test.
    exportHooks().elements = nullptr;
    parcd = nullptr;

    expectTwoExports(galleryFileList(galleryFile), "gipfel.json", "tal.json");
}

// The same through the library's entry point with the viewer elements it
// wires itself. Until a build wires them, the scan cannot run and the test
// says so instead of passing.
TEST(TwoExports, TheSecondGalleryListsBothThroughTheEntryPoint)
{
    testsupport::TempDir program, out;
    QDir().mkpath(QString::fromStdString(program.path()) + "ZentrelViewer");
    // Gives the program folder the viewer script, kept apart from the output folder so that the
    // two cannot mix.
    ASSERT_TRUE(writeText(QString::fromStdString(program.path()) + "ZentrelViewer/zentrelViewer.js",
                          "'use strict';\n"));
    RecordFixture fixture;
    fixture.setProgramFolder(program.wpath());
    fixture.record.noDialog = 1;
    fixture.record.image = &fixture;
    fixture.record.spherical = 1;
    fixture.record.writeTiledImageDataCb = writeTiles;
    fixture.record.getJsonLocationDataCb = giveLocation;
    // The library's own configuration writer and viewer elements.
    exportHooks().configuration = nullptr;
    // Emptied first, so the check after wireExportHooks cannot be satisfied by elements that an
    // earlier test had set.
    exportHooks().elements = nullptr;
    wireExportHooks();
    ASSERT_NE(exportHooks().elements, nullptr) << "the library wires its own viewer elements";

    // Runs one export as two commands on the same record. The settings go in between them: after
    // the dialog command, and before the save that uses them.
    auto exportTo = [&](const std::wstring& base, const std::wstring& description) {
        fixture.setInitialPath(out.wpath() + base + L".html");
        int64_t result = -1;
        export_applet(kExportShowDialog, &fixture.record, &result);
        Settings::aconfig.ExtensionJSON = true;
        Settings::aconfig.AddGallery = true;
        Settings::aconfig.AddMap = true;
        Settings::aconfig.ShortDescription = description;
        // Set back so that the returned value comes from the save and is not left over from the
        // first command.
        result = -1;
        export_applet(kExportSave, &fixture.record, &result);
        return result;
    };
    EXPECT_EQ(exportTo(L"gipfel", L"Gipfel"), kExportOk);
    // Must run second, since the expected order, "tal.json" before "gipfel.json", depends on which
    // export was written last.
    EXPECT_EQ(exportTo(L"tal", L"Tal"), kExportOk);
    expectTwoExports(galleryFileList(QString::fromStdString(out.path()) + "zentrelViewerGallery.json"),
                     "gipfel.json", "tal.json");
}

} // namespace

// The tests bring their own main because the application object has to exist before the first test
// runs and live until the last one ends.
int main(int argc, char** argv)
{
    // Takes the argument count by reference and removes the options meant for Qt, so the test
    // library then sees only what remains.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
