/*
 * Ownership, view conversion, scaling and loading of the overlay layers. A list deletes the
 * records its entries point to, so copying a list clones them, while getImageListCopy hands out
 * borrowed pointers. viewYOf and latitudeOf translate between latitudes and view heights, and
 * spherical2D records which mapping the stored heights use. A layer written by storedLayers comes
 * back through restoreLayer, which reloads the picture from its path and then puts the stored
 * placement back.
 */
#include "project/LayerImages.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "imageio/ColorProfile.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace kvl {

namespace {

constexpr double kPi = 3.141592653589793;
// Longest error text handed to the host.
constexpr int kMaxMessageChars = 1024;
const char* const kTrContext = "kvl::LayerImages";

void loadErrorBox(const std::wstring& path)
{
    QString text = QCoreApplication::translate(kTrContext, "Fehler beim Laden als Bild von %ls!");
    const int at = text.indexOf(QStringLiteral("%ls"));
    // The path is inserted by hand because translate does not fill in %ls; a translation lacking
    // the placeholder is shown without the path.
    if (at >= 0)
        text.replace(at, 3, toQString(path));
    const std::wstring message = fromQString(text.left(kMaxMessageChars));
    const std::wstring caption = fromQString(QCoreApplication::translate(kTrContext, "Fehler"));
    if (panoInterface.messageBoxError)
        panoInterface.messageBoxError(message.c_str(), caption.c_str());
}

// Keeps the tangent in viewYOf finite and of moderate size near the poles.
double clampLatitude(double phi) { return std::clamp(phi, -LayerImages::kMaxLatitude, LayerImages::kMaxLatitude); }

// A 3D layer's field of view stays within these (degrees).
constexpr double kMinLayerFov = 0.1;
constexpr double kMaxLayerFov = 165.0;
// Below this a distance in view fractions counts as none.
constexpr double kMinDragDistance = 1e-5;

} // namespace

LayerImages::LayerImages(const LayerImages* source)
{
    if (!source)
        return;
    spherical2D = source->spherical2D;
    selected = -1;
    layers.reserve(source->layers.size());
    try {
        for (const _LayerImage& l : source->layers) {
            _LayerImage copy = l;
            // Cleared before the entry joins the list: if cloning throws, the cleanup below must
            // not delete the source's record.
            copy.image = nullptr;
            layers.push_back(copy);
            if (l.image)
                layers.back().image = new InputImage(l.image);
        }
    } catch (...) {
        // The destructor is not run for a half-built list, so the clones made so far are freed
        // here.
        for (_LayerImage& l : layers)
            delete l.image;
        throw;
    }
}

LayerImages::~LayerImages()
{
    for (_LayerImage& l : layers)
        delete l.image;
}

void LayerImages::getImageListCopy(std::vector<_LayerImage>* out) const
{
    // The entries in out point to records this list still owns: the caller must not delete them or
    // use them after the list is gone.
    if (!out)
        return;
    out->clear();
    out->insert(out->end(), layers.begin(), layers.end());
}

double LayerImages::viewYOf(double latitude, bool spherical)
{
    // Both mappings put the horizon at 0.5 and run downwards. At 70 degrees up the spherical one
    // gives 0.5 - 70/180 = 0.11, the cylindrical one 0.
    return spherical ? 0.5 - latitude / kPi : 0.5 - kCylindricalScale * std::tan(latitude);
}

double LayerImages::latitudeOf(double viewY, bool spherical)
{
    return spherical ? (0.5 - viewY) * kPi : std::atan((viewY - 0.5) / -kCylindricalScale);
}

void LayerImages::setSpherical2D(bool spherical)
{
    if (spherical == spherical2D)
        return;
    for (_LayerImage& l : layers) {
        if (!l.image || l.is3D)
            continue;
        if (l.viewX < 0.0)
            l.viewX += 1.0;
        // Read with the old mapping, written with the new one, so the flag may change only after
        // the loop. A spherical 0.25 is 45 degrees and becomes about 0.318. The limit below loses
        // information: 80 degrees ends at 0 and converts back as 70.
        const double phi = clampLatitude(latitudeOf(l.viewY, spherical2D));
        l.viewY = viewYOf(phi, spherical);
        if (!spherical)
            l.viewY = std::clamp(l.viewY, 0.0, 1.0);
    }
    spherical2D = spherical;
}

void LayerImages::Layer3DIn2DScale(double longitude, double latitude, double startLongitude, double startLatitude,
                                   _LayerImage& layer, double startFov, bool spherical)
{
    if (!layer.image)
        return;
    tImageProjection& model = layer.image->projection;
    auto viewPoint = [&](double lon, double lat, double& x, double& y) {
        // fmod keeps the sign, so -90 degrees needs a full turn added to become 270, or x = 0.75.
        lon = std::fmod(lon, 2.0 * kPi);
        if (lon < 0.0)
            lon += 2.0 * kPi;
        x = lon / (2.0 * kPi);
        y = viewYOf(spherical ? lat : clampLatitude(lat), spherical);
    };
    double cx, cy, x1, y1, x0, y0;
    viewPoint(model.yaw * kPi / 180.0, model.pitch * kPi / 180.0, cx, cy);
    viewPoint(longitude, latitude, x1, y1);
    viewPoint(startLongitude, startLatitude, x0, y0);
    // Horizontally one turn wraps.
    auto across = [](double d) { return d - std::round(d); };
    // Taking the shorter way round matters at the seam: from 0.95 to 0.05 the difference is 0.1,
    // not 0.9.
    const double d1 = std::hypot(across(x1 - cx), y1 - cy);
    const double d0 = std::hypot(across(x0 - cx), y0 - cy);
    // A start point on the centre would divide by almost zero, so the field of view then keeps its
    // value apart from the limits. Starting at 40 degrees, moving from 0.1 to 0.15 away gives 60.
    if (d1 > kMinDragDistance && d0 > kMinDragDistance)
        model.fov = startFov * d1 / d0;
    model.fov = std::clamp(model.fov, kMinLayerFov, kMaxLayerFov);
    const PanoImage* picture = layer.image->image;
    if (!picture || picture->width < 1 || picture->height < 1)
        return;
    const double aspect = double(picture->height) / picture->width;
    const double deg = kPi / 180.0;
    // The tangent carries the angle over to the height and back. A picture twice as high as wide
    // at 160 degrees across would span about 170 down; limited to 165, it comes back as about
    // 150.5 across.
    double vfov = 2.0 * std::atan(std::tan(model.fov * deg / 2.0) * aspect) / deg;
    vfov = std::clamp(vfov, kMinLayerFov, kMaxLayerFov);
    model.fov = 2.0 * std::atan(std::tan(vfov * deg / 2.0) / aspect) / deg;
}

InputImage* LayerImages::loadLayerImage(const std::wstring& path)
{
    ImageReader reader;
    reader.path = path;
    if (!Formats || !Formats->loadImage(path.c_str(), nullptr, nullptr, nullptr, reader.options, nullptr, nullptr,
                                        true, 0, nullptr, false)) {
        loadErrorBox(path);
        return nullptr;
    }
    std::unique_ptr<InputImage> record(new InputImage);
    // Without a usable size the record is still returned, but with no picture, so callers must
    // check its image as well as the record.
    if (reader.options.width >= 1 && reader.options.height >= 1) {
        reader.options.sourcePixelType = reader.options.pixelType;
        std::unique_ptr<PanoImage> picture;
        try {
            picture.reset(new PanoImage(reader));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        IOProgress::totalWork = 1.0f;
        IOProgress::done = 0.0f;
        ColorProfile profile;
        const bool read = picture->readFromFile(nullptr, &profile, false);
        // Reset before the result is checked, so a failed read does not leave the progress total
        // set.
        IOProgress::totalWork = 0.0f;
        if (!read)
            return nullptr;
        picture->setProfile(profile.data, profile.size);
        record->image = picture.release();
    }
    record->optimizeMask = kOptimizeOrientation;
    record->photometricMask = 1;
    record->loadStatus = 0;
    record->selected = false;
    record->useCount = 0;
    return record.release();
}

LayerImages* LayerImagesStore::copyLayers(const LayerImages* source) { return new LayerImages(source); }

void LayerImagesStore::deleteLayers(LayerImages* list) { delete list; }

void LayerImagesStore::storedLayers(std::vector<StoredLayer>& out)
{
    out.clear();
    if (!document || !document->layers)
        return;
    for (const _LayerImage& l : document->layers->layers) {
        // Empty entries are dropped, so positions in out can differ from those in the list.
        if (!l.image)
            continue;
        StoredLayer s;
        s.is3D = l.is3D ? 1 : 0;
        s.yaw = l.image->projection.yaw;
        s.pitch = l.image->projection.pitch;
        s.roll = l.image->projection.roll;
        s.fov = l.image->projection.fov;
        s.viewX = l.viewX;
        s.viewY = l.viewY;
        s.viewWidth = l.viewWidth;
        s.viewAngle = l.viewAngle;
        s.renderX = l.renderX;
        s.renderY = l.renderY;
        s.renderWidth = l.renderWidth;
        s.renderAngle = l.renderAngle;
        s.path = WStringToUtf8(l.path);
        out.push_back(s);
    }
}

bool LayerImagesStore::restoreLayer(const StoredLayer& s, const std::wstring& path)
{
    if (!document)
        return false;
    std::unique_ptr<InputImage> record(LayerImages::loadLayerImage(path));
    if (!record)
        return false;
    record->projection.yaw = s.yaw;
    record->projection.pitch = s.pitch;
    record->projection.roll = s.roll;
    record->projection.fov = s.fov;
    // Created only once the picture has loaded, so a failed load does not leave a new empty list
    // behind.
    if (!document->layers)
        document->layers = new LayerImages;
    _LayerImage l;
    l.is3D = s.is3D != 0;
    l.viewX = s.viewX;
    l.viewY = s.viewY;
    l.viewWidth = s.viewWidth;
    l.viewAngle = s.viewAngle;
    l.renderX = s.renderX;
    l.renderY = s.renderY;
    l.renderWidth = s.renderWidth;
    l.renderAngle = s.renderAngle;
    l.path = path;
    // The guard keeps ownership until push_back has succeeded; releasing earlier would leak the
    // record if the list could not grow.
    l.image = record.get();
    document->layers->layers.push_back(l);
    record.release();
    return true;
}

} // namespace kvl
