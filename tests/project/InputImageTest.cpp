/*
 * Checks the record kept for one input photo: its defaults, its deep copy, its lens models, the
 * size offered for picking and the mask on its working image. The helpers build pictures and
 * features on the heap, and the tests hand them to a record by plain pointer without deleting
 * them. The order of calls matters in two places: the lens is set once the photo is there, since
 * its inverse is built for the photo's size, and a changed mask reaches the pixels only through
 * applyMaskToWork or unmaskWork.
 */
#include "project/InputImage.h"

#include "core/ImagePicking.h"
#include "core/PanoImage.h"
#include "imageio/ExifInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kvl;

namespace {

PanoImage* filled(int w, int h, uint8_t value)
{
    auto* p = new PanoImage(w, h, pxBGRA8);
    // Sets the alpha byte along with the colours, so a fill of 0 gives pixels that count as having
    // data. Going through rows assumes nothing about the spacing between rows.
    for (int y = 0; y < h; ++y) std::memset(p->rows[y], value, size_t(w) * 4);
    return p;
}

ZTDetection::Feature* feature(float x, float first)
{
    auto* f = new ZTDetection::Feature;
    f->x = x;
    f->scale = 2.0f;
    f->orientation = -1.25f;
    // The slot points at the feature itself, so a copy that carried it over would show a pointer
    // other than null.
    f->neighbours[0].feature = f;
    f->neighbours[0].imageIndex = 4;
    f->descriptor = new float[ZTDetection::Feature::kDescriptorSize]();
    f->descriptor[0] = first;
    f->binaryDescriptor = new uint8_t[ZTDetection::Feature::kBinaryDescriptorBytes]();
    // Byte 31 needs a descriptor of at least 32 bytes; the rest is zeroed by the () above. A copy
    // that stops short would lose it.
    f->binaryDescriptor[31] = 0x5A;
    return f;
}

TEST(InputImage, NewRecordDefaults)
{
    InputImage img;
    EXPECT_EQ(img.image, nullptr);
    EXPECT_EQ(img.optimizeMask, 7);
    EXPECT_EQ(img.photometricMask, 1);
    EXPECT_EQ(img.loadStatus, 0);
    EXPECT_EQ(img.mask.bitmap, nullptr);
    EXPECT_DOUBLE_EQ(img.projection.fov, 45.0);
    EXPECT_NE(img.projection.exposure, nullptr);
    EXPECT_DOUBLE_EQ(img.metadata.dpi, 72.0);
    EXPECT_FALSE(img.selected);
    EXPECT_EQ(img.useCount, 0);
}

// The copy owns everything it holds; history, metadata, selection and use
// count start afresh.
TEST(InputImage, CopyIsDeepAndStartsItsOwnBookkeeping)
{
    InputImage src;
    src.image = filled(20, 10, 0x11);
    src.workImage = filled(10, 5, 0x22);
    src.features.push_back(feature(3.5, 0.25f));
    src.features.push_back(feature(7.0, 0.75f));
    src.optimizeMask = kOptimizeViewpoint;
    src.photometricMask = 0;
    src.lensGroup = 3;
    src.reservedSetting = 9;
    src.loadStatus = 2;
    src.mask.set(Mask::newBitmap(10, 5));
    Mask::setBit(*src.mask.bitmap, 9, 4);
    src.projection.yaw = 12.5;
    src.setLens(0.01, 0.0, -0.02, 0.0, {0.1, 0.2}, {0.3, 0.4}, 3, false);
    src.history.addResize(4, 4);
    src.metadata.exif = new ExifInfo;
    src.metadata.text = "Notiz";
    src.selected = true;
    src.useCount = 2;

    InputImage copy(&src);
    ASSERT_NE(copy.image, nullptr);
    EXPECT_NE(copy.image, src.image);
    // The last byte of the 20 x 10 picture: row 9, byte 20 * 4 - 1 = 79. It shows that the whole
    // picture was copied.
    EXPECT_EQ(copy.image->rows[9][79], 0x11);
    ASSERT_NE(copy.workImage, nullptr);
    EXPECT_EQ(copy.workImage->width, 10);
    // The source has no thumbnail, so the copy must not make one up.
    EXPECT_EQ(copy.thumbnail, nullptr);
    ASSERT_EQ(copy.features.size(), 2u);
    EXPECT_NE(copy.features[1], src.features[1]);
    EXPECT_NE(copy.features[1]->descriptor, src.features[1]->descriptor);
    EXPECT_FLOAT_EQ(copy.features[1]->descriptor[0], 0.75f);
    EXPECT_EQ(copy.features[1]->binaryDescriptor[31], 0x5A);
    EXPECT_FLOAT_EQ(copy.features[0]->x, 3.5f);
    EXPECT_FLOAT_EQ(copy.features[0]->orientation, -1.25f);
    // Partner slots point into other lists and are not carried over.
    EXPECT_EQ(copy.features[0]->neighbours[0].feature, nullptr);
    EXPECT_EQ(copy.features[0]->neighbours[0].imageIndex, -1);
    EXPECT_EQ(copy.optimizeMask, kOptimizeViewpoint);
    EXPECT_EQ(copy.photometricMask, 0);
    EXPECT_EQ(copy.lensGroup, 3);
    EXPECT_EQ(copy.reservedSetting, 9);
    EXPECT_EQ(copy.loadStatus, 2);
    ASSERT_NE(copy.mask.bitmap, nullptr);
    EXPECT_NE(copy.mask.bitmap, src.mask.bitmap);
    EXPECT_TRUE(Mask::bit(*copy.mask.bitmap, 9, 4));
    EXPECT_DOUBLE_EQ(copy.projection.yaw, 12.5);
    ASSERT_NE(copy.projection.distortion, nullptr);
    EXPECT_NE(copy.projection.distortion, src.projection.distortion);
    EXPECT_EQ(copy.projection.distortion->lensType, 3);
    EXPECT_DOUBLE_EQ(copy.projection.distortion->shiftLandscape[1], 0.4);
    EXPECT_NE(copy.projection.exposure, src.projection.exposure);
    EXPECT_TRUE(copy.history.records.empty());
    EXPECT_EQ(copy.metadata.exif, nullptr);
    EXPECT_TRUE(copy.metadata.text.empty());
    EXPECT_FALSE(copy.selected);
    EXPECT_EQ(copy.useCount, 0);
}

TEST(InputImage, LensModelsFollowTheirKind)
{
    // The old model is recognised by a nonzero invNorm, the newer one by its inverse table. Lens
    // types 1 and 4 both take the table.
    struct Case {
        bool oldModel;
        int lensType;
    } cases[] = {{false, 1}, {false, 4}, {true, 1}};
    for (const Case& c : cases) {
        InputImage img;
        img.image = filled(40, 30, 0);
        img.setLens(0.0, 0.01, -0.03, 0.02, {0, 0}, {0.05, -0.05}, c.lensType, c.oldModel);
        const ZTRegistration::ImageDistortion* d = img.projection.distortion;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->oldModel, c.oldModel);
        EXPECT_EQ(d->lensType, c.lensType);
        EXPECT_DOUBLE_EQ(d->c, -0.03);
        EXPECT_DOUBLE_EQ(d->shiftLandscape[0], 0.05);
        if (c.oldModel)
            EXPECT_NE(d->invNorm, 0.0);
        else
            EXPECT_NE(d->inverseTable, nullptr);
        // Replacing the lens frees the old one.
        img.setLens(0, 0, 0, 0, {0, 0}, {0, 0}, 1, false);
        EXPECT_NE(img.projection.distortion, nullptr);
        EXPECT_DOUBLE_EQ(img.projection.distortion->c, 0.0);
    }
    // Without a photo the inverse is built for a 1 x 1 image.
    InputImage none;
    none.setLens(0, 0, -0.01, 0, {0, 0}, {0, 0}, 1, false);
    EXPECT_NE(none.projection.distortion, nullptr);
}

TEST(InputImage, SizeVariantsForPicking)
{
    InputImage img;
    img.image = filled(400, 300, 0);
    img.workImage = filled(200, 150, 0);
    img.thumbnail = filled(128, 96, 0);
    img.selected = true;
    struct Case {
        tInputSize size;
        // A size outside the named ones falls back to the thumbnail, so tInputSize(7) gives 128.
        int width;
    } cases[] = {{inputFull, 400}, {inputWork, 200}, {inputThumbnail, 128}, {tInputSize(7), 128}};
    for (const Case& c : cases) {
        // The result points at the projection inside img instead of copying it, so it must not
        // outlive img.
        const PickableImage p = img.pickable(c.size);
        EXPECT_EQ(p.projection, &img.projection);
        EXPECT_EQ(p.dimension.width, c.width);
        EXPECT_DOUBLE_EQ(p.dimension.centerX, c.width / 2.0);
        EXPECT_TRUE(p.selected);
    }
}

// The working image keeps its own gaps (a rotated corner) apart from the
// mask: changing the mask gives unmasked pixels their data back, removing it
// leaves only the corner without data, and a rebuilt working image starts a
// new record.
TEST(InputImage, MaskOnTheWorkingImageKeepsItsOwnGaps)
{
    InputImage in;
    in.workImage = filled(8, 4, 0);
    // 255 means no data and 0 means data. The picture is looked up on each call, so the values are
    // the current ones.
    auto alpha = [&](int x, int y) { return in.workImage->rows[y][x * 4 + 3]; };
    // Has to happen before the first applyMaskToWork, so that the corner counts as a gap of the
    // picture and not as part of the mask.
    in.workImage->rows[0][3] = 255; // corner (0, 0) without data of its own
    in.mask.set(Mask::newBitmap(8, 4));
    Mask::setBit(*in.mask.bitmap, 5, 2);
    in.applyMaskToWork();
    EXPECT_EQ(alpha(5, 2), 255);
    EXPECT_EQ(alpha(0, 0), 255);

    in.mask.set(Mask::newBitmap(8, 4));
    Mask::setBit(*in.mask.bitmap, 6, 3);
    in.applyMaskToWork();
    EXPECT_EQ(alpha(5, 2), 0) << "unmasked pixel has its data again";
    EXPECT_EQ(alpha(6, 3), 255);
    EXPECT_EQ(alpha(0, 0), 255) << "the corner stays without data";

    in.mask.clear();
    // Clearing the mask concerns the bitmap; this call brings the pixels back, here (6, 3).
    in.unmaskWork();
    EXPECT_EQ(alpha(6, 3), 0);
    EXPECT_EQ(alpha(0, 0), 255);

    InputImage copy(&in);
    // The record of gaps belongs to one particular picture. The copy has its own working image, so
    // its record must refer to that one and not to the source's.
    EXPECT_TRUE(copy.workNoData.holds(copy.workImage));
}

} // namespace
