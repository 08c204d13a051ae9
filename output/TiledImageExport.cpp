#include "output/TiledImageExport.h"

#include "core/HostInterface.h"
#include "core/DiskStreamImgManager.h"
#include "core/ImageScale.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "imageio/ColorManagement.h"
#include "render/PanoramaTransform.h"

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
#include <functional>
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

// One baseline JPEG file taking its lines a few at a time (up to
// kEncoderLines, one block row of the compressor at 2 x 2 subsampling): the
// encoder of writeJpeg, and of the flat tile rows, which keep a row of tiles
// open at once and give each the same lines in turn. Whatever fails (the file not opened, no memory, a write the disk
// refused) ends the encoder and removes its partial file; so does an
// encoder dropped before finish. Every libjpeg call sits behind a setjmp of
// its own, so that encoders side by side fail one by one.
class TileEncoder {
public:
    TileEncoder() = default;
    TileEncoder(const TileEncoder&) = delete;
    TileEncoder& operator=(const TileEncoder&) = delete;
    ~TileEncoder() { abandon(); }

    bool open(const QByteArray& file, unsigned width, unsigned height, unsigned quality)
    {
        path = file;
        out = std::fopen(file.constData(), "wb");
        if (!out) {
            std::fprintf(stderr, "can't open %s\n", file.constData());
            return false;
        }
        columns = width;
        rgb.reset(new (std::nothrow) uint8_t[size_t(width) * 3 * kEncoderLines]);
        bgra.reset(new (std::nothrow) uint8_t[size_t(width) * 4]());
        if (!rgb || !bgra) {
            abandon();
            return false;
        }
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = errorExit;
        if (setjmp(err.jump) != 0) {
            abandon();
            return false;
        }
        jpeg_create_compress(&cinfo);
        created = true;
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
        return true;
    }

    static constexpr int kEncoderLines = 16;

    // The encoder's pixels of a source line, from column x0 (8-bit BGRA, or
    // 16-bit of which the high bytes count), through the colour transform,
    // as line `slot` (below kEncoderLines) of the next write.
    void convert(const uint8_t* row, int x0, bool wide, void* transform, int slot = 0)
    {
        uint8_t* rgbLine = rgb.get() + size_t(slot) * columns * 3;
        if (wide) {
            auto* samples = reinterpret_cast<const uint16_t*>(row) + size_t(x0) * 4;
            for (size_t i = 0; i < size_t(columns) * 4; ++i) bgra[i] = uint8_t(samples[i] >> 8);
        } else {
            std::memcpy(bgra.get(), row + size_t(x0) * 4, size_t(columns) * 4);
        }
        if (transform) cmsDoTransform(cmsHTRANSFORM(transform), bgra.get(), bgra.get(), columns);
        for (unsigned i = 0; i < columns; ++i) {
            rgbLine[i * 3] = bgra[i * 4 + 2];
            rgbLine[i * 3 + 1] = bgra[i * 4 + 1];
            rgbLine[i * 3 + 2] = bgra[i * 4];
        }
    }

    // Encodes the `lines` lines convert made last, slots 0 to lines - 1.
    bool write(int lines = 1)
    {
        JSAMPROW rows[kEncoderLines];
        for (int k = 0; k < lines; ++k) rows[k] = rgb.get() + size_t(k) * columns * 3;
        if (setjmp(err.jump) != 0) {
            abandon();
            return false;
        }
        JDIMENSION done = 0;
        while (done < JDIMENSION(lines)) done += jpeg_write_scanlines(&cinfo, rows + done, JDIMENSION(lines) - done);
        return true;
    }

    // Completes the file; false (and no file) when it could not be written whole.
    bool finish()
    {
        if (setjmp(err.jump) != 0) {
            abandon();
            return false;
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        created = false;
        bool ok = std::ferror(out) == 0;
        ok &= std::fclose(out) == 0;
        out = nullptr;
        if (!ok) QFile::remove(QString::fromUtf8(path));
        return ok;
    }

    void abandon()
    {
        if (created) jpeg_destroy_compress(&cinfo);
        created = false;
        if (!out) return;
        std::fclose(out);
        out = nullptr;
        QFile::remove(QString::fromUtf8(path));
    }

private:
    QByteArray path;
    FILE* out = nullptr;
    unsigned columns = 0;
    std::unique_ptr<uint8_t[]> rgb;
    std::unique_ptr<uint8_t[]> bgra;
    jpeg_compress_struct cinfo{};
    ErrorJump err{};
    bool created = false;
};

// The tile writer's own share of the stream images' budget while it runs. It
// reads and writes its levels row by row and renders a cube tile from a band
// of a level's rows, so a few blocks serve it; without a share of its own the
// panorama that the render left on disk would come back into memory whole
// wherever the machine's budget holds it (4.3 GiB at 16 bits for 574
// megapixels). A tighter cap, the settings' budget, stays.
constexpr int kTileWriterBlocks = 16;

// Encoders a flat tile row keeps open at once: bounds the files open beside
// the stream images' swap files; a wider row is written in several passes.
constexpr int kOpenTiles = 128;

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
// A source whose columns are turned (a closed row straight from the render,
// which its saved file shows from another start column) is read turned
// line by line: column x is the image's column (w - shift + x) mod w, as the
// file writer's lines have it. The last kEncoderLines turned lines are kept,
// so that a flat tile row holds its few lines at once as with any level.
struct LevelImage {
    void* image = nullptr;
    bool streamed = false;
    bool owned = false;
    int shift = 0;
    std::shared_ptr<std::vector<uint8_t>> turned;

    tbaseImageProperties* props() const
    {
        if (streamed) return static_cast<ZTRenderer::StreamImage*>(image);
        return static_cast<PanoImage*>(image);
    }
    const uint8_t* readLine(int y) const
    {
        const uint8_t* line = streamed ? static_cast<ZTRenderer::StreamImage*>(image)->getLine(y, true)
                                       : static_cast<PanoImage*>(image)->line(y);
        if (shift == 0) return line;
        const tbaseImageProperties* p = props();
        const size_t bpp = size_t(p->bytesPerPixel), bytes = size_t(p->width) * bpp;
        uint8_t* to = turned->data() + size_t(y % TileEncoder::kEncoderLines) * bytes;
        const size_t wrapped = size_t(shift) * bpp;
        std::memcpy(to, line + bytes - wrapped, wrapped);
        std::memcpy(to + wrapped, line, bytes - wrapped);
        if (streamed) static_cast<ZTRenderer::StreamImage*>(image)->unlockLine(y);
        return to;
    }
    void unlock(int y) const
    {
        if (streamed && shift == 0) static_cast<ZTRenderer::StreamImage*>(image)->unlockLine(y);
    }
    // The yaw by which a view of the image as it lies shows the turned one;
    // hfov is the image's width in degrees.
    double turnDegrees(double hfov) const
    {
        const int w = int(props()->width);
        return shift == 0 || w < 1 ? 0.0 : double(w - shift) * hfov / w;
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

void scaleLevel(const LevelImage& source, ZTRenderer::StreamImage* dest, int mode)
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
        // Enlarging keeps the last four rows it resampled.
        std::vector<float> cache[4] = {std::vector<float>(n), std::vector<float>(n), std::vector<float>(n),
                                       std::vector<float>(n)};
        int held[4] = {-1, -1, -1, -1}, turn = 0;
        auto row = [&](int y) -> const float* {
            for (int k = 0; k < 4; ++k)
                if (held[k] == y) return cache[k].data();
            int k = turn++ % 4;
            src.fetch(y, cache[k].data(), dw, mode);
            held[k] = y;
            return cache[k].data();
        };
        for (int j = 0; j < dh; ++j) {
            const double s0 = j * step;
            const int p = std::max(0, int(s0));
            const double f = s0 - p;
            if (mode == 12) {
                storeRow(dest, j, row(std::min(p, sh - 1)), count, wide);
            } else if (mode == 1) {
                // Catmull-Rom; a neighbour outside the image is row p itself.
                const int last = sh - 1, pp = std::min(p, last);
                const int rows[4] = {pp - 1 >= 0 ? pp - 1 : pp, pp, pp + 1 <= last ? pp + 1 : pp,
                                     pp + 2 <= last ? pp + 2 : pp};
                const double w[4] = {((2 - f) * f - 1) * f / 2, ((3 * f - 5) * f * f + 2) / 2,
                                     ((-3 * f + 4) * f + 1) * f / 2, (f - 1) * f * f / 2};
                const float* r[4] = {row(rows[0]), row(rows[1]), row(rows[2]), row(rows[3])};
                for (int i = 0; i < count; ++i)
                    acc[size_t(i)] = float(w[0] * r[0][i] + w[1] * r[1][i] + w[2] * r[2][i] + w[3] * r[3][i]);
                storeRow(dest, j, acc.data(), count, wide);
            } else if (p >= sh - 1) {
                storeRow(dest, j, row(sh - 1), count, wide);
            } else {
                const float* r0 = row(p);
                const float* r1 = row(p + 1);
                for (int i = 0; i < count; ++i) acc[size_t(i)] = float(r0[i] + (r1[i] - r0[i]) * f);
                storeRow(dest, j, acc.data(), count, wide);
            }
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
    scaleLevel(source, dest, mode);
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


// Writes the tiles of tile row r (from 1) of a flat level. The row's lines
// are read once, in order, each going to the encoders of all the row's tiles
// (kOpenTiles at a time), instead of once per tile: the band of rows never
// has to stay in memory for the next tile, whatever the budget holds. false
// when a tile could not be written; the row's tiles before it are written
// whole, the ones after it not at all, as when the tiles went one by one.
bool writeFlatTileRow(const LevelImage& level, const TileLevel& lv, int r, const QString& folder,
                      const std::function<QString(int)>& tileName, int quality, void* colorTransform)
{
    const int y0 = (r - 1) * lv.tileSize, th = std::min(lv.tileSize, lv.height - y0);
    const tPixelType type = tPixelType(level.props()->pixelType);
    const bool wide = type == pxBGRA16 || type == pxBGRA16S;
    void* transform = colorTransform && ColorManagement::cmsEnabled ? colorTransform : nullptr;
    for (int first = 1; first <= lv.columns; first += kOpenTiles) {
        const int count = std::min(kOpenTiles, lv.columns - first + 1);
        std::vector<std::unique_ptr<TileEncoder>> encoders;
        // The tiles up to the first that fails stay in the pass.
        int open = 0;
        for (; open < count; ++open) {
            const int x = (first + open - 1) * lv.tileSize, tw = std::min(lv.tileSize, lv.width - x);
            encoders.push_back(std::make_unique<TileEncoder>());
            if (!encoders.back()->open((folder + tileName(first + open)).toUtf8(), unsigned(tw), unsigned(th),
                                       unsigned(quality)))
                break;
        }
        // A few lines at a time, each encoder taking all of them in turn.
        const uint8_t* lines[TileEncoder::kEncoderLines];
        for (int j = 0; j < th && open > 0; j += TileEncoder::kEncoderLines) {
            const int n = std::min(TileEncoder::kEncoderLines, th - j);
            for (int k = 0; k < n; ++k) lines[k] = level.readLine(y0 + j + k);
            for (int e = 0; e < open; ++e) {
                TileEncoder& encoder = *encoders[size_t(e)];
                for (int k = 0; k < n; ++k)
                    encoder.convert(lines[k], (first + e - 1) * lv.tileSize, wide, transform, k);
                if (!encoder.write(n)) {
                    open = e;
                    break;
                }
            }
            for (int k = 0; k < n; ++k) level.unlock(y0 + j + k);
        }
        for (int k = 0; k < open; ++k)
            if (!encoders[size_t(k)]->finish()) open = k;
        // The tiles after a failed one go unfinished, their files removed.
        encoders.clear();
        for (int k = 0; k < open; ++k) {
            reportProgress(cur_tiles, totaltiles);
            ++cur_tiles;
        }
        if (open < count) return false;
    }
    return true;
}

// The cube's faces in the order a level writes them.
struct Face {
    int index;
    const char* letter;
    const char* member;
    double pitch;
    double pan;
};
constexpr Face kFaces[6] = {
    {1, "f", "front", 0, 0}, {3, "b", "back", 0, 180}, {0, "l", "left", 0, 270},
    {2, "r", "right", 0, 90}, {4, "u", "up", 90, 0},  {5, "d", "down", -90, 0},
};
// A face looks 45 degrees to each side; the up and down faces begin at the
// tilt of the cube's corners.
constexpr double kCornerTilt = 35.264;
constexpr double kBigTileTilt = 0.6108652381980153; // 35 degrees
constexpr int kPreviewFace = 200;
constexpr int kPlanetFov = 45;
constexpr double kPlanetParameter = 18.0;

void faceDirection(int face, double u, double v, double& x, double& y, double& z)
{
    switch (face) {
    case 0: x = -0.5; y = 0.5 - v; z = u - 0.5; break;
    case 1: x = u - 0.5; y = 0.5 - v; z = 0.5; break;
    case 2: x = 0.5; y = 0.5 - v; z = 0.5 - u; break;
    case 3: x = 0.5 - u; y = 0.5 - v; z = -0.5; break;
    case 4: x = u - 0.5; y = 0.5; z = v - 0.5; break;
    default: x = u - 0.5; y = -0.5; z = 0.5 - v; break;
    }
}

void cornerAngles(int face, double u, double v, double& azimuth, double& tilt)
{
    double x, y, z;
    faceDirection(face, u, v, x, y, z);
    double a = (x == 0.0 && z == 0.0) ? 0.0 : std::atan2(z, x);
    if (a < 0) a += 2 * M_PI;
    azimuth = M_PI / 2 - a;
    if (azimuth < 0) azimuth += 2 * M_PI;
    tilt = -std::atan2(y, std::sqrt(x * x + z * z));
}

// Sets a view on the transform: output size, camera and the view scale.
void setView(PanoramaTransform& t, int w, int h, double pitch, double pan, double fov)
{
    t.outWidth = w;
    t.outHeight = h;
    t.camera.pitch = pitch;
    t.camera.yaw = pan;
    t.camera.roll = 0.0;
    t.camera.fov = std::clamp(fov, t.camera.fovMin, t.camera.fovMax);
    t.viewScale = std::tan(t.camera.fov * M_PI / 180.0 / 2.0) * t.pixelsPerRadian / (w / 2);
}

// What the cube part of one export shares between levels.
struct CubeRun {
    void* colorTransform = nullptr;
    int quality = 80;
    double hfov = 360, minTilt = -90, maxTilt = 90;
    bool spherical = true;
    QString folder;
    QString base;
    int digits = 1;
    std::unique_ptr<ZTRenderer::StreamImage> previews[6];
    bool ok = true;

    std::unique_ptr<PanoramaTransform> transformOn(const LevelImage& level) const
    {
        _tFOVSection section{0.0, hfov * M_PI / 180.0, minTilt * M_PI / 180.0, maxTilt * M_PI / 180.0};
        return std::make_unique<PanoramaTransform>(level.image, level.streamed ? 1 : 0, section,
                                                   spherical ? kTransformSpherical : kTransformCylindrical,
                                                   colorTransform, nullptr, nullptr);
    }
    QString tileName(int level, const char* letter, int r, int c) const
    {
        if (digits == 1) return base + QStringLiteral("_t_%1%2_%3_%4.jpg").arg(level).arg(letter).arg(r).arg(c);
        return base + QStringLiteral("_t_%1%2_%3_%4.jpg")
                          .arg(level)
                          .arg(letter)
                          .arg(r, digits, 10, QLatin1Char('0'))
                          .arg(c, digits, 10, QLatin1Char('0'));
    }
    bool writeImage(ZTRenderer::StreamImage* image, const QString& name) const
    {
        if (!image) return false;
        return ttiledImageExport::writeJpeg((folder + name).toStdWString().c_str(), unsigned(image->width),
                                            unsigned(image->height), unsigned(quality), image, streamLine,
                                            streamUnlock, pxBGRA8, 0, 0, colorTransform) == 1;
    }
};

// Writes the tiles of one face that show the panorama.
bool writeTilesCubeface(CubeRun& run, PanoramaTransform& t, int tileSize, int level, const Face& face)
{
    const int W = t.outWidth, H = t.outHeight;
    const int columns = (W + tileSize - 1) / tileSize, rows = (H + tileSize - 1) / tileSize;
    const bool partial = run.hfov < 360.0 || run.maxTilt - run.minTilt < 180.0;
    bool ok = true;
    for (int r = 0; r < rows; ++r) {
        const int y = r * tileSize, th = std::min(tileSize, H - y);
        for (int c = 0; c < columns; ++c) {
            const int x = c * tileSize, tw = std::min(tileSize, W - x);
            bool skip = tw < 1 || th < 1 ||
                        (partial && !ttiledImageExport::tileCovered(face.index, r, c, tileSize, W, run.hfov,
                                                                    run.minTilt, run.maxTilt));
            if (!skip) {
                std::unique_ptr<ZTRenderer::StreamImage> tile(t.renderDSTile(x, y, tw, th));
                if (!run.writeImage(tile.get(), run.tileName(level, face.letter, r + 1, c + 1))) {
                    ok = false;
                    break;
                }
            }
            reportProgress(cur_tiles, totaltiles);
            ++cur_tiles;
        }
    }
    return ok;
}

// The faces of one level, and at the last level their preview slots.
void writeCubeLevel(CubeRun& run, const LevelImage& level, const TileLevel& lv, int levelNumber, bool last)
{
    std::unique_ptr<PanoramaTransform> t = run.transformOn(level);
    const double turn = level.turnDegrees(run.hfov);
    for (const Face& face : kFaces) {
        const bool needed = ttiledImageExport::faceNeeded(face.index, run.hfov, run.minTilt, run.maxTilt);
        setView(*t, lv.faceSize, lv.faceSize, face.pitch, face.pan + turn, 90.0);
        if (needed) run.ok &= writeTilesCubeface(run, *t, lv.tileSize, levelNumber, face);
        if (last) {
            setView(*t, kPreviewFace, kPreviewFace, face.pitch, face.pan + turn, 90.0);
            run.previews[face.index].reset(t->renderDSImage(tInterpolationMode(0), false));
            run.ok &= run.previews[face.index] != nullptr;
        }
    }
}

// The six preview faces side by side: left, front, right, back, up, down.
bool writePreviewStrip(CubeRun& run)
{
    std::unique_ptr<ZTRenderer::StreamImage> strip(
        ZTRenderer::StreamImage::create(6 * kPreviewFace, kPreviewFace, pxBGRA8, 0));
    for (int k = 0; k < 6; ++k) {
        ZTRenderer::StreamImage* slot = run.previews[k].get();
        if (!slot) return false;
        for (int y = 0; y < kPreviewFace; ++y) {
            uint8_t* to = strip->getLine(y, false);
            std::memcpy(to + size_t(k) * kPreviewFace * 4, slot->getLine(y, true), size_t(kPreviewFace) * 4);
            slot->unlockLine(y);
            strip->unlockLine(y);
        }
        run.previews[k].reset();
    }
    return run.writeImage(strip.get(), run.base + QStringLiteral("_preview.jpg"));
}

bool writePlanet(CubeRun& run, const LevelImage& level, int size)
{
    std::unique_ptr<PanoramaTransform> t = run.transformOn(level);
    t->outputType = kTransformLittlePlanet;
    t->planetScale = kPlanetParameter;
    setView(*t, size, size, -90.0, level.turnDegrees(run.hfov), kPlanetFov);
    std::unique_ptr<ZTRenderer::StreamImage> image(t->renderDSImage(tInterpolationMode(0), false));
    return run.writeImage(image.get(), run.base + QStringLiteral("_planet.jpg"));
}

bool writeViewImage(CubeRun& run, const LevelImage& level, int k, int w, int h, const QJsonObject& view)
{
    static const char* const names[3] = {"_rect.jpg", "_rect2.jpg", "_rect3.jpg"};
    std::unique_ptr<PanoramaTransform> t = run.transformOn(level);
    t->outputType = kTransformRectilinear;
    const double pan = std::clamp(view.value(QStringLiteral("pan")).toDouble(0.0), 0.0, 360.0);
    const double tilt = view.value(QStringLiteral("tilt")).toDouble(0.0);
    const double pitch = tilt > 90.0 ? -90.0 : tilt < -90.0 ? 90.0 : -tilt;
    setView(*t, w, h, pitch, pan + level.turnDegrees(run.hfov), view.value(QStringLiteral("hfov")).toDouble(0.0));
    std::unique_ptr<ZTRenderer::StreamImage> image(t->renderDSImage(tInterpolationMode(0), false));
    return run.writeImage(image.get(), run.base + QString::fromLatin1(names[k]));
}

} // namespace

uint8_t* getPanoImgLine(void* image, int y)
{
    return static_cast<PanoImage*>(image)->line(y);
}

void unlockPanoImgLine(void*, int) {}

bool ttiledImageExport::faceNeeded(int faceIndex, double hfov, double minTilt, double maxTilt)
{
    const bool front = minTilt <= 45.0 && maxTilt >= -45.0;
    switch (faceIndex) {
    case 1: return front;
    case 3: return front && hfov >= 135.0;
    case 0: return front && hfov >= 225.0;
    case 2: return front && hfov >= 45.0;
    case 4: return minTilt <= -kCornerTilt;
    default: return maxTilt >= kCornerTilt;
    }
}

bool ttiledImageExport::tileCovered(int faceIndex, int r, int c, int tileSize, int W, double hfov, double minTilt,
                                    double maxTilt)
{
    const double H = hfov * M_PI / 180.0, tmin = minTilt * M_PI / 180.0, tmax = maxTilt * M_PI / 180.0;
    const double ul = double(c) * tileSize / W, ur = std::min(1.0, double(c + 1) * tileSize / W);
    const double vt = double(r) * tileSize / W, vb = std::min(1.0, double(r + 1) * tileSize / W);
    const double corners[4][2] = {{ul, vt}, {ul, vb}, {ur, vt}, {ur, vb}};
    double a[4], t[4];
    for (int k = 0; k < 4; ++k) cornerAngles(faceIndex, corners[k][0], corners[k][1], a[k], t[k]);

    if (faceIndex < 4) {
        const bool above = std::min(t[0], t[2]) < tmax;
        const bool below = std::max(t[1], t[3]) >= tmin;
        const bool straddles = a[2] > H && a[2] < M_PI / 2 && a[0] > 3 * M_PI / 2 && a[0] > a[2];
        return above && below && (std::min(a[0], a[2]) < H || straddles);
    }
    const bool up = faceIndex == 4;
    auto tiltInside = [&](int k) { return up ? t[k] > tmin : t[k] < tmax; };
    auto beyondEdge = [&](int k) { return up ? t[k] < tmax : t[k] > tmin; };
    const double limit = up ? 0.75 * std::tan(tmax + M_PI / 2) : 0.75 * std::tan(M_PI / 2 - tmin);
    const bool big = (up ? tmax < -kBigTileTilt : tmin > kBigTileTilt) && (ur - ul > limit || vb - vt > limit);
    bool anyTilt = false, anyBeyond = false, both = false, azOnly = false, tiltOnly = false;
    bool tiltNearEnd = false, tiltNearStart = false;
    for (int k = 0; k < 4; ++k) {
        const bool ti = tiltInside(k), ai = a[k] < H;
        anyTilt |= ti;
        anyBeyond |= beyondEdge(k);
        both |= ti && ai;
        azOnly |= ai && !ti;
        tiltOnly |= ti && !ai;
        tiltNearEnd |= ti && a[k] > H && a[k] < H + M_PI / 2;
        tiltNearStart |= ti && a[k] > 3 * M_PI / 2;
    }
    if (!anyTilt) return false;
    if (!anyBeyond && !big) return false;
    if (both) return true;
    if (azOnly && tiltOnly) return true;
    if (H >= M_PI) return false;
    return tiltNearEnd && tiltNearStart;
}

void ttiledImageExport::getScaledImage(void* source, int sourceKind, ZTRenderer::StreamImage* dest, int mode)
{
    scaleLevel(LevelImage{source, sourceKind == 1, false}, dest, mode);
}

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
    TileEncoder encoder;
    if (!encoder.open(QString::fromWCharArray(path).toUtf8(), width, height, quality)) return 0;
    const bool wide = type == pxBGRA16 || type == pxBGRA16S;
    void* transform = colorTransform && ColorManagement::cmsEnabled ? colorTransform : nullptr;
    for (unsigned j = 0; j < height; ++j) {
        const int y = y0 + int(j);
        encoder.convert(getLine(image, y), x0, wide, transform);
        releaseLine(image, y);
        if (!encoder.write()) return 0;
    }
    return encoder.finish() ? 1 : 0;
}

int ttiledImageExport::exportTiledImage(void* image, int imageKind, const wchar_t* destFolder,
                                        const wchar_t* urlPrefix, const wchar_t* baseName, QJsonObject& json,
                                        int width, int height, int notSpherical, int outputKind, int quality,
                                        double hfov, double minTilt, double maxTilt, int spherical,
                                        void* colorTransform, int planetSize, int* viewWidths, int* viewHeights,
                                        int columnShift)
{
    if (!image) return 0;
    LevelImage sourceLevel{image, imageKind == 1, false};
    const tbaseImageProperties* source = sourceLevel.props();
    if (width < 1 || height < 1 || hfov <= 0.0) return 0;
    if (const int w = int(source->width); w > 0 && columnShift % w != 0) {
        sourceLevel.shift = (columnShift % w + w) % w;
        sourceLevel.turned = std::make_shared<std::vector<uint8_t>>(size_t(TileEncoder::kEncoderLines) * size_t(w) *
                                                                    size_t(source->bytesPerPixel));
    }

    const bool cube = outputKind == kCube;
    const std::vector<TileLevel> levels = planLevels(width, height, faceSize(width, hfov), cube);
    totaltiles = 0;
    for (const TileLevel& level : levels) totaltiles += level.columns * level.rows;
    if (cube) totaltiles *= 6;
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

    const ZTRenderer::BudgetCap share(kTileWriterBlocks);
    CubeRun run;
    run.colorTransform = colorTransform;
    run.quality = quality;
    run.hfov = hfov;
    run.minTilt = minTilt;
    run.maxTilt = maxTilt;
    run.spherical = spherical != 0;
    run.folder = folder;
    run.base = name;
    int slash = run.base.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) run.base = run.base.mid(slash + 1);
    // The caller's base name has lost its extension already; cutting at a
    // dot again would name the thumbnail of my.pano my_thumb.jpg while the
    // page and the gallery look for my.pano_thumb.jpg.
    run.digits = paddedDigits(std::max(levels[0].columns, levels[0].rows));
    const QString& base = run.base;
    const QString urlBase = QString::fromWCharArray(urlPrefix) + name + QStringLiteral("_tiles/");
    const QJsonObject view = json.value(QStringLiteral("view")).toObject();
    const double viewHfov = view.value(QStringLiteral("hfov")).toDouble(0.0);

    QJsonObject description;
    description.insert(QStringLiteral("projection"), cube                  ? QStringLiteral("cubic")
                                                     : outputKind == kFlat ? QStringLiteral("planar")
                                                     : notSpherical        ? QStringLiteral("cylindrical")
                                                                           : QStringLiteral("shperical"));
    description.insert(QStringLiteral("multilevel"), levels.size() > 1);
    description.insert(QStringLiteral("baseindex"), 1);

    bool& ok = run.ok;
    LevelImage previous;
    bool thumbDone = false, planetDone = false, viewDone[3] = {false, false, false};
    try {
        for (size_t i = 0; i < levels.size() && ok; ++i) {
            const TileLevel& lv = levels[i];
            const bool last = i + 1 == levels.size();
            LevelImage current;
            if (i == 0 && lv.width == source->width && lv.height == source->height) current = sourceLevel;
            else current = scaledLevel(i == 0 || !previous.image ? sourceLevel : previous, lv.width, lv.height, 0);

            const bool planet =
                planetSize > 0 && !planetDone && (3.0 * planetSize > lv.width * 360.0 / hfov || last);
            bool views[3] = {false, false, false};
            for (int k = 0; k < 3 && viewWidths; ++k)
                views[k] = viewWidths[k] > 0 && !viewDone[k] && (last || 2.0 * viewWidths[k] > viewHfov * lv.width / 360.0);

            if (cube) {
                writeCubeLevel(run, current, lv, int(i + 1), last);
            } else {
                for (int r = 1; r <= lv.rows && ok; ++r) {
                    const auto name = [&](int c) { return run.tileName(int(i + 1), "", r, c); };
                    ok = writeFlatTileRow(current, lv, r, folder, name, quality, colorTransform);
                }
            }
            if (cube && planet) {
                ok &= writePlanet(run, current, planetSize);
                planetDone = true;
            }
            for (int k = 0; k < 3; ++k) {
                if (!cube || !views[k]) continue;
                if (viewHeights && viewHeights[k] > 0) ok &= writeViewImage(run, current, k, viewWidths[k], viewHeights[k], view);
                viewDone[k] = true;
            }
            previous.release();
            previous = current;

            if (ok && !thumbDone && (std::max(lv.width, lv.height) < kThumbFromBelow || last)) {
                int tw = lv.width > lv.height ? kThumbSide : lv.width * kThumbSide / lv.height;
                int th = lv.width > lv.height ? lv.height * kThumbSide / lv.width : kThumbSide;
                LevelImage thumb = scaledLevel(current, std::max(tw, 1), std::max(th, 1), 1);
                ok &= writeLevelRect((folder + base + QStringLiteral("_thumb.jpg")).toStdWString(), thumb, 0, 0,
                                     thumb.props()->width, thumb.props()->height, quality, colorTransform) == 1;
                if (!cube)
                    ok &= writeLevelRect((folder + base + QStringLiteral("_preview.jpg")).toStdWString(), thumb, 0,
                                         0, thumb.props()->width, thumb.props()->height, quality,
                                         colorTransform) == 1;
                thumb.release();
                thumbDone = true;
            }
        }
        if (cube && ok) ok &= writePreviewStrip(run);
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::exception&) {
        ok = false; // the stream-image manager could not take another image
    }
    previous.release();
    description.insert(QStringLiteral("preview"),
                       QJsonObject{{QStringLiteral("src"), urlBase + base + QStringLiteral("_preview.jpg")}});

    QJsonArray bitmap;
    for (size_t i = 0; i < levels.size(); ++i) {
        QJsonObject entry;
        entry.insert(QStringLiteral("width"), cube ? levels[i].faceSize : levels[i].width);
        entry.insert(QStringLiteral("height"), cube ? levels[i].faceSize : levels[i].height);
        entry.insert(QStringLiteral("tilesize"), levels[i].tileSize);
        const QString pattern = urlBase + base + QStringLiteral("_t_%1").arg(i + 1);
        if (cube) {
            for (const Face& face : kFaces)
                entry.insert(QString::fromLatin1(face.member),
                             QJsonObject{{QStringLiteral("src"),
                                          pattern + QString::fromLatin1(face.letter) + addressSuffix(run.digits)}});
        } else {
            entry.insert(QStringLiteral("src"), pattern + addressSuffix(run.digits));
        }
        bitmap.append(entry);
    }
    description.insert(QStringLiteral("bitmap"), bitmap);
    reportProgress(100, 100);
    json.insert(QStringLiteral("image"), description);
    return ok ? 1 : 0;
}

} // namespace kvl
