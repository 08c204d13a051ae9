// Test photos written with libjpeg: smooth gradients with some detail, in
// colour or grey, baseline or progressive, with an embedded ICC profile or
// none, whole, cut short (the decoder invents the rest and warns), or with a
// header that reads and pixels that do not (a progressive scan past the
// first one that the decoder refuses), so that a test can tell a reader
// that only looks at the header from one that decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct GeneratedJpeg {
    int width = 64;
    int height = 48;
    bool grey = false;
    bool progressive = false;
    std::vector<uint8_t> icc;  // embedded when not empty
    bool cutShort = false;     // the last two fifths of the file are gone
    bool failsPastHeader = false; // progressive, with its second scan refused
    int shade = 0;             // shifts the colours, to tell photos apart
};

// False when the file could not be written.
bool writeGeneratedJpeg(const std::string& path, const GeneratedJpeg& photo);

// An RGB ICC profile with primaries of its own (red at x = redX) and the
// gamma given, as the bytes a photo embeds.
std::vector<uint8_t> rgbTestProfile(double gamma, double redX);

} // namespace testsupport
