// What an import lets into the row: a photo given twice (the same file, or
// a file with the same bytes under another name) would be stitched as a
// photo of its own and bend the row, so it is left out and named; a photo
// whose pixel size differs from the row's breaks the stitch, so the user is
// told which one differs and how, and decides whether it stays; one left
// out leaves a gap in the row, and the user is told where.
#include "project/ImportScreening.h"

#include "project/PanoramaBase.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "imageio/FormatRecord.h"
#include "project/InputImage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kvl {

namespace {

// At most this many photos are named in one box; it must fit on the screen.
constexpr int kMaxNamedPhotos = 20;
// Files are hashed in reads of this many bytes.
constexpr qint64 kHashChunk = 1 << 20;

// Not named tr: lupdate would not look inside it for the texts.
QString trImport(const char* text) { return QCoreApplication::translate("kvl::PanoramaBase", text); }

const std::wstring& sourcePath(const InputImage* in)
{
    static const std::wstring none;
    if (in->image) return in->image->_fileInfo.path;
    if (in->workImage) return in->workImage->_fileInfo.path;
    return none;
}

// The size the photo is stitched at (working scale and orientation applied).
std::pair<int, int> stitchedSize(const InputImage* in)
{
    const PanoImage* p = in->workImage ? in->workImage : in->image;
    return p ? std::make_pair(int(p->width), int(p->height)) : std::make_pair(0, 0);
}

// A stitched size as the user knows the photo: back at the file's scale.
std::pair<int, int> photoSize(const PanoramaBase& doc, std::pair<int, int> size)
{
    const double scale = doc.options && doc.options->workScale > 0 ? doc.options->workScale : 1.0;
    return {int(std::lround(size.first / scale)), int(std::lround(size.second / scale))};
}

// The file's bytes as a digest; empty when it cannot be read.
QByteArray contentKey(const std::wstring& path)
{
    QFile file(toQString(path));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kHashChunk);
        if (chunk.isEmpty()) break;
        hash.addData(chunk);
    }
    return hash.result() + QByteArray::number(file.size());
}

QString shown(const std::wstring& path) { return QFileInfo(toQString(path)).fileName(); }

// Joins lines, the first kMaxNamedPhotos of them.
QString listed(const QStringList& lines)
{
    QStringList named = lines.mid(0, kMaxNamedPhotos);
    if (lines.size() > kMaxNamedPhotos) named << QStringLiteral("\u2026");
    return named.join(QLatin1Char('\n'));
}

// For each photo left out of the row for its size, where the row now has a
// gap: between the kept photos on either side of it, or at an end, where a
// closed 360-degree row joins its last photo to its first.
QStringList gapsLeft(const InputImages& images, const std::vector<bool>& leaveOut, const std::vector<size_t>& odd)
{
    std::vector<size_t> kept;
    for (size_t i = 0; i < images.size(); ++i)
        if (!leaveOut[i]) kept.push_back(i);
    if (kept.size() < 2) return {};
    QStringList lines;
    for (size_t i : odd) {
        const QString name = shown(sourcePath(images[i]));
        const auto next = std::upper_bound(kept.begin(), kept.end(), i);
        if (next != kept.begin() && next != kept.end())
            lines << trImport("%1: zwischen %2 und %3")
                         .arg(name, shown(sourcePath(images[*(next - 1)])), shown(sourcePath(images[*next])));
        else
            lines << trImport("%1: am Ende der Reihe, in einer geschlossenen 360°-Reihe zwischen %2 und %3")
                         .arg(name, shown(sourcePath(images[kept.back()])), shown(sourcePath(images[kept.front()])));
    }
    return lines;
}

// The gaps of the photos the last load could not read: between the photos
// that came before and after each of them, as far as those stay.
QStringList unreadableGaps(const PanoramaBase& doc, const std::vector<bool>& leaveOut, size_t first)
{
    const InputImages& images = doc.images;
    QStringList lines;
    for (const auto& [at, path] : doc.unreadableAt) {
        if (at < first) continue;
        size_t before = at, after = at;
        while (before > 0 && leaveOut[before - 1]) --before;
        while (after < images.size() && leaveOut[after]) ++after;
        const QString name = shown(path);
        if (before > 0 && after < images.size())
            lines << trImport("%1: zwischen %2 und %3")
                         .arg(name, shown(sourcePath(images[before - 1])), shown(sourcePath(images[after])));
        else if (images.size() >= 2)
            lines << trImport("%1: am Ende der Reihe, in einer geschlossenen 360°-Reihe zwischen %2 und %3")
                         .arg(name, shown(sourcePath(images.back())), shown(sourcePath(images.front())));
    }
    return lines;
}

// The kept photos, loaded again when their first photo gives another
// working scale than the one left out gave.
void reloadAtOwnScale(PanoramaBase& doc, const ImportLoad& load, bool quiet)
{
    const InputImage* lead = doc.images.front();
    if (load.megapixels <= 0 || !doc.options || !lead->image) return;
    const double scale = PanoramaBase::workScaleFor(lead->image->width, lead->image->height, load.megapixels);
    if (std::fabs(scale - doc.options->workScale) <= 1e-9 * scale) return;
    std::vector<std::wstring> paths;
    for (const InputImage* in : doc.images) paths.push_back(sourcePath(in));
    for (InputImage* in : doc.images) PanoramaBase::release(in);
    doc.images.clear();
    doc.loadImages(paths, load.applyOrientation, nullptr, load.megapixels, quiet);
}

} // namespace

int screenImport(PanoramaBase& doc, size_t first, bool quiet, const ImportLoad* load)
{
    InputImages& images = doc.images;
    if (first >= images.size()) return 0;
    std::vector<bool> leaveOut(images.size(), false);

    // Photos given twice: by the same file or by the same bytes.
    QStringList twice;
    std::map<QByteArray, size_t> seen;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::wstring& path = sourcePath(images[i]);
        const QString canonical = QFileInfo(toQString(path)).canonicalFilePath();
        const QByteArray key = contentKey(path);
        if (key.isEmpty()) continue;
        const auto known = seen.find(key);
        if (known == seen.end()) {
            seen.emplace(key, i);
            continue;
        }
        if (i < first) continue; // the project had both before
        leaveOut[i] = true;
        const std::wstring& original = sourcePath(images[known->second]);
        if (QFileInfo(toQString(original)).canonicalFilePath() == canonical)
            twice << trImport("%1 (zweimal angegeben)").arg(toQString(path));
        else
            twice << trImport("%1 (gleicher Inhalt wie %2)").arg(toQString(path), shown(original));
    }

    // The row's size is the one most of its photos have (the first such
    // photo's on a tie); new photos of another size are named with theirs.
    std::map<std::pair<int, int>, int> counts;
    for (size_t i = 0; i < images.size(); ++i)
        if (!leaveOut[i]) ++counts[stitchedSize(images[i])];
    std::pair<int, int> rowSize{0, 0};
    int most = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const auto size = stitchedSize(images[i]);
        if (!leaveOut[i] && counts[size] > most) {
            most = counts[size];
            rowSize = size;
        }
    }
    std::vector<size_t> odd;
    QStringList oddLines;
    for (size_t i = first; i < images.size(); ++i) {
        const auto size = stitchedSize(images[i]);
        if (leaveOut[i] || size == rowSize) continue;
        odd.push_back(i);
        const auto told = photoSize(doc, size);
        oddLines << trImport("%1: %2 x %3 Pixel").arg(toQString(sourcePath(images[i]))).arg(told.first).arg(told.second);
    }

    // Photos whose data ends early: the missing part holds no data, so the
    // neighbours show there; the user decides whether the readable part is
    // worth keeping.
    std::vector<size_t> cut;
    QStringList cutLines;
    for (size_t i = first; i < images.size(); ++i) {
        const PanoImage* p = images[i]->image ? images[i]->image : images[i]->workImage;
        if (leaveOut[i] || !p || p->_fileInfo.options.damage != kFormatDamageTruncated) continue;
        cut.push_back(i);
        cutLines << toQString(sourcePath(images[i]));
    }

    if (!quiet && !twice.isEmpty() && panoInterface.messageBoxError) {
        const std::wstring text =
            fromQString(trImport("Diese Bilder wurden doppelt angegeben und werden weggelassen:\n%1").arg(listed(twice)));
        const std::wstring caption = fromQString(trImport("Hinweis"));
        panoInterface.messageBoxError(text.c_str(), caption.c_str());
    }
    std::vector<size_t> dropped;
    if (!odd.empty() && !quiet && panoInterface.messageBoxQuestion) {
        const std::wstring text = fromQString(
            trImport("Diese Bilder haben eine andere Pixelgröße als die übrigen (%1 x %2 Pixel):\n%3\n\n"
               "Bilder verschiedener Größe ergeben kein richtiges Panorama. Diese Bilder weglassen?")
                .arg(photoSize(doc, rowSize).first)
                .arg(photoSize(doc, rowSize).second)
                .arg(listed(oddLines)));
        const std::wstring caption = fromQString(trImport("Achtung"));
        if (panoInterface.messageBoxQuestion(text.c_str(), caption.c_str()) == kAnswerYes) {
            for (size_t i : odd) leaveOut[i] = true;
            dropped.insert(dropped.end(), odd.begin(), odd.end());
        }
    }
    cut.erase(std::remove_if(cut.begin(), cut.end(), [&](size_t i) { return leaveOut[i]; }), cut.end());
    if (!cut.empty() && !quiet && panoInterface.messageBoxQuestion) {
        QStringList names;
        for (size_t i : cut) names << toQString(sourcePath(images[i]));
        const std::wstring text = fromQString(
            trImport("Die Bilddaten dieser Dateien enden vorzeitig:\n%1\n\nDer fehlende Teil eines solchen Bildes "
                     "bleibt leer; wo die Nachbarbilder ihn überdecken, füllen sie ihn. Den lesbaren Teil der Bilder "
                     "verwenden? Mit „Nein“ werden sie weggelassen.")
                .arg(listed(names)));
        const std::wstring caption = fromQString(trImport("Achtung"));
        if (panoInterface.messageBoxQuestion(text.c_str(), caption.c_str()) != kAnswerYes) {
            for (size_t i : cut) leaveOut[i] = true;
            dropped.insert(dropped.end(), cut.begin(), cut.end());
        }
    }
    std::sort(dropped.begin(), dropped.end());
    // Where a photo is left out its neighbours meet without it: the user
    // hears where, before a stitch joins them with a hard seam. A photo that
    // could not be read at all leaves its gap as well.
    QStringList gaps = gapsLeft(images, leaveOut, dropped);
    gaps << unreadableGaps(doc, leaveOut, first);
    if (!quiet && !gaps.isEmpty() && panoInterface.messageBoxError) {
        const bool onlySize = std::all_of(dropped.begin(), dropped.end(), [&](size_t i) {
            return std::find(odd.begin(), odd.end(), i) != odd.end();
        }) && doc.unreadableAt.empty();
        const char* pattern =
            onlySize ? QT_TRANSLATE_NOOP("kvl::PanoramaBase", "Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:\n%1\n\nDie Nachbarbilder einer "
                       "Lücke überlappen sich meist nicht und werden dort mit einer harten Kante aneinandergefügt. "
                       "Für ein lückenloses Panorama laden Sie das Bild in der Größe der übrigen.")
                     : QT_TRANSLATE_NOOP("kvl::PanoramaBase", "Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:\n%1\n\nDie Nachbarbilder einer "
                       "Lücke überlappen sich meist nicht und werden dort mit einer harten Kante aneinandergefügt. "
                       "Für ein lückenloses Panorama laden Sie an ihrer Stelle ein vollständiges Bild.");
        const std::wstring notice = fromQString(trImport(pattern).arg(listed(gaps)));
        const std::wstring title = fromQString(trImport("Hinweis"));
        panoInterface.messageBoxError(notice.c_str(), title.c_str());
    }

    int removed = 0;
    for (size_t i = images.size(); i-- > first;) {
        if (!leaveOut[i]) continue;
        PanoramaBase::release(images[i]);
        images.erase(images.begin() + std::ptrdiff_t(i));
        ++removed;
    }
    if (removed > 0) doc.SizeUpdate();
    if (load && first == 0 && leaveOut[0] && !images.empty()) reloadAtOwnScale(doc, *load, quiet);
    return removed;
}

} // namespace kvl
