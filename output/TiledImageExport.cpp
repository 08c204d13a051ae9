#include "output/TiledImageExport.h"

#include "core/HostInterface.h"
#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "imageio/ColorManagement.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <jpeglib.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kvl {

int totaltiles = 0;
int cur_tiles = 0;

namespace {

// A level is halved again only while its shorter side is at least this and
// its area above kMaxSingleLevelArea; tiles are never smaller than kMinTile.
constexpr int kHalveFromSide = 640;
constexpr int64_t kMaxSingleLevelArea = 409600;
constexpr int kMinTile = 480;
// The thumbnail's longer side, and the level side below which it is taken.
constexpr int kThumbSide = 1024;
constexpr int kThumbFromBelow = 2048;
// tan 45 degrees as the double the face size has always been divided by.
constexpr double kTan45 = 0.9999999999999999;

struct ErrorJump {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void errorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void reportProgress(int done, int total)
{
    if (panoInterface.setProgress) panoInterface.setProgress(done, total);
}

uint8_t* streamLine(void* image, int y)
{
    return getLineDSImage(image, y);
}

void streamUnlock(void* image, int y)
{
    unlockLineDS(image, y);
}

// The scaler: a source (in memory or streamed) into a stream image of the
// destination's size, rows resampled horizontally first, then vertically
// (linear when enlarging, area average when reducing).
// A level of the pyramid: the source itself (in memory or streamed) or a
// stream image made for the level.
struct LevelImage {
    void* image = nullptr;
    bool streamed = false;
    bool owned = false;

    tbaseImageProperties* props() const
    {
        if (streamed) return static_cast<ZTRenderer::StreamImage*>(image);
        return static_cast<PanoImage*>(image);
    }
    const uint8_t* readLine(int y) const
    {
        return streamed ? static_cast<ZTRenderer::StreamImage*>(image)->getLine(y, true)
                        : static_cast<PanoImage*>(image)->line(y);
    }
    void unlock(int y) const
    {
        if (streamed) static_cast<ZTRenderer::StreamImage*>(image)->unlockLine(y);
    }
    void release()
    {
        if (owned) delete static_cast<ZTRenderer::StreamImage*>(image);
        image = nullptr;
        owned = false;
    }
};

class RowSource {
public:
    explicit RowSource(const LevelImage& level) : level_(level) {}
    // Resamples source row y into out (ch x dw floats).
    void fetch(int y, float* out, int dw, int mode)
    {
        const tbaseImageProperties* p = level_.props();
        const uint8_t* row = level_.readLine(y);
        tImageScale::getScaledRow(row, out, dw, p->width, p->channels, bytesPerChannel(), mode);
        level_.unlock(y);
    }
    int bytesPerChannel() const
    {
        const tbaseImageProperties* p = level_.props();
        return p->bytesPerPixel / std::max(1, p->channels);
    }

private:
    const LevelImage& level_;
};

void storeRow(ZTRenderer::StreamImage* dest, int y, const float* values, int count, bool sixteenBitSource)
{
    uint8_t* row = dest->getLine(y, false);
    int bpc = dest->bytesPerPixel / std::max(1, dest->channels);
    if (bpc == 2) {
        auto* out = reinterpret_cast<uint16_t*>(row);
        for (int i = 0; i < count; ++i) {
            float v = values[i];
            out[i] = v < 0 ? 0 : v > 65280.0f ? 65280 : uint16_t(v + 0.5f);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            float v = sixteenBitSource ? values[i] / 256.0f : values[i];
            row[i] = v < 0 ? 0 : v > 255.0f ? 255 : uint8_t(v + 0.5f);
        }
    }
    dest->unlockLine(y);
}

void getScaledImage(const LevelImage& source, ZTRenderer::StreamImage* dest, int mode)
{
    RowSource src(source);
    const int sh = source.props()->height, dh = dest->height, dw = dest->width, ch = dest->channels;
    const int count = ch * dw;
    if (count == 0 || sh == 0) return;
    const bool wide = src.bytesPerChannel() == 2;
    const size_t n = static_cast<size_t>(count);
    std::vector<float> a(n), b(n), acc(n);
    const double step = double(sh) / dh;
    if (sh == dh) {
        for (int j = 0; j < dh; ++j) {
            src.fetch(j, a.data(), dw, mode);
            storeRow(dest, j, a.data(), count, wide);
        }
    } else if (sh < dh) {
        int loaded = -1;
        for (int j = 0; j < dh; ++j) {
            double s0 = j * step;
            int p = std::max(0, int(s0));
            if (p >= sh - 1) {
                if (loaded != sh - 1) src.fetch(sh - 1, a.data(), dw, mode);
                loaded = sh - 1;
                storeRow(dest, j, a.data(), count, wide);
                continue;
            }
            if (loaded != p) {
                src.fetch(p, a.data(), dw, mode);
                src.fetch(p + 1, b.data(), dw, mode);
                loaded = p;
            }
            double f = s0 - p;
            for (int i = 0; i < count; ++i) acc[size_t(i)] = float(a[size_t(i)] + (b[size_t(i)] - a[size_t(i)]) * f);
            storeRow(dest, j, acc.data(), count, wide);
        }
    } else {
        int loadedK1 = -1;
        for (int j = 0; j < dh; ++j) {
            double t0 = j * step, t1 = (j + 1) * step;
            int k0 = int(t0), k1 = int(t1);
            double f0 = t0 - k0, f1 = t1 - k1;
            // row k0 is the previous destination row's k1 when it was loaded.
            if (loadedK1 != k0) src.fetch(k0, b.data(), dw, mode);
            for (int i = 0; i < count; ++i) acc[size_t(i)] = float((1.0 - f0) * b[size_t(i)]);
            for (int k = k0 + 1; k < k1 && k < sh; ++k) {
                src.fetch(k, a.data(), dw, mode);
                for (int i = 0; i < count; ++i) acc[size_t(i)] += a[size_t(i)];
            }
            loadedK1 = -1;
            if (k1 < sh && f1 > 0.0) {
                src.fetch(k1, b.data(), dw, mode);
                for (int i = 0; i < count; ++i) acc[size_t(i)] += float(f1 * b[size_t(i)]);
                loadedK1 = k1;
            }
            for (int i = 0; i < count; ++i) acc[size_t(i)] = float(acc[size_t(i)] / step);
            storeRow(dest, j, acc.data(), count, wide);
        }
    }
}


// A new 8-bit stream image of w x h holding the source scaled.
LevelImage scaledLevel(const LevelImage& source, int w, int h, int mode)
{
    LevelImage level;
    auto* dest = ZTRenderer::StreamImage::create(w, h, pxBGRA8, 0);
    getScaledImage(source, dest, mode);
    level.image = dest;
    level.streamed = true;
    level.owned = true;
    return level;
}

int writeLevelRect(const std::wstring& path, const LevelImage& level, int x, int y, int w, int h, int quality,
                   void* transform)
{
    return ttiledImageExport::writeJpeg(path.c_str(), unsigned(w), unsigned(h), unsigned(quality), level.image,
                                        level.streamed ? streamLine : getPanoImgLine,
                                        level.streamed ? streamUnlock : unlockPanoImgLine,
                                        tPixelType(level.props()->pixelType), x, y, transform);
}

} // namespace

uint8_t* getPanoImgLine(void* image, int y)
{
    return static_cast<PanoImage*>(image)->line(y);
}

void unlockPanoImgLine(void*, int) {}

int ttiledImageExport::faceSize(int width, double hfov)
{
    return int(2.0 * width / (hfov / 180.0 * M_PI) / kTan45);
}

std::vector<TileLevel> ttiledImageExport::planLevels(int width, int height, int face, bool cube)
{
    int64_t s = cube ? face : std::min(width, height);
    int64_t l = cube ? face : std::max(width, height);
    int count = 1;
    while (s >= kHalveFromSide && s * l > kMaxSingleLevelArea) {
        s = (s + 1) / 2;
        l = (l + 1) / 2;
        ++count;
    }
    const int tile = std::max(int(s), kMinTile);
    std::vector<TileLevel> levels;
    int w = width, h = height, f = face;
    for (int i = 0; i < count; ++i) {
        TileLevel level;
        level.tileSize = tile;
        level.width = w;
        level.height = h;
        level.faceSize = f;
        level.columns = cube ? (f + tile - 1) / tile : (w + tile - 1) / tile;
        level.rows = cube ? (f + tile - 1) / tile : (h + tile - 1) / tile;
        levels.push_back(level);
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        f = (f + 1) / 2;
    }
    return levels;
}

int ttiledImageExport::paddedDigits(int n)
{
    return n <= 10 ? 1 : n <= 100 ? 2 : n <= 9999 ? 4 : 6;
}

QString ttiledImageExport::addressSuffix(int digits)
{
    QString zeros(digits - 1, QLatin1Char('0'));
    return QStringLiteral("_%") + zeros + QStringLiteral("y_%") + zeros + QStringLiteral("x.jpg");
}

int ttiledImageExport::writeJpeg(const wchar_t* path, unsigned width, unsigned height, unsigned quality, void* image,
                                 TileLineGetter getLine, TileLineReleaser releaseLine, tPixelType type, int x0,
                                 int y0, void* colorTransform)
{
    const QByteArray file = QString::fromWCharArray(path).toUtf8();
    FILE* out = std::fopen(file.constData(), "wb");
    if (!out) {
        std::fprintf(stderr, "can't open %s\n", file.constData());
        return 0;
    }
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[size_t(width) * 3]);
    std::unique_ptr<uint8_t[]> bgra(new (std::nothrow) uint8_t[size_t(width) * 4]());
    jpeg_compress_struct cinfo{};
    ErrorJump err{};
    // Changed between setjmp and a possible longjmp, so kept in memory.
    volatile bool finished = false;
    volatile int pending = -1; // a fetched row not yet released
    if (rgb && bgra) {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = errorExit;
        if (setjmp(err.jump) == 0) {
            jpeg_create_compress(&cinfo);
            jpeg_stdio_dest(&cinfo, out);
            cinfo.image_width = width;
            cinfo.image_height = height;
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            jpeg_set_defaults(&cinfo);
            jpeg_set_quality(&cinfo, int(quality), TRUE);
            cinfo.write_JFIF_header = TRUE;
            cinfo.density_unit = 1;
            cinfo.X_density = 72;
            cinfo.Y_density = 72;
            jpeg_start_compress(&cinfo, TRUE);
            const bool wide = type == pxBGRA16 || type == pxBGRA16S;
            const bool transform = colorTransform && ColorManagement::cmsEnabled;
            for (unsigned j = 0; j < height; ++j) {
                const int y = y0 + int(j);
                const uint8_t* row = getLine(image, y);
                pending = y;
                if (wide) {
                    auto* samples = reinterpret_cast<const uint16_t*>(row) + size_t(x0) * 4;
                    for (size_t i = 0; i < size_t(width) * 4; ++i) bgra[i] = uint8_t(samples[i] >> 8);
                } else {
                    std::memcpy(bgra.get(), row + size_t(x0) * 4, size_t(width) * 4);
                }
                if (transform) cmsDoTransform(cmsHTRANSFORM(colorTransform), bgra.get(), bgra.get(), width);
                for (unsigned i = 0; i < width; ++i) {
                    rgb[i * 3] = bgra[i * 4 + 2];
                    rgb[i * 3 + 1] = bgra[i * 4 + 1];
                    rgb[i * 3 + 2] = bgra[i * 4];
                }
                releaseLine(image, y);
                pending = -1;
                JSAMPROW rows[1] = {rgb.get()};
                jpeg_write_scanlines(&cinfo, rows, 1);
            }
            jpeg_finish_compress(&cinfo);
            finished = true;
        } else if (pending >= 0) {
            releaseLine(image, pending);
        }
        jpeg_destroy_compress(&cinfo);
    }
    bool ok = finished;
    ok &= std::ferror(out) == 0;
    ok &= std::fclose(out) == 0;
    if (!ok) QFile::remove(QString::fromUtf8(file));
    return ok ? 1 : 0;
}

int ttiledImageExport::exportTiledImage(void* image, int imageKind, const wchar_t* destFolder,
                                        const wchar_t* urlPrefix, const wchar_t* baseName, QJsonObject& json,
                                        int width, int height, int notSpherical, int outputKind, int quality,
                                        double hfov, double minTilt, double maxTilt, int spherical,
                                        void* colorTransform, int planetSize, int* viewWidths, int* viewHeights)
{
    if (!image) return 0;
    if (outputKind == kCube) {
        // The cube faces are rendered by a part of the tile writer that this
        // build does not have; a 3D export cannot be written.
        qWarning("web export: cube faces are not part of this build");
        return 0;
    }
    const LevelImage sourceLevel{image, imageKind == 1, false};
    const tbaseImageProperties* source = sourceLevel.props();
    if (width < 1 || height < 1) return 0;

    const std::vector<TileLevel> levels = planLevels(width, height, faceSize(width, hfov), false);
    totaltiles = 0;
    for (const TileLevel& level : levels) totaltiles += level.columns * level.rows;
    cur_tiles = 0;

    // Absolute paths throughout: pool threads and the progress slot run
    // while the export writes.
    QString folder = QString::fromWCharArray(destFolder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString name = QString::fromWCharArray(baseName);
    folder += name + QStringLiteral("_tiles/");
    QDir tiles(folder);
    if (!QDir().mkpath(folder)) return 0;
    for (const QString& old : tiles.entryList({QStringLiteral("*.jpg")}, QDir::Files)) tiles.remove(old);

    QString base = name;
    int slash = base.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) base = base.mid(slash + 1);
    int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && base.size() - dot - 1 <= 5) base.truncate(dot);
    const int digits = paddedDigits(std::max(levels[0].columns, levels[0].rows));
    const QString urlBase = QString::fromWCharArray(urlPrefix) + name + QStringLiteral("_tiles/");

    QJsonObject description;
    description.insert(QStringLiteral("projection"), QStringLiteral("planar"));
    description.insert(QStringLiteral("multilevel"), levels.size() > 1);
    description.insert(QStringLiteral("baseindex"), 1);

    bool ok = true;
    LevelImage previous;
    bool thumbDone = false;
    try {
        for (size_t i = 0; i < levels.size() && ok; ++i) {
            const TileLevel& lv = levels[i];
            LevelImage current;
            if (i == 0 && lv.width == source->width && lv.height == source->height) current = sourceLevel;
            else current = scaledLevel(i == 0 || !previous.image ? sourceLevel : previous, lv.width, lv.height, 0);

            for (int r = 1; r <= lv.rows && ok; ++r) {
                const int y = (r - 1) * lv.tileSize, th = std::min(lv.tileSize, lv.height - y);
                for (int c = 1; c <= lv.columns; ++c) {
                    const int x = (c - 1) * lv.tileSize, tw = std::min(lv.tileSize, lv.width - x);
                    QString file = base + QStringLiteral("_t_%1_%2_%3.jpg")
                                              .arg(i + 1)
                                              .arg(r, digits, 10, QLatin1Char('0'))
                                              .arg(c, digits, 10, QLatin1Char('0'));
                    if (digits == 1) file = base + QStringLiteral("_t_%1_%2_%3.jpg").arg(i + 1).arg(r).arg(c);
                    if (!writeLevelRect((folder + file).toStdWString(), current, x, y, tw, th, quality,
                                        colorTransform)) {
                        ok = false;
                        break;
                    }
                    reportProgress(cur_tiles, totaltiles);
                    ++cur_tiles;
                }
            }
            previous.release();
            previous = current;

            const bool last = i + 1 == levels.size();
            if (ok && !thumbDone && (std::max(lv.width, lv.height) < kThumbFromBelow || last)) {
                int tw = lv.width > lv.height ? kThumbSide : lv.width * kThumbSide / lv.height;
                int th = lv.width > lv.height ? lv.height * kThumbSide / lv.width : kThumbSide;
                LevelImage thumb = scaledLevel(current, std::max(tw, 1), std::max(th, 1), 1);
                ok &= writeLevelRect((folder + base + QStringLiteral("_thumb.jpg")).toStdWString(), thumb, 0, 0,
                                     thumb.props()->width, thumb.props()->height, quality, colorTransform) == 1;
                ok &= writeLevelRect((folder + base + QStringLiteral("_preview.jpg")).toStdWString(), thumb, 0, 0,
                                     thumb.props()->width, thumb.props()->height, quality, colorTransform) == 1;
                thumb.release();
                description.insert(QStringLiteral("preview"),
                                   QJsonObject{{QStringLiteral("src"), urlBase + base + QStringLiteral("_preview.jpg")}});
                thumbDone = true;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::exception&) {
        ok = false; // the stream-image manager could not take another image
    }
    previous.release();

    QJsonArray bitmap;
    for (size_t i = 0; i < levels.size(); ++i) {
        QJsonObject entry;
        entry.insert(QStringLiteral("width"), levels[i].width);
        entry.insert(QStringLiteral("height"), levels[i].height);
        entry.insert(QStringLiteral("tilesize"), levels[i].tileSize);
        entry.insert(QStringLiteral("src"),
                     urlBase + base + QStringLiteral("_t_%1").arg(i + 1) + addressSuffix(digits));
        bitmap.append(entry);
    }
    description.insert(QStringLiteral("bitmap"), bitmap);
    reportProgress(100, 100);
    json.insert(QStringLiteral("image"), description);
    return ok ? 1 : 0;
}

} // namespace kvl
