// kvl::LayerImages: the overlay pictures of a project (logos, captions, a
// tripod cover), drawn over the panorama in list order. A layer is a picture
// in an input-image record, placed either in the panorama sphere by the
// record's projection model (3D) or as a rotated rectangle in output
// fractions (2D), with one placement for the views and one for the final
// render. The list owns every layer's record; getImageListCopy's records
// share them. LayerImagesStore hands the document's list to the project file
// and to the edit-mode snapshot. The drawing is in render/LayerRender.h.
// Thread contract: GUI thread only; the list must not change while a render
// reads it. Failure: a picture that cannot be read gives a null record (an
// error box for a file the registry does not know); empty entries are
// skipped by every operation.
#pragma once

#include "core/Point4D.h"
#include "core/VirtualCamera.h"
#include "project/InputImage.h"
#include "project/LayerImagesAccess.h"
#include "project/ProjectFileStitchAccess.h"

#include <string>
#include <vector>

namespace kvl {

class InputImage;
class PanoramaBase;

struct _LayerImage {
    InputImage* image = nullptr; // null: an empty entry
    bool is3D = false;
    // The views' placement of a 2D layer: centre (x a longitude fraction,
    // y in the view's vertical mapping), width as a fraction of the view
    // width, rotation in radians.
    double viewX = 0.5;
    double viewY = 0.5;
    double viewWidth = 0.2;
    double viewAngle = 0.0;
    // The final render's placement, fractions of the output.
    double renderX = 0.5;
    double renderY = 0.5;
    double renderWidth = 0.2;
    double renderAngle = 0.0;
    std::wstring path;
};

class LayerImages {
public:
    // 0.5 / tan(70 degrees): the cylindrical view shows +-70 degrees.
    static constexpr double kCylindricalScale = 0.18198511713310125;
    // Latitudes are held within +-89 degrees when a mapping is converted.
    static constexpr double kMaxLatitude = 1.5533430342749535;

    LayerImages() = default;
    // A list with copies of source's pictures; the selection is cleared.
    explicit LayerImages(const LayerImages* source);
    LayerImages(const LayerImages&) = delete;
    LayerImages& operator=(const LayerImages&) = delete;
    // Deletes every layer's record.
    ~LayerImages();

    // Empties out and appends every record, sharing the pictures.
    void getImageListCopy(std::vector<_LayerImage>* out) const;
    // Converts the view positions of the 2D layers to the other vertical
    // mapping and keeps the flag.
    void setSpherical2D(bool spherical);
    // A new record holding the picture of the file, or null (an error box
    // when the registry cannot read the file).
    static InputImage* loadLayerImage(const std::wstring& path);

    // Sets the field of view (degrees) of a 3D layer dragged in the 2D view
    // from the start to the current position (radians): scaled by how much
    // farther from the layer's centre the pointer now is, held within 0.1 to
    // 165 degrees across and, for the picture's aspect, down.
    static void Layer3DIn2DScale(double longitude, double latitude, double startLongitude, double startLatitude,
                                 _LayerImage& layer, double startFov, bool spherical);

    // Where the picture point (x, y) of a 2D layer lies in the 3D view: its
    // direction (w = 0) in the frame of the camera (+x right, +y down, +z
    // forward), the picture placed by the layer's view set on the spherical
    // or cylindrical 360-degree view.
    static tP4D get2DLayer3DCoord(const VirtualCamera& camera, const _LayerImage& layer, double x, double y,
                                  bool spherical);
    // Where the picture point (x, y) of a 3D layer, of the picture the size
    // variant names, lies in the 3D view: a point (w = 1) in the camera's
    // frame, the picture placed by its projection model.
    static tP4D get3DLayer3DCoord(const VirtualCamera& camera, InputImage& image, tInputSize size, double x,
                                  double y);
    // The resize cursor at picture point (x, y) of a layer, from how its
    // nearest edge runs on screen: 4 horizontal, 5 vertical, 6 falling and 7
    // rising diagonal (the cursor slot's numbers); 4 without a picture.
    static int getSizeCursorType3D(const VirtualCamera& camera, double x, double y, const _LayerImage& layer,
                                   bool spherical);

    // viewY of a latitude (radians) in either vertical mapping, and back.
    static double viewYOf(double latitude, bool spherical);
    static double latitudeOf(double viewY, bool spherical);

    std::vector<_LayerImage> layers;
    bool spherical2D = true;
    int selected = -1;
};

// The document's layer list as the project file and the edit-mode snapshot
// see it. Loading a layer creates the document's list when it has none.
class LayerImagesStore : public LayerImagesAccess, public ProjectLayerAccess {
public:
    explicit LayerImagesStore(PanoramaBase* document) : document(document) {}

    LayerImages* copyLayers(const LayerImages* source) override;
    void deleteLayers(LayerImages* list) override;
    void storedLayers(std::vector<StoredLayer>& layers) override;
    bool restoreLayer(const StoredLayer& layer, const std::wstring& path) override;

    PanoramaBase* document;
};

} // namespace kvl
