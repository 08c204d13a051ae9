// Test harness for the filter plug-in: opens the built library the way the
// program does (QLibrary, entries resolved by name) and runs its entries on
// small in-memory images of 8- or 16-bit BGRA through a host record whose
// line callbacks point into the images.
#pragma once

#include "filters/EffectRecord.h"
#include "filters/FilterParams.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace filtertest {

// A BGRA image of 4 components per pixel, 8 or 16 bits each, stored as
// 16-bit values for both so that tests can read them alike.
struct Picture {
    int width = 0, height = 0;
    bool is16 = false;
    std::vector<uint8_t> bytes;

    Picture() = default;
    Picture(int w, int h, bool sixteen) : width(w), height(h), is16(sixteen), bytes(size_t(w) * h * (sixteen ? 8 : 4)) {}
    size_t rowBytes() const { return size_t(width) * (is16 ? 8 : 4); }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * rowBytes(); }
    unsigned get(int x, int y, int c) const
    {
        const uint8_t* r = bytes.data() + size_t(y) * rowBytes();
        if (is16) {
            uint16_t v;
            std::memcpy(&v, r + 8 * size_t(x) + 2 * size_t(c), 2);
            return v;
        }
        return r[4 * size_t(x) + size_t(c)];
    }
    void set(int x, int y, int c, unsigned v)
    {
        uint8_t* r = row(y);
        if (is16) {
            const uint16_t s = uint16_t(v);
            std::memcpy(r + 8 * size_t(x) + 2 * size_t(c), &s, 2);
        } else {
            r[4 * size_t(x) + size_t(c)] = uint8_t(v);
        }
    }
    void fill(unsigned b, unsigned g, unsigned r, unsigned a)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                set(x, y, 0, b);
                set(x, y, 1, g);
                set(x, y, 2, r);
                set(x, y, 3, a);
            }
    }
};

// A textured picture: a fixed pseudo-random pattern with opaque alpha.
Picture texture(int w, int h, bool is16, unsigned seed = 1);

class Plugin {
public:
    Plugin();
    bool loaded() const { return entries_.size() == 6; }
    kvl::FilterEntry entry(int index) const { return entries_[size_t(index)]; }
    intptr_t call(int index, unsigned cmd, kvl::_EffectRecord* record = nullptr, intptr_t io = 0);
    // Sets a filter's parameters from a block (command 33).
    void setBlock(int index, int32_t id, const void* data, int32_t length);
    // The filter's current block, copied.
    std::vector<uint8_t> block(int index);
    // Resets every filter.
    void resetAll();

    // Runs command cmd (4 or 8) of the filter over src's rows area.y0..y1
    // writing into dst, which starts as a copy of src unless given.
    intptr_t run(int index, const Picture& src, Picture& dst, int x0, int y0, int x1, int y1, unsigned cmd = 4);
    // The whole picture in one call; the result.
    Picture apply(int index, const Picture& src, unsigned cmd = 4);

    std::vector<std::pair<int, int>> progress; // reports of the last run

private:
    QLibrary library_;
    std::vector<kvl::FilterEntry> entries_;
};

Plugin& plugin();

enum Filter { kSharpen = 0, kUnsharp = 1, kBrightness = 2, kCurve = 3, kLevels = 4, kBalance = 5 };

} // namespace filtertest
