// Writing and reading the temporary BMP files. Every count in a file header is
// checked against the image the caller prepared before a byte of pixel data
// is stored, so a damaged or foreign file can only make the read fail.
#include "imageio/BmpIO.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/PathUtils.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace kvl {

namespace {

// Header values beyond which a file is not one of ours nor a plain BMP.
constexpr uint32_t kMaxExtraHeaderBytes = 1027; // palette of 256 entries plus slack
constexpr uint32_t kMaxPaletteColours = 256;    // the most an 8-bit palette holds

const char* const kWholeFileErrorText =
    QT_TRANSLATE_NOOP("QObject", "Fehler beim Speichern! Datenträger möglicherweise voll oder schreibgeschützt.");
const char* const kLineErrorText = QT_TRANSLATE_NOOP("QObject", "Fehler beim Speichern! Bild wurde nicht gespeichert!");

void writeErrorBox(const char* text)
{
    panoInterface.messageBoxError(QCoreApplication::translate("QObject", text).toStdWString().c_str(),
                                  QCoreApplication::translate("QObject", "Fehler!").toStdWString().c_str());
}

// The GUI thread is the thread of the application object; pool workers and
// preview threads never are, whatever their slot number.
bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FILE* openFile(const wchar_t* path, const char* mode)
{
    if (!path || !*path) return nullptr;
    return std::fopen(WStringToUtf8(path).c_str(), mode);
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Both headers of a width x height file of `bitCount` bits per pixel.
void fillHeaders(uint8_t* fileHeader, tagBitmapInfoHeader& info, int32_t width, int32_t height, int bitCount)
{
    // The size fields are informative only (no reader of ours uses them); for
    // files above 4 GB they keep the low 32 bits.
    uint64_t sizeImage = uint64_t(bitCount) * uint64_t(height) * ((uint64_t(width) + 7) / 8);
    std::memset(fileHeader, 0, kBmpFileHeaderSize);
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    put32(fileHeader + 2, uint32_t(sizeImage + kBmpHeadersSize));
    put32(fileHeader + 10, kBmpHeadersSize);

    info = tagBitmapInfoHeader{};
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = uint16_t(bitCount);
    info.biSizeImage = uint32_t(sizeImage);
}

void serializeInfo(const tagBitmapInfoHeader& info, uint8_t* out)
{
    put32(out + 0, info.biSize);
    put32(out + 4, uint32_t(info.biWidth));
    put32(out + 8, uint32_t(info.biHeight));
    put16(out + 12, info.biPlanes);
    put16(out + 14, info.biBitCount);
    put32(out + 16, info.biCompression);
    put32(out + 20, info.biSizeImage);
    put32(out + 24, uint32_t(info.biXPelsPerMeter));
    put32(out + 28, uint32_t(info.biYPelsPerMeter));
    put32(out + 32, info.biClrUsed);
    put32(out + 36, info.biClrImportant);
}

bool writeHeaders(FILE* f, const uint8_t* fileHeader, const tagBitmapInfoHeader& info)
{
    uint8_t bytes[40];
    serializeInfo(info, bytes);
    return std::fwrite(fileHeader, 1, kBmpFileHeaderSize, f) == size_t(kBmpFileHeaderSize) &&
           std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
}

// Bytes per image pixel that a file depth converts into; 0 for depths this
// reader does not take.
int imageBytesForDepth(int32_t bitCount)
{
    switch (bitCount) {
    case 16:
    case 24:
    case 32:
        return 4;
    case 48:
    case 64:
        return 8;
    default:
        return 0;
    }
}

void convertRow(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bitCount)
{
    switch (bitCount) {
    case 16:
        for (int32_t x = 0; x < width; ++x, src += 2, dst += 4) {
            unsigned v = get16(src);
            dst[0] = uint8_t((v & 31) * 8);
            dst[1] = uint8_t(((v >> 5) & 31) * 8);
            dst[2] = uint8_t(((v >> 10) & 31) * 8);
            dst[3] = 0;
        }
        break;
    case 24:
        for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 0;
        }
        break;
    case 48:
        for (int32_t x = 0; x < width; ++x, src += 6, dst += 8) {
            std::memcpy(dst, src, 6);
            dst[6] = dst[7] = 0;
        }
        break;
    case 32:
        std::memcpy(dst, src, size_t(width) * 4);
        break;
    case 64:
        std::memcpy(dst, src, size_t(width) * 8);
        break;
    }
}

enum class HeaderResult { Ok, NotBmp, Bad };

// Reads both headers and leaves the file at the pixel data.
HeaderResult readHeaders(FILE* f, tagBitmapInfoHeader& info)
{
    uint8_t fh[kBmpFileHeaderSize];
    if (std::fread(fh, 1, sizeof fh, f) != sizeof fh || fh[0] != 'B' || fh[1] != 'M') return HeaderResult::NotBmp;

    // The info header and the four bytes after it (a palette entry or the
    // first pixel) must be there.
    uint8_t ih[44];
    if (std::fread(ih, 1, sizeof ih, f) != sizeof ih) return HeaderResult::Bad;
    info.biSize = get32(ih + 0);
    info.biWidth = int32_t(get32(ih + 4));
    info.biHeight = int32_t(get32(ih + 8));
    info.biPlanes = get16(ih + 12);
    info.biBitCount = get16(ih + 14);
    info.biCompression = get32(ih + 16);
    info.biSizeImage = get32(ih + 20);
    info.biXPelsPerMeter = int32_t(get32(ih + 24));
    info.biYPelsPerMeter = int32_t(get32(ih + 28));
    info.biClrUsed = get32(ih + 32);
    info.biClrImportant = get32(ih + 36);
    if (info.biSize != 40) return HeaderResult::Bad;

    uint32_t offBits = get32(fh + 10);
    uint32_t extra = offBits - uint32_t(kBmpHeadersSize);
    uint32_t colours = info.biClrUsed;
    if (colours == 0 && info.biBitCount <= 8) colours = extra / 4;
    if (info.biHeight == 0 || info.biWidth == 0 || info.biPlanes != 1 || extra > kMaxExtraHeaderBytes ||
        colours > kMaxPaletteColours)
        return HeaderResult::Bad;

    // From offset 58 to the pixel data, rounded down to whole palette entries.
    int64_t step = int64_t(offBits) - 58;
    step = step >= 0 ? step / 4 * 4 : -((-step + 3) / 4 * 4);
    if (std::fseek(f, long(step), SEEK_CUR) != 0) return HeaderResult::Bad;
    return HeaderResult::Ok;
}

bool readBmpBody(tbaseImageData* image, FILE* f, const tagBitmapInfoHeader& info)
{
    int32_t rowBytes = bmpRowBytes(info.biWidth, info.biBitCount);
    return BmpIO::ReadBmp(image, f, info.biWidth, info.biHeight, info.biBitCount, rowBytes);
}

} // namespace

int32_t bmpRowBytes(int32_t width, int32_t bitCount)
{
    if (width <= 0 || bitCount <= 0) return 0;
    int64_t bits = int64_t(width) * bitCount;
    int64_t bytes = bitCount <= 32 ? (bits - 1) / 32 * 4 + 4 : (bits - 1) / 64 * 8 + 8;
    return bytes > INT32_MAX ? 0 : int32_t(bytes);
}

// ---------------------------------------------------------------------------
// Writers

bool BmpIO::saveAsRGBBMP(tbaseImageData* image, const wchar_t* path)
{
    const bool gui = onGuiThread();
    bool ok = false;
    {
        BusyCursor busy(gui);
        // Only the two in-memory BGRA layouts have a file form; anything else
        // would be read past the end of its lines.
        if (!image || !image->rows || image->width <= 0 || image->height <= 0 ||
            (image->bytesPerPixel != 4 && image->bytesPerPixel != 8))
            return false;
        FilePtr f(openFile(path, "wb"));
        if (!f) return false;

        const int bitCount = image->bytesPerPixel == 8 ? 64 : 32;
        uint8_t fileHeader[kBmpFileHeaderSize];
        tagBitmapInfoHeader info;
        fillHeaders(fileHeader, info, image->width, image->height, bitCount);
        if (!writeHeaders(f.get(), fileHeader, info)) return false;

        const int32_t rowBytes = bmpRowBytes(image->width, bitCount);
        std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(rowBytes)]());
        const size_t lineBytes = size_t(image->width) * size_t(image->bytesPerPixel);
        ok = true;
        for (int32_t y = image->height - 1; y >= 0; --y) {
            std::memcpy(row.get(), image->rows[y], lineBytes);
            if (std::fwrite(row.get(), 1, size_t(rowBytes), f.get()) != size_t(rowBytes)) ok = false;
        }
        // Buffered bytes that cannot be flushed are lost bytes too.
        if (std::fclose(f.release()) != 0) ok = false;
    }
    if (gui && !ok) writeErrorBox(kWholeFileErrorText);
    return ok;
}

bool BmpIO::saveAsRGBBMP_start(int32_t width, int32_t height, const wchar_t* path, int32_t bytesPerPixel)
{
    if (width <= 0 || height <= 0) return false;
    file = openFile(path, "wb");
    if (!file) return false;

    const int bitCount = bytesPerPixel == 8 ? 64 : 32;
    fillHeaders(fileHeader, infoHeader, width, height, bitCount);
    rowBytes = bmpRowBytes(width, bitCount);
    if (rowBytes == 0 || !writeHeaders(file, fileHeader, infoHeader)) {
        std::fclose(file);
        file = nullptr;
        return false;
    }
    rowBuffer = new uint8_t[size_t(rowBytes)]();
    return true;
}

bool BmpIO::saveAsRGBBMP_nextline(const uint8_t* line, int32_t width)
{
    if (!file || !rowBuffer || !line) return false;
    // Never more pixels than the row buffer holds.
    const int32_t pixels = std::min(std::max(width, 0), infoHeader.biWidth);
    const size_t pixelBytes = infoHeader.biBitCount / 8;
    std::memcpy(rowBuffer, line, size_t(pixels) * pixelBytes);
    if (std::fwrite(rowBuffer, 1, size_t(rowBytes), file) != size_t(rowBytes)) {
        // A box from a worker thread would take the toolkit down with it;
        // there the caller's false is the whole report.
        if (onGuiThread()) writeErrorBox(kLineErrorText);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Readers

bool BmpIO::ReadBmp(tbaseImageData* image, FILE* file, int32_t width, int32_t height, int32_t bitCount,
                    int32_t rowBytes)
{
    if (!image || !file || rowBytes <= 0) return false;
    // The file must describe exactly the image the caller prepared: anything
    // else would write past its lines or leave them half filled.
    const int bytes = imageBytesForDepth(bitCount);
    if (bytes == 0 || image->bytesPerPixel != bytes || !image->rows || width <= 0 || height <= 0 ||
        width != image->width || height != image->height || rowBytes != bmpRowBytes(width, bitCount))
        return false;

    std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(rowBytes)]);
    for (int32_t y = height - 1; y >= 0; --y) {
        if (std::fread(row.get(), 1, size_t(rowBytes), file) != size_t(rowBytes)) return false;
        convertRow(row.get(), image->rows[y], width, bitCount);
    }
    return true;
}

bool BmpIO::readRGBImage(tbaseImageData* image, const wchar_t* path)
{
    FilePtr f(openFile(path, "rb"));
    if (!f) return false;
    tagBitmapInfoHeader info;
    if (readHeaders(f.get(), info) != HeaderResult::Ok) return false;
    return readBmpBody(image, f.get(), info);
}

bool BmpIO::readRGBImage(BaseImage* image, const wchar_t* path, ColorManagement* cm)
{
    FilePtr f(openFile(path, "rb"));
    if (!f) return false;
    tagBitmapInfoHeader info;
    switch (readHeaders(f.get(), info)) {
    case HeaderResult::NotBmp:
        f.reset();
        return readJPG(image, path, cm);
    case HeaderResult::Bad:
        return false;
    case HeaderResult::Ok:
        break;
    }
    return readBmpBody(image, f.get(), info);
}

} // namespace kvl
