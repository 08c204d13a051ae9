// Format queries and the sRGB transfer curves.
#include "core/Pixel.h"

#include <cmath>

namespace kvl {

void getPixelProperties(tPixelType type, int& bytesPerPixel, int& channels)
{
    switch (uint32_t(type)) {
    case 0x1: case 0x2: case 0x10: case 0x20: bytesPerPixel = 3; channels = 3; return;
    case 0x4: case 0x8: case 0x40: case 0x80: bytesPerPixel = 4; channels = 4; return;
    case 0x100: case 0x200: bytesPerPixel = 1; channels = 1; return;
    case 0x400: case 0x800: case 0x4000: case 0x8000: bytesPerPixel = 6; channels = 3; return;
    case 0x1000: case 0x2000: case 0x10000: case 0x20000: case 0x100000:
        bytesPerPixel = 8; channels = 4; return;
    case 0x40000: case 0x80000: bytesPerPixel = 2; channels = 1; return;
    case 0x400000: case 0x1000000: bytesPerPixel = 16; channels = 4; return;
    case 0x2000000: bytesPerPixel = 4; channels = 1; return;
    // Codes not listed fall back to one byte and one channel, so channels is at least 1 and
    // getBitsPerSample can divide by it.
    default: bytesPerPixel = 1; channels = 1; return;
    }
}

int getBpp(tPixelType type)
{
    // The codes handed on to getPixelProperties are the ones it lists by name. Its fallback is 1
    // byte where this one is 4, so a code added there must be added here as well.
    switch (uint32_t(type)) {
    case 0x200000: case 0x800000: return 12;
    case 0x1: case 0x2: case 0x10: case 0x20:
    case 0x4: case 0x8: case 0x40: case 0x80:
    case 0x100: case 0x200:
    case 0x400: case 0x800: case 0x4000: case 0x8000:
    case 0x1000: case 0x2000: case 0x10000: case 0x20000: case 0x100000:
    case 0x40000: case 0x80000:
    case 0x400000: case 0x1000000: case 0x2000000: {
        int bytes, channels;
        getPixelProperties(type, bytes, channels);
        return bytes;
    }
    default: return 4;
    }
}

int getBitsPerSample(tPixelType type)
{
    int bytes, channels;
    getPixelProperties(type, bytes, channels);
    // Six bytes over three channels give 16 bits, and 16 bytes over four channels give 32.
    return bytes * 8 / channels;
}

bool isFloat(tPixelType type)
{
    switch (uint32_t(type)) {
    case 0x100000: case 0x200000: case 0x400000: case 0x800000: case 0x1000000: case 0x2000000:
        return true;
    default:
        return false;
    }
}

int getColorDepth(tPixelType type) { return getBpp(type) * 8; }

namespace {
// Encodes a linear value as an integer from 0 to m, rounding to nearest by adding 0.5 before the
// cast truncates. With m = 255, an input of 0.5 reaches about 187.5 on the curve and returns 188.
int linearTosRGB(float x, double m)
{
    double v;
    if (x < 0.0031308f) {
        v = x * 12.92 * m + 0.5;
        if (v < 0) v = 0;
    } else {
        v = (std::pow(double(x), 0.41666666) * 1.055 - 0.055) * m;
        // The limit comes before the 0.5 is added: an input above 1 ends at 255.5 and truncates to
        // 255, not 256.
        if (v > m) v = m;
        v += 0.5;
    }
    return int(v);
}
float sRGBToLinear(double v)
{
    // On the 8-bit scale the switch falls between 10 (0.0392, straight segment) and 11 (0.0431,
    // power curve).
    return float(v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}
} // namespace

int linearTosRGB_8(float x) { return linearTosRGB(x, 255.0); }
int linearTosRGB_8(half x) { return linearTosRGB(float(x), 255.0); }
int linearTosRGB_16(float x) { return linearTosRGB(x, 65535.0); }
int linearTosRGB_16(half x) { return linearTosRGB(float(x), 65535.0); }
float sRGB8ToLinear(unsigned char v) { return sRGBToLinear(v / 255.0); }
// Takes the 0 to 255 scale, not 0 to 1, so values between two byte codes can be decoded.
float sRGB8ToLinear(float v) { return sRGBToLinear(v / 255.0); }
float sRGB16ToLinear(unsigned short v) { return sRGBToLinear(v / 65535.0); }

} // namespace kvl
