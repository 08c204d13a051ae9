/*
 * Turns a project's contents into the bytes of a project file and back. Both directions walk the
 * same sequence of sections, and the header's level decides how far they go: the image sections
 * are present at every level, the stitch configuration from level 1, placements, lens and exposure
 * records from level 2, and crop, result history and hotspots from level 3. The writer produces
 * the newest layout only, while the reader also follows older ones by version. Sections carry no
 * names here, so a change in order or condition on one side needs its match on the other.
 */
#include "project/ProjectFileContents.h"
#include "project/ProjectFileVersions.h"

namespace kvl {

namespace {

// Reads the old exposure record of one entry and converts it.
bool readOldExposure(ProjectInStream& in, int32_t version, ProjectEntryRecord& entry, double& response)
{
    if (!in.readBytes(entry.oldExposure.data(), entry.oldExposure.size()))
        return false;
    // Copied before the conversion, so the bytes as they stood in the file remain beside the
    // converted record.
    entry.oldExposureStored = entry.oldExposure;
    convertOldExposureRecord(version, entry.oldExposure, response);
    entry.hasOldExposure = true;
    return true;
}

// Reads placements, lens and exposure records, then overlaps, each as a whole list in entry order.
// The old exposure records change place with the version: before kVersionLensRecords they follow
// the overlap tiles and are applied at once; from there up to kVersionLastOldExposure each stands
// just before its entry's new exposure record; later files have none. The configuration must
// already be in options, since listEntryCount takes the count from it and the header.
bool readStitchedSections(ProjectInStream& in, int32_t v, PanoramaOptions& options, ProjectContents& c)
{
    const bool imported = c.imported();
    const int32_t n = listEntryCount(c.header, options);
    // Every entry stores at least its placement, so the count is bounded by
    // the bytes left before any entry is created.
    if (size_t(n) > in.remaining() / 8) {
        in.fail();
        return false;
    }
    c.entries.clear();
    for (int32_t i = 0; i < n; ++i) {
        ProjectEntryRecord e;
        if (!(in.readInt32(e.x) && in.readInt32(e.y)))
            return false;
        c.entries.push_back(std::move(e));
    }
    if (v >= kVersionLensRecords) {
        // Files older than kVersionLensModels use the old lens model without exception; later ones
        // do so only when they are not imported and their settings say so.
        const bool oldModel = v < kVersionLensModels || (!imported && c.settings.oldLensModel);
        for (ProjectEntryRecord& e : c.entries)
            if (!readLensRecord(in, v, oldModel, *e.projection, e.settings))
                return false;
        if (!readExposureMatching(in, v, options))
            return false;
        for (ProjectEntryRecord& e : c.entries) {
            double response = 0.0;
            if (v <= kVersionLastOldExposure && !readOldExposure(in, v, e, response))
                return false;
            // Looks at the record's first number through a copy of the stream, so that
            // readExposureRecord still starts at the beginning of the record.
            ProjectInStream peek = in;
            int32_t hasModel = 0;
            peek.readInt32(hasModel);
            if (!readExposureRecord(in, v, *e.projection))
                return false;
            // Applied after readExposureRecord has filled the projection, so the old values are
            // not overwritten by it, and only when the record began with 1.
            if (e.hasOldExposure && hasModel == 1)
                applyOldExposureRecord(e.oldExposure, response, *e.projection);
        }
    }
    c.overlapTiles.clear();
    c.overlapValues.clear();
    // A row of n entries has n - 1 overlaps, so 4 entries have 3. Without the test for more than
    // one entry, a count of 0 would ask resize for a huge number.
    if (!imported && n > 1) {
        c.overlapTiles.resize(size_t(n - 1));
        for (std::vector<uint8_t>& tiles : c.overlapTiles)
            if (!readOverlapTiles(in, tiles))
                return false;
        if (v >= kVersionOverlapValues) {
            c.overlapValues.resize(size_t(n - 1));
            for (std::array<int32_t, 2>& values : c.overlapValues)
                if (!(in.readInt32(values[0]) && in.readInt32(values[1])))
                    return false;
        }
    }
    if (v < kVersionLensRecords) {
        for (ProjectEntryRecord& e : c.entries) {
            double response = 0.0;
            if (!readOldExposure(in, v, e, response))
                return false;
            applyOldExposureRecord(e.oldExposure, response, *e.projection);
        }
    }
    return true;
}

} // namespace

// A stored path ends at its zero byte, so a zero inside it would cut the name short on reading and
// shift everything after it. writeProjectContents does not make this test itself, so it has to be
// asked beforehand.
bool contentsCanBeStored(const ProjectContents& c)
{
    for (const ProjectImageRecord& image : c.images)
        if (image.name.path.size() >= kMaxStoredPathBytes || image.name.path.find('\0') != std::string::npos)
            return false;
    return true;
}

// Works on copies of the header and the configuration, leaving the project unchanged. Each entry's
// projection is dereferenced from level 2 on and must not be null.
std::vector<uint8_t> writeProjectContents(const ProjectContents& c, const PanoramaOptions& options)
{
    ProjectOutStream out;
    pano_header header = c.header;
    // Version and image count are set from what is really written, whatever the header held from
    // an earlier load; the reader picks its layout and sizes its lists by them.
    header.version = kProjectFileVersion;
    header.imageCount = int32_t(c.images.size());
    writeHeader(out, header);
    writeSettingsBlock(out, c.settings);
    writeLocationBlock(out, c.location);
    writeOptionValues(out, options);
    writeThumbnailBytes(out, c.thumbnail);
    for (const ProjectImageRecord& image : c.images)
        writeImageName(out, image.name);
    // Each kind of record is written for all images before the next kind begins, because the
    // reader runs through the images once per section.
    for (const ProjectImageRecord& image : c.images)
        writeLoadOptions(out, image.loadOptions);
    for (const ProjectImageRecord& image : c.images)
        writeHistory(out, image.history);
    for (const ProjectImageRecord& image : c.images)
        writeMask(out, image.hasMask ? &image.mask : nullptr);
    for (const ProjectImageRecord& image : c.images)
        writeCircularCrop(out, image.circularCrop);
    writeViewerBlobs(out, options);
    if (header.level < 1)
        return out.bytes();

    // The configuration is stored only from level 1, where the lens step is
    // done: a stitch that ran without the focal panel (a headless stitch)
    // has done it too. The reader takes it as done in any case, so the
    // stored byte says so, and a file saved again after loading is the same.
    _panoconfig stored = options.config;
    stored.lensConfirmed = true;
    writeStitchConfig(out, stored);
    if (c.imported())
        writeImportedView(out, c.importedView);
    if (header.level < 2)
        return out.bytes();

    // The reader knows the number of list entries and overlaps from the
    // header and the configuration alone, so exactly that many are written:
    // missing ones as neutral records, extra ones not at all.
    const int32_t n = listEntryCount(header, options);
    const ProjectEntryRecord neutral;
    // Stands in for entries that are missing: with a count of 3 and only 2 entries, the third is
    // written from neutral, and two overlaps follow.
    auto entry = [&](int32_t i) -> const ProjectEntryRecord& {
        return size_t(i) < c.entries.size() ? c.entries[size_t(i)] : neutral;
    };
    for (int32_t i = 0; i < n; ++i) {
        out.writeInt32(entry(i).x);
        out.writeInt32(entry(i).y);
    }
    for (int32_t i = 0; i < n; ++i)
        writeLensRecord(out, *entry(i).projection, entry(i).settings);
    writeExposureMatching(out, options);
    for (int32_t i = 0; i < n; ++i)
        writeExposureRecord(out, *entry(i).projection);
    if (!c.imported()) {
        for (int32_t k = 0; k + 1 < n; ++k)
            writeOverlapTiles(out, size_t(k) < c.overlapTiles.size() ? c.overlapTiles[size_t(k)]
                                                                     : std::vector<uint8_t>());
        // The overlap values form a second list after all the tiles, as the reader expects; a
        // missing pair is written as two zeros.
        for (int32_t k = 0; k + 1 < n; ++k) {
            const std::array<int32_t, 2> values =
                size_t(k) < c.overlapValues.size() ? c.overlapValues[size_t(k)] : std::array<int32_t, 2>{0, 0};
            out.writeInt32(values[0]);
            out.writeInt32(values[1]);
        }
    }
    writeWhiteBalance(out, options);
    writeLayers(out, c.layers);
    if (header.level < 3)
        return out.bytes();

    writeCrop(out, c.crop);
    writeHistory(out, c.resultHistory);
    writeHotspots(out, c.hotspots);
    return out.bytes();
}

// Expects the stream just after the header. Options are filled while reading, so after any result
// but kProjectReadOk they may be partly changed. Below level 2 the entry and overlap lists are not
// touched, so contents should start out fresh.
int readProjectContents(ProjectInStream& in, const pano_header& header, PanoramaOptions& options, ProjectContents& c)
{
    const int32_t v = header.version;
    c.header = header;
    applyHeaderToOptions(header, options);
    if (header.flagsB & kFlagBInvalid)
        return kProjectNotValid;

    if (v >= kVersionSettingsBlock) {
        if (!readSettingsBlock(in, v, c.settings))
            return kProjectReadError;
    } else {
        // Older files have no settings block; their settings are derived from the header, so that
        // applySettingsToOptions can run the same way for both.
        settingsBeforeBlock(header, c.settings);
    }
    applySettingsToOptions(c.settings, v, options);
    if (!readLocationBlock(in, v, c.location) || !readOptionValues(in, v, options) ||
        !readThumbnail(in, v, c.thumbnail))
        return kProjectReadError;

    // Every stored image takes at least the zero byte of its path and its
    // history count.
    const int32_t n = header.imageCount;
    if (n < 0 || size_t(n) > in.remaining() / 5)
        return kProjectReadError;
    // Records are created as their names are read, so their number never
    // runs ahead of the bytes in the file.
    c.images.clear();
    for (int32_t i = 0; i < n; ++i) {
        ProjectImageRecord image;
        if (!readImageName(in, v, image.name))
            return kProjectReadError;
        c.images.push_back(std::move(image));
    }
    if (v >= kVersionLoadOptions)
        for (ProjectImageRecord& image : c.images)
            if (!readLoadOptions(in, v, image.loadOptions))
                return kProjectReadError;
    for (ProjectImageRecord& image : c.images)
        if (!readHistory(in, image.history))
            return kProjectReadError;
    if (v >= kVersionMasks)
        for (ProjectImageRecord& image : c.images)
            if (!readMask(in, image.mask, image.hasMask))
                return kProjectReadError;
    if (v >= kVersionCircularCrops)
        for (ProjectImageRecord& image : c.images)
            if (!readCircularCrop(in, image.circularCrop))
                return kProjectReadError;
    // Also stops a shortened file here, before the level decides whether more sections follow.
    if (!readViewerBlobs(in, v, options) || in.ranShort())
        return kProjectReadError;

    if (c.level() >= 1) {
        // Must come before the stitched sections, whose entry count depends on the configuration
        // read here.
        if (!readStitchConfigIntoOptions(in, v, header.flagsA, options))
            return kProjectReadError;
        if (c.imported()) {
            // Both values come from the configuration just read and are set before
            // readImportedView, which receives the view with them in place.
            c.importedView.hfov = options.config.cropWidth;
            c.importedView.verticalCentre = options.config.verticalCentre;
            if (!readImportedView(in, v, c.importedView))
                return kProjectReadError;
        }
    }
    if (c.level() >= 2 && !readStitchedSections(in, v, options, c))
        return kProjectReadError;
    if (!readWhiteBalance(in, v, c.level(), options))
        return kProjectReadError;
    if (c.level() >= 2 && v >= kVersionLayers && !readLayers(in, c.layers))
        return kProjectReadError;
    if (c.level() >= 3) {
        if (!readCrop(in, v, c.crop) || !readHistory(in, c.resultHistory) || !readHotspots(in, v, c.hotspots))
            return kProjectReadError;
    }
    // A stream that ran short is a read error even if each reader reported success. Bytes left
    // over after the last section are not checked.
    return in.ranShort() ? kProjectReadError : kProjectReadOk;
}

// An unreadable header gives kProjectNotValid rather than a read error, and options and contents
// are then still untouched.
int readProjectBytes(const uint8_t* data, size_t size, PanoramaOptions& options, ProjectContents& contents)
{
    ProjectInStream in(data, size);
    pano_header header;
    if (!readHeader(in, header) || !headerIsReadable(header))
        return kProjectNotValid;
    return readProjectContents(in, header, options, contents);
}

} // namespace kvl
