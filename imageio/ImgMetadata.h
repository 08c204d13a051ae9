// The small metadata record of one input image: its EXIF tag store (owned),
// a free text kept with the project, and its resolution. Also the application
// of an EXIF orientation to an image, recorded step by step (in the image's
// edit history, project/ImgHistory.h) so that a reload can replay it. One
// thread at a time.
#pragma once

#include <string>

namespace kvl {

class ExifInfo;
class tbaseImageData;

// Receives the steps an orientation was applied in, in order.
class OrientationSteps {
public:
    virtual void addQuarterRotation(int angle) = 0;
    virtual void addFlip() = 0;

protected:
    ~OrientationSteps() = default;
};

// Resolution an image without EXIF resolution is taken to have.
constexpr double kDefaultImageDpi = 72.0;

class ImgMetadata {
public:
    ExifInfo* exif = nullptr; // owned; null when the image has no EXIF data
    std::string text;         // UTF-8
    double dpi = kDefaultImageDpi;

    ImgMetadata() = default;
    ImgMetadata(const ImgMetadata&) = delete;
    ImgMetadata& operator=(const ImgMetadata&) = delete;
    ~ImgMetadata();

    // Deletes the EXIF store and puts text and dpi back to their defaults.
    void clear();
    // Exchanges the contents with another record (a replaced photo).
    void swap(ImgMetadata& other) noexcept;

    // Applies EXIF orientation 2..8 to the image (mirror, half turn in
    // place, quarter turns) and records each step in history when given;
    // other orientations do nothing. False when a quarter turn failed (the
    // image and history are then left as far as they got).
    static bool orientationRotate(tbaseImageData* image, int orientation, OrientationSteps* history);
};

} // namespace kvl
