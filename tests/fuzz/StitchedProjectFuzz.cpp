// Feeds arbitrary bytes to the loader of single-row projects as a whole
// project file (header included), with its photos present: whatever the
// reader accepts is rebuilt by the real stitch driver from the stored
// placements, tiles and blend zones and, at the rendered level, rendered
// again. Every answer must be one of the loader's result codes, and no
// checkpoint or stream file may stay behind in the temporary folder.
//
// The photos are three small copies of the sample row, made once in a
// folder of their own. Seeds: ZENTREL_FUZZ_SEEDS=<folder> makes the target
// stitch that row with the real driver and save it into the folder at the
// stitched and at the rendered stage (stitched.zpr, rendered.zpr), then run
// as usual: fuzz_StitchedProjectFuzz -max_total_time=... -timeout=10 CORPUS <folder>
#include "StitchedRowFuzzSetup.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileContents.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QDir>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace {

using namespace kvl;
using namespace fuzzrow;

// Files the engine left in the temporary folder after a load.
int leftoverFiles()
{
    return int(QDir(QString::fromStdString(tempFolder)).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
}

// Stitches the sample row and saves it at the stitched and rendered stages.
void writeSeeds(const std::string& folder, const std::vector<std::wstring>& photos)
{
    PanoramaProject project(1);
    auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"fuzz");
    project.document = doc;
    fillDocumentHooks(*doc);
    if (!doc->loadImages(photos, true, nullptr, 1, true) || !doc->Stitch(false, false, nullptr, nullptr, true)) {
        std::fprintf(stderr, "fuzz: the sample row does not stitch\n");
        std::abort();
    }
    if (!doc->cropSet())
        doc->calcCrop(false);
    ProjectFile::saveProject(Utf8ToWString(folder + "/stitched.zpr"), &project);
    doc->render();
    ProjectFile::saveProject(Utf8ToWString(folder + "/rendered.zpr"), &project);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::vector<std::wstring> photos = startStitchEngine(argc, argv);
    if (const char* seeds = std::getenv("ZENTREL_FUZZ_SEEDS"))
        writeSeeds(seeds, photos);
    // Stored photo paths are resolved against the current folder.
    if (chdir(photoFolder.c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pano_header header;
    if (size < sizeof header)
        return 0;
    std::memcpy(&header, data, sizeof header);
    if (!headerIsReadable(header))
        return 0;
    {
        PanoramaProject project(1);
        auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"fuzz");
        project.document = doc;
        fillDocumentHooks(*doc);
        auto* in = new std::istringstream(std::string(reinterpret_cast<const char*>(data) + sizeof header,
                                                      size - sizeof header));
        int level = -1;
        wchar_t missing[1024] = {}; // the loader's message buffer
        const int result = ProjectFile::loadSingleRow(in, header, &project, &level, missing, nullptr);
        switch (result) {
        case kProjectReadOk:
        case kProjectNotValid:
        case kProjectMissingImage:
        case kProjectLoadFailed:
        case kProjectReadError:
        case kProjectCancelled:
        case kProjectSizeChanged:
        case kProjectHistoryNotReplayed:
            break;
        default:
            std::fprintf(stderr, "fuzz: the loader answered %d\n", result);
            std::abort();
        }
    }
    if (const int left = leftoverFiles()) {
        std::fprintf(stderr, "fuzz: %d files left in the temporary folder\n", left);
        std::abort();
    }
    return 0;
}
