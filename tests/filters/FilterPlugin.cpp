/*
 * Loads the built library, finds its entries by name and drives them on in-memory pictures. The
 * host callbacks have no context argument, so run stores the source, the destination and the
 * progress list in file-level pointers before it calls an entry, and the callbacks read them from
 * there. Only one run can therefore be active at a time. Parameters stay inside the library
 * between calls and plugin() hands out one shared instance, so tests need resetAll to start from
 * the same state.
 */
#include "FilterPlugin.h"

namespace filtertest {

namespace {

const Picture* sourcePicture = nullptr;
Picture* destPicture = nullptr;
std::vector<std::pair<int, int>>* reports = nullptr;

const void* sourceLine(int y)
{
    EXPECT_TRUE(y >= 0 && y < sourcePicture->height) << "source row " << y;
    return sourcePicture->bytes.data() + size_t(y) * sourcePicture->rowBytes();
}
void* destLine(int y)
{
    EXPECT_TRUE(y >= 0 && y < destPicture->height) << "destination row " << y;
    return destPicture->row(y);
}
void progressReport(int done, int total) { reports->emplace_back(done, total); }

} // namespace

Picture texture(int w, int h, bool is16, unsigned seed)
{
    Picture p(w, h, is16);
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                s = s * 1664525u + 1013904223u;
                p.set(x, y, c, is16 ? (s >> 16) : (s >> 24));
            }
            p.set(x, y, 3, is16 ? 65535 : 255);
        }
    return p;
}

Plugin::Plugin() : library_(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(kvl::kFilterPluginFile))
{
    if (!library_.load()) {
        ADD_FAILURE() << library_.errorString().toStdString();
        return;
    }
    // Index 0 is FXEntry without a number and index 1 is FXEntry2; the first name that does not
    // resolve ends the list.
    for (int i = 0;; ++i) {
        const QByteArray name = i == 0 ? QByteArray("FXEntry") : "FXEntry" + QByteArray::number(i + 1);
        auto fn = reinterpret_cast<kvl::FilterEntry>(library_.resolve(name.constData()));
        if (!fn)
            break;
        entries_.push_back(fn);
    }
    resetAll();
}

intptr_t Plugin::call(int index, unsigned cmd, kvl::_EffectRecord* record, intptr_t io)
{
    // io is both input and answer: the entry gets its address and may overwrite the value.
    entries_[size_t(index)](cmd, record, &io);
    return io;
}

void Plugin::setBlock(int index, int32_t id, const void* data, int32_t length)
{
    kvl::RawFilterParams block{id, length, const_cast<uint8_t*>(static_cast<const uint8_t*>(data))};
    call(index, kvl::fxSetParams, nullptr, reinterpret_cast<intptr_t>(&block));
}

std::vector<uint8_t> Plugin::block(int index)
{
    const auto* b = reinterpret_cast<const kvl::RawFilterParams*>(call(index, kvl::fxGetParams));
    if (!b)
        return {};
    return std::vector<uint8_t>(b->bytes, b->bytes + b->length);
}

void Plugin::resetAll()
{
    for (int i = 0; i < int(entries_.size()); ++i)
        call(i, kvl::fxReset);
}

intptr_t Plugin::run(int index, const Picture& src, Picture& dst, int x0, int y0, int x1, int y1, unsigned cmd)
{
    kvl::_EffectRecord record{};
    record.imageHeight = src.height;
    record.imageWidth = src.width;
    record.areaX0 = x0;
    record.areaY0 = y0;
    record.areaX1 = x1;
    record.areaY1 = y1;
    record.srcLineFn = sourceLine;
    record.dstLineFn = destLine;
    record.progressFn = progressReport;
    record.is16Bit = src.is16 ? 1 : 0;
    sourcePicture = &src;
    destPicture = &dst;
    progress.clear();
    reports = &progress;
    return call(index, cmd, &record);
}

Picture Plugin::apply(int index, const Picture& src, unsigned cmd)
{
    Picture dst = src;
    // The far corner is width and height, one beyond the last column and row, so this relies on
    // the filter clipping the area to the image.
    run(index, src, dst, 0, 0, src.width, src.height, cmd);
    return dst;
}

Plugin& plugin()
{
    static Plugin p;
    return p;
}

} // namespace filtertest
