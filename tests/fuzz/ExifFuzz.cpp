// Feeds arbitrary bytes to the raw EXIF block parser: once as a buffer whose
// own length field may lie about its size, once as a loader block that the
// tag store owns and stamps.
#include "core/HostInterface.h"
#include "imageio/ExifInfo.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(data, data + size); // exactly sized: overruns show
    kvl::ExifInfo::stampSoftwareName(block.data(), block.size());

    if (size >= 2) {
        const size_t declared = size_t(data[0]) << 8 | data[1];
        // A loader hands over the segment it read, which always holds at
        // least its own 2-byte length field, whatever that field says.
        const size_t allocated = declared < 2 ? 2 : declared;
        if (allocated <= size) {
            kvl::ExifInfo exif;
            exif.rawExif = kvl::palloc(int32_t(allocated));
            std::memcpy(exif.rawExif, data, allocated);
            exif.adjustSoftwareName();
        }
    }
    return 0;
}
