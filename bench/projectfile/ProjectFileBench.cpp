// Packs and unpacks the 1-bit mask of a 24-megapixel photo (a painted mask:
// long runs with ragged edges), then writes, saves safely and reads back a
// project of 20 such photos at level 3, and prints the figures.
#include "bench/support/BestTime.h"
#include "project/ProjectFileContents.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

using namespace kvl;
using benchsupport::bestSeconds;

namespace {

// Builds 1-bit masks that resemble brush work and measures how fast they pack, unpack and travel
// through a whole project file. A single mask is packed and unpacked first, and the result is
// compared with the source outside the timed part. Then 20 masks with different seeds go into one
// project, whose bytes are written to memory, saved to a temporary file and read back from memory.
// The later steps use the output of the earlier ones, so their order matters.
StoredMask paintedMask(int width, int height, unsigned seed)
{
    StoredMask m;
    m.width = width;
    m.height = height;
    // rowBytes() takes its answer from the mask itself, so the width has to be set before this
    // line.
    m.bits.assign(size_t(height) * m.rowBytes(), 0);
    std::mt19937 rng(seed);
    // A brushed region whose edge wanders from row to row.
    int left = width / 4, right = width / 2;
    for (int y = 0; y < height; ++y) {
        // Each edge moves by -2 to 2 pixels per row. The clamps keep 0 <= left < right <= width,
        // so every row has at least one set pixel and no write passes its end.
        left = std::max(0, std::min(width - 1, left + int(rng() % 5) - 2));
        right = std::max(left + 1, std::min(width, right + int(rng() % 5) - 2));
        uint8_t* row = m.bits.data() + size_t(y) * m.rowBytes();
        // The highest bit is the leftmost pixel: x = 10 sets 0x20 in byte 1.
        for (int x = left; x < right; ++x)
            row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    return m;
}

} // namespace

int main()
{
    const int w = 6000, h = 4000;
    const StoredMask mask = paintedMask(w, h, 7);
    std::vector<uint8_t> packed;
    const double packSeconds = bestSeconds([&] { packed = packMaskBytes(mask.bits.data(), mask.bits.size()); }, 5);
    std::vector<uint8_t> unpacked(mask.bits.size());
    const double unpackSeconds =
        bestSeconds([&] { unpackMaskBytes(packed.data(), packed.size(), unpacked.data(), unpacked.size()); }, 5);
    const double mb = mask.bits.size() / 1e6;
    std::printf("mask 24 MP: %.2f MB -> %.1f kB packed; pack %.2f ms (%.0f MB/s), unpack %.2f ms (%.0f MB/s)\n", mb,
                packed.size() / 1e3, packSeconds * 1e3, mb / packSeconds, unpackSeconds * 1e3, mb / unpackSeconds);
    if (unpacked != mask.bits)
        std::printf("UNPACKED MASK DIFFERS\n");

    PanoramaOptions options;
    ProjectContents c;
    HeaderState state;
    state.level = 3;
    state.imageCount = 20;
    c.header = buildHeader(options, state);
    for (int i = 0; i < 20; ++i) {
        ProjectImageRecord image;
        image.name.path = "IMG_" + std::to_string(i) + ".JPG";
        image.hasMask = true;
        image.mask = paintedMask(w, h, unsigned(i));
        // Moved, since each mask holds about 3 MB of bits that a copy would duplicate.
        c.images.push_back(std::move(image));
    }
    std::vector<uint8_t> bytes;
    const double writeSeconds = bestSeconds([&] { bytes = writeProjectContents(c, options); });
    const std::string path = "/tmp/bench_projectfile_" + std::to_string(getpid()) + ".dud";
    const double saveSeconds = bestSeconds([&] { saveFileSafely(path, bytes); });
    std::remove(path.c_str());
    int result = -1;
    const double readSeconds = bestSeconds([&] {
        // New targets in every round, so a read never starts from the previous round's contents.
        PanoramaOptions o;
        ProjectContents r;
        result = readProjectBytes(bytes.data(), bytes.size(), o, r);
    });
    std::printf("project of 20 masked 24-MP photos: %.1f MB file; write %.1f ms, safe save (fsync) %.1f ms, "
                "read %.1f ms (result %d)\n",
                bytes.size() / 1e6, writeSeconds * 1e3, saveSeconds * 1e3, readSeconds * 1e3, result);
    return 0;
}
