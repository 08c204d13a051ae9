// One pinned line of a stream image, released when the holder goes out of
// scope, so that every getLine is paired with its unlockLine on the same
// thread even on early returns. Rows outside the image hold null and release
// nothing. Not copyable; movable so that a pass can slide a window of rows.
#pragma once

#include "core/StreamImage.h"

#include <cstdint>
#include <utility>

namespace kvl::ZTRenderer {

class StreamRow {
public:
    StreamRow() = default;
    StreamRow(StreamImage* image, int y, bool readOnly)
        : image_(image), y_(y), data_(image ? image->getLine(y, readOnly) : nullptr)
    {
    }
    StreamRow(const StreamRow&) = delete;
    StreamRow& operator=(const StreamRow&) = delete;
    StreamRow(StreamRow&& other) noexcept { swap(other); }
    StreamRow& operator=(StreamRow&& other) noexcept
    {
        StreamRow gone(std::move(other));
        swap(gone);
        return *this;
    }
    ~StreamRow() { release(); }

    void release()
    {
        if (data_)
            image_->unlockLine(y_);
        data_ = nullptr;
    }

    uint8_t* bytes() const { return data_; }
    template <class T>
    T* as() const { return reinterpret_cast<T*>(data_); }
    explicit operator bool() const { return data_ != nullptr; }
    int y() const { return y_; }

private:
    void swap(StreamRow& other) noexcept
    {
        std::swap(image_, other.image_);
        std::swap(y_, other.y_);
        std::swap(data_, other.data_);
    }

    StreamImage* image_ = nullptr;
    int y_ = 0;
    uint8_t* data_ = nullptr;
};

} // namespace kvl::ZTRenderer
