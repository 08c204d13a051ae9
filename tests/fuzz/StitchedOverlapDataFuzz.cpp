// The stored overlap data of a stitched project file against a row stitched
// once by the real driver: arbitrary bytes are read as a whole project file,
// and every overlap block the reader accepts goes through the checks the
// loader applies (decode, rectangles and offsets against the overlap) and,
// when it passes them, through the tile warp and the strip warp of the real
// overlaps. This reaches the code that a damaged tile record used to drive
// out of bounds many times faster than StitchedProjectFuzz, which rebuilds
// and renders the whole row for each input.
// Seeds: the files StitchedProjectFuzz writes (ZENTREL_FUZZ_SEEDS).
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFileContents.h"
#include "singlerow/EngineStart.h"
#include "singlerow/Overlap.h"
#include "singlerow/OverlapPasses.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kvl;

// Working folders under one private temporary folder: the photos, the
// engine's checkpoints and the stream images.
std::string photoFolder, tempFolder;
std::wstring tempFolderW;
ImageFormats* formats = nullptr;

const wchar_t* tempPath() { return tempFolderW.c_str(); }
int answerOk(const wchar_t*, const wchar_t*) { return kAnswerOk; }
int answerYes(const wchar_t*, const wchar_t*) { return kAnswerYes; }

// The settings of a fresh installation, in the fields the stitch reads.
void freshSettings()
{
    _CONFIG& g = globalConfig;
    g.minOverlap = 10;
    g.maxOverlap = 85;
    g.maxVertOffset = 10;
    g.focalWorkingSide = 128;
    g.alignWorkingSide = 64;
    g.adaptive = 1;
    g.adaptiveMr = 100;
    g.defaultFocalLength = 40.0;
    g.defaultFilmWidth = 36.0;
    g.defaultFilmHeight = 24.0;
    g.fillGaps = 2;
    g.defaultDpi = 72;
    g.previewSize = 1000000;
}

bool makeFolder(std::string& path, const char* name)
{
    path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name + "XXXXXX";
    if (!mkdtemp(path.data()))
        return false;
    path += "/";
    return true;
}

PanoramaProject* project = nullptr;
singlerow::PanoramaSingleRow* row = nullptr;
// The warped photos as stitched, put back before every input.
std::vector<std::unique_ptr<PanoImage>> pristine;

void restorePhotos()
{
    for (size_t i = 0; i < pristine.size(); ++i) {
        PanoImage* w = row->images[i]->workImage;
        const PanoImage* p = pristine[i].get();
        for (int y = 0; y < p->height; ++y)
            std::memcpy(w->line(y), p->line(y), size_t(p->width) * size_t(p->bytesPerPixel));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    if (!makeFolder(photoFolder, "zentrel-fuzz-photos-") || !makeFolder(tempFolder, "zentrel-fuzz-temp-"))
        std::abort();
    tempFolderW = Utf8ToWString(tempFolder);
    std::vector<std::wstring> photos;
    for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"}) {
        const QImage full(QStringLiteral(ZENTREL_SOURCE_DIR "/tests/data/moon360/") + name);
        const std::string path = photoFolder + name;
        if (full.isNull() || !full.scaled(full.width() / 4, full.height() / 4).save(QString::fromStdString(path)))
            std::abort();
        photos.push_back(Utf8ToWString(path));
    }
    tPanoInterface host{};
    host.panoTempPath = tempPath;
    host.messageBoxError = answerOk;
    host.progMsgBoxError = answerOk;
    host.messageBoxQuestion = answerYes;
    startEngine(&host);
    freshSettings();
    ThreadPool::pool.start(1);
    ZTRenderer::DiskStreamImgManager::initialize(tempFolderW);
    static FormatFilterList openList, saveList;
    formats = new ImageFormats(&openList, &saveList);
    const std::string modules = QCoreApplication::applicationDirPath().toStdString() + "/io/";
    if (!formats->setup(Utf8ToWString(modules)).ok())
        std::abort();
    project = new PanoramaProject(1);
    row = new singlerow::PanoramaSingleRow(project, panoSingleRow, L"fuzz");
    project->document = row;
    fillDocumentHooks(*row);
    if (!row->loadImages(photos, true, nullptr, 1, true) || !row->Stitch(false, false, nullptr, nullptr, true) ||
        row->overlaps.empty())
        std::abort();
    for (InputImage* in : row->images) {
        if (!in->workImage || !in->workImage->hasMemory())
            std::abort();
        pristine.emplace_back(new PanoImage(in->workImage));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size); // exactly sized: overruns show
    PanoramaOptions options;
    ProjectContents contents;
    if (kvl::readProjectBytes(bytes.data(), bytes.size(), options, contents) != kProjectReadOk)
        return 0;
    restorePhotos();
    for (size_t k = 0; k < row->overlaps.size() && k < contents.overlapTiles.size(); ++k) {
        singlerow::Overlap* o = row->overlaps[k];
        const std::vector<uint8_t>& block = contents.overlapTiles[k];
        std::vector<_tileoffset> tiles;
        if (block.empty() ||
            !singlerow::decodeTileBlock(QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())),
                                        tiles) ||
            !singlerow::tilesFitOverlap(tiles, o->width, o->height))
            continue;
        // The warp alone: the blend of a zone is the rebuild's, which
        // StitchedProjectFuzz runs whole.
        o->tiles = tiles;
        o->warpStrips();
    }
    return 0;
}
