/*
 * Keeps the hotspots of a panorama: it creates, copies, replaces, moves and deletes their records,
 * loads their pictures, cuts sprite sheets into frames and finds the hotspot under a point. The
 * list owns its records, and each record owns its outline, sheet and frames; the picture of a cut
 * sprite only borrows one of the frames, which fixes the order in which things are freed.
 * Positions are fractions of the panorama's width and height and become pixels or angles on
 * request. The default constructor fills the shared sprite table that createHotspot looks paths up
 * in.
 */
#include "project/Hotspots.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "imageio/ColorProfile.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"
#include "core/PathUtils.h"
#include "project/InputImage.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

// The built-in pictures compiled into the engine; a static library needs the
// explicit initialisation (outside any namespace).
static void initSpriteSheetResources() { Q_INIT_RESOURCE(hotspots); }

namespace kvl {

namespace {

constexpr double kPi = 3.141592653589793;
// An embedded picture never spans more of the view than this (degrees).
constexpr double kMaxEmbeddedFov = 140.0;
// Tilts of a cylinder are held short of the poles, where tan diverges.
constexpr double kCylinderTiltLimit = 89.999;
// Smallest extent of an outline's box in panorama fractions.
constexpr double kMinOutlineExtent = 0.0001;
// Longest error text handed to the host.
constexpr int kMaxMessageChars = 1024;

// Has to equal the context given to QT_TRANSLATE_NOOP below, or the lookup finds no translation
// and the German source text is shown.
const char* const kTrContext = "kvl::Hotspots";

std::wstring translated(const char* source) { return fromQString(QCoreApplication::translate(kTrContext, source)); }

// Replaces the first "%ls" of a translated pattern by path, without touching
// the process locale; the text is cut to the host's limit.
std::wstring withPath(const char* pattern, const std::wstring& path)
{
    // Only the first marker is replaced, so a path that itself contains "%ls" is left as it is. A
    // translation without the marker is shown without the path.
    QString text = QCoreApplication::translate(kTrContext, pattern);
    const int at = text.indexOf(QStringLiteral("%ls"));
    if (at >= 0) text.replace(at, 3, toQString(path));
    return fromQString(text.left(kMaxMessageChars));
}

void errorBox(const std::wstring& text)
{
    // The temporary title string lives until the call returns. A host without this callback gets
    // no message.
    if (panoInterface.messageBoxError) panoInterface.messageBoxError(text.c_str(), translated("Fehler").c_str());
}

// Frees a picture record whose image may be a sprite frame it does not own.
void deletePicture(hotSpotv3* hs)
{
    // Has to run while frames still holds its pointers: after they are cleared the search fails,
    // and the borrowed frame stays attached to the record being deleted.
    if (!hs->picture) return;
    if (!hs->frames.empty() && std::find(hs->frames.begin(), hs->frames.end(), hs->picture->image) != hs->frames.end())
        hs->picture->image = nullptr;
    delete hs->picture;
    hs->picture = nullptr;
}

int pictureWidth(const InputImage* record, int32_t inputSize)
{
    // A missing record or image counts as size 0, which callers have to test before dividing by
    // it.
    const PanoImage* img = record ? record->imageFor(tInputSize(inputSize)) : nullptr;
    return img ? img->width : 0;
}
int pictureHeight(const InputImage* record, int32_t inputSize)
{
    const PanoImage* img = record ? record->imageFor(tInputSize(inputSize)) : nullptr;
    return img ? img->height : 0;
}

// The embedded flag counts for bitmaps and sprites only; a hotspot of another type is handled as a
// flat one even when the flag is set.
bool isEmbeddedPicture(const hotSpotv3* hs)
{
    return (hs->type == hsBitmap || hs->type == hsSprite) && hs->embedded == 1;
}

} // namespace

HotspotPoint Hotspots::ArrowUpPoly[7];
HotspotPoint Hotspots::ArrowRightPoly[7];
HotspotPoint Hotspots::ArrowDownPoly[7];
HotspotPoint Hotspots::ArrowLeftPoly[7];
HotspotPoint Hotspots::CirclePoly[64];
std::map<std::wstring, spriteSheetProperties> Hotspots::animProperties;

// The shapes lie in a unit box with y growing downwards, so the up arrow has its tip at (0.5, 0).
// The circle starts at (1, 0.5), reaches the bottom (0.5, 1) at i = 16 and does not repeat its
// first point at the end.
void Hotspots::fillTables()
{
    static const HotspotPoint up[7] = {{0, 1}, {0.25, 0.5}, {0, 0.5}, {0.5, 0}, {1, 0.5}, {0.75, 0.5}, {1, 1}};
    static const HotspotPoint right[7] = {{0, 0}, {0.5, 0.25}, {0.5, 0}, {1, 0.5}, {0.5, 1}, {0.5, 0.75}, {0, 1}};
    static const HotspotPoint down[7] = {{0, 0}, {0.25, 0.5}, {0, 0.5}, {0.5, 1}, {1, 0.5}, {0.75, 0.5}, {1, 0}};
    static const HotspotPoint left[7] = {{1, 0}, {0.5, 0.25}, {0.5, 0}, {0, 0.5}, {0.5, 1}, {0.5, 0.75}, {1, 1}};
    std::copy(up, up + 7, ArrowUpPoly);
    std::copy(right, right + 7, ArrowRightPoly);
    std::copy(down, down + 7, ArrowDownPoly);
    std::copy(left, left + 7, ArrowLeftPoly);
    for (int i = 0; i < 64; ++i) {
        const double a = 2.0 * kPi * i / 64.0;
        CirclePoly[i] = {0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)};
    }
}

void Hotspots::fillAnimProperties()
{
    // The table is shared by all objects and filled once. Its keys are complete resource paths,
    // and createHotspot finds an entry only when the hotspot's path matches exactly.
    if (!animProperties.empty()) return;
    initSpriteSheetResources();
    struct Row {
        const wchar_t* file;
        int w, h, start, frames;
        double duration;
    };
    // The duration covers one pass through all frames; initSpriteSheet divides it, so the circles
    // get 0.92 / 23 = 0.04 per frame. The 2x sheets have frames of twice the size and the same
    // timing.
    static const Row rows[] = {
        {L"1x/circles.png", 64, 64, 0, 23, 0.92},
        {L"2x/circles_2x.png", 128, 128, 0, 23, 0.92},
        {L"1x/rings.png", 64, 64, 9, 32, 1.28},
        {L"2x/rings_2x.png", 128, 128, 9, 32, 1.28},
        {L"1x/perspectiveArrow.png", 102, 42, 10, 32, 1.0667},
        {L"2x/perspectiveArrow2x.png", 204, 84, 10, 32, 1.0667},
        {L"1x/runningArrowLeft.png", 72, 34, 14, 32, 1.0667},
        {L"2x/runningArrowLeft2x.png", 144, 68, 14, 32, 1.0667},
        {L"1x/runningArrowRight.png", 72, 34, 14, 32, 1.0667},
        {L"2x/runningArrowRight2x.png", 144, 68, 14, 32, 1.0667},
    };
    for (const Row& r : rows)
        animProperties[std::wstring(L":/anims/BMPS/animations/") + r.file] = {r.w, r.h, r.start, r.frames, 0,
                                                                               r.duration, 0.0};
}

Hotspots::Hotspots()
{
    fillAnimProperties();
    fillTables();
}

// A deep copy: outline, sheet, frames and picture are duplicated, because each object deletes its
// own. The selection is not taken over, as current would point into the other list.
Hotspots::Hotspots(const Hotspots* other)
{
    fillTables();
    if (!other) return;
    viewAccess = other->viewAccess;
    list.reserve(other->list.size());
    for (const hotSpotv3* s : other->list) {
        auto* c = new hotSpotv3;
        list.push_back(c);
        c->text = s->text;
        c->href = s->href;
        c->target = s->target;
        c->extra = s->extra;
        c->info = s->info;
        c->data5 = s->data5;
        c->type = s->type;
        c->x = s->x;
        c->y = s->y;
        c->w = s->w;
        c->h = s->h;
        c->colour1 = s->colour1;
        c->embedded = s->embedded;
        c->embeddedWidth = s->embeddedWidth;
        c->rotate = s->rotate;
        c->clickAction = s->clickAction;
        c->opacity1 = s->opacity1;
        c->opacity2 = s->opacity2;
        c->drawingOutline = s->drawingOutline;
        c->colour2 = s->colour2;
        c->openEffect = s->openEffect;
        c->originalType = s->originalType;
        c->bitmapPath = s->bitmapPath;
        c->storedInProject = s->storedInProject;
        c->frameWidth = s->frameWidth;
        c->frameHeight = s->frameHeight;
        c->frameCount = s->frameCount;
        c->cycleCount = s->cycleCount;
        c->startFrame = s->startFrame;
        c->duration = s->duration;
        c->delay = s->delay;
        c->mouseOver = s->mouseOver;
        c->currentFrame = s->currentFrame;
        c->frameTime = s->frameTime;
        c->delayLeft = s->delayLeft;
        c->elapsed = s->elapsed;
        c->cyclesDone = s->cyclesDone;
        if (s->outline) c->outline = new HotspotOutline(*s->outline);
        if (s->sheet) c->sheet = new InputImage(s->sheet);
        for (PanoImage* f : s->frames) c->frames.push_back(new PanoImage(f));
        // The picture of a cut sprite has to borrow from the copied frames, not from the source's,
        // which may be deleted first. It shows the start frame; the second modulo keeps the index
        // valid when there are fewer frames than frameCount.
        if (!c->frames.empty() && c->frameCount > 0) {
            c->picture = new InputImage;
            c->picture->image = c->frames[size_t(c->startFrame % c->frameCount) % c->frames.size()];
        } else if (s->picture) {
            c->picture = new InputImage(s->picture);
        }
    }
}

Hotspots::~Hotspots() { clear(); }

// The list takes ownership. A record must not be null, since the copy constructor and the hit test
// read entries unchecked, and must not be added twice, since clear would delete it twice.
int Hotspots::addHotspot(hotSpotv3* hotspot)
{
    list.push_back(hotspot);
    return int(list.size()) - 1;
}

int Hotspots::replace(hotSpotv3* hotspot, int32_t newType, const std::wstring& path)
{
    if (!hotspot) return -1;
    const auto it = std::find(list.begin(), list.end(), hotspot);
    if (it == list.end()) return -1;
    // The new record is made before the old one is touched, so a cancelled file choice or an
    // unreadable picture leaves the old hotspot in place. An empty path makes createHotspot ask
    // the host for bitmaps and sprites.
    hotSpotv3* n = createHotspot(hotspot->x, hotspot->y, hotspot->w, hotspot->h, newType, hotspot->colour1,
                                 hotspot->colour2, hotspot->openEffect, path);
    if (!n) return -1;
    // Carries over the properties createHotspot has no parameter for. Outline and animation state
    // stay behind with the old record.
    n->embeddedWidth = hotspot->embeddedWidth;
    n->rotate = hotspot->rotate;
    n->embedded = hotspot->embedded;
    n->text = hotspot->text;
    n->href = hotspot->href;
    n->target = hotspot->target;
    n->extra = hotspot->extra;
    n->info = hotspot->info;
    n->data5 = hotspot->data5;
    n->clickAction = hotspot->clickAction;
    n->opacity1 = hotspot->opacity1;
    n->opacity2 = hotspot->opacity2;
    // Has to be noted before deleteHS, which clears current when it points to the record.
    const bool wasCurrent = current == hotspot;
    const int index = int(it - list.begin());
    deleteHS(hotspot);
    // Reusing the slot keeps the order, on which the choice between overlapping hotspots in
    // getHotspotAt depends. It also overwrites the pointer deleteHS has just made stale.
    list[size_t(index)] = n;
    if (wasCurrent) current = n;
    return index;
}

// Does not take the record out of the list; the caller has to overwrite or remove the entry. The
// picture goes before the frames, since deletePicture compares against them.
void Hotspots::deleteHS(hotSpotv3* hotspot)
{
    if (!hotspot) return;
    if (current == hotspot) current = nullptr;
    delete hotspot->outline;
    hotspot->outline = nullptr;
    deletePicture(hotspot);
    for (PanoImage* f : hotspot->frames) delete f;
    hotspot->frames.clear();
    delete hotspot->sheet;
    hotspot->sheet = nullptr;
    delete hotspot;
}

void Hotspots::clear()
{
    for (hotSpotv3* h : list) deleteHS(h);
    list.clear();
    current = nullptr;
}

// The image may be null, as for types without a picture, so users of a record have to test both
// the record and its image.
InputImage* Hotspots::pictureRecord(PanoImage* picture)
{
    auto* r = new InputImage;
    r->image = picture;
    return r;
}

PanoImage* Hotspots::loadPanoImageFromResource(const std::wstring& name)
{
    QImage img(toQString(name));
    if (img.width() < 1 || img.height() < 1) return nullptr;
    // This format holds one 32-bit value per pixel with colours not multiplied by alpha, as the
    // loop below needs. An opaque 0xFF102030 becomes 0x00102030.
    if (img.format() != QImage::Format_ARGB32) img = img.convertToFormat(QImage::Format_ARGB32);
    auto* p = new PanoImage(img.width(), img.height(), pxBGRA8);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        auto* dst = reinterpret_cast<uint32_t*>(p->rows[y]);
        // 0xAARRGGBB in native order is B, G, R, A in memory; alpha inverted.
        for (int x = 0; x < img.width(); ++x) dst[x] = src[x] ^ 0xFF000000u;
    }
    return p;
}

// Returns a record the caller owns and has to add to a list itself, or null when the type is below
// hsBitmap, no file was chosen or the picture could not be loaded. Bitmaps and sprites load from a
// path, the lens flare types get the compiled-in picture, and other types have a picture record
// without an image.
hotSpotv3* Hotspots::createHotspot(double x, double y, double w, double h, int32_t type, int32_t colour1,
                                   int32_t colour2, int32_t openEffect, const std::wstring& pathIn)
{
    if (type < hsBitmap) return nullptr;
    std::wstring path = pathIn;
    PanoImage* picture = nullptr;
    if (type == hsBitmap || type == hsSprite) {
        if (path.empty()) {
            // The host fills a buffer of this many characters at most.
            constexpr size_t kPathBuffer = 4096;
            std::vector<wchar_t> buffer(kPathBuffer + 1, L'\0');
            if (!panoInterface.getHotspotBitmapFilename || !panoInterface.getHotspotBitmapFilename(buffer.data()))
                return nullptr;
            // Ends the text even if the host filled all 4096 characters without a terminator.
            buffer[kPathBuffer] = L'\0';
            path = buffer.data();
            if (path.empty()) return nullptr;
        }
        // A leading colon marks a Qt resource, which is read through QImage; other paths go
        // through the program's own image formats.
        if (path[0] == L':') {
            picture = loadPanoImageFromResource(path);
            if (!picture) return nullptr;
        } else {
            ImageReader reader;
            reader.path = path;
            if (!Formats || !Formats->loadImage(path.c_str(), nullptr, nullptr, nullptr, reader.options, nullptr,
                                                nullptr, true, 0, nullptr, false)) {
                errorBox(withPath(QT_TRANSLATE_NOOP("kvl::Hotspots", "Fehler beim Laden als Bild von %ls!"), path));
                return nullptr;
            }
            // Checked before the image is created and its pixels are read, so an oversized file
            // costs no pixel buffer. A side of exactly kMaxBitmapSide is accepted.
            if (reader.options.width > kMaxBitmapSide || reader.options.height > kMaxBitmapSide) {
                QString text = QCoreApplication::translate(
                    kTrContext, "Hotspot-Bitmaps dürfen nur eine maximale Breite oder Höhe von %d Pixel aufweisen!");
                text.replace(QStringLiteral("%d"), QString::number(kMaxBitmapSide));
                errorBox(fromQString(text));
                return nullptr;
            }
            reader.options.sourcePixelType = reader.options.pixelType;
            picture = new PanoImage(reader);
            IOProgress::totalWork = 1.0f;
            IOProgress::done = 0.0f;
            ColorProfile profile;
            const bool read = picture->readFromFile(nullptr, &profile, false);
            // Set back before the result is tested, so that a failed read does not leave the
            // progress running.
            IOProgress::totalWork = 0.0f;
            if (!read) {
                delete picture;
                return nullptr;
            }
            picture->setProfile(profile.data, profile.size);
        }
    } else if (type >= hsLensFlareFirst && type <= hsLensFlareLast) {
        // The source has red first and opaque as 255, while the pictures here have blue first and
        // opaque as 0: the bytes 10, 20, 30, 255 become 30, 20, 10, 0.
        picture = new PanoImage(int(g_image.width), int(g_image.height), pxBGRA8);
        for (uint32_t py = 0; py < g_image.height; ++py) {
            const uint8_t* src = g_image.pixels + size_t(py) * g_image.width * 4;
            uint8_t* dst = picture->rows[py];
            for (uint32_t px = 0; px < g_image.width; ++px, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = uint8_t(255 - src[3]);
            }
        }
    }

    auto* hs = new hotSpotv3;
    hs->type = hs->originalType = type;
    hs->x = x;
    hs->y = y;
    hs->w = w;
    hs->h = h;
    // A tenth of the panorama's horizontal span: getOrientation3D makes 36 degrees of it in a full
    // 360 degree view.
    hs->embeddedWidth = 0.1f;
    hs->colour1 = colour1;
    hs->colour2 = colour2;
    hs->openEffect = openEffect;
    hs->bitmapPath = path;
    hs->picture = pictureRecord(picture);
    if (type == hsSprite) {
        // Only the built-in sheets have known frame values. With another path the picture stays
        // the whole sheet until the frame values are set and initSpriteSheet is called.
        const auto it = animProperties.find(path);
        if (it != animProperties.end()) {
            const spriteSheetProperties& p = it->second;
            hs->frameWidth = p.frameWidth;
            hs->frameHeight = p.frameHeight;
            hs->startFrame = p.startFrame;
            hs->frameCount = p.frameCount;
            hs->cycleCount = p.cycleCount;
            hs->duration = p.duration;
            hs->delay = p.delay;
            initSpriteSheet(hs);
        }
    }
    return hs;
}

// Can be called again after the frame values have changed. The first call moves the loaded picture
// to sheet; later calls drop the old frames and cut that kept sheet anew. The playing state starts
// over each time, and a frameCount of 0 or less changes nothing.
void Hotspots::initSpriteSheet(hotSpotv3* hs)
{
    if (!hs || hs->frameCount <= 0) return;
    hs->cyclesDone = 0;
    hs->currentFrame = 0;
    hs->elapsed = 0.0;
    hs->delayLeft = hs->delay;
    hs->frameTime = hs->duration / hs->frameCount;
    if (!hs->frames.empty()) {
        // Cut before: the picture record shows one of the old frames.
        deletePicture(hs);
        for (PanoImage* f : hs->frames) delete f;
        hs->frames.clear();
    } else if (hs->picture) {
        delete hs->sheet;
        hs->sheet = hs->picture;
        hs->picture = nullptr;
    }
    // Leaving here means the hotspot has no picture, which the rectangle and hit tests allow for.
    if (!hs->sheet || !hs->sheet->image || hs->frameWidth <= 0 || hs->frameHeight <= 0) return;
    PanoImage* sheet = hs->sheet->image;
    // At least one row and column, so a frame larger than the sheet still gets one attempt. A 320
    // x 128 sheet with 64 x 64 frames gives 2 rows of 5.
    const int rows = std::max(1, sheet->height / hs->frameHeight);
    const int columns = std::max(1, sheet->width / hs->frameWidth);
    for (int i = 0; i < rows && int(hs->frames.size()) < hs->frameCount; ++i)
        for (int j = 0; j < columns && int(hs->frames.size()) < hs->frameCount; ++j) {
            // The right and bottom edges are inclusive: the first two 64 pixel frames span 0 to 63
            // and 64 to 127. Frames are taken row by row from the top left.
            const _trect r{j * hs->frameWidth, i * hs->frameHeight, (j + 1) * hs->frameWidth - 1,
                           (i + 1) * hs->frameHeight - 1};
            if (PanoImage* f = sheet->crop(r)) hs->frames.push_back(f);
        }
    // Lowered to the frames really cut, so that the modulo below stays inside the vector: with 5
    // frames, start frame 9 shows frame 4.
    if (int(hs->frames.size()) < hs->frameCount) hs->frameCount = int(hs->frames.size());
    if (!hs->frames.empty()) {
        hs->picture = new InputImage;
        hs->picture->image = hs->frames[size_t(hs->startFrame % hs->frameCount)];
    }
}

// Writes the pose of an embedded picture into its projection, from the hotspot's fractions and the
// panorama's section. It also clamps the hotspot's own x and y to the panorama, so the record
// itself can change. An unknown projection type leaves the pitch as it was.
void Hotspots::getOrientation3D(InputImage* picture, int32_t inputSize, hotSpotv3* hs, _tFOVSection* section,
                                tTransformType type, tpoint size)
{
    if (!picture || !hs || !section) return;
    tImageProjection& p = picture->projection;
    const double span = section->panRight - section->panLeft;
    // Half of a 360 degree span would be 180 degrees and is cut to 140.
    p.fov = std::min(kMaxEmbeddedFov, span * hs->embeddedWidth);
    p.roll = hs->rotate;
    hs->x = std::clamp(hs->x, 0.0, 1.0);
    hs->y = std::clamp(hs->y, 0.0, 1.0);
    p.yaw = section->panLeft + hs->x * span;
    const double W = size.x, H = size.y;
    const double rad = kPi / 180.0;
    // With tilts from -90 to 90, y = 0.25 gives -(-90 + 45) = 45, a quarter of the way down and
    // looking up.
    if (type == kTransformSpherical) {
        // Row 0 of the panorama is the upper edge tiltTop, and tilts grow
        // downwards while a positive pitch looks up.
        p.pitch = -(section->tiltTop + hs->y * (section->tiltBottom - section->tiltTop));
    } else if (type == kTransformCylindrical) {
        // The cylinder's radius in pixels from the horizontal extent; the
        // upper edge lies at tan(tiltTop) radii, each row a further 1 / k.
        const double k = W / (span * rad);
        const double t = std::min(kCylinderTiltLimit, section->tiltTop) * rad;
        if (k > 0.0) p.pitch = -std::atan(std::tan(t) + hs->y * H / k) / rad;
    } else if (type == kTransformFlat) {
        p.projectionType = kTransformFlat;
        const int pw = pictureWidth(picture, inputSize), ph = pictureHeight(picture, inputSize);
        if (pw > 0 && ph > 0) {
            // On a flat panorama yaw and pitch count in picture widths and heights, not degrees. A
            // 400 pixel picture at x = 0.5 of 4000 pixels has sx = 10 and yaw 5 - 0.5 = 4.5, half
            // a picture left of the centre.
            const double sx = W / pw, sy = H / ph;
            p.yaw = hs->x * sx - 0.5;
            p.pitch = hs->y * sy - 0.5;
            p.fov = hs->embeddedWidth * sx;
        }
        p.roll = -hs->rotate;
    }
}

// Gives the hotspot's box in panorama pixels. Without an outline or a picture, or with a scale of
// 0 or less, out is not written, so the caller has to preset it.
void Hotspots::getRect(int width, int height, hotSpotv3* hs, _trect& out, double scale)
{
    if (!hs) return;
    if (hs->outline) {
        // The start values of an empty box; the outline's points widen it.
        double left = 100.0 * width - 0.5, right = -100.0 * width + 0.5;
        double top = 100.0 * height - 0.5, bottom = -100.0 * height + 0.5;
        for (const HotspotPoint& pt : hs->outline->points) {
            left = std::min(left, pt.x * width - 0.5);
            right = std::max(right, pt.x * width + 0.5);
            top = std::min(top, pt.y * height - 0.5);
            bottom = std::max(bottom, pt.y * height + 0.5);
        }
        out = {int32_t(std::trunc(left)), int32_t(std::trunc(top)), int32_t(std::trunc(right)),
               int32_t(std::trunc(bottom))};
        return;
    }
    const PanoImage* img = hs->picture ? hs->picture->image : nullptr;
    if (!img || scale <= 0.0) return;
    const double cx = hs->x * width, cy = hs->y * height;
    // The scale divides the picture's size: 64 pixels at scale 2 have hw = 16, so at x = 0.5 of
    // 1000 the box runs from 483 to 516.
    const double hw = img->width * 0.5 / scale, hh = img->height * 0.5 / scale;
    out = {int32_t(std::trunc(cx - hw - 0.5)), int32_t(std::trunc(cy - hh - 0.5)), int32_t(std::trunc(cx + hw + 0.5)),
           int32_t(std::trunc(cy + hh + 0.5))};
}

void Hotspots::getDRect(hotSpotv3* hs, _trectd* out)
{
    if (!hs || !out) return;
    if (hs->outline) {
        double left = 10000.0, top = 10000.0, right = -10000.0, bottom = -10000.0;
        for (const HotspotPoint& pt : hs->outline->points) {
            left = std::min(left, pt.x);
            right = std::max(right, pt.x);
            top = std::min(top, pt.y);
            bottom = std::max(bottom, pt.y);
        }
        // A straight line or a single point would have no width or height; deltaMove stores this
        // box as the hotspot's w and h.
        if (right - left < kMinOutlineExtent) right = left + kMinOutlineExtent;
        if (bottom - top < kMinOutlineExtent) bottom = top + kMinOutlineExtent;
        *out = {left, top, right, bottom};
        return;
    }
    // Without an outline the edges are whole numbers, not the picture's extent: x = 0.3 gives 0
    // and 1. The picture's pixel box comes from getRect.
    if (!hs->picture) return;
    *out = {std::trunc(hs->x - 0.5), std::trunc(hs->y - 0.5), std::trunc(hs->x + 1.0), std::trunc(hs->y + 1.0)};
}

void Hotspots::deltaMove(int dx, int dy, int width, int height, hotSpotv3* hs)
{
    if (!hs || width <= 0 || height <= 0) return;
    // Pixels become fractions: 50 pixels of 1000 move x by 0.05.
    const double ddx = double(dx) / width, ddy = double(dy) / height;
    hs->x += ddx;
    hs->y += ddy;
    if (isEmbeddedPicture(hs)) {
        hs->x = std::clamp(hs->x, 0.0, 1.0);
        hs->y = std::clamp(hs->y, 0.0, 1.0);
    }
    if (hs->outline) {
        for (HotspotPoint& pt : hs->outline->points) {
            pt.x += ddx;
            pt.y += ddy;
        }
        // For an outline x and y are the left and top edge of its box, so they are derived again
        // from the moved points, replacing the sums above. Outlines are not held inside the
        // panorama.
        _trectd r;
        getDRect(hs, &r);
        hs->x = r.left;
        hs->y = r.top;
        hs->w = r.right - r.left;
        hs->h = r.bottom - r.top;
    }
}

// Finds the hotspot at a point, or null. Embedded pictures are tested through the view's
// projection, flat ones by their pixel box, and hotspots with an outline are passed over. outX and
// outY are written only for an embedded hit, so the caller has to preset them.
hotSpotv3* Hotspots::getHotspotAt(_tFOVSection* section, tTransformType type, const DisplayProps* view, int x, int y,
                                  int width, int height, int viewWidth, int viewHeight, double scale, double* outX,
                                  double* outY)
{
    // From the end, so that of overlapping hotspots the one later in the list is found.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        hotSpotv3* hs = *it;
        if (isEmbeddedPicture(hs)) {
            if (!hs->picture || !hs->picture->image) continue;
            // The pose is computed anew before each test, since the position, the section or the
            // projection type may have changed since the last one.
            getOrientation3D(hs->picture, inputFull, hs, section, type, tpoint{width, height});
            // Without view access embedded pictures cannot be hit, but the search goes on for the
            // flat ones.
            if (!viewAccess) continue;
            const int z = viewAccess->zoomLevel(view);
            int vx = x, vy = y;
            // Zoom level 1 halves the coordinate, 300 to 150, and level -1 doubles it to 600. The
            // scroll offset is subtracted afterwards and is therefore not scaled.
            if (z > 0) {
                vx = x / (z + 1);
                vy = y / (z + 1);
            } else if (z < 0) {
                vx = x * (1 - z);
                vy = y * (1 - z);
            }
            if (panoInterface.scrollBars) {
                void* window = viewAccess->window(view);
                vx -= panoInterface.scrollBars(window, 1, 1, 0);
                vy -= panoInterface.scrollBars(window, 0, 1, 0);
            }
            std::vector<InputImage*> one{hs->picture};
            double u = -1.0, v = -1.0, u2 = -1.0, v2 = -1.0;
            // The list holds this one picture, so index 0 is the only hit.
            if (viewAccess->getImageAt(one, inputFull, type, view, vx, vy, &u, &v, &u2, &v2, viewWidth, viewHeight,
                                      false, false, section) == 0) {
                if (outX) *outX = u2;
                if (outY) *outY = v2;
                return hs;
            }
            continue;
        }
        if (hs->outline) continue;
        const PanoImage* img = hs->picture ? hs->picture->image : nullptr;
        if (!img || scale <= 0.0) continue;
        const double cx = hs->x * width, cy = hs->y * height;
        const double hw = img->width * 0.5 / scale, hh = img->height * 0.5 / scale;
        // The same box as getRect computes for a picture, with both edges included; a change to
        // one has to be made in the other, or the hit area no longer matches that rectangle.
        if (std::trunc(cx - hw - 0.5) <= x && x <= std::trunc(cx + hw + 0.5) && std::trunc(cy - hh - 0.5) <= y &&
            y <= std::trunc(cy + hh + 0.5))
            return hs;
    }
    return nullptr;
}

} // namespace kvl
