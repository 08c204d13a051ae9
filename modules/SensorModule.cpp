// sensorfmt.ifm: the camera-RAW entry. Only the entry function is exported.
#include "modules/common/FormatEntry.h"
#include "modules/raw/RawFormat.h"

namespace kvl::io {
namespace {

// Offers reading only: every function slot after readRaw is null. The extension list stands twice,
// as the label and as the pattern behind the bar, so a new extension has to be added in both
// places.
const FormatDescription kRaw = {
    "RAW Camera File",
    "RAW (*.dng;*.cr2;*.cr3;*.crw;*.nef;*.nrw;*.arw;*.srf;*.sr2;*.orf;*.rw2;*.raf;*.pef;*.srw;*.3fr;*.erf;*.kdc;"
    "*.mrw;*.mef;*.mos;*.raw;*.rwl;*.x3f;*.iiq)|*.dng;*.cr2;*.cr3;*.crw;*.nef;*.nrw;*.arw;*.srf;*.sr2;*.orf;*.rw2;"
    "*.raf;*.pef;*.srw;*.3fr;*.erf;*.kdc;*.mrw;*.mef;*.mos;*.raw;*.rwl;*.x3f;*.iiq",
    true, false, true, true,
    readRaw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace
} // namespace kvl::io

KVL_IO_EXPORT int32_t IOEntry(int32_t c, void* b, void* r) { return kvl::io::dispatch(kvl::io::kRaw, c, b, r); }
