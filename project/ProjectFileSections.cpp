/*
 * Turns the sections of a project file into bytes and back, working between a byte stream and the
 * header, the options and small plain blocks. On saving, buildHeader and the write functions lay
 * out values in a fixed order and at fixed offsets, which the read functions must mirror. On
 * loading, the file version decides which fields are present, and absent ones keep their value,
 * get a fixed one or are derived from older fields. The header must be applied before the settings
 * block, and both before the stitch configuration, because the interpolation is handed on through
 * the options. Failure is reported by a false return.
 */
#include "project/ProjectFileSections.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFileVersions.h"

#include <cstring>

namespace kvl {

namespace {

constexpr size_t kShortLocationBytes = 107; // up to and including altitudeEdited

// Settings word bits.
constexpr uint32_t kSetSixteenBit = 0x01;
constexpr uint32_t kSetCylindrical = 0x02;
constexpr uint32_t kSetOldLensModel = 0x04;
constexpr uint32_t kSetFlagC = 0x08;
constexpr uint32_t kSetFlagF = 0x10;
constexpr uint32_t kSetLensFixed = 0x20;
constexpr uint32_t kSetVignettingFixed = 0x40;
constexpr uint32_t kSetFloat = 0x80;

// In-memory pixel types. They are not stored as numbers: the settings word keeps them as two bits,
// with both bits set together meaning kPixelHalf and neither meaning kPixel8.
constexpr int32_t kPixel8 = 4;
constexpr int32_t kPixel16 = 0x1000;
constexpr int32_t kPixelHalf = 0x100000;
constexpr int32_t kPixelFloat = 0x400000;

// reservedK is stored in this element order.
constexpr int kReservedKOrder[9] = {8, 2, 3, 6, 0, 1, 4, 5, 7};

} // namespace

// Refuses files newer than this program writes, since their layout is unknown here. There is no
// lower limit: old versions are handled by the version checks of the individual readers.
bool headerIsReadable(const pano_header& header)
{
    return std::memcmp(header.magic, "PAPF", 4) == 0 && header.version <= kProjectFileVersion;
}

void writeHeader(ProjectOutStream& out, const pano_header& header) { out.write(header); }

bool readHeader(ProjectInStream& in, pano_header& header) { return in.read(header); }

// Packs options and workflow state into the header. The magic and the version are not set here, so
// they are whatever a default-constructed pano_header holds.
pano_header buildHeader(const PanoramaOptions& options, const HeaderState& state)
{
    pano_header h;
    h.level = uint8_t(state.level);
    h.workMegapixels = options.workMegapixels;
    h.alignmentKind = state.oldAlignment ? 0 : 1;
    uint8_t a = kFlagAAlways;
    if (options.config.interpolation != 0)
        a |= kFlagAInterpolation;
    if (state.imported)
        a |= kFlagAImported;
    // Fill mode 1 is flagged only with a colour other than 0xFFFFFF. With that colour no fill bit
    // is set, and applyHeaderToOptions then leaves fillGaps as it finds it.
    if (options.fillGaps == 1 && options.fillColour != 0xFFFFFF)
        a |= kFlagAFillColour;
    if (options.fillGaps == 2)
        a |= kFlagAFillGapsTwo;
    if (state.sixteenBit)
        a |= kFlagASixteenBit;
    if (state.document)
        a |= kFlagADocument;
    uint8_t b = 0;
    if (options.adaptiveBlending)
        b |= kFlagBAdaptiveBlending;
    if (options.focalWarningDone)
        b |= kFlagBFocalWarningDone;
    if (options.autoOptimize)
        b |= kFlagBAutoOptimize;
    if (options.optimizeModeR == 1)
        b |= kFlagBOptimizeModeR;
    if (options.optimizeModeF == 1)
        b |= kFlagBOptimizeModeF;
    h.flagsA = a;
    h.flagsB = b;
    h.imageCount = state.imageCount;
    return h;
}

// Takes over what the header knows. The document modes and fillGaps are only ever switched on, so
// a clear bit keeps the value the options came with; the caller's starting values therefore
// matter.
void applyHeaderToOptions(const pano_header& header, PanoramaOptions& options)
{
    const int32_t v = header.version;
    options.fileVersion = v;
    options.config.reservedC = false;
    options.config.interpolation = (header.flagsA & kFlagAInterpolation) ? 1 : 0;
    if (header.flagsA & kFlagADocument) {
        options.documentMode = true;
        options.documentMode2 = true;
    }
    options.adaptiveBlending = (header.flagsB & kFlagBAdaptiveBlending) != 0;
    // Files from before the flag existed count as already warned; their bit says nothing and is
    // not consulted.
    options.focalWarningDone = v < kVersionFocalWarning || (header.flagsB & kFlagBFocalWarningDone) != 0;
    if (v >= kVersionWorkMegapixels)
        options.workMegapixels = header.workMegapixels;
    // Mode 2 is tested first, so it wins should both bits be set.
    if (header.flagsA & kFlagAFillGapsTwo)
        options.fillGaps = 2;
    else if (header.flagsA & kFlagAFillColour)
        options.fillGaps = 1;
}

// Finds how much of the project has to be stored, testing the highest level first. A single
// hotspot gives 3 even at stage 0, because hotspots are gathered only for level 3. gatherContents
// stops after the images at level 0, after the crop size and imported view at level 1, and after
// entries and layers at level 2.
int32_t projectLevel(int32_t stage, int32_t hotspotCount, bool resultWithHistory, bool lensConfirmed)
{
    if (stage > 11 || hotspotCount > 0 || resultWithHistory)
        return 3;
    if (stage >= kStitchedStage)
        return 2;
    return lensConfirmed ? 1 : 0;
}

// With repeatFirst the last list entry is a repeat and gets no image record: a list of 5 stores 4.
// A list of one image is never shortened.
int32_t storedImageCount(int32_t listSize, bool repeatFirst)
{
    return repeatFirst && listSize > 1 ? listSize - 1 : listSize;
}

// Undoes storedImageCount for reading: a stored count of 4 with repeatFirst gives 5 list entries.
// Imported panoramas get no extra entry. options.config.repeatFirst must already hold the file's
// value when this is called.
int32_t listEntryCount(const pano_header& header, const PanoramaOptions& options)
{
    const bool imported = (header.flagsA & kFlagAImported) != 0;
    if (!imported && options.config.repeatFirst && header.imageCount >= 2)
        return header.imageCount + 1;
    return header.imageCount;
}

// The buffer starts zeroed, so bytes without a field are written as 0. A kPixelHalf project with
// cylindrical set, for example, gives the word 0x01 + 0x80 + 0x02 = 0x83.
void writeSettingsBlock(ProjectOutStream& out, const SettingsBlock& block)
{
    uint8_t bytes[kSettingsBlockBytes] = {};
    uint32_t word = 0;
    switch (block.pixelType) {
    case kPixel16: word |= kSetSixteenBit; break;
    case kPixelFloat: word |= kSetFloat; break;
    case kPixelHalf: word |= kSetSixteenBit | kSetFloat; break;
    default: break; // 8-bit, and anything unknown is stored as 8-bit
    }
    if (block.cylindrical) word |= kSetCylindrical;
    if (block.oldLensModel) word |= kSetOldLensModel;
    if (block.flagC) word |= kSetFlagC;
    if (block.flagF) word |= kSetFlagF;
    if (block.lensFixed) word |= kSetLensFixed;
    if (block.vignettingFixed) word |= kSetVignettingFixed;
    putField(bytes, 0, word);
    putField(bytes, 4, block.stepSetting);
    bytes[8] = block.interpolation;
    out.writeBytes(bytes, sizeof bytes);
}

// Consumes the full block whatever the version, so the stream stays aligned with the next section.
// The version only decides whether stepSetting and interpolation are believed; otherwise they keep
// the caller's values.
bool readSettingsBlock(ProjectInStream& in, int32_t version, SettingsBlock& block)
{
    const uint8_t* bytes = in.take(kSettingsBlockBytes);
    if (!bytes)
        return false;
    const uint32_t word = getField<uint32_t>(bytes, 0);
    // Both type bits are isolated and compared as a pair, since testing one alone would take
    // kPixelHalf (0x81) for one of the other two types.
    const uint32_t type = word & (kSetSixteenBit | kSetFloat);
    block.pixelType = type == kSetSixteenBit ? kPixel16
                      : type == kSetFloat    ? kPixelFloat
                      : type != 0            ? kPixelHalf
                                             : kPixel8;
    block.cylindrical = word & kSetCylindrical;
    block.oldLensModel = word & kSetOldLensModel;
    block.flagC = word & kSetFlagC;
    block.flagF = word & kSetFlagF;
    block.lensFixed = word & kSetLensFixed;
    block.vignettingFixed = word & kSetVignettingFixed;
    if (version >= kVersionStepSetting)
        block.stepSetting = getField<int32_t>(bytes, 4);
    if (version >= kVersionInterpolationByte)
        block.interpolation = bytes[8];
    return true;
}

// Stands in for readSettingsBlock in files that have no settings block. The header has a single
// bit for the pixel type, so only two types can result.
void settingsBeforeBlock(const pano_header& header, SettingsBlock& block)
{
    block.pixelType = (header.flagsA & kFlagASixteenBit) ? kPixel16 : kPixel8;
    block.oldLensModel = false;
}

// For files without a settings block only the pixel type is valid, hence the early return.
// Otherwise set bits switch options on and clear bits change nothing. The interpolation here
// replaces the one from the header, so this must run after applyHeaderToOptions.
void applySettingsToOptions(const SettingsBlock& block, int32_t version, PanoramaOptions& options)
{
    options.pixelType = block.pixelType;
    if (version < kVersionSettingsBlock)
        return;
    if (block.cylindrical)
        options.renderProjection = 1;
    if (block.lensFixed)
        options.lensFixed = true;
    if (block.vignettingFixed)
        options.vignettingFixed = true;
    if (version >= kVersionInterpolationByte)
        options.config.interpolation = block.interpolation;
}

// Writes the struct as it lies in memory, so the member order, sizes and padding of LocationBlock
// are the file format. Changing any of them changes what old files mean.
void writeLocationBlock(ProjectOutStream& out, const LocationBlock& location)
{
    out.writeBytes(&location, sizeof(LocationBlock));
}

// Succeeds without touching the location when the version has none. Otherwise the bytes go through
// a buffer, so a short file leaves the caller's location unchanged.
bool readLocationBlock(ProjectInStream& in, int32_t version, LocationBlock& location)
{
    if (version < kVersionLocation)
        return true;
    uint8_t bytes[sizeof(LocationBlock)] = {};
    const size_t n = version >= kVersionFullLocation ? sizeof bytes : kShortLocationBytes;
    if (!in.readBytes(bytes, n))
        return false;
    // Copies the whole block even after a short read. The fields beyond the first 107 bytes then
    // become zero and do not keep their former values.
    std::memcpy(&location, bytes, sizeof bytes);
    return true;
}

// The values have no tags or lengths, so their order is the format and readOptionValues must
// follow it step by step.
void writeOptionValues(ProjectOutStream& out, const PanoramaOptions& o)
{
    out.writeDouble(o.renderScale);
    out.writeInt32(o.falloffMode);
    out.writeDouble(o.falloffParam);
    out.writeDouble(o.rewarpParam);
    out.writeInt32(o.falloffModeMr);
    out.writeInt32(lensModeToStored(o.lensMode));
    out.writeInt32(o.barrelDistortion);
    out.writeInt32(o.lensModeMr);
    // A placeholder that keeps the place of an int32 before reservedJ; the reader skips it, as it
    // does the one before reservedK.
    out.writeInt32(0);
    for (double d : o.reservedJ)
        out.writeDouble(d);
    out.writeInt32(0);
    // The element order is not the array order: reservedK[8] is written first and reservedK[7]
    // last. The reader walks the same table, so both sides change together.
    for (int i : kReservedKOrder)
        out.writeDouble(o.reservedK[i]);
    out.writeDouble(o.focalLengthSetting);
    out.writeInt32(o.focalSearchSetting);
}

// Each group is read only if the version has it. Once a read fails, the ok chain stops further
// reads, so later values keep what they held; the caller must not rely on the options after false.
bool readOptionValues(ProjectInStream& in, int32_t v, PanoramaOptions& o)
{
    bool ok = true;
    if (v >= kVersionRenderScale)
        ok = in.readDouble(o.renderScale);
    if (v < kVersionFalloff)
        o.falloffMode = 0;
    else
        ok = ok && in.readInt32(o.falloffMode) && in.readDouble(o.falloffParam) && in.readDouble(o.rewarpParam);
    if (v < kVersionRenderScale) {
        o.falloffModeMr = 1;
        o.lensModeMr = 1;
    } else {
        int32_t stored = 0;
        ok = ok && in.readInt32(o.falloffModeMr) && in.readInt32(stored) && in.readInt32(o.barrelDistortion) &&
             in.readInt32(o.lensModeMr);
        // Converted only after a successful read, so a failed one cannot turn the initial 0 into a
        // lens mode.
        if (ok)
            o.lensMode = lensModeFromStored(stored);
    }
    int32_t ignored = 0;
    if (v >= kVersionReservedJ) {
        ok = ok && in.readInt32(ignored);
        o.reservedI = 0;
        for (double& d : o.reservedJ)
            ok = ok && in.readDouble(d);
    }
    if (v >= kVersionReservedK) {
        ok = ok && in.readInt32(ignored);
        for (int i : kReservedKOrder)
            ok = ok && in.readDouble(o.reservedK[i]);
    }
    if (v >= kVersionFocalSettings) {
        ok = ok && in.readDouble(o.focalLengthSetting) && in.readInt32(o.focalSearchSetting);
    } else {
        // Older files lack the user's own focal settings, so they come from o.config as it stands
        // at this moment. readStitchConfigIntoOptions can set them again if it runs later.
        o.focalLengthSetting = o.config.focalLength;
        o.focalSearchSetting = o.config.focalSearch;
    }
    return ok;
}

// A blob begins with an int32 holding its total length, that field included, so the prefix needs
// no separate write. A total of 12 writes the prefix and 8 bytes of content; the buffer must
// really be that long.
void writeViewerBlob(ProjectOutStream& out, const uint8_t* blob)
{
    int32_t total = 0;
    if (blob)
        std::memcpy(&total, blob, sizeof total);
    if (total < 4) {
        // An empty or damaged blob in memory is stored as no blob.
        out.writeInt32(0);
        return;
    }
    out.writeBytes(blob, size_t(total));
}

// Gives the caller a new[] array to release with delete[], or null for a stored length of 0. The
// old pointer is overwritten without being freed, so the caller has to release it first.
bool readViewerBlob(ProjectInStream& in, uint8_t*& blob)
{
    blob = nullptr;
    int32_t total = 0;
    if (!in.readInt32(total))
        return false;
    if (total == 0)
        return true;
    // The length counts itself, so 1..3 and negative lengths are damage; the
    // rest must be in the file before anything is allocated.
    if (total < 4 || size_t(total - 4) > in.remaining()) {
        in.fail();
        return false;
    }
    // For a total of 12, the check above has made sure that 8 more bytes exist. The length is put
    // back in front because writeViewerBlob reads it from there.
    blob = new uint8_t[size_t(total)];
    std::memcpy(blob, &total, sizeof total);
    in.readBytes(blob + 4, size_t(total - 4));
    return true;
}

void writeViewerBlobs(ProjectOutStream& out, const PanoramaOptions& options)
{
    writeViewerBlob(out, options.viewerSettingsBlob);
    writeViewerBlob(out, options.viewerFovBlob);
}

bool readViewerBlobs(ProjectInStream& in, int32_t version, PanoramaOptions& options)
{
    if (version < kVersionViewerBlobs)
        return true;
    // Both old blobs are freed and nulled before any reading, so a failure in the first leaves no
    // dangling pointer in the second.
    delete[] options.viewerSettingsBlob;
    delete[] options.viewerFovBlob;
    options.viewerSettingsBlob = nullptr;
    options.viewerFovBlob = nullptr;
    return readViewerBlob(in, options.viewerSettingsBlob) && readViewerBlob(in, options.viewerFovBlob);
}

// Copies member by member to fixed offsets, which makes the stored form independent of the layout
// of _panoconfig. The gaps stay zero. A member must not outgrow its slot: reservedB and
// converterFactor have two bytes each, at 60 and 62.
void writeStitchConfig(ProjectOutStream& out, const _panoconfig& c)
{
    uint8_t b[kStitchConfigBytes] = {};
    b[0] = c.repeatFirst;
    putField(b, 8, c.focalLength);
    putField(b, 16, c.filmWidth);
    putField(b, 24, c.filmHeight);
    putField(b, 32, c.verticalCentre);
    b[40] = c.spherical;
    b[41] = c.verticalCentreSet;
    b[42] = c.useExif;
    b[43] = c.useConverter;
    putField(b, 44, c.focalSearch);
    putField(b, 48, c.focalRange);
    putField(b, 52, c.cameraType);
    putField(b, 56, c.reservedA);
    putField(b, 60, c.reservedB);
    putField(b, 62, c.converterFactor);
    putField(b, 64, c.cropWidth);
    putField(b, 72, c.cropHeight);
    putField(b, 80, c.overallEV);
    putField(b, 88, c.expCorrAmount);
    b[96] = c.expMatch;
    b[97] = c.expCorr;
    putField(b, 100, c.autoBlackLevel);
    putField(b, 104, c.autoWhiteLevel);
    putField(b, 112, c.autoExposureFactor);
    b[120] = c.lensConfirmed;
    b[121] = c.reservedC;
    b[122] = c.legacyLensFlag;
    putField(b, 124, c.legacyDistortion);
    b[127] = c.interpolation;
    out.writeBytes(b, sizeof b);
}

// Takes the block in one piece before assigning anything, so a file that ends early leaves the
// configuration untouched. Any nonzero flag byte counts as true.
bool readStitchConfig(ProjectInStream& in, _panoconfig& c)
{
    const uint8_t* b = in.take(kStitchConfigBytes);
    if (!b)
        return false;
    c.repeatFirst = b[0] != 0;
    c.focalLength = getField<double>(b, 8);
    c.filmWidth = getField<double>(b, 16);
    c.filmHeight = getField<double>(b, 24);
    c.verticalCentre = getField<double>(b, 32);
    c.spherical = b[40] != 0;
    c.verticalCentreSet = b[41] != 0;
    c.useExif = b[42] != 0;
    c.useConverter = b[43] != 0;
    c.focalSearch = getField<int32_t>(b, 44);
    c.focalRange = getField<int32_t>(b, 48);
    c.cameraType = getField<int32_t>(b, 52);
    c.reservedA = getField<int32_t>(b, 56);
    c.reservedB = getField<int16_t>(b, 60);
    c.converterFactor = getField<uint16_t>(b, 62);
    c.cropWidth = getField<double>(b, 64);
    c.cropHeight = getField<double>(b, 72);
    c.overallEV = getField<double>(b, 80);
    c.expCorrAmount = getField<double>(b, 88);
    c.expMatch = b[96] != 0;
    c.expCorr = b[97] != 0;
    c.autoBlackLevel = getField<int32_t>(b, 100);
    c.autoWhiteLevel = getField<int32_t>(b, 104);
    c.autoExposureFactor = getField<double>(b, 112);
    c.lensConfirmed = b[120] != 0;
    c.reservedC = b[121] != 0;
    c.legacyLensFlag = b[122] != 0;
    c.legacyDistortion = getField<int16_t>(b, 124);
    c.interpolation = b[127];
    return true;
}

bool readStitchConfigIntoOptions(ProjectInStream& in, int32_t v, uint8_t flagsA, PanoramaOptions& o)
{
    // Kept aside because readStitchConfig overwrites the whole configuration, including the
    // interpolation set earlier.
    const uint8_t interpolation = o.config.interpolation;
    if (!readStitchConfig(in, o.config))
        return false;
    _panoconfig& c = o.config;
    // Set regardless of the stored byte. From here on projectLevel returns at least 1, so a later
    // save keeps the configuration's level.
    c.lensConfirmed = true;
    c.reservedC = false;
    if (v < kVersionUseExif) {
        o.barrelDistortion = 0;
        c.useExif = false;
        c.useConverter = false;
        c.converterFactor = 1000;
    }
    // Older files keep the lens mode and distortion in the legacy fields. This comes after the
    // block above so that, for a version below both limits, the stored distortion replaces the 0
    // set there.
    if (v < kVersionFocalWarning) {
        o.lensMode = c.legacyLensFlag ? 1 : kLensStrongDistortion;
        o.barrelDistortion = c.legacyDistortion;
    }
    if (v <= kVersionOldFocalSettings) {
        o.focalLengthSetting = c.focalLength;
        o.focalSearchSetting = c.focalSearch;
    }
    // The interpolation came from the header or the settings block already;
    // the stored configuration's byte never counts.
    c.interpolation = v < kVersionInterpolationByte ? ((flagsA & kFlagAInterpolation) ? 1 : 0) : interpolation;
    // A file that stores the user's own preset keeps it: the stitch's fixed
    // focal length is in focalLength already. Only older files, which never
    // stored the preset, take it from there.
    if (c.focalSearch == 2 && v < kVersionFocalSettings)
        o.focalLengthSetting = c.focalLength;
    return true;
}

void writeImportedView(ProjectOutStream& out, const ImportedView& view)
{
    out.writeDouble(view.hfov);
    out.writeDouble(view.verticalCentre);
    out.writeDouble(view.firstFov);
    out.writeDouble(view.yaw);
    out.writeDouble(view.pitch);
    out.writeDouble(view.roll);
}

// Works on a copy and assigns it at the end, so a failed read leaves the view as it was. hasAngles
// is not stored; it follows from the version.
bool readImportedView(ProjectInStream& in, int32_t v, ImportedView& view)
{
    ImportedView r = view;
    if (v >= kVersionImportedView && !(in.readDouble(r.hfov) && in.readDouble(r.verticalCentre)))
        return false;
    if (v >= kVersionImportedAngles) {
        if (!(in.readDouble(r.firstFov) && in.readDouble(r.yaw) && in.readDouble(r.pitch) && in.readDouble(r.roll)))
            return false;
        r.hasAngles = true;
        // Older files measure yaw from another origin, and the shift depends on the view's width:
        // with hfov 360 it is 0, with hfov 90 it is 180 - 45 = 135, so a stored 10 becomes 145.
        // hfov must therefore be read before this.
        if (v < kVersionAbsoluteYaw)
            r.yaw += 180.0 - r.hfov / 2.0;
    }
    view = r;
    return true;
}

void writeExposureMatching(ProjectOutStream& out, const PanoramaOptions& o)
{
    out.writeDouble(o.expMatchAmount);
    out.writeByte(o.reservedH ? 1 : 0);
    out.writeByte(o.maskControlPoints ? 1 : 0);
}

// An absent maskControlPoints is cleared, while the other two values keep what the options held.
bool readExposureMatching(ProjectInStream& in, int32_t v, PanoramaOptions& o)
{
    bool ok = true;
    if (v >= kVersionExpMatchAmount)
        ok = in.readDouble(o.expMatchAmount);
    if (v >= kVersionReservedH)
        ok = ok && in.readBool(o.reservedH);
    if (v >= kVersionMaskControlPoints)
        ok = ok && in.readBool(o.maskControlPoints);
    else
        o.maskControlPoints = false;
    return ok;
}

void writeWhiteBalance(ProjectOutStream& out, const PanoramaOptions& o)
{
    out.writeByte(o.wbMatch ? 1 : 0);
    out.writeByte(o.wbMatched ? 1 : 0);
    for (double d : o.wbGlobal)
        out.writeDouble(d);
}

bool readWhiteBalance(ProjectInStream& in, int32_t v, int32_t level, PanoramaOptions& o)
{
    // Files of level 0 and 1 end before these values; looking for them there
    // is part of the format, so a short read is not a failure.
    ProjectInStream probe = in;
    // From level 2 on the real stream is read and a short read counts. Below that a copy is read,
    // so running past the end marks only the copy as failed.
    ProjectInStream& s = level >= 2 ? in : probe;
    bool ok = true;
    if (v >= kVersionWbMatch)
        ok = s.readBool(o.wbMatch) && s.readBool(o.wbMatched);
    if (v >= kVersionWbGlobal)
        for (double& d : o.wbGlobal)
            ok = ok && s.readDouble(d);
    if (level < 2) {
        // Take over the position of what was there, but never the failure.
        in.skip(probe.position() - in.position());
        return true;
    }
    return ok;
}

// The doubles sit at offsets such as 20 and 28, which are not multiples of 8, so the block is
// assembled field by field instead of copying the struct.
void writeGridBlock(ProjectOutStream& out, const GridBlock& g)
{
    uint8_t b[kGridBlockBytes] = {};
    b[0] = g.enabled;
    putField(b, 4, g.rows);
    putField(b, 8, g.columns);
    putField(b, 12, g.horizontalMode);
    putField(b, 16, g.verticalMode);
    putField(b, 20, g.horizontalOverlap);
    putField(b, 28, g.horizontalDistance);
    putField(b, 36, g.verticalOverlap);
    putField(b, 44, g.verticalDistance);
    putField(b, 52, g.horizontalCenter);
    putField(b, 60, g.verticalCenter);
    putField(b, 68, g.rotation);
    putField(b, 76, g.startImage);
    putField(b, 80, g.order);
    putField(b, 84, g.direction);
    putField(b, 88, g.startCorner);
    b[92] = g.metaData;
    b[93] = g.reservedByte;
    std::memcpy(b + 96, g.reserved, sizeof g.reserved);
    out.writeBytes(b, sizeof b);
}

// Decodes into a local block and hands it over only after the range check, so the caller's grid is
// never half filled or given unusable values. Zero rows or columns are refused; start image 0 is
// valid.
bool readGridBlock(ProjectInStream& in, GridBlock& grid)
{
    const uint8_t* b = in.take(kGridBlockBytes);
    if (!b)
        return false;
    GridBlock g;
    g.enabled = b[0] != 0;
    g.rows = getField<int32_t>(b, 4);
    g.columns = getField<int32_t>(b, 8);
    g.horizontalMode = getField<int32_t>(b, 12);
    g.verticalMode = getField<int32_t>(b, 16);
    g.horizontalOverlap = getField<double>(b, 20);
    g.horizontalDistance = getField<double>(b, 28);
    g.verticalOverlap = getField<double>(b, 36);
    g.verticalDistance = getField<double>(b, 44);
    g.horizontalCenter = getField<double>(b, 52);
    g.verticalCenter = getField<double>(b, 60);
    g.rotation = getField<double>(b, 68);
    g.startImage = getField<int32_t>(b, 76);
    g.order = getField<int32_t>(b, 80);
    g.direction = getField<int32_t>(b, 84);
    g.startCorner = getField<int32_t>(b, 88);
    g.metaData = b[92] != 0;
    g.reservedByte = b[93];
    std::memcpy(g.reserved, b + 96, sizeof g.reserved);
    // Every layout formula of the grid divides by rows and columns and
    // counts photos from the start image.
    if (g.rows < 1 || g.columns < 1 || g.startImage < 0) {
        in.fail();
        return false;
    }
    grid = g;
    return true;
}

} // namespace kvl
