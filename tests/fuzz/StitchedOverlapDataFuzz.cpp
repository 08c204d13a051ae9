// The stored overlap data of a stitched project file against a row stitched
// once by the real driver: arbitrary bytes are read as a whole project file,
// and every overlap block the reader accepts goes through the checks the
// loader applies (decode, rectangles and offsets against the overlap) and,
// when it passes them, through the tile warp and the strip warp of the real
// overlaps. This reaches the code that a damaged tile record used to drive
// out of bounds many times faster than StitchedProjectFuzz, which rebuilds
// and renders the whole row for each input.
// Seeds: the files StitchedProjectFuzz writes (ZENTREL_FUZZ_SEEDS).
#include "StitchedRowFuzzSetup.h"
#include "core/PanoImage.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFileContents.h"
#include "singlerow/Overlap.h"
#include "singlerow/OverlapPasses.h"
#include "singlerow/PanoramaSingleRow.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kvl;
using namespace fuzzrow;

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
    const std::vector<std::wstring> photos = startStitchEngine(argc, argv);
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
