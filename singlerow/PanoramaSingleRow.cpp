#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/EngineStart.h"

#include "core/ExposureCorrection.h"
#include "core/HostInterface.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/FileRemoval.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "project/PanoramaOptions.h"
#include "singlerow/LayerExport.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "singlerow/Overlap.h"
#include "singlerow/OverlapPasses.h"
#include "singlerow/WarpedHalves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kvl {
namespace singlerow {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

bool holdsPixels(const PanoImage* image)
{
    return image && image->hasMemory();
}

// Overshoot of q below (top) or above (bottom) the line through a with slope s.
int overshootBelow(double qx, double qy, double ax, double ay, double s)
{
    return int(qy - double(int((qx - ax) * s + ay)));
}
int overshootAbove(double qx, double qy, double ax, double ay, double s)
{
    return int(double(int((qx - ax) * s + ay)) - qy);
}

// Moves side 2 (top, positive amount downward) or side 3 (bottom, negative
// amount upward) of the quadrilateral parallel to itself; its two corners
// become the intersections with the neighbouring sides.
void moveSide(double amount, int side, _tRotatedRect& q)
{
    const int a = side == 2 ? 0 : 3; // moved side: a -> b
    const int b = side == 2 ? 1 : 2;
    const int na = side == 2 ? 3 : 0; // neighbours: a's other end, b's other end
    const int nb = side == 2 ? 2 : 1;
    auto moveCorner = [&](int c, int other) {
        const double dx = q.p[c].x - q.p[other].x, dy = q.p[c].y - q.p[other].y;
        if (dy == 0.0) {
            q.p[c].y += amount;
            return;
        }
        // Slide along the neighbouring side until the y offset equals amount
        // measured along the moved side's normal (vertical for small tilts).
        const double t = amount / dy;
        q.p[c].x += dx * t;
        q.p[c].y += dy * t;
    };
    moveCorner(a, na);
    moveCorner(b, nb);
}

double direction(double dx, double dy)
{
    if (dx > 0) {
        double e = std::atan(dy / dx);
        return dy < 0 ? e + 2 * kPi : e;
    }
    if (dx < 0) return std::atan(dy / dx) + kPi;
    return dy >= 0 ? kPi / 2 : 3 * kPi / 2;
}

} // namespace

PanoramaSingleRow::PanoramaSingleRow(PanoramaProject* project, tPanoramaType docType, const std::wstring& docName)
    : PanoramaBase(project, docType, docName)
{
    hooks.crop = &SingleRowCrop::instance();
    hooks.stitch = &stitchAccess;
    // Its own layer list access, so that a project's layers are saved and
    // loaded whoever built the document; a host may set another.
    fillDocumentHooks(*this);
}

PanoramaSingleRow::~PanoramaSingleRow()
{
    // The whole row goes back first, so that the base frees every photo and
    // its checkpoints, not only the one being cropped.
    if (!parkedImages.empty()) {
        for (InputImage* image : images) release(image);
        images.assign(parkedImages.begin(), parkedImages.end());
        parkedImages.clear();
    }
    dropStashedCopies();
    deleteOverlaps();
    secondList.clear();
    // The crop and resize caches are scratch files of this window's work;
    // the checkpoints go with the working copies (PanoramaBase).
    tDeleteFileW(cropCachePath().c_str());
    tDeleteFileW(resizeCachePath().c_str());
}

void PanoramaSingleRow::deleteOverlaps()
{
    for (Overlap* o : overlaps)
        delete o;
    overlaps.clear();
}

std::vector<PanoImage*> PanoramaSingleRow::workImages() const
{
    std::vector<PanoImage*> work;
    work.reserve(images.size());
    for (InputImage* in : images)
        work.push_back(in ? in->workImage : nullptr);
    return work;
}

void PanoramaSingleRow::MaxOverlapCheck(int i)
{
    if (i < 0 || size_t(i) + 1 >= images.size() || !images[size_t(i)] || !images[size_t(i) + 1]) return;
    singlerow::MaxOverlapCheck(images[size_t(i)]->workImage, images[size_t(i) + 1]->workImage);
}

bool PanoramaSingleRow::WarpNBlendAll()
{
    // The stages stay the document's own: the callers set them around the pass.
    OverlapPasses passes = overlapPasses();
    return passes.WarpNBlendAll();
}

OverlapPasses PanoramaSingleRow::overlapPasses(int32_t* stage) const
{
    OverlapPasses::Settings settings;
    settings.noDetails = type == panoDocument;
    settings.blendOverlaps = options && options->adaptiveBlending;
    return OverlapPasses(workImages(), overlaps, settings, stage);
}

bool PanoramaSingleRow::parkAllBut(int keep)
{
    if (keep < 0 || keep >= int(images.size())) return false;
    unparkImages();
    for (InputImage* image : images) {
        ++image->useCount;
        parkedImages.push_back(image);
    }
    for (InputImage* image : images) release(image);
    images.clear();
    InputImage* only = parkedImages[size_t(keep)];
    ++only->useCount;
    images.push_back(only);
    return true;
}

void PanoramaSingleRow::unparkImages()
{
    if (parkedImages.empty()) return;
    for (InputImage* image : images) release(image);
    images.clear();
    for (InputImage* image : parkedImages) {
        ++image->useCount;
        images.push_back(image);
    }
    for (InputImage* image : parkedImages) release(image);
    parkedImages.clear();
    SizeUpdate();
}

bool PanoramaSingleRow::prepareDetailsEdit()
{
    if (!state) return true;
    dropResult();
    const bool ok = rebuildStitched(true);
    state->stage = kStageDetailsAligned;
    return ok;
}

void PanoramaSingleRow::dropResult()
{
    delete result;
    result = nullptr;
}

std::wstring PanoramaSingleRow::checkpointName() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%0llx_%d_%0llx", (unsigned long long)hostProcessId(),
                  state ? int(state->projectNumber) : 0, (unsigned long long)(uintptr_t)this);
    std::wstring name = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"";
    name += L"pan";
    for (const char* c = text; *c; ++c)
        name += wchar_t(*c);
    name += L"_oi_";
    return name;
}

bool PanoramaSingleRow::startStitch()
{
    const bool ok = backupAll(checkpointName(), false);
    if (state) state->stage = kStageStarted;
    return ok;
}

bool PanoramaSingleRow::restoreStarted()
{
    if (!state || state->stage < kStageAligned) return true;
    if (result) {
        dropResult();
        SizeUpdate();
    }
    bool ok = true;
    for (InputImage* in : images) {
        PanoImage* w = in->workImage;
        if (!w) continue;
        const SingleRowState& s = w->srState;
        if (type == panoDocument || s.warped || s.cropLeft > 0 || s.cropRight > 0 || !holdsPixels(w))
            ok = w->reload(w->backup, nullptr) && ok;
    }
    for (InputImage* in : images) {
        tImageProjection& p = in->projection;
        const tImageProjection fresh;
        p.yaw = fresh.yaw;
        p.pitch = fresh.pitch;
        p.roll = fresh.roll;
        p.fov = fresh.fov;
        p.vpYaw = fresh.vpYaw;
        p.vpPitch = fresh.vpPitch;
        p.vpReserved = fresh.vpReserved;
        p.vpX = fresh.vpX;
        p.vpY = fresh.vpY;
        p.vpZ = fresh.vpZ;
        p.extra1 = fresh.extra1;
        p.extra2 = fresh.extra2;
        p.projectionType = fresh.projectionType;
        if (p.distortion) p.distortion->reset();
        if (p.exposure) {
            delete p.exposure;
            p.exposure = new ZTRegistration::ExposureCorrection();
        }
        in->selected = false;
        if (in->workImage) in->workImage->srState = SingleRowState();
    }
    deleteOverlaps();
    for (InputImage* in : images) {
        PanoImage* w = in->workImage;
        if (!w || w->secondBackup.isSourceFile || w->secondBackup.path.empty()) continue;
        // An imported panorama's warped record names its loaded checkpoint,
        // which stays its reload source.
        if (w->secondBackup.path != w->backup.path) w->deleteTmpFile(tmpSecondBackupOnly);
        w->secondBackup.path.clear();
    }
    state->stage = kStageStarted;
    return ok;
}

bool PanoramaSingleRow::reloadWarped(PanoImage* work, int32_t& leftCrop, int32_t& rightCrop)
{
    leftCrop = work->srState.cropLeft;
    rightCrop = work->srState.cropRight;
    const bool ok = work->reload(work->secondBackup, colorManagement);
    if (ok) {
        // The whole warped photo is back, and with it the warp's outline.
        if (leftCrop != 0 || rightCrop != 0)
            std::memcpy(work->srState.outline[0], work->srState.outline[1], sizeof work->srState.outline[0]);
        work->srState.cropLeft = work->srState.cropRight = 0;
    } else {
        leftCrop = rightCrop = 0;
    }
    return ok;
}

// Only the half an overlap touches comes back from the checkpoint: the other
// half holds the blend of the other neighbour.
void PanoramaSingleRow::reloadWarpedLeftHalf(PanoImage* work, bool keepSize)
{
    const std::unique_ptr<PanoImage> checkpoint = loadWarpedCheckpoint(work, colorManagement);
    refreshLeftHalf(work, checkpoint.get(), keepSize);
}

void PanoramaSingleRow::reloadWarpedRightHalf(PanoImage* work, bool keepSize)
{
    const std::unique_ptr<PanoImage> checkpoint = loadWarpedCheckpoint(work, colorManagement);
    refreshRightHalf(work, checkpoint.get(), keepSize);
}

bool PanoramaSingleRow::reloadAllWarped(bool markPending)
{
    bool ok = true;
    const size_t n = images.size();
    // What the left neighbour's right edge gave back to this image's overlap.
    int32_t givenBack = 0;
    for (size_t i = 0; i < n; ++i) {
        PanoImage* w = images[i]->workImage;
        if (!w) {
            ok = false;
            givenBack = 0;
            continue;
        }
        w->srState.blended = false;
        int32_t l = 0, r = 0;
        ok = reloadWarped(w, l, r) && ok;
        w->srState.overlapX += l;
        // The last image has no right neighbour to give its right crop to.
        if (i + 1 < n && images[i + 1]->workImage) images[i + 1]->workImage->srState.overlapX += r;
        // Only an overlap the check had cut back is checked again: its crops
        // came back with the reload, and the check cuts it as before. One the
        // stitch left whole (a row placed by its poses, a project read back)
        // stays as it was, so that the restored row is the one stitched.
        if (markPending && i > 0 && (l != 0 || givenBack != 0)) w->srState.checkPending = true;
        givenBack = r;
    }
    // An imported panorama comes back from its own file: the straightening
    // baked into its pixels would be lost with the reload.
    if (ok && importedPano() && n == 1 && images[0]->workImage)
        ok = turnImportedAsStraightened();
    return ok;
}

bool PanoramaSingleRow::restoreGAligned()
{
    if (!state || state->stage < kStageWarped) return true;
    dropResult();
    bool ok = true;
    if (!images.empty() && images[0]->workImage && !holdsPixels(images[0]->workImage)) {
        ok = reloadAllWarped(false);
        SizeUpdate();
    }
    for (InputImage* in : images)
        if (in->workImage) in->workImage->srState.lutValid = false;
    state->stage = kStageWarped;
    return ok;
}

bool PanoramaSingleRow::restoreGAligned(int i)
{
    if (i < 0 || i >= int(images.size()) - 1) return false;
    PanoImage* left = images[i]->workImage;
    PanoImage* right = images[i + 1]->workImage;
    if (!left || !right) return false;
    if (right->srState.checkPending) return true;
    const int32_t amount = right->srState.cropLeft + left->srState.cropRight;
    reloadWarpedRightHalf(left, false);
    reloadWarpedLeftHalf(right, false);
    right->srState.overlapX += amount;
    right->srState.blended = false;
    // As the other restores: only an overlap the check had cut back is cut
    // again. One left whole keeps the width the user gives it; a cut there
    // would crop the photos in the window, which a saved project cannot
    // replay, so the batch line would place the rest of the row elsewhere.
    right->srState.checkPending = amount != 0;
    return true;
}

bool PanoramaSingleRow::restoreBlended(bool keepStage)
{
    if (!state || state->stage < kStageDetailsRunning) return true;
    const bool ok = rebuildStitched(true);
    if (!keepStage) {
        for (InputImage* in : images)
            if (in->workImage) in->workImage->srState.lutValid = false;
        state->stage = kStageDetailsAligned;
    }
    return ok;
}

bool PanoramaSingleRow::rebuildStitched(bool fromBlended)
{
    if (!state || state->stage < (fromBlended ? kStageDetailsRunning : kStageStitched)) return true;
    dropResult();
    bool ok = true;
    if (!images.empty() && images[0]->workImage && !holdsPixels(images[0]->workImage)) {
        ok = reloadAllWarped(true);
        state->stage = kStageOverlapChecked;
        const int n = int(images.size());
        for (int i = 0; i + 1 < n && !hostCancelled(); ++i)
            MaxOverlapCheck(i);
        SizeUpdate();
        state->stage = kStageDetailsAligned;
        OverlapPasses passes = overlapPasses();
        reinitRecroppedOverlaps(passes);
        WarpNBlendAll();
    }
    return ok;
}

void PanoramaSingleRow::reinitRecroppedOverlaps(OverlapPasses& passes)
{
    for (size_t k = 0; k < overlaps.size(); ++k) {
        Overlap* o = overlaps[k];
        if (!o || !o->right) continue;
        const SingleRowState& s = o->right->srState;
        if (o->alignedWidth == s.overlapX && o->alignedOffsetY == s.overlapY && o->stripFitsPhotos()) continue;
        o->Reinit();
        passes.align_details_loop(int(k));
    }
}

bool PanoramaSingleRow::restoreExposureCorrected()
{
    if (!state || state->stage < kStageStitched) return true;
    const bool ok = rebuildStitched();
    SizeUpdate();
    UpdateImgLUTs();
    state->stage = kStageStitched;
    return ok;
}

bool PanoramaSingleRow::restoreCropped()
{
    if (!state || state->stage < kStageStitched) return true;
    const bool ok = rebuildStitched();
    state->stage = kStageStitched;
    calcCrop(options && options->config.repeatFirst);
    return ok;
}

void PanoramaSingleRow::UpdateImgLUTs()
{
    updateImgLUTs(*this);
}

void PanoramaSingleRow::UpdateImgLUTs(int)
{
    updateImgLUTs(*this);
}

void PanoramaSingleRow::thumbnailSize(int w, int h, int& tw, int& th)
{
    tw = w;
    th = h;
    if (w <= kThumbnailSide && h <= kThumbnailSide) return;
    if (w >= h) {
        tw = kThumbnailSide;
        th = std::clamp(h * kThumbnailSide / w, 1, kThumbnailSide);
    } else {
        th = kThumbnailSide;
        tw = std::clamp(w * kThumbnailSide / h, 1, kThumbnailSide);
    }
}

void PanoramaSingleRow::workingSize(int width, int height, int& w, int& h) const
{
    const double ws = options ? options->workScale : 1.0;
    w = std::max(1, int(width * ws + 0.5));
    h = std::max(1, int(height * ws + 0.5));
}

bool PanoramaSingleRow::readsWhileReducing(const ImageLoadOptions& photo) const
{
    // The lines of a JPEG, TIFF or PNG photo come out of its reader one by
    // one, in order, as 8-bit lines (16-bit samples too, as the whole read
    // stores them), and its working copy is their area average; other
    // formats (layered files, camera RAW files developed whole) and copies
    // at full size or stretched are made from the photo read whole.
    if (importedPanoFlag || !Formats || !Formats->readsLinesInOrder(photo.formatId) ||
        PanoImage::typeForSource(photo.pixelType, photo.keepHighBitDepth) != pxBGRA8)
        return false;
    int w = 0, h = 0;
    workingSize(photo.width, photo.height, w, h);
    return w < photo.width && h < photo.height;
}

void PanoramaSingleRow::prepareForInsert(InputImage* in, bool applyOrientation, bool applyProfile)
{
    PanoImage* full = in->image;
    if (!full) return;
    if (in->metadata.exif && in->metadata.exif->tagCount() == 0) {
        delete in->metadata.exif;
        in->metadata.exif = nullptr;
    }
    // A photo the loader left unread is read now, straight into its working
    // copy, converted line by line.
    const bool unread = !full->hasMemory() && !importedPanoFlag;
    if (!unread && applyProfile && colorManagement) ColorManagement::applyColorProfile(full, colorManagement);
    saveTempFile(full, 0);
    delete in->workImage;
    in->workImage = nullptr;
    delete in->thumbnail;
    in->thumbnail = nullptr;
    if (importedPanoFlag) {
        in->workImage = full;
        in->image = nullptr;
    } else {
        int w = 0, h = 0;
        workingSize(full->width, full->height, w, h);
        in->workImage = unread ? full->readReduced(w, h, applyProfile ? colorManagement : nullptr)
                               : full->scale(w, h, tPixelType(0));
        if (!in->workImage) {
            in->loadStatus = loadFailed;
            return;
        }
        in->workImage->_fileInfo = full->_fileInfo;
        in->workImage->backup = full->backup;
        in->workImage->secondBackup = full->secondBackup;
        full->freeMemory();
    }
    int orientation = 0;
    if (applyOrientation && in->metadata.exif && in->metadata.exif->getOrientation(&orientation) &&
        orientation >= 1 && orientation <= 8)
        ImgMetadata::orientationRotate(in->workImage, orientation, &in->history);
    int tw = 0, th = 0;
    thumbnailSize(int(in->workImage->width), int(in->workImage->height), tw, th);
    in->thumbnail = in->workImage->scale(tw, th, tPixelType(4));
}

void PanoramaSingleRow::reset()
{
    if (options && options->config.repeatFirst) {
        options->config.repeatFirst = false;
        if (images.size() >= 2) {
            InputImage* last = images.back();
            images.pop_back();
            release(last);
        }
    }
    PanoramaBase::reset();
}

void PanoramaSingleRow::projectedRenderSize(int& w, int& h, _tmapping* mapping)
{
    w = h = 0;
    if (!cropSet()) return;
    _tRotatedRect q = cropQuad;
    const double rs = options ? options->renderScale : 1.0;
    const double ws = options ? options->workScale : 1.0;
    const int wi = int(std::max(1.0, std::hypot(q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y)) + 0.5);
    const int hi = int(std::max(1.0, std::hypot(q.p[3].x - q.p[0].x, q.p[3].y - q.p[0].y)) + 0.5);
    w = int(wi * rs + 0.5);
    h = int(hi * rs + 0.5);
    if (ws < 1.0 && ws > 0.0) {
        w = int(w / ws + 0.5);
        h = int(h / ws + 0.5);
        for (auto& c : q.p) {
            c.x /= ws;
            c.y /= ws;
        }
    }
    if (mapping) {
        mapping->width = w;
        mapping->height = h;
        const int order[4] = {0, 1, 3, 2};
        for (int k = 0; k < 4; ++k) {
            mapping->p[k].x = int32_t(q.p[order[k]].x);
            mapping->p[k].y = int32_t(q.p[order[k]].y);
        }
    }
}

bool PanoramaSingleRow::calcCrop(bool closedRow)
{
    const int n = int(images.size());
    if (n == 0) return false;
    for (InputImage* in : images)
        if (!in->workImage) return false;
    auto st = [&](int i) -> const SingleRowState& { return images[i]->workImage->srState; };
    auto corner = [&](int i, int c, double& x, double& y) { // outline corner in panorama coordinates
        x = st(i).outline[0][c][0] + st(i).placeX;
        y = st(i).outline[0][c][1] + st(i).placeY;
    };
    enum { TL = 0, TR = 1, BR = 2, BL = 3 };
    _tRotatedRect& q = cropQuad;
    if (n == 1) {
        for (int c = 0; c < 4; ++c) {
            q.p[c].x = st(0).outline[0][c][0];
            q.p[c].y = st(0).outline[0][c][1];
        }
        return true;
    }
    const int L = n - 1;
    if (closedRow) {
        auto centre = [&](int i, double& cx, double& cy) {
            const PanoImage* w = images[i]->workImage;
            const int full = st(i).cropLeft + int(w->width) + st(i).cropRight;
            cx = st(i).placeX + (full / 2 - st(i).cropLeft);
            cy = st(i).placeY + int(w->height) / 2;
        };
        double fx, fy, lx, ly;
        centre(0, fx, fy);
        centre(L, lx, ly);
        if (lx == fx) lx += 1;
        const double s = (ly - fy) / (lx - fx);
        const double a = std::atan(s);
        const double sa = std::sin(a), ca = std::cos(a);
        const int hF = int(images[0]->workImage->height) / 2;
        const int hL = int(images[L]->workImage->height) / 2;
        q.p[0] = {fx + sa * (hF - st(0).outline[0][TL][1]), fy - ca * (hF - st(0).outline[0][TL][1])};
        q.p[3] = {fx - sa * (st(0).outline[0][BL][1] - hF), fy + ca * (st(0).outline[0][BL][1] - hF)};
        q.p[1] = {lx + sa * (hL - st(L).outline[0][TR][1]), ly - ca * (hL - st(L).outline[0][TR][1])};
        q.p[2] = {lx - sa * (st(L).outline[0][BR][1] - hL), ly + ca * (st(L).outline[0][BR][1] - hL)};
        int top = 0, bottom = 0;
        for (int i = 0; i < n; ++i) {
            double x, y;
            corner(i, TR, x, y);
            top = std::max(top, overshootBelow(x, y, q.p[0].x, q.p[0].y, s));
            if (i > 0) {
                corner(i, TL, x, y);
                top = std::max(top, overshootBelow(x, y, q.p[0].x, q.p[0].y, s));
            }
            corner(i, BL, x, y);
            bottom = std::max(bottom, overshootAbove(x, y, q.p[3].x, q.p[3].y, s));
            if (i < L) {
                corner(i, BR, x, y);
                bottom = std::max(bottom, overshootAbove(x, y, q.p[3].x, q.p[3].y, s));
            }
        }
        if (top > 0) moveSide(top, 2, q);
        if (bottom > 0) moveSide(-bottom, 3, q);
        panOffset = 0;
        return true;
    }
    // Open row.
    corner(0, TL, q.p[0].x, q.p[0].y);
    corner(0, BL, q.p[3].x, q.p[3].y);
    double trx, try_, brx, bry;
    corner(L, TR, trx, try_);
    corner(L, BR, brx, bry);
    q.p[1].x = trx;
    q.p[2].x = brx;
    const double p1x = trx == q.p[0].x ? trx + 1 : trx;
    // A row placed by its levelled poses has its horizon along the rows.
    const double s = st(0).posed ? 0.0 : (try_ - q.p[0].y) / (p1x - q.p[0].x);
    q.p[1].y = (q.p[1].x - q.p[0].x) * s + q.p[0].y;
    q.p[2].y = (q.p[2].x - q.p[3].x) * s + q.p[3].y;
    const _tRotatedRect step1 = q;
    auto foot = [&](double qx, double qy, double k, double& x, double& y) {
        x = (qx + s * qy - s * k) / (1 + s * s);
        y = (s * qx + s * s * qy + k) / (1 + s * s);
    };
    const double kTop = q.p[0].y - s * q.p[0].x, kBottom = q.p[3].y - s * q.p[3].x;
    if (s >= 0) {
        foot(step1.p[3].x, step1.p[3].y, kTop, q.p[0].x, q.p[0].y);
        foot(step1.p[1].x, step1.p[1].y, kBottom, q.p[2].x, q.p[2].y);
    } else {
        foot(step1.p[0].x, step1.p[0].y, kBottom, q.p[3].x, q.p[3].y);
        foot(step1.p[2].x, step1.p[2].y, kTop, q.p[1].x, q.p[1].y);
    }
    // Pulls the top side down and the bottom side up until no photo corner
    // sticks out past the lines through (top, slope) and (bottom, slope).
    auto trimToCorners = [&](auto topAt, auto bottomAt, double slope) {
        int top = 0, bottom = 0;
        for (int i = 0; i < n; ++i) {
            double x, y;
            for (int c : {TL, TR}) {
                corner(i, c, x, y);
                top = std::max(top, overshootBelow(x, y, topAt.x, topAt.y, slope));
            }
            for (int c : {BL, BR}) {
                corner(i, c, x, y);
                bottom = std::max(bottom, overshootAbove(x, y, bottomAt.x, bottomAt.y, slope));
            }
        }
        if (top > 0) moveSide(top, 2, q);
        if (bottom > 0) moveSide(-bottom, 3, q);
    };
    trimToCorners(step1.p[0], step1.p[3], s);
    const double e = direction(q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y);
    if (std::fabs(e) <= kMaxOpenRowTilt || std::fabs(2 * kPi - e) <= kMaxOpenRowTilt) return true;
    const double theta = e > kPi ? 2 * kPi - e - kMaxOpenRowTilt : kMaxOpenRowTilt - e;
    double mx = 0, my = 0;
    for (auto& c : q.p) {
        mx += c.x / 4;
        my += c.y / 4;
    }
    const double ct = std::cos(theta), sn = std::sin(theta);
    for (auto& c : q.p) {
        const double dx = c.x - mx, dy = c.y - my;
        c.x = mx + dx * ct - dy * sn;
        c.y = my + dx * sn + dy * ct;
    }
    const double m = (q.p[1].y - q.p[0].y) / (q.p[1].x - q.p[0].x);
    trimToCorners(q.p[0], q.p[3], m);
    return true;
}

namespace {

// The tilts of a picture H high whose horizon lies at t of its height, at f
// pixels per radian: linear in a spherical panorama, by the tangent in a
// cylindrical one. Tilts are degrees and grow downward.
void setTilts(_tFOVSection& s, bool spherical, double t, double H, double f, bool clampPoles)
{
    if (spherical) {
        s.tiltTop = -t * H / f * kDeg;
        s.tiltBottom = (1 - t) * H / f * kDeg;
        if (clampPoles) {
            s.tiltTop = std::max(-90.0, s.tiltTop);
            s.tiltBottom = std::min(90.0, s.tiltBottom);
        }
    } else {
        s.tiltTop = -std::atan(t * H / f) * kDeg;
        s.tiltBottom = std::atan((1 - t) * H / f) * kDeg;
    }
}

} // namespace

double PanoramaSingleRow::rowFocalPixels() const
{
    if (!options || images.empty()) return -1;
    // A row placed by its poses was warped onto a surface of its own scale,
    // the lead photo's solved focal length: the angles the panorama shows
    // are that scale's, whatever focal length the lens settings hold.
    for (const InputImage* in : images)
        if (const PanoImage* w = in->workImage)
            if (w->srState.posed && w->srState.poseScale > 0) return w->srState.poseScale;
    const _panoconfig& cfg = options->config;
    double mw = 0, mh = 0;
    int counted = 0;
    for (const InputImage* in : images) {
        const PanoImage* w = in->workImage;
        if (!w) continue;
        mw += double(w->width) + w->srState.cropLeft + w->srState.cropRight;
        mh += double(w->height);
        ++counted;
    }
    if (counted == 0) return -1;
    mw /= counted;
    mh /= counted;
    if (mw == 0 || mh == 0) return -1;
    const double f = std::sqrt(mw * mw + mh * mh) /
                     std::max(1.0, std::sqrt(cfg.filmWidth * cfg.filmWidth + cfg.filmHeight * cfg.filmHeight)) *
                     cfg.focalLength;
    return f == 0 ? 1 : f;
}

double PanoramaSingleRow::rowHorizonLine() const
{
    if (!options) return 0;
    // A posed row's surface line 0 is the level horizon; the stitched row's
    // line y lies on surface line y + poseLine - placeY of any posed photo.
    for (const InputImage* in : images)
        if (const PanoImage* w = in->workImage)
            if (w->srState.posed && w->srState.poseScale > 0) return w->srState.placeY - w->srState.poseLine;
    return options->config.verticalCentre * double(height);
}

bool PanoramaSingleRow::CalcFOV(tPanoEditMode mode)
{
    SizeUpdate();
    if (!options || !state) return false;
    const _panoconfig& cfg = options->config;
    const _tRotatedRect& q = cropQuad;
    const double cropW = std::hypot(q.p[0].x - q.p[1].x, q.p[0].y - q.p[1].y);
    const double cropH = std::hypot(q.p[0].x - q.p[3].x, q.p[0].y - q.p[3].y);
    if (!importedPanoFlag) {
        if (state->stage < kStageWarped) return false;
        double W = width, H = height;
        if (state->stage >= kStageRendered && options->renderScale > 0) {
            W *= options->workScale / options->renderScale;
            H *= options->workScale / options->renderScale;
        }
        // The horizon's share of the height from the top of what is
        // measured: the whole row, or the crop, which need not sit
        // symmetrically about it. The horizon counts the stitched row's
        // working lines; a panorama rendered with a crop is the crop, its
        // top line the crop's.
        double horizon = rowHorizonLine();
        if (mode == kEditModeRenderCrop) {
            W = cropW;
            H = cropH;
            horizon -= 0.5 * (q.p[0].y + q.p[1].y);
        } else if (state->stage >= kStageRendered && cropSet()) {
            horizon -= 0.5 * (q.p[0].y + q.p[1].y);
        }
        double f = rowFocalPixels();
        if (f < 0) return false;
        section.panLeft = 0;
        section.panRight = W / f * kDeg;
        if (cfg.repeatFirst) {
            // One turn of the crop: its scale is the crop's own.
            section.panRight = 360;
            f = W / (2 * kPi);
        }
        setTilts(section, cfg.spherical, H > 0 ? horizon / H : cfg.verticalCentre, H, f, false);
        return true;
    }
    // Imported panorama.
    double W = width, H = height;
    section.panLeft = 0;
    if (mode == kEditModeRenderCrop) {
        W = cropW;
        H = cropH;
    }
    // The crop's field of view is its share of the whole import's, so the
    // scale always comes from the whole stitched width.
    const double full = cfg.repeatFirst ? 360.0 : importedFov;
    const double f = double(width) / (full * kPi / 180.0);
    if (mode != kEditModeRenderCrop) section.panRight = full;
    options->config.verticalCentre = importedHorizon;
    double t = importedHorizon;
    if (mode == kEditModeRenderCrop) {
        section.panRight = W / f * kDeg;
        if (H > 0) t = (-0.5 * (q.p[0].y + q.p[1].y) + importedHorizon * height) / H;
        options->config.verticalCentre = t;
    }
    if (f <= 0) return false;
    setTilts(section, cfg.spherical, t, H, f, true);
    return true;
}

_tFOVSection PanoramaSingleRow::rowFrame(const _tRotatedRect& q) const
{
    _tFOVSection s{};
    if (!options || width < 1 || height < 1) return s;
    const _panoconfig& cfg = options->config;
    const double w = std::hypot(q.p[0].x - q.p[1].x, q.p[0].y - q.p[1].y);
    const double h = std::hypot(q.p[0].x - q.p[3].x, q.p[0].y - q.p[3].y);
    // A closed row's crop is one turn; the stitched row reaches past it by
    // the closing copy.
    const _tRotatedRect& c = cropQuad;
    const double turn = cropSet() ? std::hypot(c.p[0].x - c.p[1].x, c.p[0].y - c.p[1].y) : double(width);
    const double f = cfg.repeatFirst ? turn / (2 * kPi) : rowFocalPixels();
    if (!(f > 0) || !(w > 0) || !(h > 0)) return s;
    // The left and top edges halfway along the (at most slightly) turned sides.
    const double left = 0.5 * (q.p[0].x + q.p[3].x), top = 0.5 * (q.p[0].y + q.p[1].y);
    const double horizon = rowHorizonLine();
    const double a = (top - horizon) / f, b = (top + h - horizon) / f;
    s.panLeft = left / f * kDeg;
    s.panRight = (left + w) / f * kDeg;
    s.tiltTop = (cfg.spherical ? a : std::atan(a)) * kDeg;
    s.tiltBottom = (cfg.spherical ? b : std::atan(b)) * kDeg;
    return s;
}

_tFOVSection PanoramaSingleRow::shownSection() const
{
    if (importedPanoFlag || !options || !state || state->stage < kStageWarped) return section;
    if (state->stage >= kStageRendered) {
        _tFOVSection s = renderedFrame;
        if (!(s.panRight > s.panLeft) || !result || result->width < 1) return section;
        // A closed row's result starts at the seam the user chose: its first
        // column is the render's column `turn`.
        const int w = int(result->width);
        const int turn = (w - renderShift(renderedPanOffset, w)) % w;
        const double d = turn * (s.panRight - s.panLeft) / w;
        s.panLeft += d;
        s.panRight += d;
        return s;
    }
    // Without a crop there is no render for the editor to agree with.
    if (!cropSet()) return section;
    const double W = width, H = height;
    const _tFOVSection s = rowFrame(_tRotatedRect{{{0, 0}, {W, 0}, {W, H}, {0, H}}});
    return s.panRight > s.panLeft ? s : section;
}

} // namespace singlerow
} // namespace kvl
