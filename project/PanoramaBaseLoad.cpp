// Loading photos into the document in parallel, and replacing the pixels of
// photos while their alignment is kept.
//
// The parallel load: the first photo settles the project's working colour
// profile, and no other photo is prepared before that. The loaders wait for
// hasImages under loadMutex; the loader of photo 0 raises it when its photo
// loaded. When photo 0 cannot be read it opens the profile instead: the
// waiting loaders then leave their preparation to the calling thread, which
// settles the profile from the first photo that did load and prepares the
// rest after the loop. A photo that cannot be read never stops the others:
// every readable photo is added, and the message names each one that is not.
//
// A photo the document can reduce as it is read (a JPEG, TIFF or PNG that
// shrinks to its working copy) is never held whole: its loader reads the
// header alone, and the pixels go straight into the working copy when it is
// prepared. Such a photo 0 is read, with the profile it settles, before the
// others go on: when its pixels then fail to read, the next photo that loads
// settles the profile, as when photo 0 cannot be opened at all.
#include "project/PanoramaBase.h"

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"
#include "core/PathUtils.h"
#include "platform/SystemInfo.h"
#include "project/PhotoAllowance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cmath>
#include <new>

namespace kvl {

namespace {

// Nearest-time matching starts from this distance in milliseconds.
constexpr int64_t kFarApartMs = 1000000000;

void reportProgress(int done, int total)
{
    if (panoInterface.setProgress) panoInterface.setProgress(done, total);
}

// Records a failed photo: the lowest failing index wins, and every waiting
// loader is woken to look at it.
void recordFailure(PanoramaBase* doc, int index)
{
    {
        std::lock_guard<std::mutex> lock(doc->loadMutex);
        int32_t current = loadErrorAt.load();
        while ((current < 0 || index < current) && !loadErrorAt.compare_exchange_weak(current, index)) {
        }
    }
    doc->loadCondition.notify_all();
}

void raiseHasImages(PanoramaBase* doc)
{
    {
        std::lock_guard<std::mutex> lock(doc->loadMutex);
        doc->state->hasImages = true;
    }
    doc->loadCondition.notify_all();
}

// Photo 0 could not be read: nobody waits for it any longer.
void openProfile(PanoramaBase* doc, PanoramaBase::LoadJob* job)
{
    {
        std::lock_guard<std::mutex> lock(doc->loadMutex);
        job->profileOpen = true;
    }
    doc->loadCondition.notify_all();
}

// Makes the photo's embedded profile the document's input profile.
void settleProfile(PanoramaBase* doc, const InputImage* photo)
{
    if (ColorManagement::cmsEnabled && doc->colorManagement) {
        doc->colorManagement->setMemoryInputProfile(photo->image->iccProfile, photo->image->iccProfileSize);
    }
}

// A loader's share of the allowance, given back however the loader ends.
class HeldPhoto {
public:
    explicit HeldPhoto(PhotoAllowance* allowance) : allowance(allowance) {}
    ~HeldPhoto()
    {
        if (allowance && taken) allowance->give(bytes);
    }
    HeldPhoto(const HeldPhoto&) = delete;
    HeldPhoto& operator=(const HeldPhoto&) = delete;
    void take(int64_t photoBytes, bool first)
    {
        if (!allowance) return;
        allowance->take(photoBytes, first);
        bytes = photoBytes;
        taken = true;
    }
    // Holds a share taken for this photo before its loader began.
    void adopt(int64_t photoBytes)
    {
        bytes = photoBytes;
        taken = allowance != nullptr && photoBytes > 0;
    }
    bool holds() const { return taken; }

private:
    PhotoAllowance* allowance;
    int64_t bytes = 0;
    bool taken = false;
};

bool loadedWell(const InputImage* img)
{
    // An imported panorama keeps its pixels as the working image alone.
    return img && (img->image || img->workImage) && img->loadStatus == loadOk;
}

// At most this many unreadable photos are named in one message; the box
// must still fit on the screen.
constexpr size_t kMaxNamedLoadErrors = 20;

double rationalValue(const uint32_t* n, int k)
{
    const double den = n[2 * k + 1] == 0 ? 1.0 : double(n[2 * k + 1]);
    return double(n[2 * k]) / den;
}

// The EXIF creation time in milliseconds, or false.
bool creationTime(const ExifInfo* exif, int64_t& ms)
{
    std::string text;
    if (!exif || !exif->getCreationDate(text)) return false;
    const QDateTime t = QDateTime::fromString(QString::fromUtf8(text.c_str()).trimmed(),
                                              QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!t.isValid()) return false;
    ms = t.toMSecsSinceEpoch();
    return true;
}

} // namespace

void PanoramaBase::loadOne(int index, void* context)
{
    auto* job = static_cast<LoadJob*>(context);
    PanoramaBase* doc = job->document;
    try {
        const std::wstring& path = (*job->paths)[size_t(index)];
        InputImage* loaded = nullptr;
        // The photo's pixels count against the allowance from before their
        // decode until its working copy is made from them.
        HeldPhoto held(job->allowance);
        if (index == 0) held.adopt(job->firstHeldBytes);
        bool unread = false;
        if (FileExists(path)) {
            IOProgress::imageProgress = 0.0f;
            _RawLoadOptions raw;
            const bool withRaw = job->rawOptions && size_t(index) < job->rawOptions->size();
            if (withRaw) raw = (*job->rawOptions)[size_t(index)];
            const int fileVersion = doc->options ? doc->options->fileVersion : 0;
            PhotoProbe probe = index == job->probedIndex && job->firstProbe
                                   ? *job->firstProbe
                                   : InputImage::probeFile(path, withRaw ? &raw : nullptr, fileVersion);
            unread = probe.recognised && doc->readsWhileReducing(probe.options);
            if (probe.recognised && !held.holds())
                held.take(heldWhileLoading(doc, path, probe.options, unread), index == 0);
            loaded = new InputImage(path, withRaw ? &raw : nullptr, fileVersion, &probe, !unread);
            job->results[size_t(index)] = loaded;
            job->unread[size_t(index)] = unread ? 1 : 0;
            job->status[size_t(index)] = loaded->loadStatus;
            if (loaded->image) job->damage[size_t(index)] = loaded->image->_fileInfo.options.damage;
        } else {
            job->status[size_t(index)] = loadFileMissing;
        }
        bool ok = loaded && loaded->image && loaded->loadStatus == loadOk;
        if (!ok) recordFailure(doc, index);

        if (index == 0 && !doc->state->hasImages) {
            if (ok) {
                settleProfile(doc, loaded);
                // Read as it is reduced, photo 0 is converted with the profile
                // it has just settled; the others go on once it is read, as
                // they do after a photo read whole.
                if (unread) ok = prepareUnread(job, index);
                if (ok) raiseHasImages(doc);
                else openProfile(doc, job);
            } else {
                openProfile(doc, job);
            }
            if (unread) return;
        }
        if (!ok) return;
        bool settled;
        {
            std::unique_lock<std::mutex> lock(doc->loadMutex);
            doc->loadCondition.wait(lock, [&] { return doc->state->hasImages || job->profileOpen; });
            settled = doc->state->hasImages;
        }
        if (!settled)
            job->deferred[size_t(index)] = 1;
        else if (unread)
            prepareUnread(job, index);
        else
            doc->prepareForInsert(loaded, job->applyOrientation, true);
    } catch (...) {
        // Out of memory (or anything a module let escape): the photo failed,
        // and photo 0 still releases the others.
        job->status[size_t(index)] = loadFailed;
        if (InputImage* partial = job->results[size_t(index)]) partial->loadStatus = loadFailed;
        recordFailure(doc, index);
        if (index == 0 && !doc->state->hasImages) openProfile(doc, job);
    }
}

bool PanoramaBase::prepareUnread(LoadJob* job, int index)
{
    InputImage* img = job->results[size_t(index)];
    job->document->prepareForInsert(img, job->applyOrientation, true);
    job->status[size_t(index)] = img->loadStatus;
    if (img->image) job->damage[size_t(index)] = img->image->_fileInfo.options.damage;
    const bool ok = loadedWell(img) && img->workImage;
    if (!ok) recordFailure(job->document, index);
    return ok;
}

int64_t PanoramaBase::heldWhileLoading(const PanoramaBase* doc, const std::wstring& path,
                                       const ImageLoadOptions& photo, bool unread)
{
    // Whichever way it is read, the reader may keep more than its lines (a
    // progressive JPEG's coefficients, an interlaced PNG decoded whole).
    const int64_t reader = Formats ? Formats->readerHoldings(path.c_str(), photo.formatId) : 0;
    if (!unread) return PhotoAllowance::photoBytes(photo.width, photo.height, photo.pixelType) + reader;
    // Read as it is reduced, a photo holds its working copy and a few lines.
    const double ws = doc->options ? doc->options->workScale : 1.0;
    return PhotoAllowance::photoBytes(int64_t(photo.width * ws) + 1, int64_t(photo.height * ws) + 1, pxBGRA8) +
           reader;
}

void PanoramaBase::prepareDeferred(int index, void* context)
{
    auto* job = static_cast<LoadJob*>(context);
    if (!job->deferred[size_t(index)]) return;
    InputImage* img = job->results[size_t(index)];
    try {
        if (job->unread[size_t(index)])
            prepareUnread(job, index);
        else
            job->document->prepareForInsert(img, job->applyOrientation, true);
    } catch (...) {
        job->status[size_t(index)] = loadFailed;
        img->loadStatus = loadFailed;
    }
}

double PanoramaBase::workScaleFor(double width, double height, int megapixels)
{
    const double pixels = width * height;
    const double limit = double(megapixels) * 1e6;
    return pixels < limit ? 1.0 : 1.0 / std::sqrt(pixels / limit);
}

bool PanoramaBase::loadImages(const std::vector<std::wstring>& paths, bool applyOrientation,
                              const std::vector<_RawLoadOptions>* rawOptions, int megapixels, bool quiet)
{
    if (!state || !options || state->stage > kStageImagesLoaded) return false;
    reportProgress(0, 1);
    bool allAdded = true;
    const int n = int(paths.size());
    if (n > 0) {
        bool firstIsRaw = false;
        // The first readable photo's header decides the working scale and
        // the number of loaders; the probe then travels with that photo to
        // its loader, so that the file is not opened for its header twice.
        PhotoProbe firstProbe;
        int probedIndex = -1;
        for (int i = 0; i < n && probedIndex < 0; ++i) {
            const bool withRaw = rawOptions && size_t(i) < rawOptions->size();
            firstProbe =
                InputImage::probeFile(paths[size_t(i)], withRaw ? &(*rawOptions)[size_t(i)] : nullptr, options->fileVersion);
            if (firstProbe.recognised) probedIndex = i;
        }
        const ImageLoadOptions& probe = firstProbe.options;
        if (firstProbe.recognised) {
            if (images.empty() && megapixels > 0) {
                options->workMegapixels = uint8_t(std::min(megapixels, 255));
                options->workScale = workScaleFor(probe.width, probe.height, megapixels);
            }
            firstIsRaw = Formats->isRaw(probe.formatId);
        }

        loadErrorAt.store(-1);
        state->hasImages = !images.empty();
        IOProgress::totalWork = float(n);
        IOProgress::done = 0.0f;

        LoadJob job;
        job.document = this;
        job.paths = &paths;
        job.rawOptions = rawOptions;
        job.applyOrientation = applyOrientation;
        job.results.assign(size_t(n), nullptr);
        job.status.assign(size_t(n), loadOk);
        job.damage.assign(size_t(n), 0);
        job.deferred.assign(size_t(n), 0);
        job.unread.assign(size_t(n), 0);
        job.firstProbe = &firstProbe;
        job.probedIndex = probedIndex;
        // The photos decoded at once stay within the stream images' memory
        // budget, and no more of them than the processors can decode.
        PhotoAllowance allowance(int64_t(ZTRenderer::DiskStreamImgManager::allowedBlocksInMemory.load()) *
                                     int64_t(ZTRenderer::StreamImage::kBlockLimit),
                                 usableProcessorCount());
        job.allowance = &allowance;
        // Photo 0 never waits for the allowance (the others wait for it to
        // settle the colour profile), so it must not find the others' photos
        // in flight either: its share is taken before any loader starts, and
        // the rest fit beside it. Taken by whichever loader came first, a
        // budget of one photo held two.
        if (probedIndex == 0) {
            job.firstHeldBytes = heldWhileLoading(this, paths[0], probe, readsWhileReducing(probe));
            allowance.take(job.firstHeldBytes, true);
        }
        const int threads = firstIsRaw ? std::min(kMaxRawLoadWorkers, idealThreadCount()) : 0;
        ComputeParallel::forInterleaved(0, n, threads, &PanoramaBase::loadOne, &job, reportProgress, 0);

        if (!state->hasImages) {
            // Photo 0 could not be read: the first photo that could settles
            // the working profile, and the photos that waited for it are
            // prepared now.
            int first = 0;
            for (;; ++first) {
                while (first < n && !(job.deferred[size_t(first)] && loadedWell(job.results[size_t(first)]))) ++first;
                if (first >= n) break;
                settleProfile(this, job.results[size_t(first)]);
                // A photo read as it is reduced has only loaded once it is
                // read; one that then fails settles nothing.
                if (!job.unread[size_t(first)]) break;
                job.deferred[size_t(first)] = 0;
                if (prepareUnread(&job, first)) break;
            }
            if (first < n) {
                state->hasImages = true;
                ComputeParallel::forInterleaved(0, n, threads, &PanoramaBase::prepareDeferred, &job, nullptr, 0);
            }
        }

        std::vector<int> failed;
        for (int i = 0; i < n; ++i)
            if (!loadedWell(job.results[size_t(i)])) failed.push_back(i);
        if (!quiet && !failed.empty()) {
            std::vector<std::wstring> texts;
            for (int i : failed) {
                const InputImage* img = job.results[size_t(i)];
                texts.push_back(imageLoadErrorText(paths[size_t(i)], img ? img->loadStatus : job.status[size_t(i)]));
            }
            showImageLoadErrors(texts);
        }

        unreadableAt.clear();
        for (int i = 0; i < n; ++i) {
            InputImage* img = job.results[size_t(i)];
            if (!loadedWell(img)) {
                unreadableAt.emplace_back(images.size(), paths[size_t(i)]);
                delete img;
                continue;
            }
            if (metadata) {
                const LocationInformation& l = metadata->location;
                if (!l.hasPosition && !l.hasDirection && !l.hasAltitude && img->metadata.exif) takeGpsFromExif(img);
            }
            images.push_back(img);
            ++img->useCount;
            SizeUpdate();
            // A photo cut short is the import screening's question: keep its
            // readable part or leave it out.
            if (!quiet && job.damage[size_t(i)] != 0 &&
                !(truncationScreened && job.damage[size_t(i)] == kFormatDamageTruncated))
                showImageDamage(paths[size_t(i)], job.damage[size_t(i)]);
        }
        allAdded = failed.empty();
        if (!images.empty() && metadata) metadata->checkDigicam(images[0]->metadata.exif);
    }
    IOProgress::totalWork = 0.0f;
    IOProgress::done = 0.0f;
    reportProgress(0, 1);
    SizeUpdate();
    state->stage = kStageImagesLoaded;
    state->modified = true;
    return allAdded;
}

void PanoramaBase::showImageLoadErrors(const std::vector<std::wstring>& texts)
{
    std::wstring text;
    size_t named = 0;
    for (const std::wstring& line : texts) {
        if (line.empty()) continue;
        if (named == kMaxNamedLoadErrors) {
            text += L"\n\u2026";
            break;
        }
        if (named++ > 0) text += L'\n';
        text += line;
    }
    if (text.empty() || !panoInterface.messageBoxError) return;
    const std::wstring caption = fromQString(QCoreApplication::translate("kvl::PanoramaBase", "Fehler"));
    panoInterface.messageBoxError(text.c_str(), caption.c_str());
}

void PanoramaBase::takeGpsFromExif(const InputImage* image)
{
    const ExifInfo* exif = image->metadata.exif;
    if (!exif || !metadata) return;
    LocationInformation& l = metadata->location;
    // GPS tag numbers of the EXIF GPS directory.
    enum { gpsLatitudeRef = 1, gpsLatitude = 2, gpsLongitudeRef = 3, gpsLongitude = 4, gpsAltitudeRef = 5,
           gpsAltitude = 6, gpsImgDirection = 17 };
    // Degrees, minutes and seconds as three rationals; the reference letter
    // that means "negative" is S for latitude and W for longitude.
    auto takeCoordinate = [&](int tag, int refTag, char positive, char negative, unsigned* numbers,
                              char* ref, double& value) {
        const _exif_tag_info* v = exif->findTag(tag);
        const _exif_tag_info* r = exif->findTag(refTag);
        if (!v || !r) return;
        std::copy(v->numbers, v->numbers + 6, numbers);
        ref[0] = r->value.empty() ? positive : r->value[0];
        ref[1] = 0;
        value = rationalValue(v->numbers, 0) + rationalValue(v->numbers, 1) / 60.0 +
                rationalValue(v->numbers, 2) / 3600.0;
        if (ref[0] == negative) value = -value;
        l.hasPosition = 1;
        l.positionEdited = 0;
    };
    takeCoordinate(gpsLatitude, gpsLatitudeRef, 'N', 'S', l.gpsLatitude, l.gpsLatitudeRef, l.latitude);
    takeCoordinate(gpsLongitude, gpsLongitudeRef, 'E', 'W', l.gpsLongitude, l.gpsLongitudeRef, l.longitude);
    const _exif_tag_info* alt = exif->findTag(gpsAltitude);
    const _exif_tag_info* altRef = exif->findTag(gpsAltitudeRef);
    if (alt && altRef) {
        l.gpsAltitude[0] = alt->numbers[0];
        l.gpsAltitude[1] = alt->numbers[1];
        l.gpsAltitudeRef = uint8_t(altRef->numbers[0] != 0);
        l.altitude = rationalValue(alt->numbers, 0);
        if (altRef->numbers[0] != 0) l.altitude = -l.altitude;
        l.hasAltitude = 1;
        l.altitudeEdited = 0;
    }
    if (const _exif_tag_info* dir = exif->findTag(gpsImgDirection)) {
        l.gpsDirection[0] = dir->numbers[0];
        l.gpsDirection[1] = dir->numbers[1];
        l.direction = rationalValue(dir->numbers, 0);
        l.hasDirection = 1;
        l.directionEdited = 0;
    }
}

int PanoramaBase::replaceImages(const std::vector<std::wstring>& pathsIn)
{
    reportProgress(0, 1);
    std::vector<std::wstring> paths = pathsIn;
    const int fileVersion = options ? options->fileVersion : 0;

    // Date matching: new photos go to the selected images taken nearest in time.
    std::vector<int64_t> oldTimes;
    bool usable = true;
    for (InputImage* img : images)
        if (img->selected && img->workImage) {
            int64_t t = 0;
            if (!creationTime(img->metadata.exif, t)) {
                usable = false;
                break;
            }
            oldTimes.push_back(t);
        }
    std::vector<int64_t> newTimes;
    // The headers read for the creation times travel with their photos, so
    // that a replacement is not opened for its header again.
    std::vector<PhotoProbe> probes;
    if (usable && !oldTimes.empty() && Formats) {
        md_mem = new uint8_t[size_t(kMetadataScratchLines) * kMetadataScratchLineBytes];
        for (const std::wstring& p : paths) {
            ExifInfo exif;
            PhotoProbe probe;
            int64_t t = 0;
            probe.recognised = Formats->loadImage(p.c_str(), md_getline, md_unlockline, nullptr, probe.options, &exif,
                                                  nullptr, true, fileVersion, nullptr, false);
            if (!probe.recognised || !creationTime(&exif, t)) {
                usable = false;
                break;
            }
            newTimes.push_back(t);
            probes.push_back(probe);
        }
        delete[] md_mem;
        md_mem = nullptr;
        if (usable) {
            const size_t m = std::min(oldTimes.size(), newTimes.size());
            for (size_t k = 0; k < m; ++k) {
                size_t best = k;
                int64_t bestDistance = kFarApartMs;
                for (size_t j = k; j < m; ++j) {
                    const int64_t d = std::llabs(newTimes[j] - oldTimes[k]);
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = j;
                    }
                }
                std::swap(newTimes[k], newTimes[best]);
                std::swap(paths[k], paths[best]);
                std::swap(probes[k], probes[best]);
            }
        }
    }

    int processed = 0;
    int lastResult = 0;
    std::wstring errorPath;
    int errorStatus = 0;
    std::vector<int> changed;
    size_t next = 0;
    if (!usable || probes.size() != paths.size()) probes.clear();
    int damage = 0;
    const auto replaceWith = [&](const std::wstring& path, int index, const PhotoProbe* probe) -> int {
        auto* img = new InputImage(path, nullptr, fileVersion, probe);
        if (img->loadStatus != loadOk || !img->image) {
            errorPath = path;
            errorStatus = img->loadStatus;
            delete img;
            return 0;
        }
        damage = img->image->_fileInfo.options.damage;
        img->image->clear_alpha();
        const int r = replaceImage(img, index, true, changed);
        delete img;
        return r;
    };
    for (size_t k = 0; k < images.size() && next < paths.size(); ++k) {
        InputImage* target = images[k];
        if (!target->selected || !target->workImage) continue;
        if (hostCancelled()) return -3;
        const PhotoProbe* probe = probes.empty() ? nullptr : &probes[next];
        const std::wstring& path = paths[next++];
        if (!FileExists(path)) {
            errorPath = path;
            errorStatus = loadFileMissing;
            continue;
        }
        if (panoInterface.statusText) {
            QString text = QCoreApplication::translate("kvl::PanoramaBase", "Bild %ls laden...");
            const size_t slash = path.find_last_of(L"/\\");
            const int at = text.indexOf(QStringLiteral("%ls"));
            if (at >= 0) text.replace(at, 3, toQString(slash == std::wstring::npos ? path : path.substr(slash + 1)));
            panoInterface.statusText(fromQString(text).c_str());
        }
        lastResult = replaceWith(path, int(k), probe);
        if (lastResult == 0) break; // the photo could not be loaded
        // A damaged file is told as the import tells it: it loads, greyed
        // where its data failed, and would go into the panorama unseen.
        if (lastResult > 0 && damage != 0) showImageDamage(path, damage);
        if (lastResult > 0 && options && options->config.repeatFirst && state && state->stage >= 3 &&
            images.size() >= 2) {
            const size_t last = images.size() - 1;
            if (k == 0) lastResult = replaceWith(path, int(last), probe);
            else if (k == last) lastResult = replaceWith(path, 0, probe);
        }
        if (lastResult < 0) break;
        ++processed;
    }
    if (!errorPath.empty()) showImageLoadError(errorPath, errorStatus);
    if (state && state->stage > 7 && !changed.empty()) reblendChangedOverlaps(changed);
    reportProgress(0, 1);
    SizeUpdate();
    if (state) state->modified = true;
    return lastResult < 0 ? lastResult : processed;
}

int PanoramaBase::replaceImage(InputImage* newImage, int index, bool applyProfile, std::vector<int>& changedOverlaps)
{
    if (type == panoMultiRow) return 1;
    if (!newImage || !newImage->image || index < 0 || size_t(index) >= images.size()) return -1;
    InputImage* target = images[size_t(index)];
    PanoImage* photo = target->image;
    PanoImage* fresh = newImage->image;
    if (!photo || !target->workImage) return -1;

    // 1. The placement of the working copy survives the replacement.
    const singlerow::SingleRowState placement = target->workImage->srState;

    // 2. Sizes must agree (exchanged for photos turned by their EXIF orientation).
    int tw = photo->width, th = photo->height;
    if (photo->backup.orientation >= 5 && photo->backup.orientation <= 8) std::swap(tw, th);
    if (fresh->width != tw || fresh->height != th) return -1;

    // 3. The new pixels and file description go into the photo object.
    if (applyProfile && colorManagement) ColorManagement::applyColorProfile(fresh, colorManagement);
    photo->deleteTmpFile(tmpBothFiles);
    *photo = *fresh;
    photo->setProfile(fresh->iccProfile, fresh->iccProfileSize);
    photo->_fileInfo = fresh->_fileInfo;
    photo->backup = fresh->backup;
    photo->secondBackup = fresh->secondBackup;
    fresh->backup = BackupFile::empty;
    fresh->secondBackup = BackupFile::empty;

    // 4. A new working copy at the working scale.
    const double ws = options ? options->workScale : 1.0;
    const int ww = std::max(1, int(std::lround(photo->width * ws)));
    const int wh = std::max(1, int(std::lround(photo->height * ws)));
    PanoImage* scaled = photo->scale(ww, wh, tPixelType(0));
    if (!scaled) return -1;
    scaled->_fileInfo = photo->_fileInfo; // the reload copy depends on the source format
    saveTempFile(scaled, 0);
    PanoImage* work = target->workImage;
    work->deleteTmpFile(tmpBothFiles);
    *work = *scaled;
    work->setProfile(photo->iccProfile, photo->iccProfileSize);
    work->_fileInfo = photo->_fileInfo;
    work->backup = scaled->backup;
    scaled->backup = BackupFile::empty; // the record moved with the pixels
    delete scaled;
    target->features.clearAll();

    // 5. The edits and the mask again, the new metadata, a new thumbnail.
    HistoryReplayFault fault;
    target->history.apply(work, nullptr, 1.0, hooks.replayTools(), &fault);
    if (fault.any() && panoInterface.messageBoxError) {
        const std::wstring text = ImgHistory::replayFaultMessage(photo->_fileInfo.path, fault);
        const std::wstring caption = fromQString(QCoreApplication::translate("kvl::PanoramaBase", "Fehler"));
        panoInterface.messageBoxError(text.c_str(), caption.c_str());
    }
    if (fault.stopped) return kReplaceHistoryStopped;
    target->workNoData.forget(); // a new working image, without any mask yet
    target->applyMaskToWork();
    target->metadata.swap(newImage->metadata);
    remakeThumbnail(target);

    // 6. After stitching began the working copy is its own reload source.
    if (state && state->stage > 1) {
        work->backup.width = work->width;
        work->backup.height = work->height;
        if (!work->backup.isSourceFile && !work->backup.path.empty())
            BmpIO::saveAsRGBBMP(work, work->backup.path.c_str());
    }

    // 7. The lens of this image alone is refined by the stitcher.
    if (state && state->stage > 4) {
        refineReplacedImage(index);
        work->srState = placement;
    } else {
        work->srState = placement;
    }

    // 8. The overlaps beside the image need blending again.
    if (state && state->stage > 7) {
        for (int o : {index - 1, index})
            if (o >= 0 && size_t(o) + 1 < images.size() &&
                std::find(changedOverlaps.begin(), changedOverlaps.end(), o) == changedOverlaps.end())
                changedOverlaps.push_back(o);
    }
    return 1;
}

} // namespace kvl
