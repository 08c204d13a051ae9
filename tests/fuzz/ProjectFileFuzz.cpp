// Feeds arbitrary bytes to the project file reader as a whole file (magic and
// header included, so the fuzzer reaches every section of every version), and
// to the stand-alone grid block and mask decoders. Whatever the reader
// accepts must write out and read back again. A starting corpus comes from
// the contents test: ZENTREL_PROJECT_SEEDS=<folder> project_ProjectFileContentsTest
#include "project/ProjectFileContents.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size); // exactly sized: overruns show
    {
        kvl::PanoramaOptions options;
        kvl::ProjectContents contents;
        const int result = kvl::readProjectBytes(bytes.data(), bytes.size(), options, contents);
        if (result != kvl::kProjectReadOk && result != kvl::kProjectNotValid && result != kvl::kProjectReadError)
            std::abort();
        if (result == kvl::kProjectReadOk) {
            // Accepted histories must go into an image's history and back.
            for (const kvl::ProjectImageRecord& image : contents.images) {
                kvl::ImgHistory history;
                kvl::appendStoredHistory(image.history, history);
                kvl::storedHistoryOf(history);
            }
            const std::vector<uint8_t> again = kvl::writeProjectContents(contents, options);
            kvl::PanoramaOptions options2;
            kvl::ProjectContents contents2;
            if (kvl::readProjectBytes(again.data(), again.size(), options2, contents2) != kvl::kProjectReadOk)
                std::abort();
        }
    }
    {
        kvl::ProjectInStream in(bytes.data(), bytes.size());
        kvl::GridBlock grid;
        if (kvl::readGridBlock(in, grid) && (grid.rows < 1 || grid.columns < 1))
            std::abort();
    }
    {
        kvl::ProjectInStream in(bytes.data(), bytes.size());
        kvl::StoredMask mask;
        bool present = false;
        if (kvl::readMask(in, mask, present) && present &&
            mask.bits.size() != size_t(mask.height) * mask.rowBytes())
            std::abort();
    }
    return 0;
}
