// Feeds arbitrary bytes to the XMP reading of photos and imported panoramas:
// as a file, through the format modules' XMP query (its length picks the
// extension, so the JPEG, PNG, TIFF and Photoshop readers each come first in
// turn, and any image is a seed as it stands), and as a packet of its own.
// Each packet's imported-panorama properties are read; complete ones must
// hold numbers in their ranges and a pan range that runs forwards, and are
// then applied to an imported panorama of a 2:1 or 3:1 picture as the
// import does. When that set-up needs no dialog, the panorama's field of
// view must be a real one. The panorama pose another program may have
// stored, which the horizon panel offers, must be numbers where found.
// Seeds: tests/data/formats and any saved panorama.
#include "StitchedRowFuzzSetup.h"
#include "align/XmpParse.h"
#include "app/ImportedPanoProperties.h"
#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace kvl;

const char* const kExtensions[] = {".jpg", ".png", ".tif", ".psd"};
// The packet a module hands over is bounded far below this; larger files
// only take longer to skip through.
constexpr size_t kMaxInputBytes = 1 << 20;

bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

void check(const std::string& packet, bool wide)
{
    double pose[3] = {0, 0, 0};
    XmpParse::getGPanoPose(packet, pose[0], pose[1], pose[2]);
    for (const double v : pose)
        if (!std::isfinite(v))
            std::abort();

    const ImportedPanoProperties props = readImportedPanoProperties(packet);
    if (!props.complete)
        return;
    if (!within(props.minPan, 0, 360) || !within(props.maxPan, 0, 360) || !within(props.minTilt, -90, 90) ||
        !within(props.maxTilt, -90, 90) || props.maxPan <= props.minPan)
        std::abort();

    PanoramaProject project;
    project.options.initConfig();
    auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"");
    project.document = doc;
    const int w = wide ? 300 : 200, h = 100;
    auto* in = new InputImage();
    in->workImage = new PanoImage(w, h, pxBGRA8);
    doc->images.push_back(in);
    doc->width = w;
    doc->height = h;
    if (!applyImportedPanoProperties(*doc, props))
        return; // the dialog asks
    const double hfov = doc->section.panRight - doc->section.panLeft;
    if (!within(hfov, 1e-9, 360) || !within(doc->importedFov, 1e-9, 360) || !std::isfinite(doc->importedHorizon) ||
        !within(doc->section.tiltTop, -90, 90) || !within(doc->section.tiltBottom, -90, 90))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzrow::startStitchEngine(argc, argv);
    Formats = fuzzrow::formats;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, size % 2 == 0);

    const std::string path =
        fuzzrow::photoFolder + "input" + kExtensions[size % (sizeof kExtensions / sizeof *kExtensions)];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size))
        std::abort();
    std::fclose(f);
    const std::string packet = Formats->readXMPData(Utf8ToWString(path).c_str());
    std::remove(path.c_str());
    if (packet.size() > size_t(kFormatXmpCapacity))
        std::abort();
    check(packet, size % 2 != 0);
    return 0;
}
