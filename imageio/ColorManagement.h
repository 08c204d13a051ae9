// Colour management of one panorama project: its working profile (the ICC
// profile of the first photo, sRGB when it has none), the conversion of every
// further photo into it, the display transform of the views and the
// working -> sRGB transform of the web export. All transforms run on 8-bit
// (16-bit for 16-bit photos) BGRA lines with the perceptual intent, over whole
// images in parallel on the worker pool. Profiles that cannot be used fall
// back silently: nothing is converted, nothing is reported.
//
// Threads: the apply operations may run on any thread and only read the
// object; setMemoryInputProfile and initTransform replace the transforms and
// must not overlap each other. The transforms are atomic, so a thread that
// reads one while the loading photos replace it gets the old or the new one.
// A transform they replace stays valid until the object is destroyed (or
// dropRetiredTransforms is called), so that an apply operation under way (a
// view painting while the photos load) finishes on it. startUp and shutDown
// run once, on the GUI thread, before the first and after the last
// transform.
#pragma once

#include "imageio/ColorProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QImage;
class QSettings;
class QString;

namespace kvl {

class tbaseImageData;
class BaseImage;

// Largest display profile that is taken (larger answers are ignored).
constexpr size_t kMaxDisplayProfileBytes = 999999;

// What one parallel line loop transforms. Lines come either from a QImage
// (scan lines) or from a destination reached through its line callbacks.
struct LineTransformJob {
    QImage* image = nullptr;
    void* destination = nullptr;
    uint8_t* (*getLine)(void* destination, int y) = nullptr;
    void (*unlockLine)(void* destination, int y) = nullptr;
    uint8_t* imageBits = nullptr;  // first scan line of image
    int64_t imageBytesPerLine = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cmsHTRANSFORM transform = nullptr;
};

// The parallel-loop body: transforms columns x0..x1-1 of one line in place.
void mt_display_transform_interleaved(int line, void* job);

class ColorManagement {
public:
    std::atomic<cmsHTRANSFORM> displayTransform{nullptr};          // working -> monitor
    std::atomic<cmsHTRANSFORM> defaultToWorkingTransform{nullptr}; // sRGB -> working
    std::atomic<cmsHTRANSFORM> workingToDefaultTransform{nullptr}; // working -> sRGB (web tiles)
    cmsHPROFILE workingProfile = nullptr;
    cmsHPROFILE monitorProfile = nullptr;
    cmsHPROFILE defaultProfile = nullptr;
    uint8_t* workingProfileData = nullptr; // array new; embedded in saved panoramas
    int32_t workingProfileSize = 0;

    static bool cmsEnabled;
    static bool displayTransformEnabled;
    static cmsHPROFILE hMonitorProfile;
    static std::wstring monitorProfileDescription;

    ColorManagement();
    ~ColorManagement();
    ColorManagement(const ColorManagement&) = delete;
    ColorManagement& operator=(const ColorManagement&) = delete;

    // Start-up of the process: opens the main display's profile as the
    // monitor profile and registers the whole-line evaluators with the
    // colour library. shutDown closes the profile again.
    static void startUp();
    // Registers the whole-line evaluators (LineEvaluatorPlugin.h) with the
    // process-wide colour context, once per process whoever calls it. Every
    // binary that makes colour transforms calls it at start-up, before its
    // first transform: a transform made earlier keeps the library's
    // per-pixel path for its whole life. Returns whether they are registered.
    static bool installLineEvaluators();
    static void shutDown();
    // Takes display profile bytes (1 .. kMaxDisplayProfileBytes long) as the
    // monitor profile; the description is "keines (sRGB)" (translated) unless
    // the bytes open. Returns whether a monitor profile is now set. Replaces
    // the previous monitor profile, so it runs only while no project exists.
    static bool openMonitorProfile(const uint8_t* data, size_t size);

    // The switches of the preferences, section "ColorManagement".
    static void readSettings(QSettings& settings);
    static void writeSettings(QSettings& settings);

    // Rebuilds the three transforms from the current profiles.
    void initTransform();
    // Sets the working profile from ICC bytes (a photo's embedded profile).
    // Bytes that do not open as an RGB profile are not kept: the working
    // profile is then sRGB without bytes, so nothing false is embedded later.
    void setMemoryInputProfile(const uint8_t* data, int size);
    // Deletes the transforms replaced so far. Only for an owner that applies
    // them on one thread and so knows that none is in use (a dialog that
    // develops preview after preview).
    void dropRetiredTransforms();

    // The profile's description in the system language ("keines (sRGB)",
    // translated, for a null profile). The type is not used.
    static std::wstring getProfileInfo(void* profile, cmsInfoType type);
    // The same for a given locale name such as "de_DE".
    static std::wstring getProfileInfo(void* profile, cmsInfoType type, const QString& localeName);
    // Language and country codes asked for a locale name ("en"/"US" fallbacks).
    static std::pair<std::string, std::string> profileLocale(const QString& localeName);

    // Transforms a rectangle of a 32-bit BGRA QImage in place (x1, y1
    // exclusive; clamped to the image). Needs cmsEnabled and
    // displayTransformEnabled.
    static void applyDisplayTransform(void* transform, QImage* image, int x0, int y0, int x1, int y1,
                                      bool parallel);

    // Applies displayTransform in place to a rectangle of a destination with
    // 4 bytes per pixel, always in parallel. Destination is any line store with
    // bpp(), width(), height(), getLine(y, readOnly) and unlockLine(y).
    template <class Destination>
    void applyDisplayTransform(Destination* dest, int width, int height, int x0, int y0, int x1, int y1,
                               bool parallel);

    // Applies a transform in place to a rectangle of a destination in parallel.
    template <class Destination>
    static void applyTransform(cmsHTRANSFORM transform, Destination* dest, int width, int height, int x0,
                               int y0, int x1, int y1, int bytesPerPixel);

    // Converts an 8- or 16-bit BGRA image from its embedded profile (sRGB when
    // it has none) into cm's working profile. The profile bytes are released
    // only when the pixels were converted; otherwise they stay, still
    // describing the pixels.
    static void applyColorProfile(ColorProfile& profile, tbaseImageData* image, ColorManagement* cm);
    // The same for an image that carries its profile itself.
    static void applyColorProfile(BaseImage* image, ColorManagement* cm);
    // The transform applyColorProfile would convert pixels of that type and
    // profile with, for a caller that converts them line by line as they
    // are read (cmsDoTransform in place, whole lines); null where it would
    // leave them as they are. The caller deletes it.
    static cmsHTRANSFORM conversionFor(const uint8_t* data, int32_t size, int32_t bytesPerPixel,
                                       int32_t pixelType, ColorManagement* cm);

private:
    // Transforms replaced while the project is open, deleted with it or by
    // dropRetiredTransforms.
    std::vector<cmsHTRANSFORM> retired;
    void deleteTransforms();
    void replaceTransform(std::atomic<cmsHTRANSFORM>& slot, cmsHTRANSFORM fresh);
    // True when the pixels were converted.
    static bool convertImage(const uint8_t* data, int32_t size, tbaseImageData* image, ColorManagement* cm);
    static void runLines(LineTransformJob& job, bool parallel);
};

template <class Destination>
void ColorManagement::applyTransform(cmsHTRANSFORM transform, Destination* dest, int width, int height,
                                     int x0, int y0, int x1, int y1, int bytesPerPixel)
{
    if (!transform || !dest || dest->bpp() != bytesPerPixel) return;
    // The caller's size never reaches past the destination's own lines.
    width = std::min(width, dest->width());
    height = std::min(height, dest->height());
    LineTransformJob job;
    job.destination = dest;
    job.getLine = [](void* d, int y) { return reinterpret_cast<uint8_t*>(static_cast<Destination*>(d)->getLine(y, false)); };
    job.unlockLine = [](void* d, int y) { static_cast<Destination*>(d)->unlockLine(y); };
    job.width = width;
    job.height = height;
    job.bytesPerPixel = bytesPerPixel;
    job.x0 = std::clamp(x0, 0, std::max(width, 0));
    job.x1 = std::clamp(x1, 0, std::max(width, 0));
    job.y0 = std::clamp(y0, 0, std::max(height, 0));
    job.y1 = std::clamp(y1, 0, std::max(height, 0));
    job.transform = transform;
    runLines(job, true);
}

template <class Destination>
void ColorManagement::applyDisplayTransform(Destination* dest, int width, int height, int x0, int y0, int x1,
                                            int y1, bool)
{
    const cmsHTRANSFORM transform = displayTransform.load();
    if (!cmsEnabled || !displayTransformEnabled || !transform || !dest || dest->bpp() != 4) return;
    applyTransform(transform, dest, width, height, x0, y0, x1, y1, 4);
}

} // namespace kvl
