// The receiver of rendered lines: everything that writes pixels line by line
// (render pipeline, previews, thumbnails, colour conversion) writes through
// RenderDestination, so one writer serves a QImage, an in-memory image, a
// stream image or a caller's BGRA buffer. Destinations are small objects
// owned by the rendering code and never deleted through the interface; they
// own no pixels. getLine/unlockLine may be called from several workers at
// once for different lines; only the stream destination pins (per thread).
#pragma once

#include <cstdint>

class QImage;

namespace kvl {

class tbaseImageData;
class tbaseImageProperties;
namespace ZTRenderer {
class StreamImage;
}

class RenderDestination {
public:
    // A writer's notification; no destination acts on it.
    virtual void renderLine(int a, int b, int c) = 0;
    virtual int bpp() = 0;
    // kvl::tPixelType code of the destination's pixels.
    virtual int pixelType() = 0;
    // Start of line y, null when y is outside the destination.
    virtual uint8_t* getLine(int y, bool readOnly) = 0;
    // The caller is done with line y.
    virtual void unlockLine(int y) = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    // True when lines written into the destination were lost to a failed
    // swap file; only disk-streamed destinations can fail so.
    virtual bool swapFailed() { return false; }

protected:
    RenderDestination() = default;
    RenderDestination(const RenderDestination&) = default;
    RenderDestination& operator=(const RenderDestination&) = default;
    ~RenderDestination() = default;
};

// Lines of a QImage. The image is detached when it is set, so that workers
// writing lines never trigger a copy.
class RenderInQImage : public RenderDestination {
public:
    explicit RenderInQImage(QImage* image = nullptr);
    void setImage(QImage* image);

    void renderLine(int, int, int) override {}
    int bpp() override;
    int pixelType() override;
    uint8_t* getLine(int y, bool readOnly) override;
    void unlockLine(int) override {}
    int width() override;
    int height() override;

    QImage* image = nullptr;
};

// Lines of an in-memory image.
class RenderInImgData : public RenderDestination {
public:
    explicit RenderInImgData(tbaseImageData* image = nullptr) : image(image) {}

    void renderLine(int, int, int) override {}
    int bpp() override;
    int pixelType() override;
    uint8_t* getLine(int y, bool readOnly) override;
    void unlockLine(int) override {}
    int width() override;
    int height() override;

    tbaseImageData* image = nullptr;

protected:
    // The size and format answers read only the property record, which the
    // stream destination shares.
    virtual const tbaseImageProperties* properties() const;
};

// Lines of a stream image: getLine pins the line's block for the calling
// thread; every getLine must be paired with unlockLine on the same thread.
class RenderInStreamImage : public RenderInImgData {
public:
    explicit RenderInStreamImage(ZTRenderer::StreamImage* image = nullptr) : streamImage(image) {}

    uint8_t* getLine(int y, bool readOnly) override;
    void unlockLine(int y) override;
    bool swapFailed() override;

    ZTRenderer::StreamImage* streamImage = nullptr;

protected:
    const tbaseImageProperties* properties() const override;
};

// A caller's buffer of 8-bit BGRA pixels.
class RenderInByteArray : public RenderDestination {
public:
    RenderInByteArray() = default;
    RenderInByteArray(int32_t w, int32_t h, int32_t bytesPerLine, uint8_t* data)
        : w(w), h(h), bytesPerLine(bytesPerLine), data(data)
    {
    }

    void renderLine(int, int, int) override {}
    int bpp() override { return 4; }
    int pixelType() override { return 4; }
    uint8_t* getLine(int y, bool readOnly) override;
    void unlockLine(int) override {}
    int width() override { return w; }
    int height() override { return h; }

    int32_t w = 0;
    int32_t h = 0;
    int32_t bytesPerLine = 0;
    uint8_t* data = nullptr;
};

} // namespace kvl
