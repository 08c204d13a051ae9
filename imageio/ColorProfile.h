// The ICC profile embedded in one image, as the image file carried it. The
// object owns its bytes (array new) and frees them when destroyed; it is not
// copied, only moved. Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace kvl {

class ColorProfile {
public:
    uint8_t* data = nullptr;
    int32_t size = 0;

    ColorProfile() = default;
    // Takes a copy of size bytes (nothing for null data or size < 1).
    ColorProfile(const uint8_t* bytes, int32_t count) { assign(bytes, count); }
    ColorProfile(const ColorProfile&) = delete;
    ColorProfile& operator=(const ColorProfile&) = delete;
    ColorProfile(ColorProfile&& other) noexcept { swap(other); }
    ColorProfile& operator=(ColorProfile&& other) noexcept
    {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    ~ColorProfile() { clear(); }

    bool empty() const { return data == nullptr || size < 1; }

    void assign(const uint8_t* bytes, int32_t count)
    {
        clear();
        if (!bytes || count < 1) return;
        data = new uint8_t[size_t(count)];
        for (int32_t i = 0; i < count; ++i) data[i] = bytes[i];
        size = count;
    }

    void clear()
    {
        delete[] data;
        data = nullptr;
        size = 0;
    }

    void swap(ColorProfile& other) noexcept
    {
        std::swap(data, other.data);
        std::swap(size, other.size);
    }
};

} // namespace kvl
