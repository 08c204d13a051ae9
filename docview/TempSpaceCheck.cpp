/*
 * Estimates how many megabytes a project's temporary files take and asks the user when the
 * temporary folder seems too full. The estimate adds a multiple of the working images' bytes to
 * the memory figure of a blender that is set up like the render but asked for nothing else.
 * checkTempSpace compares this with the folder's free space and turns the user's answer into going
 * on or stopping.
 */
#include "docview/TempSpaceCheck.h"

#include "blend/BlenderOptions.h"
#include "blend/RenderImageSource.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "render/RenderImage.h"
#include "singlerow/DiskBlendingSR.h"
#include "singlerow/PanoramaSingleRow.h"
#include "widgets/PlainMessageBox.h"

#include <QMessageBox>
#include <QObject>

#include <clocale>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

using namespace kvl;

namespace {

// Longest warning text, characters.
constexpr size_t kMaxWarningChars = 1024;
// The render to files blends a strip of this share of the content width.
constexpr int kBlendStripPercent = 60;

// The blender settings of the single-row render to files.
ZTRenderer::BlenderOptions renderToFilesOptions()
{
    ZTRenderer::BlenderOptions o;
    o.optimizeSeams = false;
    o.multiImagePass = true;
    o.maxImagesPerPass = 10000;
    o.reserved1 = 8192;
    o.reserved2 = false;
    o.inpaintMethod = inpaintFillColor;
    for (uint16_t& c : o.fillColor) c = 0;
    o.reserved3 = 20;
    o.overlapMode = false;
    o.reserved4 = false;
    o.inpaintInStripes = true;
    o.inpaintStripeRows = 64;
    o.reserved5 = true;
    o.reserved6 = true;
    return o;
}

// Stands in for the pass projection: the estimate projects nothing.
class NoProjection : public ZTRenderer::PassProjector {
public:
    bool projectPass(std::vector<RenderImage>&, ZTRenderer::StreamImage&, _trect&) override { return false; }
};

} // namespace

int64_t tempSpaceNeededMB(PanoramaProject* project)
{
    PanoramaBase* p = project ? project->document : nullptr;
    if (!p) return 0;
    int64_t s = 0;
    // Images without a working image add nothing. The first factor is widened so that the whole
    // product is computed in 64 bits.
    for (InputImage* image : p->images)
        if (PanoImage* w = image->workImage) s += int64_t(w->width) * w->height * w->bytesPerPixel;

    int64_t m = 0;
    {
        std::vector<RenderImage> list;
        RenderImage::getRenderImages(p->images, list, inputWork, false, false, ipNearest, nullptr);
        // The size is brought up to date before it is read, as the section and the strip width
        // below are built from it.
        p->SizeUpdate();
        const int w = p->width, h = p->height;
        _tFOVSection section;
        tTransformType type = kTransformFlat;
        // A document is flat and its section is in pixels, from 0 to its width and height. Other
        // types bring their own section, and without options they count as cylindrical.
        if (p->type == panoDocument) {
            section = {0.0, double(p->width), 0.0, double(p->height)};
        } else {
            // Every window's panorama is a single-row document (see ProjectRecord).
            section = static_cast<singlerow::PanoramaSingleRow*>(p)->section;
            type = p->options && p->options->config.spherical ? kTransformSpherical : kTransformCylindrical;
        }
        ZTRenderer::BlenderOptions options = renderToFilesOptions();
        singlerow::DiskBlendingSR blender(section, type, w * kBlendStripPercent / 100, h, false, options);
        NoProjection projector;
        ZTRenderer::RenderImageSource source(list, type, projector);
        m = blender.memoryNeeded(source.firstImageScale());
    } // the render-image list goes before the question
    // The images count 3.6 times, in integer steps, and the shift turns bytes into megabytes. Ten
    // images of 4000 x 3000 with 4 bytes per pixel give s = 480,000,000, so the sum is
    // 1,728,000,000 plus m, or 1647 MB when m is 0.
    return (3 * s + (6 * s) / 10 + m) >> 20;
}

bool checkTempSpace(QWidget* parent, PanoramaProject* project, FreeSpaceQuery freeSpace)
{
    if (!project || !project->document) return true;
    const int64_t needed = tempSpaceNeededMB(project);
    const std::wstring folder = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"/";
    const int64_t bytes = freeSpace ? freeSpace(folder) : -1;
    // A file system that does not answer is no reason to stop a stitch.
    if (bytes < 0) return true;
    const int64_t free = bytes >> 20;
    if (int32_t(free) > int32_t(needed)) return true;

    // The question names the folder by its first character in upper case, so a path starting with
    // c shows C; an empty path shows a slash.
    wchar_t drive[2] = {folder.empty() ? L'/' : wchar_t(folder[0] & 0xFF), 0};
    if (drive[0] >= L'a' && drive[0] <= L'z') drive[0] = wchar_t(drive[0] - L'a' + L'A');
    const std::wstring format =
        QObject::tr("Auf Laufwerk %ls: ist möglicherweise nicht ausreichend Speicherplatz zum Zwischenspeichern von "
                    "Panoramadaten verfügbar.\nEs werden ungefähr %d MB benötigt, %d MB stehen zur Verfügung.\n"
                    "Möchten Sie ein temporäres Verzeichnis auf einem anderen Laufwerk zum Zwischenspeichern von "
                    "Daten einstellen?")
            .toStdWString();
    std::wstring text(kMaxWarningChars, L'\0');
    // The name is copied because a later setlocale call may overwrite the returned string. It is
    // needed to put the setting back, which holds for the whole process and not just for this
    // text.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr) ? std::setlocale(LC_CTYPE, nullptr) : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const int n = std::swprintf(&text[0], kMaxWarningChars, format.c_str(), drive, int(needed), int(free));
    std::setlocale(LC_CTYPE, saved.c_str());
    // A negative count means that formatting failed, for example because the text was too long;
    // then whatever stands before the first null is kept.
    text.resize(n < 0 ? std::wcslen(text.c_str()) : size_t(n));
    const auto answer = PlainMessageBox::warning(parent, QObject::tr("Unzureichender Speicherplatz"),
                                             QString::fromStdWString(text), QMessageBox::Yes | QMessageBox::No,
                                             QMessageBox::Yes);
    return answer != QMessageBox::Yes;
}
