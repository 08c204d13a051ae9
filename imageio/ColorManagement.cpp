#include "imageio/ColorManagement.h"

#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/LineEvaluatorPlugin.h"
#include "core/PathUtils.h"
#include "platform/DisplayProfile.h"

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QSettings>
#include <QStringList>

#include <cstring>
#include <vector>

namespace kvl {

bool ColorManagement::cmsEnabled = true;
bool ColorManagement::displayTransformEnabled = true;
cmsHPROFILE ColorManagement::hMonitorProfile = nullptr;
std::wstring ColorManagement::monitorProfileDescription;

namespace {

const char* const kSettingCmsEnabled = "ColorManagement/cmsEnabled";
const char* const kSettingDisplayEnabled = "ColorManagement/displayCMSEnabled";

std::wstring noProfileText()
{
    return fromQString(QCoreApplication::translate("QObject", "keines (sRGB)"));
}

cmsHTRANSFORM createBGRA8(cmsHPROFILE from, cmsHPROFILE to)
{
    if (!from || !to) return nullptr;
    return cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
}

// The rows of an in-memory image as a line destination for applyTransform.
class ImageLines {
public:
    explicit ImageLines(tbaseImageData* image) : image_(image) {}
    int bpp() const { return image_->bytesPerPixel; }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    uint8_t* getLine(int y, bool) const { return image_->rows[y]; }
    void unlockLine(int) const {}

private:
    tbaseImageData* image_;
};

} // namespace

void mt_display_transform_interleaved(int line, void* context)
{
    auto* job = static_cast<LineTransformJob*>(context);
    int n = job->x1 - job->x0;
    if (n <= 0 || line < 0 || line >= job->height) return;
    uint8_t* row = nullptr;
    if (job->image)
        row = job->imageBits + int64_t(line) * job->imageBytesPerLine;
    else if (job->getLine)
        row = job->getLine(job->destination, line);
    if (row) {
        uint8_t* start = row + size_t(job->x0) * size_t(job->bytesPerPixel);
        cmsDoTransform(job->transform, start, start, cmsUInt32Number(n));
    }
    if (!job->image && job->unlockLine) job->unlockLine(job->destination, line);
}

ColorManagement::ColorManagement()
{
    monitorProfile = hMonitorProfile ? hMonitorProfile : cmsCreate_sRGBProfile();
    defaultProfile = cmsCreate_sRGBProfile();
    initTransform();
}

ColorManagement::~ColorManagement()
{
    deleteTransforms();
    if (workingProfile) cmsCloseProfile(workingProfile);
    if (monitorProfile && monitorProfile != hMonitorProfile) cmsCloseProfile(monitorProfile);
    if (defaultProfile) cmsCloseProfile(defaultProfile);
    delete[] workingProfileData;
}

void ColorManagement::startUp()
{
    std::vector<uint8_t> display = platform::mainDisplayIccProfile(kMaxDisplayProfileBytes);
    openMonitorProfile(display.data(), display.size());
    installLineEvaluators();
}

bool ColorManagement::installLineEvaluators()
{
    // The library keeps a registered plug-in for the life of the context; a
    // second registration would chain the same factory twice.
    static const bool registered = registerLineEvaluators(nullptr);
    return registered;
}

void ColorManagement::shutDown()
{
    if (hMonitorProfile) cmsCloseProfile(hMonitorProfile);
    hMonitorProfile = nullptr;
}

bool ColorManagement::openMonitorProfile(const uint8_t* data, size_t size)
{
    monitorProfileDescription = noProfileText();
    shutDown();
    if (!data || size < 1 || size > kMaxDisplayProfileBytes) return false;
    hMonitorProfile = cmsOpenProfileFromMem(data, cmsUInt32Number(size));
    if (!hMonitorProfile) return false;
    monitorProfileDescription = getProfileInfo(hMonitorProfile, cmsInfoDescription);
    return true;
}

void ColorManagement::readSettings(QSettings& settings)
{
    cmsEnabled = settings.value(kSettingCmsEnabled, true).toBool();
    displayTransformEnabled = settings.value(kSettingDisplayEnabled, 1).toInt() != 0;
}

void ColorManagement::writeSettings(QSettings& settings)
{
    settings.setValue(kSettingCmsEnabled, cmsEnabled);
    settings.setValue(kSettingDisplayEnabled, displayTransformEnabled ? 1 : 0);
}

void ColorManagement::deleteTransforms()
{
    for (auto* t : {&displayTransform, &defaultToWorkingTransform, &workingToDefaultTransform})
        if (cmsHTRANSFORM old = t->exchange(nullptr)) cmsDeleteTransform(old);
    dropRetiredTransforms();
}

void ColorManagement::dropRetiredTransforms()
{
    for (cmsHTRANSFORM t : retired) cmsDeleteTransform(t);
    retired.clear();
}

// A view paints through the display transform while the photos of its
// project load on the workers, and loading the first photo replaces the
// transforms with ones for that photo's profile. Deleted at once, the one a
// paint is still running through would be freed under it; kept until the
// project closes, the paint finishes on it and the next one takes the new
// transform. Each is replaced in one store, never through none. A project
// replaces its transforms a few times at most; an owner that paints on one
// thread may drop the kept ones sooner (dropRetiredTransforms).
void ColorManagement::replaceTransform(std::atomic<cmsHTRANSFORM>& slot, cmsHTRANSFORM fresh)
{
    // One writer: the old transform is kept before the new one is seen.
    if (cmsHTRANSFORM old = slot.load()) retired.push_back(old);
    slot.store(fresh);
}

void ColorManagement::initTransform()
{
    replaceTransform(displayTransform, createBGRA8(workingProfile, monitorProfile));
    replaceTransform(defaultToWorkingTransform, createBGRA8(defaultProfile, workingProfile));
    replaceTransform(workingToDefaultTransform, createBGRA8(workingProfile, defaultProfile));
}

void ColorManagement::setMemoryInputProfile(const uint8_t* data, int size)
{
    if (workingProfile) cmsCloseProfile(workingProfile);
    workingProfile = nullptr;
    delete[] workingProfileData;
    workingProfileData = nullptr;
    workingProfileSize = 0;

    if (data && size >= 1) {
        cmsHPROFILE opened = cmsOpenProfileFromMem(data, cmsUInt32Number(size));
        // Only bytes that describe an RGB space can be a working space; any
        // other bytes would later be embedded in files they do not describe.
        if (opened && cmsGetColorSpace(opened) == cmsSigRgbData) {
            workingProfile = opened;
            workingProfileData = new uint8_t[size_t(size)];
            std::memcpy(workingProfileData, data, size_t(size));
            workingProfileSize = size;
        } else if (opened) {
            cmsCloseProfile(opened);
        }
    }
    if (!workingProfile) workingProfile = cmsCreate_sRGBProfile();
    initTransform();
}

std::pair<std::string, std::string> ColorManagement::profileLocale(const QString& localeName)
{
    std::string language = "en", country = "US";
    const QStringList parts = localeName.split(QLatin1Char('_'));
    if (parts.size() == 2) {
        if (parts[0].size() == 2) language = parts[0].toStdString();
        if (parts[1].size() == 2) country = parts[1].toStdString();
    }
    return {language, country};
}

std::wstring ColorManagement::getProfileInfo(void* profile, cmsInfoType type)
{
    return getProfileInfo(profile, type, QLocale::system().name());
}

std::wstring ColorManagement::getProfileInfo(void* profile, cmsInfoType, const QString& localeName)
{
    if (!profile) return noProfileText();
    const auto codes = profileLocale(localeName);
    const char* language = codes.first.c_str();
    const char* country = codes.second.c_str();
    cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, language, country, nullptr, 0);
    if (bytes == 0) return std::wstring();
    // Four zero bytes beyond what the library asks for keep the text terminated.
    std::vector<wchar_t> buffer((bytes + 4 + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
    if (cmsGetProfileInfo(profile, cmsInfoDescription, language, country, buffer.data(), bytes) == 0)
        return std::wstring();
    return std::wstring(buffer.data());
}

void ColorManagement::runLines(LineTransformJob& job, bool parallel)
{
    if (job.x1 <= job.x0 || job.y1 <= job.y0 || !job.transform) return;
    if (parallel) {
        ComputeParallel::forInterleaved(job.y0, job.y1, ThreadPool::pool.threadCount(),
                                        mt_display_transform_interleaved, &job, ProgressFn());
    } else {
        for (int y = job.y0; y < job.y1; ++y) mt_display_transform_interleaved(y, &job);
    }
}

void ColorManagement::applyDisplayTransform(void* transform, QImage* image, int x0, int y0, int x1, int y1,
                                            bool parallel)
{
    if (!cmsEnabled || !displayTransformEnabled || !transform) return;
    // Only 32-bit images hold the 4-byte pixels the transforms expect.
    if (!image || image->isNull() || image->depth() != 32) return;
    LineTransformJob job;
    job.image = image;
    job.width = image->width();
    job.height = image->height();
    job.bytesPerPixel = 4;
    job.x0 = std::clamp(x0, 0, job.width);
    job.x1 = std::clamp(x1, 0, job.width);
    job.y0 = std::clamp(y0, 0, job.height);
    job.y1 = std::clamp(y1, 0, job.height);
    job.transform = transform;
    if (job.x1 <= job.x0 || job.y1 <= job.y0) return;
    // Detach once here; the workers then only compute line addresses.
    job.imageBits = image->bits();
    job.imageBytesPerLine = image->bytesPerLine();
    runLines(job, parallel);
}

cmsHTRANSFORM ColorManagement::conversionFor(const uint8_t* data, int32_t size, int32_t bytesPerPixel,
                                             int32_t pixelType, ColorManagement* cm)
{
    if (!cm || !cmsEnabled) return nullptr;
    const bool hasProfile = data && size >= 1;
    if (!hasProfile) {
        // An image without a profile is sRGB; only a working space that came
        // from a photo's bytes differs from it.
        if (!cm->workingProfileData) return nullptr;
    } else if (cm->workingProfileData && cm->workingProfileSize == size &&
               std::memcmp(cm->workingProfileData, data, size_t(size)) == 0) {
        return nullptr;
    }
    if (!cm->workingProfile) return nullptr;

    cmsUInt32Number format;
    if (bytesPerPixel == 8 && pixelType == pxBGRA16)
        format = TYPE_BGRA_16;
    else if (bytesPerPixel == 4 && pixelType == pxBGRA8)
        format = TYPE_BGRA_8;
    else
        return nullptr;

    cmsHPROFILE source = hasProfile ? cmsOpenProfileFromMem(data, cmsUInt32Number(size)) : cm->defaultProfile;
    if (!source) return nullptr;
    cmsHTRANSFORM transform = cmsCreateTransform(source, format, cm->workingProfile, format, INTENT_PERCEPTUAL, 0);
    if (hasProfile) cmsCloseProfile(source);
    return transform;
}

bool ColorManagement::convertImage(const uint8_t* data, int32_t size, tbaseImageData* image, ColorManagement* cm)
{
    if (!cm || !image || !image->hasMemory() || !image->rows || image->width < 1 || image->height < 1)
        return false;
    cmsHTRANSFORM transform = conversionFor(data, size, image->bytesPerPixel, image->pixelType, cm);
    if (!transform) return false;

    ImageLines lines(image);
    applyTransform(transform, &lines, image->width, image->height, 0, 0, image->width, image->height,
                   image->bytesPerPixel);
    cmsDeleteTransform(transform);
    return true;
}

void ColorManagement::applyColorProfile(ColorProfile& profile, tbaseImageData* image, ColorManagement* cm)
{
    if (!cm || !cmsEnabled) return;
    if (convertImage(profile.data, profile.size, image, cm)) profile.clear();
}

void ColorManagement::applyColorProfile(BaseImage* image, ColorManagement* cm)
{
    if (!cm || !cmsEnabled || !image) return;
    if (convertImage(image->iccProfile, image->iccProfileSize, image, cm)) image->setProfile(nullptr, 0);
}

} // namespace kvl
