// Mask files through the built format modules: a saved mask is a 1-bit
// 72-dpi PNG of the edit copy's size that loads back bit for bit, ".png" is
// added only to a name without extension, loading masks where the brightest
// channel is above 127 and scales to the image, an unreadable file reports
// or keeps the painted mask, and the save hands the PNG entry the block
// fields of the binary command.
#include "dialogs/MaskDialog.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/DialogDriver.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaDocumentSupport.h"
#include "project/PanoramaProject.h"
#include "support/TempDir.h"
#include "app/ModalAnswers.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using namespace kvl;

namespace {

PanoImage* greyImage(int w, int h)
{
    auto* p = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        std::memset(p->line(y), 0x40, size_t(w) * 4);
        for (int x = 0; x < w; ++x) p->line(y)[4 * x + 3] = 0;
    }
    return p;
}

uint8_t alphaAt(const PanoImage* p, int x, int y) { return p->line(y)[4 * x + 3]; }

struct Registry {
    FormatFilterList open, save;
    ImageFormats formats{&open, &save};
    Registry()
    {
        dialogtest::application();
        EXPECT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        Formats = &formats;
    }
    ~Registry() { Formats = nullptr; }
};

Registry& registry()
{
    static Registry r;
    Formats = &r.formats;
    return r;
}

// A project of photos of the given sizes and an editor showing the first.
struct Editor {
    PanoramaProject project;
    std::unique_ptr<MaskDialog> dialog;
    explicit Editor(std::initializer_list<std::pair<int, int>> sizes)
    {
        registry();
        project.options.initConfig();
        auto* doc = new testdoc::TestDocument(&project, panoSingleRow, L"Masken");
        project.document = doc;
        for (auto [w, h] : sizes) {
            auto* in = new InputImage;
            in->image = greyImage(w, h);
            in->workImage = greyImage(w, h);
            ++in->useCount;
            doc->images.push_back(in);
        }
        globalConfig.maskDualView = false;
        dialog = std::make_unique<MaskDialog>(nullptr, doc, 0);
        dialog->show();
        QApplication::processEvents();
    }
    PanoImage* copy() { return dialog->leftPanel.editCopy; }
};

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(MaskFiles, SavedMaskIsAOneBitPngThatLoadsBackBitForBit)
{
    testsupport::TempDir dir;
    Editor e({{37, 21}, {37, 21}});
    for (int k = 0; k < 37 * 21; k += 3) e.copy()->line(k / 37)[4 * (k % 37) + 3] = 0xFF;
    ASSERT_TRUE(e.dialog->saveMaskFile(e.dialog->leftPanel, q(dir.file("maske"))));
    const QString path = q(dir.file("maske.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 33);
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(uint8_t(bytes[24]), 1) << "one bit per pixel";
    const QImage read(path);
    EXPECT_EQ(read.size(), QSize(37, 21));
    EXPECT_NEAR(read.dotsPerMeterX(), 2835, 1); // 72 dpi
    EXPECT_EQ(toQString(globalConfig.maskSaveDir), q(dir.path()).chopped(1));

    std::unique_ptr<BinaryImage, void (*)(BinaryImage*)> saved(Mask::extract(e.copy()), Mask::deleteBitmap);
    e.dialog->ChangeImage(1, e.dialog->leftPanel);
    ASSERT_TRUE(e.dialog->loadMaskFile(e.dialog->leftPanel, path));
    std::unique_ptr<BinaryImage, void (*)(BinaryImage*)> loaded(Mask::extract(e.copy()), Mask::deleteBitmap);
    ASSERT_TRUE(saved && loaded);
    for (int y = 0; y < 21; ++y)
        EXPECT_EQ(0, std::memcmp(saved->data + y * saved->bytesPerLine, loaded->data + y * loaded->bytesPerLine, 4))
            << y;
}

// A limit on the size of every file this process writes: the disk is full
// for a write past it, whoever the user is. Lifted when it ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = bytes;
        on = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { lift(); }
    void lift()
    {
        if (!on) return;
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        on = false;
    }
    bool on = false;

private:
    rlimit old{};
    void (*previous)(int) = SIG_DFL;
};

// A mask the disk will not take, through the editor's save command: one box
// says why and where, the file dialog comes back on the name the user gave,
// the earlier mask file keeps every byte and no temporary is left; another
// folder then takes the mask.
TEST(MaskFiles, AMaskTheDiskRefusesIsToldOnceKeepsTheEarlierFileAndTheDialogComesBack)
{
    testsupport::TempDir dir, elsewhere;
    Editor e({{301, 203}});
    // A pattern that does not compress to nothing.
    uint32_t bits = 12345;
    for (int y = 0; y < 203; ++y)
        for (int x = 0; x < 301; ++x) {
            bits = bits * 1103515245u + 12345u;
            e.copy()->line(y)[4 * x + 3] = (bits >> 16) & 1 ? 0xFF : 0;
        }
    const QString file = q(dir.file("maske.png"));
    ASSERT_TRUE(e.dialog->saveMaskFile(e.dialog->leftPanel, file));
    QFile earlierFile(file);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    const QByteArray earlier = earlierFile.readAll();
    earlierFile.close();
    ASSERT_GT(earlier.size(), 1000);
    // The mask painted since differs from the saved one.
    for (int x = 0; x < 301; ++x) e.copy()->line(100)[4 * x + 3] = 0xFF;

    FileSizeLimit full(rlim_t(earlier.size() / 2));
    ASSERT_TRUE(full.on);
    QStringList shown, boxes;
    apptest::ModalAnswers answers([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // The file dialog's own question before an existing file is replaced.
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (!yes) boxes << box->text();
            QAbstractButton* button = yes ? yes : box->button(QMessageBox::Ok);
            ASSERT_NE(button, nullptr);
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        // The editor is modal itself and active until its file dialog opens:
        // it is looked at again later, not answered.
        if (w == e.dialog.get()) {
            w->setProperty("answered", false);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        shown << dialog->selectedFiles().value(0);
        if (shown.size() == 1) {
            dialog->selectFile(file);
        } else {
            full.lift();
            dialog->selectFile(q(elsewhere.file("maske.png")));
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    e.dialog->saveMask(e.dialog->leftPanel);
    answers.stop();
    full.lift();

    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("Fehler beim Speichern! Bild wurde nicht gespeichert.\n\nSystemmeldung: ") +
                                 QString::fromLocal8Bit(std::strerror(EFBIG)) + QStringLiteral("\nDatei: ") + file})
        << "one box, with why and where";
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], file) << "the dialog comes back on the name the user gave";
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), earlier) << "the earlier mask file keeps every byte";
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files), QStringList{QStringLiteral("maske.png")})
        << "no temporary is left";
    const QImage saved(q(elsewhere.file("maske.png")));
    EXPECT_EQ(saved.size(), QSize(301, 203)) << "the second folder takes the mask";
}

TEST(MaskFiles, ExtensionIsAddedOnlyWhenMissing)
{
    testsupport::TempDir dir;
    Editor e({{8, 8}});
    e.dialog->fillMask(e.dialog->leftPanel);
    ASSERT_TRUE(e.dialog->saveMaskFile(e.dialog->leftPanel, q(dir.file("maske.tif"))));
    EXPECT_FALSE(QFile::exists(q(dir.file("maske.tif.png"))));
    QFile file(q(dir.file("maske.tif")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG")) << "PNG data under the chosen name";
}

// Masked exactly where max(R, G, B) > 127; a file of another size is scaled.
TEST(MaskFiles, LoadingThresholdsTheBrightestChannelAndScales)
{
    testsupport::TempDir dir;
    QImage picture(6, 1, QImage::Format_RGB32);
    const QRgb colours[6] = {qRgb(127, 127, 127), qRgb(128, 128, 128), qRgb(255, 0, 0),
                             qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(0, 0, 200)};
    for (int x = 0; x < 6; ++x) picture.setPixel(x, 0, colours[x]);
    const QString path = q(dir.file("grau.png"));
    ASSERT_TRUE(picture.save(path));
    Editor e({{12, 2}});
    ASSERT_TRUE(e.dialog->loadMaskFile(e.dialog->leftPanel, path));
    const bool expected[6] = {false, true, true, false, true, true};
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ(alphaAt(e.copy(), x, y) == 0xFF, expected[x / 2]) << x;
}

// A file no module identifies reports it; a file that gives no mask leaves
// the painted mask as it was.
TEST(MaskFiles, UnreadableFileKeepsThePaintedMask)
{
    testsupport::TempDir dir;
    const QString text = q(dir.file("kein-bild.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dies ist kein Bild");
    }
    Editor e({{10, 10}});
    e.copy()->line(3)[4 * 3 + 3] = 0xFF;
    QString shown;
    dialogtest::ModalDriver driver([&shown](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) shown = box->text();
        w->close();
    }, e.dialog.get());
    EXPECT_FALSE(e.dialog->loadMaskFile(e.dialog->leftPanel, text));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Unbekanntes oder ungeeignetes Bildformat für Maske in Datei ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(text));
    EXPECT_EQ(alphaAt(e.copy(), 3, 3), 0xFF);
}

// What the save hands the PNG entry: the binary command and its fields.
_FormatRecord recorded;
// The record's file name points into the caller's buffer, gone once the save
// returns: keep a copy.
std::wstring recordedFileName;
bool called = false;
int32_t recordingEntry(int32_t command, void* block, void* result)
{
    called = command == fcWriteBinary;
    std::memcpy(&recorded, block, sizeof recorded);
    recordedFileName = recorded.fileName ? recorded.fileName : L"";
    auto* b = static_cast<_FormatRecord*>(block);
    // The rows the getter hands out hold the mask's bits.
    uint8_t* first = b->saveGetLine(b->saveLineContext, 0);
    EXPECT_EQ(first[0] & 0x80, 0x80);
    b->saveUnlockLine(b->saveLineContext, 0);
    std::memset(result, 0, kFormatResultSlotBytes); // 0: the write failed
    return 0;
}

TEST(MaskFiles, SaveHandsThePngEntryTheBinaryBlock)
{
    testsupport::TempDir dir;
    Editor e({{19, 7}});
    e.copy()->line(0)[3] = 0xFF;
    FormatFilterList open, save;
    ImageFormats fake(&open, &save);
    fake.pngId = 5;
    auto* entry = new viewerIOStruct;
    entry->entry = recordingEntry;
    fake.entries[5] = entry;
    Formats = &fake;
    EXPECT_FALSE(e.dialog->saveMaskFile(e.dialog->leftPanel, q(dir.file("m"))));
    Formats = &registry().formats;
    ASSERT_TRUE(called);
    auto at32 = [](size_t offset) {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(&recorded) + offset, 4);
        return v;
    };
    EXPECT_EQ(at32(0x0C), 0x4000000);
    EXPECT_EQ(at32(0x1A0), 0x4000000);
    EXPECT_EQ(at32(0x10), 19);
    EXPECT_EQ(at32(0x14), 7);
    EXPECT_EQ(at32(0x18), 0x00480000);
    EXPECT_EQ(at32(0x1C), 0x00480000);
    EXPECT_EQ(recorded.saveGetLine, &getBinaryImageLine);
    EXPECT_EQ(recorded.saveUnlockLine, &unlockBinaryImageLine);
    EXPECT_EQ(recorded.colorManaged, 0);
    EXPECT_EQ(recorded.exifContext, nullptr);
    // The module writes a temporary beside m.png, with its extension, and a
    // failed write leaves nothing of it behind.
    const std::wstring folder = Utf8ToWString(dir.path());
    ASSERT_GT(recordedFileName.size(), folder.size() + 6);
    EXPECT_EQ(recordedFileName.substr(0, folder.size()), folder);
    EXPECT_EQ(recordedFileName.substr(folder.size(), 2), L"m.");
    EXPECT_EQ(recordedFileName.substr(recordedFileName.size() - 4), L".png");
    EXPECT_TRUE(QDir(q(dir.path())).isEmpty());
    EXPECT_NE(toQString(globalConfig.maskSaveDir), q(dir.path()).chopped(1)) << "a failed save keeps the folder";
}

} // namespace
