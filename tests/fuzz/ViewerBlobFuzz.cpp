// Feeds arbitrary bytes to the web-export library's two restore commands (6
// settings blob, 7 field-of-view blob) through its entry point, as the
// application hands over what a project file held. The bytes are exactly
// sized and the blob's length field is kept within them, as the project
// reader guarantees. A restored blob must hold only numbers the settings
// panel offers, and must write out and read back to the same bytes. Seeds, one blob of each stored version, come from the blob
// test: ZENTREL_VIEWER_BLOB_SEEDS=<folder> webexport_SettingsBlobTest
#include "PanelRanges.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerSettings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    if (length < 0 || size_t(length) > size) {
        length = int32_t(size);
        std::memcpy(bytes.data(), &length, 4);
    }
    bytes.resize(size_t(length) < 8 ? 8 : size_t(length));

    kvl::_PAQTVRRecord record{};
    record.panEnd = 360.0;
    record.tiltMin = -90.0;
    record.tiltMax = 90.0;
    uint8_t* blob = bytes.data();
    int64_t slot = 0;
    std::memcpy(&slot, &blob, sizeof(blob));
    export_applet(kvl::kExportSetConfig, &record, &slot);
    export_applet(kvl::kExportSetFov, &record, &slot);

    if (kvl::Settings::configFromProject) {
        if (!fuzzpanel::inPanelRanges(kvl::Settings::aconfig)) std::abort();
        uint8_t* out = nullptr;
        export_applet(kvl::kExportGetConfig, &record, &out);
        int32_t outLength = 0;
        std::memcpy(&outLength, out, 4);
        std::vector<uint8_t> first(out, out + outLength);
        export_applet(kvl::kExportFreeConfig, &record, &out);
        uint8_t* again = first.data();
        std::memcpy(&slot, &again, sizeof(again));
        export_applet(kvl::kExportSetConfig, &record, &slot);
        export_applet(kvl::kExportGetConfig, &record, &out);
        if (!kvl::Settings::configFromProject || std::memcmp(out, first.data(), first.size()) != 0) std::abort();
        export_applet(kvl::kExportFreeConfig, &record, &out);
    }
    return 0;
}
