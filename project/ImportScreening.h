// What an import lets into a row: photos given twice and photos of another
// pixel size than the row's. The import commands call it right after a load;
// a project read back is never screened (its photos are what it stored).
// GUI thread; the user is reached through the host table's message slots.
#pragma once

#include <cstddef>

namespace kvl {

class PanoramaBase;

// How the import loaded its photos, for loading the kept ones again.
struct ImportLoad {
    bool applyOrientation = false;
    int megapixels = 0;
};

// After an import appended photos to doc from index first on: a photo given
// twice (the same file, or one with the same bytes) is left out and named,
// and new photos whose pixel size differs from the row's are named in a
// question; Yes leaves them out. Quiet: the doubles go without a word and
// nothing is asked. The number of photos left out.
// With load, an import into an empty project whose first photo is left out
// has the photos kept loaded again at the working scale their own first
// photo gives: the one left out had set it.
int screenImport(PanoramaBase& doc, size_t first, bool quiet, const ImportLoad* load = nullptr);

} // namespace kvl
