// Viewer hotspots of a project: clickable pictures placed on the panorama
// (links, information boxes), animated pictures cut from sprite sheets, lens
// flares, shapes and free outlines. kvl::hotSpotv3 is one hotspot,
// kvl::Hotspots the document's list with the operations that create, copy,
// replace, delete, move and hit-test them. Positions and sizes are fractions
// of the panorama's width and height. GUI thread only. Failures give null or
// -1; a picture file that cannot be read or is too large is reported through
// the host's error box.
#pragma once

#include "core/FOVSection.h"
#include "core/Point.h"
#include "core/Rect.h"
#include "core/TransformType.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvl {

class InputImage;
class PanoImage;
class DisplayProps;

// Hotspot kinds.
enum tHotspotType : int32_t {
    hsArrowUp = 0,
    hsArrowRight = 1,
    hsArrowDown = 2,
    hsArrowLeft = 3,
    hsCircle = 4,
    hsOutline = 5,
    hsBitmap = 6,
    hsLensFlareFirst = 7,
    hsLensFlareLast = 13,
    hsSprite = 14,
};

// A rectangle in panorama fractions.
struct _trectd {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

struct HotspotPoint {
    double x = 0.0;
    double y = 0.0;
};

// A polygon of points in panorama fractions.
struct HotspotOutline {
    std::vector<HotspotPoint> points;
    int32_t count() const { return int32_t(points.size()); }
};

class hotSpotv3 {
public:
    std::string text;   // tooltip, may hold HTML (UTF-8)
    std::string href;   // link target
    std::string target; // HTML target of the link
    std::string extra;  // carried along only
    std::string info;   // content of the information box
    std::string data5;  // carried along and stored only
    int32_t type = 0;
    double x = 0.0, y = 0.0; // pictures: centre; outlines: left and top
    double w = 0.0, h = 0.0;
    int32_t colour1 = 0;          // 0xRRGGBB
    int32_t embedded = 0;         // 1: placed into the panorama with its own orientation
    float embeddedWidth = 0.0f;   // fraction of the horizontal field of view
    float rotate = 0.0f;          // degrees
    int32_t clickAction = 0;      // 0 link, 1 information box
    int32_t opacity1 = 0, opacity2 = 0; // percent transparency
    bool drawingOutline = false;
    HotspotOutline* outline = nullptr; // owned
    int32_t colour2 = 0;
    int32_t openEffect = 0; // bit 0 blend, bit 1 zoom in
    int32_t originalType = 0;
    std::wstring bitmapPath; // file path, or resource name beginning with ':'
    // The path was read from a project file rather than chosen in this
    // session: the web export publishes such a picture only from the
    // project's own folder.
    bool storedInProject = false;
    InputImage* picture = nullptr; // owned; for sprites its image is the current frame (not owned by it)
    InputImage* sheet = nullptr;   // owned; sprites: the whole sheet
    int32_t frameWidth = 0, frameHeight = 0, frameCount = 0;
    int32_t cycleCount = 0; // below 1: endlessly
    int32_t startFrame = 0;
    double duration = 0.0;  // seconds per cycle
    double delay = 0.0;     // seconds before the animation starts
    bool mouseOver = false;
    std::vector<PanoImage*> frames; // owned
    int32_t currentFrame = 0;
    double frameTime = 0.0;
    double delayLeft = 0.0;
    double elapsed = 0.0;
    int32_t cyclesDone = 0;

    hotSpotv3() = default;
    hotSpotv3(const hotSpotv3&) = delete;
    hotSpotv3& operator=(const hotSpotv3&) = delete;
};

// Frame layout and timing of a built-in sprite sheet.
struct spriteSheetProperties {
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t startFrame = 0;
    int32_t frameCount = 0;
    int32_t cycleCount = 0;
    double duration = 0.0;
    double delay = 0.0;
};

// The built-in lens-flare icon: 64 x 64 pixels, R, G, B, A with plain alpha.
struct LensFlareIcon {
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerPixel;
    uint8_t pixels[64 * 64 * 4];
};
extern const LensFlareIcon& g_image;

// What the hit test needs of the 2D view; the document window sets it on
// its document's hotspots (Hotspots::viewAccess): the view's zoom step and
// window, and its image lookup, which answers 0 when the view point lies on
// the first image of the list and then writes the picture coordinates into
// u2, v2. Until it is set embedded pictures are never hit.
class HotspotViewAccess {
public:
    virtual int zoomLevel(const DisplayProps* view) = 0;
    virtual void* window(const DisplayProps* view) = 0;
    virtual int getImageAt(std::vector<InputImage*>& list, int inputSize, tTransformType type,
                           const DisplayProps* view, int viewX, int viewY, double* u, double* v, double* u2,
                           double* v2, int viewWidth, int viewHeight, bool, bool, _tFOVSection* section) = 0;

protected:
    ~HotspotViewAccess() = default;
};

class Hotspots {
public:
    hotSpotv3* current = nullptr;     // the selected hotspot, owned through list
    int64_t toolValue = -1;           // working value of the mouse tool
    std::vector<hotSpotv3*> list;     // owned; later entries lie on top
    double toolX = 2147483647.0;      // the mouse tool's rubber-line end
    double toolY = 2147483647.0;
    HotspotViewAccess* viewAccess = nullptr; // the 2D view, set by the document window; copies keep it

    // Outlines of the shape kinds 0..4 in the unit square.
    static HotspotPoint ArrowUpPoly[7];
    static HotspotPoint ArrowRightPoly[7];
    static HotspotPoint ArrowDownPoly[7];
    static HotspotPoint ArrowLeftPoly[7];
    static HotspotPoint CirclePoly[64];
    // Built-in sprite sheets by resource name.
    static std::map<std::wstring, spriteSheetProperties> animProperties;

    // Largest side of a picture file.
    static constexpr int kMaxBitmapSide = 1024;

    Hotspots();
    // A deep copy of every hotspot of other; nothing selected.
    explicit Hotspots(const Hotspots* other);
    Hotspots(const Hotspots&) = delete;
    Hotspots& operator=(const Hotspots&) = delete;
    ~Hotspots();

    int addHotspot(hotSpotv3* hotspot);
    // Replaces hotspot by a new one of another type and picture at the same
    // place and index; -1 (the old one kept) when it is not in the list or the
    // new one cannot be created.
    int replace(hotSpotv3* hotspot, int32_t newType, const std::wstring& path);
    // Frees a hotspot the caller has already taken out of the list.
    void deleteHS(hotSpotv3* hotspot);
    void clear();

    // The topmost hotspot at panorama pixel (x, y), or null.
    hotSpotv3* getHotspotAt(_tFOVSection* section, tTransformType type, const DisplayProps* view, int x, int y,
                            int width, int height, int viewWidth, int viewHeight, double scale, double* outX,
                            double* outY);

    static hotSpotv3* createHotspot(double x, double y, double w, double h, int32_t type, int32_t colour1,
                                    int32_t colour2, int32_t openEffect, const std::wstring& path);
    static PanoImage* loadPanoImageFromResource(const std::wstring& name);
    static void initSpriteSheet(hotSpotv3* hotspot);
    // Orients an embedded picture so that it stands where the hotspot lies.
    static void getOrientation3D(InputImage* picture, int32_t inputSize, hotSpotv3* hotspot,
                                 _tFOVSection* section, tTransformType type, tpoint size);
    static void getRect(int width, int height, hotSpotv3* hotspot, _trect& out, double scale);
    static void getDRect(hotSpotv3* hotspot, _trectd* out);
    static void deltaMove(int dx, int dy, int width, int height, hotSpotv3* hotspot);

    // An image record holding picture (which it then owns), as every
    // hotspot's picture record is made.
    static InputImage* pictureRecord(PanoImage* picture);

private:
    static void fillTables();
    static void fillAnimProperties();
};

} // namespace kvl
