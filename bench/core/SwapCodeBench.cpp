// Codes and decodes a 32 MB block of 4-byte pixels (a photo's texture beside
// an empty border, as the render swaps out) with the swap file's block code,
// by the wide scan and by the portable one, and compares with a plain
// memcpy of the same bytes. The codes must agree byte for byte.
#include "bench/support/BestTime.h"
#include "core/SwapFile.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace kvl::ZTRenderer;
using benchsupport::bestSeconds;

int main()
{
    constexpr int64_t kBytes = int64_t(32) << 20;
    constexpr int kWidth = 4096, kBorder = 600;
    std::vector<uint8_t> block(static_cast<size_t>(kBytes));
    std::mt19937 rng(1);
    for (int64_t i = 0; i < kBytes; i += 4) {
        const int x = int((i / 4) % kWidth);
        for (int c = 0; c < 4; ++c)
            block[size_t(i + c)] = x < kBorder ? 0 : uint8_t(x / 16 + int(rng() & 7) + c * 30);
        if (x >= kBorder) block[size_t(i + 3)] = 255;
    }
    std::vector<uint8_t> code(size_t(rleMaxCodedBytes(kBytes))), portable(code.size()), back(block.size());
    int64_t length = 0, portableLength = 0;
    const double wide =
        bestSeconds([&] { length = rleEncode(block.data(), kBytes, 4, code.data(), int64_t(code.size())); }, 7);
    const double scalar = bestSeconds(
        [&] { portableLength = rleEncodePortable(block.data(), kBytes, 4, portable.data(), int64_t(portable.size())); }, 7);
    bool decoded = false;
    const double decode = bestSeconds([&] { decoded = rleDecode(code.data(), length, 4, back.data(), kBytes); }, 7);
    const double copy = bestSeconds([&] { std::memcpy(back.data(), block.data(), block.size()); }, 7);
    const bool same = length == portableLength && std::memcmp(code.data(), portable.data(), size_t(length)) == 0;
    std::printf("block %lld bytes, coded %lld (%s the portable code, decodes %s)\n", (long long)kBytes,
                (long long)length, same ? "same as" : "DIFFERS FROM", decoded && back == block ? "back" : "WRONG");
    std::printf("encode, wide scan      %7.2f ms  %5.2f GB/s\n", wide * 1e3, kBytes / wide * 1e-9);
    std::printf("encode, portable scan  %7.2f ms  %5.2f GB/s\n", scalar * 1e3, kBytes / scalar * 1e-9);
    std::printf("decode                 %7.2f ms  %5.2f GB/s\n", decode * 1e3, kBytes / decode * 1e-9);
    std::printf("memcpy                 %7.2f ms  %5.2f GB/s\n", copy * 1e3, kBytes / copy * 1e-9);
    return same && decoded ? 0 : 1;
}
