#include "singlerow/RenderLineSources.h"

#include "core/HostInterface.h"
#include "core/StreamImage.h"

#include "core/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace kvl {

namespace {

// Reads line y of the image and hands it to convert while its block is
// pinned; the pin is dropped right after, before the caller sees the copy.
template <class Convert>
void withLine(StreamImage* image, int32_t y, Convert convert)
{
    if (!image)
        return;
    const uint8_t* in = image->getLine(y, true);
    if (!in)
        return; // outside the image: no pin was taken
    convert(in);
    image->unlockLine(y);
}

} // namespace

namespace singlerow {

namespace {

// Bands a source may hold converted: the writer's and the ones ahead of it.
constexpr int kAheadBands = 3;

size_t outputPixelBytes(tPixelType type) { return type == pxBGRA16 ? 8 : 4; }

// Calls run(outputColumn, sourceColumn, count) for the two stretches of
// output columns that come from consecutive source columns: output column x
// shows source column (w - shift + x) mod w.
template <class Run>
void forColumnRuns(int n, int w, int shift, Run run)
{
    const int wrapped = std::min(n, shift);
    if (wrapped > 0) run(0, w - shift, wrapped);
    if (n > wrapped) run(wrapped, 0, n - wrapped);
}

// Line `in` of the source converted into `outLine` (the writer's format).
void convertLine(const DiskRenderLines& s, const uint8_t* in, uint8_t* outLine)
{
    const int n = std::min(s.width, s.source->width);
    const int sourceBytes = s.source->bytesPerPixel;
    const size_t bytes = outputPixelBytes(s.outputType);
    // Columns past the source's width are black; so is every pixel of a
    // source type the getter does not convert (alpha 0 is opaque).
    const int converted = sourceBytes == 4 || sourceBytes == 8 ? n : 0;
    std::memset(outLine + size_t(converted) * bytes, 0, size_t(s.width - converted) * bytes);
    if (converted == 0) return;
    if (s.outputType == pxBGRA16) {
        auto* out = reinterpret_cast<uint16_t*>(outLine);
        forColumnRuns(n, s.source->width, s.shift, [&](int x0, int from, int count) {
            uint16_t* o = out + 4 * size_t(x0);
            if (sourceBytes == 4) {
                const uint8_t* p = in + size_t(from) * 4;
                for (int i = 0; i < count; ++i, p += 4, o += 4) {
                    o[0] = uint16_t(p[0] * 256);
                    o[1] = uint16_t(p[1] * 256);
                    o[2] = uint16_t(p[2] * 256);
                    o[3] = 0;
                }
            } else {
                const uint8_t* p = in + size_t(from) * 8;
                for (int i = 0; i < count; ++i, p += 8, o += 4) {
                    std::memcpy(o, p, 6);
                    o[3] = 0;
                }
            }
        });
    } else {
        forColumnRuns(n, s.source->width, s.shift, [&](int x0, int from, int count) {
            uint8_t* o = outLine + 4 * size_t(x0);
            if (sourceBytes == 4) {
                const uint8_t* p = in + size_t(from) * 4;
                for (int i = 0; i < count; ++i, p += 4, o += 4) {
                    o[0] = p[0];
                    o[1] = p[1];
                    o[2] = p[2];
                    o[3] = 0;
                }
            } else {
                const uint8_t* p = in + size_t(from) * 8;
                for (int i = 0; i < count; ++i, p += 8, o += 4) {
                    uint16_t c[3];
                    std::memcpy(c, p, 6);
                    for (int k = 0; k < 3; ++k)
                        o[k] = uint8_t(std::min((int(c[k]) + 127) / 256, 255));
                    o[3] = 0;
                }
            }
        });
    }
}

} // namespace

// Bands of kBandLines lines; band b sits in slot b mod kAheadBands. The
// reading thread converts band `next` only while it is less than
// kAheadBands bands past `wanted`, the band of the writer's last line, so it
// never overwrites that band nor one between it and `next`.
struct DiskRenderLines::Ahead {
    int32_t bandLines = 1;
    int32_t bandCount = 0;
    size_t lineBytes = 0;
    // Left uninitialised: the workers that convert a band touch its pages
    // first, side by side, rather than the writer's thread all of them.
    std::unique_ptr<uint8_t[]> bands[kAheadBands];
    int32_t held[kAheadBands] = {-1, -1, -1}; // -1: empty or being converted
    int32_t wanted = 0;
    int32_t next = 0;
    bool stop = false;
    bool failed = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;

    void run(DiskRenderLines& s);
};

void DiskRenderLines::Ahead::run(DiskRenderLines& s)
{
    for (;;) {
        int32_t band = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stop || next >= bandCount || next < wanted + kAheadBands; });
            if (stop || next >= bandCount) return;
            next = std::max(next, wanted);
            band = next;
            held[band % kAheadBands] = -1;
        }
        uint8_t* out = bands[band % kAheadBands].get();
        const int32_t first = band * bandLines;
        const int32_t last = std::min(first + bandLines, int32_t(s.source->height));
        bool ok = true;
        try {
            // The pool is idle while the file is written: its workers read
            // back the band's blocks and convert its lines side by side.
            ComputeParallel::forInTurn(first, last, 0, [&](int y, void*) {
                withLine(s.source, y, [&](const uint8_t* in) {
                    convertLine(s, in, out + size_t(y - first) * lineBytes);
                });
            });
        } catch (...) {
            ok = false; // the writer's thread converts from here on and meets the failure itself
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (ok) {
            held[band % kAheadBands] = band;
            next = band + 1;
        } else {
            failed = true;
        }
        changed.notify_all();
        if (!ok) return;
    }
}

DiskRenderLines::DiskRenderLines(StreamImage* image, int32_t lineWidth, tPixelType type, int32_t columnShift)
    : source(image), width(std::max(lineWidth, 0)), outputType(type)
{
    const int32_t w = image ? image->width : 0;
    shift = w > 0 ? (columnShift % w + w) % w : 0;
    outputLine.assign(size_t(width) * outputPixelBytes(type), 0);
}

DiskRenderLines::~DiskRenderLines()
{
    if (!ahead) return;
    {
        std::lock_guard<std::mutex> lock(ahead->mutex);
        ahead->stop = true;
    }
    ahead->changed.notify_all();
    if (ahead->thread.joinable()) ahead->thread.join();
}

void DiskRenderLines::readAhead(size_t bandBytes)
{
    if (ahead || !source || source->height <= 0 || width <= 0) return;
    auto a = std::make_unique<Ahead>();
    a->lineBytes = outputLine.size();
    a->bandLines = int32_t(std::clamp<size_t>(bandBytes / a->lineBytes, 1, size_t(source->height)));
    a->bandCount = (source->height + a->bandLines - 1) / a->bandLines;
    try {
        for (auto& band : a->bands)
            band.reset(new uint8_t[size_t(a->bandLines) * a->lineBytes]);
        a->thread = std::thread([this, s = a.get()] { s->run(*this); });
    } catch (...) {
        return; // no memory or no thread: the writer's thread converts every line
    }
    ahead = std::move(a);
}

uint8_t* _srdisk_render_get_line(void* context, int32_t line)
{
    auto* s = static_cast<DiskRenderLines*>(context);
    // A Cancel while the file is written stops the writer at its next line:
    // the file being written is abandoned and an earlier one stays.
    if (s->cancelled || hostCancelled()) {
        s->cancelled = true;
        return nullptr;
    }
    if (DiskRenderLines::Ahead* a = s->ahead.get(); a && line >= 0 && line < s->source->height) {
        const int32_t band = line / a->bandLines;
        const int slot = band % kAheadBands;
        std::unique_lock<std::mutex> lock(a->mutex);
        if (band >= a->wanted && !a->failed) {
            if (band > a->wanted) {
                a->wanted = band;
                a->changed.notify_all();
            }
            a->changed.wait(lock, [&] { return a->held[slot] == band || a->failed; });
            if (a->held[slot] == band) return a->bands[slot].get() + size_t(line - band * a->bandLines) * a->lineBytes;
        }
        // A line behind the writer's band: its slot may be refilled already.
    }
    withLine(s->source, line, [&](const uint8_t* in) { convertLine(*s, in, s->outputLine.data()); });
    return s->outputLine.data();
}

} // namespace singlerow

namespace Render2FileProcs {

LayerLines::LayerLines(StreamImage* image, int32_t width, bool sixteenBit, bool invertAlpha)
    : layer(image), layerwidth(std::max(width, 0)), layer16bit(sixteenBit), layerinv(invertAlpha)
{
    layerline.assign(size_t(layerwidth) * (sixteenBit ? 8 : 4), 0);
}

uint8_t* layerGetLine(void* context, int32_t line)
{
    auto* s = static_cast<LayerLines*>(context);
    withLine(s->layer, line, [&](const uint8_t* in) {
        const int n = s->layer->bytesPerPixel == 8 ? std::min(s->layerwidth, s->layer->width) : 0;
        for (int x = 0; x < n; ++x) {
            uint16_t p[4];
            std::memcpy(p, in + 8 * x, 8);
            if (s->layer16bit) {
                uint16_t* o = reinterpret_cast<uint16_t*>(s->layerline.data()) + 4 * x;
                for (int c = 0; c < 3; ++c)
                    o[c] = uint16_t(2 * p[c]);
                o[3] = s->layerinv ? uint16_t(p[3] ^ 0xFFFF) : p[3];
            } else {
                uint8_t* o = s->layerline.data() + 4 * x;
                for (int c = 0; c < 3; ++c)
                    o[c] = uint8_t(std::min(p[c] / 128, 255));
                o[3] = uint8_t(s->layerinv ? 255 - p[3] / 256 : p[3] / 256);
            }
        }
    });
    return s->layerline.data();
}

void layerUnlockLine(void*, int32_t) {}

} // namespace Render2FileProcs
} // namespace kvl
