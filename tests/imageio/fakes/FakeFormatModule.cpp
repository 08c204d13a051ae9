// A format module for registry tests: names and capabilities chosen to hit
// the registry's edge cases (a name that only begins with a well-known one,
// an entry that neither loads nor saves, a name offered twice, a gap in the
// numbered entry names). It never touches a file.
#include "imageio/FormatRecord.h"

#include <cstdint>

namespace {

struct Fake {
    const char* name;
    bool canLoad, canSave;
};

int32_t answer(const Fake& f, int32_t command, void* block, void* result)
{
    auto* r = static_cast<kvl::_FormatRecord*>(block);
    auto* slot = static_cast<uint64_t*>(result);
    switch (command) {
    case kvl::fcFilterText:
    case kvl::fcFormatName:
        *slot = uint64_t(uintptr_t(command == kvl::fcFormatName ? f.name : "Fake (*.fake)|*.fake"));
        break;
    case kvl::fcCapabilities:
        if (r)
            r->canLoad = f.canLoad, r->canSave = f.canSave, r->threadSafeLoad = 0;
        break;
    default:
        break;
    }
    return 0;
}

const Fake kFakes[] = {
    {"BigTIFF Extended", true, true},
    {"Tagged Image File Format (TIFF)", false, false},
    {"Tagged Image File Format (TIFF)", true, false},
    {"BigTIFF", true, true},
    {"Portable Network Graphics (PNG)", true, true},
    {"Adobe Photoshop", true, true},
    {"JPEG Image", true, true},
    {"RAW Camera File", true, false}, // behind a gap: never registered
};

} // namespace

#define FAKE_ENTRY(symbol, index)                                                                  \
    extern "C" __attribute__((visibility("default"))) int32_t symbol(int32_t c, void* b, void* r) \
    {                                                                                              \
        return answer(kFakes[index], c, b, r);                                                     \
    }

FAKE_ENTRY(IOEntry, 0)
FAKE_ENTRY(IOEntry2, 1)
FAKE_ENTRY(IOEntry3, 2)
FAKE_ENTRY(IOEntry4, 3)
FAKE_ENTRY(IOEntry5, 4)
FAKE_ENTRY(IOEntry6, 5)
FAKE_ENTRY(IOEntry7, 6)
FAKE_ENTRY(IOEntry9, 7)
