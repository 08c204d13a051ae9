// The overlay layer list: copies that own their pictures and copies that
// share them, the conversion of 2D positions between the views' vertical
// mappings, a picture that cannot be read, and the edit-mode snapshot of the
// graphics mode over the real list.
#include "project/LayerImages.h"

#include "PanoramaDocumentSupport.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "project/EditBackup.h"
#include "project/InputImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace kvl;

namespace {

constexpr double kD = M_PI / 180.0;

_LayerImage layerWithPicture(uint8_t value, bool is3D, double viewY)
{
    _LayerImage l;
    l.image = new InputImage;
    l.image->image = new PanoImage(4, 2, pxBGRA8);
    l.image->image->line(0)[0] = value;
    l.image->projection.yaw = value;
    l.is3D = is3D;
    l.viewX = -0.25;
    l.viewY = viewY;
    l.renderY = viewY;
    l.path = L"/pictures/logo.png";
    return l;
}

} // namespace

TEST(LayerImages, CopiesOwnTheirPicturesAndListCopiesShareThem)
{
    LayerImages list;
    list.spherical2D = false;
    list.selected = 1;
    list.layers.push_back(layerWithPicture(7, false, 0.3));
    list.layers.push_back(_LayerImage{}); // an empty entry stays empty
    list.layers.push_back(layerWithPicture(9, true, 0.6));

    LayerImages copy(&list);
    EXPECT_FALSE(copy.spherical2D);
    EXPECT_EQ(copy.selected, -1);
    ASSERT_EQ(copy.layers.size(), 3u);
    EXPECT_EQ(copy.layers[1].image, nullptr);
    for (size_t i : {0u, 2u}) {
        ASSERT_NE(copy.layers[i].image, nullptr);
        EXPECT_NE(copy.layers[i].image, list.layers[i].image);
        EXPECT_NE(copy.layers[i].image->image, list.layers[i].image->image);
        EXPECT_EQ(copy.layers[i].image->image->line(0)[0], list.layers[i].image->image->line(0)[0]);
        EXPECT_EQ(copy.layers[i].image->projection.yaw, list.layers[i].image->projection.yaw);
        EXPECT_EQ(copy.layers[i].is3D, list.layers[i].is3D);
        EXPECT_EQ(copy.layers[i].path, list.layers[i].path);
    }
    // The copy lives on after the original's pictures are gone.
    list.layers[0].image->image->line(0)[0] = 1;
    EXPECT_EQ(copy.layers[0].image->image->line(0)[0], 7);

    std::vector<_LayerImage> shared(5);
    copy.getImageListCopy(&shared);
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[2].image, copy.layers[2].image);
}

TEST(LayerImages, ConvertsFlatPositionsBetweenTheViewMappings)
{
    LayerImages list;
    ASSERT_TRUE(list.spherical2D);
    const double latitudes[] = {0.0, 30 * kD, -60 * kD, 89 * kD, 90 * kD};
    for (double phi : latitudes)
        list.layers.push_back(layerWithPicture(1, false, 0.5 - phi / M_PI));
    list.layers.push_back(layerWithPicture(2, true, 0.1)); // 3D layers stay
    list.setSpherical2D(true);                            // the same mapping: nothing
    EXPECT_EQ(list.layers[0].viewX, -0.25);

    list.setSpherical2D(false);
    EXPECT_FALSE(list.spherical2D);
    for (size_t i = 0; i < 5; ++i) {
        const double phi = std::min(latitudes[i], LayerImages::kMaxLatitude);
        EXPECT_NEAR(list.layers[i].viewY, std::clamp(0.5 - LayerImages::kCylindricalScale * std::tan(phi), 0.0, 1.0),
                    1e-12)
            << i;
        EXPECT_EQ(list.layers[i].viewX, 0.75);
        EXPECT_EQ(list.layers[i].renderY, 0.5 - latitudes[i] / M_PI); // the render set stays
    }
    EXPECT_EQ(list.layers[5].viewY, 0.1);
    EXPECT_EQ(list.layers[5].viewX, -0.25);

    list.setSpherical2D(true);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(list.layers[i].viewY, 0.5 - latitudes[i] / M_PI, 1e-12) << i;
    // Beyond the cylindrical view's +-70 degrees a position is held at the
    // view's edge, and comes back from there.
    for (size_t i : {3u, 4u})
        EXPECT_NEAR(list.layers[i].viewY, 0.5 - std::atan(0.5 / LayerImages::kCylindricalScale) / M_PI, 1e-12) << i;
}

TEST(LayerImages, AnUnreadablePictureGivesAnErrorBoxAndNoRecord)
{
    static std::wstring shown;
    resetPanoInterface();
    panoInterface.messageBoxError = [](const wchar_t* text, const wchar_t*) {
        shown = text;
        return 0;
    };
    EXPECT_EQ(LayerImages::loadLayerImage(L"/nowhere/logo.png"), nullptr);
    EXPECT_EQ(shown, L"Fehler beim Laden als Bild von /nowhere/logo.png!");
    resetPanoInterface();
}

// Entering the graphics mode keeps a copy of the document's layers; Cancel
// puts a fresh copy of it back and deletes what the user changed.
TEST(LayerImages, GraphicsModeSnapshotRestoresTheLayers)
{
    PanoramaProject project{1};
    testdoc::TestDocument doc{&project, panoSingleRow, L"Layers"};
    LayerImagesStore store(&doc);
    doc.layers = new LayerImages;
    doc.layers->layers.push_back(layerWithPicture(5, false, 0.4));
    int32_t current = -1;
    EditBackup backup(&doc, &current, nullptr, &store);
    backup.InitEditBackup(kEditGraphics);

    doc.layers->layers[0].viewX = 0.9;
    doc.layers->layers[0].image->image->line(0)[0] = 77;
    doc.layers->layers.push_back(layerWithPicture(6, true, 0.5));
    LayerImages* edited = doc.layers;
    backup.Restore(kEditGraphics);
    ASSERT_NE(doc.layers, edited);
    ASSERT_EQ(doc.layers->layers.size(), 1u);
    EXPECT_EQ(doc.layers->layers[0].viewX, -0.25);
    EXPECT_EQ(doc.layers->layers[0].image->image->line(0)[0], 5);
    // The document deletes its list with itself.
}
