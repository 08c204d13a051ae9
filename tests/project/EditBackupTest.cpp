// The edit-mode snapshot against a real document, its options and input
// images, with small stand-ins for the stitcher's overlaps and the layer
// list that log what the snapshot has them do.

#include "PanoramaDocumentSupport.h"

#include "core/PanoImage.h"
#include "project/EditBackup.h"
#include "project/LayerImagesAccess.h"
#include "project/OverlapAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

using namespace kvl;

namespace {

using Log = std::vector<std::string>;

// Replaces the document's stage restores and its correction-table rebuild with log entries, so a
// test can check which of them ran and in what order. The stage restores report success, so a mode
// change carries on to the snapshot.
class BackupDocument : public testdoc::TestDocument {
public:
    using testdoc::TestDocument::TestDocument;
    // Must be set before one of the overrides runs, as they use it without a check; SetUp does
    // this first.
    Log* log = nullptr;
    // What a stage restore does to the pose before the snapshot is taken.
    double yawAfterStageRestore = 0.0;

    // Writes a yaw the test chose into the first image, so that a snapshot taken after the stage
    // restore can be told from one taken before it. An empty image list is left alone.
    bool restoreGAligned() override
    {
        log->push_back("restoreGAligned");
        if (!images.empty()) images[0]->projection.yaw = yawAfterStageRestore;
        return true;
    }
    bool restoreExposureCorrected() override
    {
        log->push_back("restoreExposureCorrected");
        return true;
    }
    bool restoreCropped() override
    {
        log->push_back("restoreCropped");
        return true;
    }
    void UpdateImgLUTs() override { log->push_back("UpdateImgLUTs"); }
};

// An overlap whose tiles, blend zone and flags are plain fields the tests set directly. Warping,
// blending and previews compute nothing and only leave an entry in the shared log, so the tests
// check the calls and the field values, not pixels.
class FakeOverlap : public singlerow::OverlapAccess {
public:
    FakeOverlap(int k, Log* l) : index(k), log(l) {}
    int index;
    Log* log;
    std::vector<_tileoffset> tiles;
    int32_t start = 0, end = 0;
    bool adaptive = true;
    bool fineTuning = false;
    // Set by a test or by FakeStitcher::restoreBlendedOverlap, which gives the buffers to one
    // overlap and takes them from the others.
    bool buffers = false;

    std::vector<_tileoffset>& tileOffsets() override { return tiles; }
    int32_t blendStart() const override { return start; }
    int32_t blendEnd() const override { return end; }
    void setBlendZone(int32_t s, int32_t e) override
    {
        start = s;
        end = e;
    }
    bool adaptiveBlending() const override { return adaptive; }
    bool inFineTuning() const override { return fineTuning; }
    bool hasBlendBuffers() const override { return buffers; }
    void tile_preview(unsigned t) override { add("preview", int(t)); }
    void WarpNBlend() override { add("WarpNBlend"); }
    void manual_overlap_blend() override
    {
        // The real blend reads the two blend buffers unchecked.
        if (!buffers) ADD_FAILURE() << "overlap " << index << " blended without its blend buffers";
        add("manual_overlap_blend");
    }
    // Clears the flag as well as logging, so inFineTuning() answers false from here on.
    void exit_manual_finetune() override
    {
        fineTuning = false;
        add("exit_manual_finetune");
    }

private:
    // Builds entries such as "WarpNBlend 0" or "preview 0 1", overlap first and then the tile.
    // Only a negative argument is left out, so tile 0 still shows as "preview 0 0".
    void add(const std::string& what, int arg = -1)
    {
        log->push_back(what + " " + std::to_string(index) + (arg >= 0 ? " " + std::to_string(arg) : ""));
    }
};

// Owns the fake overlaps but only borrows the document's image list, which it needs to turn an
// image pointer into an index for the log.
class FakeStitcher : public singlerow::OverlapListAccess {
public:
    FakeStitcher(Log* l, InputImages* i) : log(l), images(i) {}
    Log* log;
    InputImages* images;
    std::vector<std::unique_ptr<FakeOverlap>> list;

    int overlapCount() const override { return int(list.size()); }
    // Gives null outside the list, which covers the -1 that stands for no current overlap.
    singlerow::OverlapAccess* overlapAt(int k) override
    {
        return k >= 0 && k < int(list.size()) ? list[size_t(k)].get() : nullptr;
    }
    void restoreBlended(bool rewarp) override { log->push_back(std::string("restoreBlended ") + (rewarp ? "1" : "0")); }
    // Models blend buffers that belong to one overlap at a time: the flags are cleared everywhere
    // before overlap k gets its own. The index is not checked, so k has to be a valid overlap.
    void restoreBlendedOverlap(int k) override
    {
        for (auto& o : list) o->buffers = false;
        list[size_t(k)]->buffers = true;
        log->push_back("restoreBlendedOverlap " + std::to_string(k));
    }
    void reloadWarpedRightHalf(PanoImage* image, bool flag) override { half("reloadWarpedRightHalf", image, flag); }
    void reloadWarpedLeftHalf(PanoImage* image, bool flag) override { half("reloadWarpedLeftHalf", image, flag); }

private:
    // Logs the image by its place in the list, so "reloadWarpedLeftHalf 1 1" means the working
    // copy of image 1 with the flag set. An image that is not in the list shows as -1 and fails
    // the comparison with the expected log.
    void half(const std::string& what, PanoImage* image, bool flag)
    {
        int at = -1;
        for (size_t k = 0; k < images->size(); ++k)
            if ((*images)[k]->workImage == image) at = int(k);
        log->push_back(what + " " + std::to_string(at) + (flag ? " 1" : " 0"));
    }
};

// A layer list stand-in: the snapshot only copies and deletes lists, so it
// never looks inside; the pointer is handed back to this access alone.
struct FakeLayers {
    std::vector<int> values;
};
// Undoes the cast done in FakeLayerAccess::make, so it is valid only for lists created there. A
// null pointer stays null.
FakeLayers* fake(LayerImages* p) { return reinterpret_cast<FakeLayers*>(p); }

// Creates, copies and deletes the fake layer lists and keeps count of those alive. The document's
// own list makes the count 1 and a graphics snapshot makes it 2; a higher number means a copy was
// not freed.
class FakeLayerAccess : public LayerImagesAccess {
public:
    int live = 0;
    int copies = 0;
    // Makes copyLayers throw before it creates anything, so a failed copy leaves the live count as
    // it was.
    bool failCopy = false;

    LayerImages* make(std::vector<int> values)
    {
        ++live;
        return reinterpret_cast<LayerImages*>(new FakeLayers{std::move(values)});
    }
    LayerImages* copyLayers(const LayerImages* source) override
    {
        if (failCopy) throw std::bad_alloc();
        ++copies;
        return make(reinterpret_cast<const FakeLayers*>(source)->values);
    }
    // Accepts null without counting it, because a test may have removed the document's list before
    // TearDown passes the pointer here.
    void deleteLayers(LayerImages* list) override
    {
        if (!list) return;
        --live;
        delete fake(list);
    }
};

// Three images make two overlaps, with overlap k lying between images k and k + 1. The tests can
// so check that a neighbouring overlap stays untouched.
constexpr int kImages = 3;

// Holds a document with three images, two overlaps and a layer list, and the snapshot under test.
// The snapshot keeps pointers to the members declared above it, so it is declared last and goes
// first.
class EditBackupFixture : public ::testing::Test {
protected:
    Log log;
    PanoramaProject project{1};
    BackupDocument doc{&project, panoSingleRow, L"Backup"};
    FakeStitcher stitcher{&log, &doc.images};
    FakeLayerAccess layerAccess;
    // Index of the current overlap, -1 for none. The snapshot gets its address, so a test can set
    // it between calls and see a mode change reset it.
    int32_t current = -1;
    std::unique_ptr<EditBackup> backup;

    // Gives the images and options known values, mostly different from one another, so that a
    // value written back to the wrong image or field shows up in a comparison.
    void SetUp() override
    {
        doc.log = &log;
        for (int k = 0; k < kImages; ++k) {
            auto* image = new InputImage();
            image->workImage = new PanoImage(16, 8, pxBGRA8);
            image->workImage->srState.overlapX = 5 + k;
            image->workImage->srState.overlapY = -2 + k;
            image->workImage->srState.aligned = true;
            tImageProjection& p = image->projection;
            double* pose[] = {&p.yaw, &p.pitch, &p.roll, &p.fov, &p.vpYaw, &p.vpPitch,
                              &p.vpReserved, &p.vpX, &p.vpY, &p.vpZ, &p.extra1, &p.extra2};
            // Value i of image k becomes 10k + i + 0.5: the yaw of image 1 is 10.5 and the roll of
            // image 0 is 2.5. No two pose values are equal, so a swap between fields or images
            // cannot go unnoticed.
            for (int i = 0; i < 12; ++i) *pose[i] = 10.0 * k + i + 0.5;
            p.exposure->gain = 1.0 + 0.25 * k;
            p.exposure->referenceWB[0] = 0.9;
            p.exposure->referenceWB[2] = 1.1;
            p.exposure->whiteBalance[0] = 1.2;
            p.exposure->whiteBalance[2] = 0.8;
            image->useCount = 1;
            doc.images.push_back(image);
        }
        for (int k = 0; k < kImages - 1; ++k) {
            auto o = std::make_unique<FakeOverlap>(k, &log);
            // Two tiles for each overlap, which is why a details reset in fine-tuning logs the
            // previews 0 and 1.
            o->tiles = {{{0, 0, 8, 8}, {1, 2}}, {{8, 0, 16, 8}, {-1, 0}}};
            o->start = 2;
            o->end = 12;
            stitcher.list.push_back(std::move(o));
        }
        PanoramaOptions& o = project.options;
        o.config.overallEV = 0.5;
        o.config.expCorrAmount = 0.75;
        o.expMatchAmount = 0.8;
        o.config.expMatch = true;
        o.config.expCorr = false;
        o.wbGlobal[0] = 1.05;
        o.wbGlobal[2] = 0.95;
        o.adaptiveBlending = true;
        // The fixture owns this list, not the snapshot. A graphics reset swaps the pointer, so
        // code that needs the list must read doc.layers again.
        doc.layers = layerAccess.make({1, 2, 3});
        backup = std::make_unique<EditBackup>(&doc, &current, &stitcher, &layerAccess);
    }

    // The snapshot goes first because it may still hold a layer copy. Then the document's list is
    // deleted and its pointer cleared, and the live count must be back at 0.
    void TearDown() override
    {
        backup.reset();
        layerAccess.deleteLayers(doc.layers);
        doc.layers = nullptr;
        EXPECT_EQ(layerAccess.live, 0) << "a layer list leaked";
    }

    FakeOverlap& overlap(int k) { return *stitcher.list[size_t(k)]; }
    tImageProjection& projection(int k) { return doc.images[size_t(k)]->projection; }
    singlerow::SingleRowState& placement(int k) { return doc.images[size_t(k)]->workImage->srState; }
};

// One value an editing mode may change: how to read and change it, and which
// modes' snapshots write it back.
struct Probe {
    // Shown in the failure message, with the image or overlap index where there is one.
    std::string name;
    std::function<double(EditBackupFixture&)> read;
    std::function<void(EditBackupFixture&)> change;
    // Mode numbers as passed to Restore. An empty set means that no mode writes the value back,
    // which catches a snapshot that restores too much.
    std::set<int> restoredBy;
};

// Gives the fixture's protected members to the probes.
class ProbeAccess : public EditBackupFixture {
public:
    static std::vector<Probe> all();
};

// Lists the values together with the modes that restore them. The values are read as double so
// that numbers, flags and integers can share one comparison loop; an int32_t fits a double
// exactly.
std::vector<Probe> ProbeAccess::all()
{
    std::vector<Probe> p;
    // The stored functions keep ref by value, as they are called long after this builder is gone.
    // The cast down to ProbeAccess holds because the probes are run from EditBackupModes, which
    // derives from it.
    auto number = [&p](std::string name, std::function<double&(ProbeAccess&)> ref, std::set<int> modes) {
        p.push_back({name, [ref](EditBackupFixture& f) { return ref(static_cast<ProbeAccess&>(f)); },
                     [ref](EditBackupFixture& f) { ref(static_cast<ProbeAccess&>(f)) += 3.0; }, modes});
    };
    // A change flips the flag, so it always differs from the value before. An addition could not
    // promise that for a bool.
    auto flag = [&p](std::string name, std::function<bool&(ProbeAccess&)> ref, std::set<int> modes) {
        p.push_back({name, [ref](EditBackupFixture& f) { return ref(static_cast<ProbeAccess&>(f)) ? 1.0 : 0.0; },
                     [ref](EditBackupFixture& f) {
                         bool& b = ref(static_cast<ProbeAccess&>(f));
                         b = !b;
                     },
                     modes});
    };
    auto integer = [&p](std::string name, std::function<int32_t&(ProbeAccess&)> ref, std::set<int> modes) {
        p.push_back({name, [ref](EditBackupFixture& f) { return double(ref(static_cast<ProbeAccess&>(f))); },
                     [ref](EditBackupFixture& f) { ref(static_cast<ProbeAccess&>(f)) += 7; }, modes});
    };

    // Every image's working-copy offsets and pose.
    for (int k = 0; k < kImages; ++k) {
        const std::string at = " of image " + std::to_string(k);
        integer("overlapX" + at, [k](ProbeAccess& f) -> int32_t& { return f.placement(k).overlapX; }, {3});
        integer("overlapY" + at, [k](ProbeAccess& f) -> int32_t& { return f.placement(k).overlapY; }, {3});
        // Sits in the same state as the two overlap offsets but belongs to no mode, so a snapshot
        // that wrote the whole state back would fail here.
        integer("placeX" + at, [k](ProbeAccess& f) -> int32_t& { return f.placement(k).placeX; }, {});
        const char* names[] = {"yaw", "pitch", "roll", "fov", "vpYaw", "vpPitch",
                               "vpReserved", "vpX", "vpY", "vpZ", "extra1", "extra2"};
        // Must stay in the order of the names above, since both arrays are read with the same
        // index.
        double tImageProjection::*members[] = {
            &tImageProjection::yaw, &tImageProjection::pitch, &tImageProjection::roll, &tImageProjection::fov,
            &tImageProjection::vpYaw, &tImageProjection::vpPitch, &tImageProjection::vpReserved,
            &tImageProjection::vpX, &tImageProjection::vpY, &tImageProjection::vpZ, &tImageProjection::extra1,
            &tImageProjection::extra2};
        for (int i = 0; i < 12; ++i) {
            auto m = members[i];
            number(names[i] + at, [k, m](ProbeAccess& f) -> double& { return f.projection(k).*m; }, {3, 7});
        }
        number("gain" + at, [k](ProbeAccess& f) -> double& { return f.projection(k).exposure->gain; }, {4});
        for (int c = 0; c < 3; ++c) {
            // The panel's white balance goes back; the stitcher's reference
            // is not the panel's to change.
            number("whiteBalance[" + std::to_string(c) + "]" + at,
                   [k, c](ProbeAccess& f) -> double& { return f.projection(k).exposure->whiteBalance[c]; }, {4});
            number("referenceWB[" + std::to_string(c) + "]" + at,
                   [k, c](ProbeAccess& f) -> double& { return f.projection(k).exposure->referenceWB[c]; }, {});
        }
        number("gain2" + at, [k](ProbeAccess& f) -> double& { return f.projection(k).exposure->gain2; }, {4});
        // Part of the same exposure model as the gains, yet not restored: a brightness reset may
        // not copy the model as a whole.
        number("exposure" + at, [k](ProbeAccess& f) -> double& { return f.projection(k).exposure->exposure; }, {});
    }

    // The options.
    number("overallEV", [](ProbeAccess& f) -> double& { return f.project.options.config.overallEV; }, {4});
    number("expCorrAmount", [](ProbeAccess& f) -> double& { return f.project.options.config.expCorrAmount; }, {4});
    number("expMatchAmount", [](ProbeAccess& f) -> double& { return f.project.options.expMatchAmount; }, {4});
    flag("expMatch", [](ProbeAccess& f) -> bool& { return f.project.options.config.expMatch; }, {4});
    flag("expCorr", [](ProbeAccess& f) -> bool& { return f.project.options.config.expCorr; }, {4});
    for (int c = 0; c < 3; ++c)
        number("wbGlobal[" + std::to_string(c) + "]",
               [c](ProbeAccess& f) -> double& { return f.project.options.wbGlobal[c]; }, {4});
    // Inside the copied block of options, but not written back.
    flag("wbMatch", [](ProbeAccess& f) -> bool& { return f.project.options.wbMatch; }, {});
    number("focalLength", [](ProbeAccess& f) -> double& { return f.project.options.config.focalLength; }, {});
    number("renderScale", [](ProbeAccess& f) -> double& { return f.project.options.renderScale; }, {});
    flag("adaptiveBlending", [](ProbeAccess& f) -> bool& { return f.project.options.adaptiveBlending; }, {11});

    // The overlaps and the layers.
    for (int k = 0; k < kImages - 1; ++k) {
        const std::string at = " of overlap " + std::to_string(k);
        // One probe takes the offset of tile 1, the next the rectangle of tile 0, so a reset that
        // brought back only offsets, or only one tile, would fail.
        integer("tile offset x" + at, [k](ProbeAccess& f) -> int32_t& { return f.overlap(k).tiles[1].offset.x; },
                {10});
        integer("tile right" + at, [k](ProbeAccess& f) -> int32_t& { return f.overlap(k).tiles[0].rect.right; },
                {10});
        integer("blendStart" + at, [k](ProbeAccess& f) -> int32_t& { return f.overlap(k).start; }, {11});
        integer("blendEnd" + at, [k](ProbeAccess& f) -> int32_t& { return f.overlap(k).end; }, {11});
    }
    // Goes through doc.layers on each call, because a graphics reset replaces the list and a
    // pointer kept from before would be stale.
    integer("layer value", [](ProbeAccess& f) -> int32_t& { return fake(f.doc.layers)->values[1]; }, {8});
    return p;
}

class EditBackupModes : public ProbeAccess, public ::testing::WithParamInterface<int> {};

// Entering a mode, changing everything and pressing Reset brings back exactly
// what that mode can change; the rest keeps the edit. Reset again after a
// second round of edits restores the same values.
TEST_P(EditBackupModes, ResetRestoresExactlyTheModesValues)
{
    const int mode = GetParam();
    const std::vector<Probe> probes = all();
    std::vector<double> before;
    for (const Probe& p : probes) before.push_back(p.read(*this));

    backup->InitEditBackup(mode);
    EXPECT_EQ(backup->mode, mode);
    // For gain of image 1 in a mode that restores it: 1.25 is edited to 4.25, and Reset brings
    // back 1.25 in both rounds. A value the mode leaves alone moves on by its step each time. The
    // second round fails if the first Reset used up or altered the snapshot.
    for (int round = 0; round < 2; ++round) {
        for (const Probe& p : probes) p.change(*this);
        std::vector<double> edited;
        for (const Probe& p : probes) edited.push_back(p.read(*this));
        backup->Restore(mode);
        for (size_t i = 0; i < probes.size(); ++i) {
            const bool restored = probes[i].restoredBy.count(mode) > 0;
            EXPECT_EQ(probes[i].read(*this), restored ? before[i] : edited[i])
                << probes[i].name << (restored ? " not restored" : " restored") << " (round " << round << ")";
            before[i] = restored ? before[i] : edited[i];
        }
    }
}

// Cancel or leaving the mode discards the snapshot: a later Reset changes
// nothing and the layer copy is gone.
TEST_P(EditBackupModes, DiscardedSnapshotRestoresNothing)
{
    const int mode = GetParam();
    const std::vector<Probe> probes = all();
    backup->InitEditBackup(mode);
    for (const Probe& p : probes) p.change(*this);
    std::vector<double> edited;
    for (const Probe& p : probes) edited.push_back(p.read(*this));
    // The check for an empty log at the end must see only what the discard and the later Reset do,
    // not the calls made when entering the mode.
    log.clear();

    backup->ExitEditBackup();
    EXPECT_EQ(backup->mode, kEditScroll);
    EXPECT_TRUE(backup->records.empty());
    EXPECT_EQ(backup->layersCopy, nullptr);
    // Only the document's own list is left.
    EXPECT_EQ(layerAccess.live, 1);
    backup->Restore(mode);
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i].read(*this), edited[i]) << probes[i].name;
    EXPECT_TRUE(log.empty());
}

// Runs modes 0 to 11, as the upper end is excluded. Modes that no probe names are included on
// purpose: their Reset must change none of the values.
INSTANTIATE_TEST_SUITE_P(AllModes, EditBackupModes, ::testing::Range(0, 12));

using EditBackupTest = EditBackupFixture;

TEST_F(EditBackupTest, RecordsFollowTheMode)
{
    struct Case {
        int mode;
        size_t records;
        bool layerCopy;
    };
    // Pose and brightness modes keep one record per image, details and blending one per overlap,
    // graphics a layer copy and no records, and crop and hotspots neither. The modes run on one
    // snapshot object, so leftovers of the mode before would also show, such as a layer copy
    // surviving into details.
    const Case cases[] = {{kEditAlign, kImages, false},      {kEditBrightness, kImages, false},
                          {kEditStraighten, kImages, false}, {kEditGraphics, 0, true},
                          {kEditDetails, kImages - 1, false}, {kEditBlending, kImages - 1, false},
                          {kEditCrop, 0, false},             {kEditHotspots, 0, false}};
    for (const Case& c : cases) {
        backup->InitEditBackup(c.mode);
        backup->InitEditBackup(c.mode); // a second enter replaces the first snapshot
        EXPECT_EQ(backup->records.size(), c.records) << "mode " << c.mode;
        EXPECT_EQ(backup->layersCopy != nullptr, c.layerCopy) << "mode " << c.mode;
        EXPECT_EQ(layerAccess.live, c.layerCopy ? 2 : 1) << "mode " << c.mode;
    }
}

// The yaw starts at 0.5, is 1.5 at the second enter and 2.5 before Reset, which must give 1.5, the
// value of the later snapshot.
TEST_F(EditBackupTest, SecondEnterReplacesTheSnapshot)
{
    const double first = projection(0).yaw;
    backup->InitEditBackup(kEditAlign);
    projection(0).yaw = first + 1.0;
    backup->InitEditBackup(kEditAlign);
    projection(0).yaw = first + 2.0;
    backup->Restore(kEditAlign);
    EXPECT_EQ(projection(0).yaw, first + 1.0);

    // A snapshot of another mode replaces it entirely.
    backup->InitEditBackup(kEditBrightness);
    // Brightness records no pose, so this yaw has to survive the Reset; if it went back, the align
    // snapshot would still be in use.
    projection(0).yaw = first + 3.0;
    backup->Restore(kEditBrightness);
    EXPECT_EQ(projection(0).yaw, first + 3.0);
}

// Reset hands the document a copy of the snapshot's list, never that list itself. Otherwise the 4
// appended after the first Reset would land in the snapshot and the second Reset would bring it
// back.
TEST_F(EditBackupTest, EachGraphicsResetInstallsAFreshCopy)
{
    backup->InitEditBackup(kEditGraphics);
    LayerImages* snapshot = backup->layersCopy;
    fake(doc.layers)->values = {9};
    backup->Restore(kEditGraphics);
    LayerImages* firstReset = doc.layers;
    EXPECT_NE(firstReset, snapshot);
    EXPECT_EQ(fake(firstReset)->values, (std::vector<int>{1, 2, 3}));

    fake(doc.layers)->values.push_back(4);
    backup->Restore(kEditGraphics);
    EXPECT_NE(doc.layers, snapshot);
    EXPECT_EQ(fake(doc.layers)->values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(fake(backup->layersCopy)->values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(layerAccess.live, 2); // the document's list and the snapshot's
}

// A copy that runs out of memory leaves the document with its own list
// (deleting it first would leave the document pointing at freed memory), and
// a snapshot that failed to be taken writes nothing back.
TEST_F(EditBackupTest, GraphicsCopyOutOfMemory)
{
    backup->InitEditBackup(kEditGraphics);
    LayerImages* own = doc.layers;
    fake(own)->values = {7};
    layerAccess.failCopy = true;
    // The copy has to be made before the document's list is deleted, so the exception leaves the
    // edited list {7} in place.
    EXPECT_THROW(backup->Restore(kEditGraphics), std::bad_alloc);
    ASSERT_EQ(doc.layers, own);
    EXPECT_EQ(fake(doc.layers)->values, std::vector<int>{7});

    // The old snapshot is dropped before the new copy is tried. After the failure no mode is held,
    // so the Reset below does nothing although copying works again.
    EXPECT_THROW(backup->InitEditBackup(kEditGraphics), std::bad_alloc);
    EXPECT_EQ(backup->mode, kEditScroll);
    EXPECT_EQ(backup->layersCopy, nullptr);
    layerAccess.failCopy = false;
    backup->Restore(kEditGraphics);
    EXPECT_EQ(doc.layers, own);
}

// Without a list there is nothing to copy, but the mode is still entered, and Reset must leave the
// pointer null.
TEST_F(EditBackupTest, GraphicsWithoutALayerList)
{
    layerAccess.deleteLayers(doc.layers);
    doc.layers = nullptr;
    backup->InitEditBackup(kEditGraphics);
    EXPECT_EQ(backup->mode, kEditGraphics);
    EXPECT_EQ(backup->layersCopy, nullptr);
    backup->Restore(kEditGraphics);
    EXPECT_EQ(doc.layers, nullptr);
}

// Reset for a mode other than the one recorded neither writes values nor discards the snapshot, so
// the align Reset afterwards still works.
TEST_F(EditBackupTest, CropModeResetLeavesTheSnapshotAlone)
{
    backup->InitEditBackup(kEditAlign);
    const double yaw = projection(1).yaw;
    projection(1).yaw += 5.0;
    backup->Restore(kEditCrop);
    EXPECT_EQ(projection(1).yaw, yaw + 5.0);
    backup->Restore(kEditAlign);
    EXPECT_EQ(projection(1).yaw, yaw);
}

// Exposure models: one without a model keeps what it has; one that only got
// a model after the snapshot has no recorded values and is left alone too;
// the correction tables are rebuilt after the values went back.
TEST_F(EditBackupTest, BrightnessAndExposureModels)
{
    delete projection(1).exposure;
    projection(1).exposure = nullptr;
    backup->InitEditBackup(kEditBrightness);
    EXPECT_FALSE(backup->records[1]->hasExposure);

    projection(0).exposure->gain = 4.0;
    projection(0).exposure->gain2 = 2.0; // the photo's own brightness
    // The record of image 1 was taken without a model, so it holds no values worth writing into
    // this one.
    projection(1).exposure = new ZTRegistration::ExposureCorrection();
    projection(1).exposure->gain = 3.0;
    projection(1).exposure->whiteBalance[1] = 0.5;
    log.clear();
    backup->Restore(kEditBrightness);
    EXPECT_EQ(projection(0).exposure->gain, 1.0);
    EXPECT_EQ(projection(0).exposure->gain2, 1.0);
    EXPECT_EQ(projection(1).exposure->gain, 3.0);
    EXPECT_EQ(projection(1).exposure->whiteBalance[1], 0.5);
    // The tables are rebuilt once for the whole Reset, not once per image.
    EXPECT_EQ(log, Log{"UpdateImgLUTs"});

    delete projection(1).exposure;
    projection(1).exposure = nullptr;
    backup->Restore(kEditBrightness);
    EXPECT_EQ(projection(1).exposure, nullptr);
}

TEST_F(EditBackupTest, EmptyImageListAndLostImages)
{
    // Images removed after the snapshot: the ones left get their values back.
    backup->InitEditBackup(kEditAlign);
    InputImage* last = doc.images.back();
    // Leaves three records for two images, so Reset must not run past the shorter list.
    doc.images.pop_back();
    projection(0).roll = 99.0;
    backup->Restore(kEditAlign);
    // Roll is the third pose value of image 0: 10 * 0 + 2 + 0.5.
    EXPECT_EQ(projection(0).roll, 2.5);
    delete last;

    // No images: the mode is still taken and Reset changes nothing.
    std::vector<InputImage*> kept(doc.images.begin(), doc.images.end());
    doc.images.clear();
    for (int mode : {kEditAlign, kEditStraighten, kEditBrightness}) {
        backup->InitEditBackup(mode);
        EXPECT_EQ(backup->mode, mode);
        EXPECT_TRUE(backup->records.empty());
        backup->Restore(mode);
    }
    // Hands the images back to the document, which must hold them again before the fixture is torn
    // down.
    doc.images.assign(kept.begin(), kept.end());
}

TEST_F(EditBackupTest, WithoutOverlapsDetailsAndBlendingRecordOnlyTheMode)
{
    EditBackup noStitcher(&doc, &current, nullptr, &layerAccess);
    // Set to the opposite of the project's option below, so a Reset that wrote it back without
    // having recorded it would turn the option on.
    noStitcher.savedAdaptiveBlending = true;
    project.options.adaptiveBlending = false;
    for (int mode : {kEditDetails, kEditBlending}) {
        noStitcher.InitEditBackup(mode);
        EXPECT_EQ(noStitcher.mode, mode);
        EXPECT_TRUE(noStitcher.records.empty());
        EXPECT_TRUE(noStitcher.savedAdaptiveBlending);
        noStitcher.Restore(mode);
    }
    EXPECT_FALSE(project.options.adaptiveBlending);
    EXPECT_TRUE(log.empty());
}

// Reset of the details mode, overlap 0 between images 0 and 1.
TEST_F(EditBackupTest, DetailsReset)
{
    struct Case {
        const char* name;
        bool current;
        bool fineTuning;
        bool changed;
        Log expected;
        bool alignedCleared;
    };
    // Fine-tuning decides first: both tiles are previewed even if nothing changed, and nothing is
    // rewarped. Outside it, only a changed tile list leads to work: the halves of both images are
    // loaded again, the overlap is warped and blended, and the right image loses its aligned flag.
    const Case cases[] = {
        {"other overlap, changed", false, false, true,
         {"reloadWarpedRightHalf 0 1", "reloadWarpedLeftHalf 1 1", "WarpNBlend 0"}, true},
        {"other overlap, unchanged", false, false, false, {}, false},
        {"unchanged, in fine-tuning", false, true, false, {"preview 0 0", "preview 0 1"}, false},
        {"current, in fine-tuning, changed", true, true, true, {"preview 0 0", "preview 0 1"}, false},
        {"current, unchanged, not fine-tuned", true, false, false, {}, false},
        // The edit of the current overlap outside fine-tuning is not dropped.
        {"current, changed, not fine-tuned", true, false, true,
         {"reloadWarpedRightHalf 0 1", "reloadWarpedLeftHalf 1 1", "WarpNBlend 0"}, true},
    };
    const std::vector<_tileoffset> original = overlap(0).tiles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backup->InitEditBackup(kEditDetails);
        // Overlap 0 is the one under test, so 0 makes it the current overlap and 1 makes the other
        // one current.
        current = c.current ? 0 : 1;
        overlap(0).fineTuning = c.fineTuning;
        // Moves the y offset of tile 1 from 0 to 2, enough to make the list differ from the
        // recorded one.
        if (c.changed) overlap(0).tiles[1].offset.y += 2;
        placement(1).aligned = true;
        log.clear();
        backup->Restore(kEditDetails);
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(overlap(0).tiles == original);
        EXPECT_EQ(placement(1).aligned, !c.alignedCleared);
        EXPECT_TRUE(placement(0).aligned);
        EXPECT_TRUE(overlap(1).tiles.size() == 2);
    }
}

// Three tiles against two recorded ones count as a change, so overlap 1 gets its old list back and
// is rewarped from images 1 and 2.
TEST_F(EditBackupTest, DetailsTileListOfAnotherLength)
{
    backup->InitEditBackup(kEditDetails);
    overlap(1).tiles.push_back({{0, 0, 4, 4}, {0, 0}});
    log.clear();
    backup->Restore(kEditDetails);
    EXPECT_EQ(overlap(1).tiles.size(), 2u);
    EXPECT_EQ(log, (Log{"reloadWarpedRightHalf 1 1", "reloadWarpedLeftHalf 2 1", "WarpNBlend 1"}));
}

// Reset of the blending mode, overlap 1 changed from (2, 12) to (4, 10).
TEST_F(EditBackupTest, BlendingReset)
{
    struct Case {
        const char* name;
        bool optionChanged;
        bool adaptiveCopy;
        bool buffers;
        Log expected;
        bool zoneRestored;
    };
    // A changed option redoes the whole stage in one call and restores the zone whatever the
    // overlap's own copy says. With the option unchanged, the overlap's copy decides: if on, the
    // zone goes back and the overlap is blended directly or, without buffers, through the
    // stitcher; if off, the edited zone (4, 10) stays.
    const Case cases[] = {
        {"option changed", true, true, true, {"restoreBlended 0"}, true},
        {"option changed, copy off", true, false, false, {"restoreBlended 0"}, true},
        {"copy on, being edited", false, true, true, {"manual_overlap_blend 1"}, true},
        // An overlap edited before another one was picked has no blend buffers.
        {"copy on, edited earlier", false, true, false, {"restoreBlendedOverlap 1"}, true},
        {"copy off", false, false, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.options.adaptiveBlending = true;
        overlap(1).setBlendZone(2, 12);
        // The cases that change the option leave image 0 without pixels, so the next case needs
        // new ones before it can check whether they are kept.
        if (!doc.images[0]->workImage->hasMemory()) {
            PanoImage fresh(16, 8, pxBGRA8);
            *doc.images[0]->workImage = fresh; // exchanges the pixels in
        }
        backup->InitEditBackup(kEditBlending);
        EXPECT_TRUE(backup->savedAdaptiveBlending);
        if (c.optionChanged) project.options.adaptiveBlending = false;
        overlap(1).adaptive = c.adaptiveCopy;
        overlap(1).buffers = c.buffers;
        overlap(1).setBlendZone(4, 10);
        log.clear();
        backup->Restore(kEditBlending);
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(project.options.adaptiveBlending);
        EXPECT_EQ(overlap(1).start, c.zoneRestored ? 2 : 4);
        EXPECT_EQ(overlap(1).end, c.zoneRestored ? 12 : 10);
        // Overlap 0 was not edited. It also has no entry in the expected logs, so a Reset blends
        // only overlaps whose zone differs from the record.
        EXPECT_EQ(overlap(0).start, 2);
        // Redoing the blending stage starts from freshly loaded working copies.
        EXPECT_EQ(doc.images[0]->workImage->hasMemory(), !c.optionChanged);
    }
}

// The controller's mode change: stage restore first, then the snapshot;
// leaving align, brightness, details or blending discards it, leaving
// straighten or graphics keeps it until the next snapshot.
TEST_F(EditBackupTest, SwitchingModes)
{
    struct Case {
        int leaving;
        int entering;
        Log expected;
        int modeAfter;
        int currentAfter;
    };
    // Where a snapshot is discarded and the new mode takes none, the mode reads kEditScroll; where
    // it is kept, the mode left behind still shows, as for straighten to select. From details to
    // blending, fine-tuning of the current overlap ends before the blending stage is restored, and
    // the current overlap becomes -1.
    const Case cases[] = {
        {kEditScroll, kEditAlign, {"restoreGAligned"}, kEditAlign, 1},
        {kEditAlign, kEditScroll, {}, kEditScroll, 1},
        {kEditScroll, kEditBrightness, {"restoreExposureCorrected"}, kEditBrightness, 1},
        {kEditBrightness, kEditStraighten, {"restoreExposureCorrected"}, kEditStraighten, 1},
        {kEditStraighten, kEditSelect, {}, kEditStraighten, 1},
        {kEditScroll, kEditGraphics, {"restoreCropped"}, kEditGraphics, 1},
        {kEditGraphics, kEditCrop, {}, kEditGraphics, 1},
        {kEditScroll, kEditDetails, {}, kEditDetails, 1},
        {kEditDetails, kEditBlending, {"exit_manual_finetune 1", "restoreBlended 0"}, kEditBlending, -1},
        {kEditBlending, kEditHotspots, {}, kEditScroll, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leaving) + " -> " + std::to_string(c.entering));
        // Gives the mode being left a snapshot of its own, so the check of the mode afterwards
        // shows whether the change discarded, kept or replaced it.
        backup->InitEditBackup(c.leaving);
        current = 1;
        overlap(1).fineTuning = true;
        log.clear();
        backup->switchEditMode(c.leaving, c.entering);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(backup->mode, c.modeAfter);
        EXPECT_EQ(current, c.currentAfter);
    }

    // The snapshot holds what the stage restore left.
    doc.yawAfterStageRestore = 42.0;
    backup->switchEditMode(kEditScroll, kEditAlign);
    projection(0).yaw = 1.0;
    backup->Restore(kEditAlign);
    EXPECT_EQ(projection(0).yaw, 42.0);
}

} // namespace
