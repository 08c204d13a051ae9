// The block code and swap files of stream images: exact codes of the
// documented shapes, round trips for every pixel layout, a decoder that
// stays inside its buffers on hostile input, and swap failures (folder gone,
// disk full, damaged slots) that are flagged and never read back as garbage.
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/SwapFile.h"
#include "core/ThreadPool.h"
#include "core/PathUtils.h"
#include "support/TempDir.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

std::vector<uint8_t> encode(const std::vector<uint8_t>& block, int unit)
{
    std::vector<uint8_t> out(size_t(rleMaxCodedBytes(int64_t(block.size()))) + 1);
    int64_t n = rleEncode(block.data(), int64_t(block.size()), unit, out.data(), int64_t(out.size()));
    EXPECT_GE(n, 0);
    out.resize(size_t(std::max<int64_t>(n, 0)));
    return out;
}

template <class T>
std::vector<uint8_t> repeat(const std::vector<T>& pixel, int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        for (const T& v : pixel) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
            out.insert(out.end(), b, b + sizeof(T));
        }
    return out;
}

} // namespace

TEST(BlockCode, DocumentedShapesCodeExactly)
{
    // 1,000 equal 4-byte pixels: seven runs of 128 and one of 104.
    std::vector<uint8_t> code = encode(repeat<uint8_t>({9, 8, 7, 6}, 1000), rleUnitSize(4));
    ASSERT_EQ(code.size(), 40u);
    for (int p = 0; p < 7; ++p) EXPECT_EQ(code[size_t(p * 5)], 0xFF);
    EXPECT_EQ(code[35], 0x80 | 103);

    // Alternating units never form runs: literals of 128 units.
    code = encode(repeat<uint8_t>({1, 1, 1, 1, 2, 2, 2, 2}, 128), 4);
    ASSERT_EQ(code.size(), 2u + 1024u);
    EXPECT_EQ(code[0], 0x7F);
    EXPECT_EQ(code[513], 0x7F);

    // Two equal units and a different one stay inside a literal.
    code = encode(repeat<uint8_t>({5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6}, 1), 4);
    ASSERT_EQ(code.size(), 13u);
    EXPECT_EQ(code[0], 0x02);

    // A literal stops where three equal units start.
    code = encode({1, 2, 3, 3, 3, 3}, 1);
    ASSERT_EQ(code, (std::vector<uint8_t>{0x01, 1, 2, 0x83, 3}));

    // 16-bit pixels with four equal channels code as 4-byte units...
    code = encode(repeat<uint16_t>({0x1234, 0x1234, 0x1234, 0x1234}, 100), rleUnitSize(8));
    EXPECT_EQ(code.size(), 10u); // runs of 128 and 72 units
    // ...but pixels whose halves differ do not, even when whole pixels repeat.
    code = encode(repeat<uint16_t>({1, 2, 3, 4}, 100), rleUnitSize(8));
    EXPECT_EQ(code.size(), 2u + 800u);

    // Float pixels code byte by byte: a zero area shrinks, 1.0 does not.
    EXPECT_EQ(rleUnitSize(16), 1);
    EXPECT_EQ(encode(repeat<float>({0, 0, 0, 0}, 64), 1).size(), 16u);
    EXPECT_GT(encode(repeat<float>({1, 1, 1, 1}, 64), 1).size(), 1024u);
}

TEST(BlockCode, RoundTripsEveryPixelLayout)
{
    std::mt19937 rng(7);
    const std::function<uint8_t(size_t)> contents[] = {
        [](size_t) { return uint8_t(0); },
        [&rng](size_t) { return uint8_t(rng()); },
        [](size_t i) { return uint8_t(i / 97); },                           // long runs of bytes
        [&rng](size_t i) { return (i / 300) % 2 ? uint8_t(rng()) : 200; }, // noise and flat areas
        [](size_t i) { return uint8_t((i / 8) % 2 ? 0xAA : 0x55); },        // alternating pixels
    };
    for (int rleUnit : {1, 2, 3, 4, 6, 8, 12, 16}) {
        for (size_t bytes : {size_t(0), size_t(1), size_t(3), size_t(5), size_t(127 * 16), size_t(128 * 16),
                             size_t(129 * 16 + 3), size_t(40000)}) {
            for (size_t c = 0; c < std::size(contents); ++c) {
                std::vector<uint8_t> block(bytes);
                for (size_t i = 0; i < bytes; ++i) block[i] = contents[c](i);
                const int unit = rleUnitSize(rleUnit);
                std::vector<uint8_t> code = encode(block, unit);
                ASSERT_LE(int64_t(code.size()), rleMaxCodedBytes(int64_t(bytes)));
                std::vector<uint8_t> back(bytes + 8, 0xEE);
                ASSERT_TRUE(rleDecode(code.data(), int64_t(code.size()), unit, back.data(), int64_t(bytes)))
                    << "unit " << rleUnit << " bytes " << bytes << " content " << c;
                EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));
                for (size_t i = bytes; i < back.size(); ++i) ASSERT_EQ(back[i], 0xEE);
            }
        }
    }
}

namespace {

// Codes and writes the pieces of a block to slot `slot` in the order given,
// each code right after the one before, then the block's length; returns
// where each piece's code lies.
std::vector<SwapPieceCode> writePieces(int fd, int64_t slotSize, int slot, int64_t pieceBytes,
                                       const std::vector<uint8_t>& block, int unit, const std::vector<int>& order,
                                       uint8_t* chunk)
{
    std::vector<SwapPieceCode> codes(order.size());
    int64_t at = 0;
    for (int k : order) {
        SwapPieceCode& code = codes[size_t(k)];
        code.length = codeSwapPiece(block.data(), int64_t(block.size()), unit, pieceBytes, k, chunk);
        code.at = at;
        EXPECT_GT(code.length, 0) << "piece " << k;
        EXPECT_TRUE(writeSwapPiece(fd, slotSize, slot, code, chunk)) << "piece " << k;
        at += code.length;
    }
    EXPECT_TRUE(writeSlotLength(fd, slotSize, slot, at));
    return codes;
}

// Piece k of a block: its bytes.
std::vector<uint8_t> pieceOf(const std::vector<uint8_t>& block, int64_t pieceBytes, int k)
{
    const size_t from = size_t(int64_t(k) * pieceBytes);
    const size_t to = std::min(block.size(), from + size_t(pieceBytes));
    return std::vector<uint8_t>(block.begin() + long(from), block.begin() + long(to));
}

} // namespace

// The pieces of a slot are coded and written in any order, as the threads
// that take them finish: the slot must hold each piece's code of its bytes
// alone where it was put, side by side, the slot's head the sum, and every
// piece must decode on its own to its bytes of the block, in any order,
// touching nothing else.
TEST(BlockCode, PiecesWrittenInAnyOrderHoldTheirCodeAndDecodeAlone)
{
    std::mt19937 rng(5);
    struct Content {
        const char* name;
        std::function<uint8_t(size_t)> byte;
    } contents[] = {
        {"flat", [](size_t) { return uint8_t(3); }},
        {"noise", [&rng](size_t) { return uint8_t(rng()); }},
        {"noise and flat areas", [&rng](size_t i) { return (i / 700) % 2 ? uint8_t(rng()) : 200; }},
        {"short runs", [](size_t i) { return uint8_t(i / 9); }},
    };
    testsupport::TempDir temp;
    const std::string path = temp.file("pieces");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> chunk(static_cast<size_t>(kSwapChunkBytes));
    // 2.5 MB of noise codes to more than two full pieces.
    for (size_t bytes : {size_t(5), size_t(40001), size_t(2500000)}) {
        for (const Content& content : contents) {
            std::vector<uint8_t> block(bytes);
            for (size_t i = 0; i < bytes; ++i) block[i] = content.byte(i);
            for (int rleUnit : {1, 2, 6, 8}) {
                const int unit = rleUnitSize(rleUnit);
                // A block that is not whole units codes byte by byte, in every piece.
                const int blockUnit = bytes % size_t(unit) == 0 ? unit : 1;
                for (int64_t piece : {int64_t(1), int64_t(1000), kSwapPieceBytes}) {
                    if (piece == 1 && bytes > 40001) continue; // 200,000 pieces say nothing more
                    SCOPED_TRACE(::testing::Message() << content.name << ", " << bytes << " bytes, unit " << unit
                                                      << ", pieces of " << piece);
                    const int64_t pieceBytes = swapPieceBytes(piece, int64_t(bytes));
                    ASSERT_EQ(pieceBytes % 12, 0);
                    ASSERT_LE(pieceBytes, std::max<int64_t>(piece, 12));
                    const int pieces = swapPieceCount(pieceBytes, int64_t(bytes));
                    const int64_t slotSize = swapSlotSize(pieceBytes, int64_t(bytes));
                    std::vector<int> order(static_cast<size_t>(pieces));
                    for (int k = 0; k < pieces; ++k) order[size_t(k)] = pieces - 1 - k;
                    const std::vector<SwapPieceCode> codes =
                        writePieces(fd, slotSize, 1, pieceBytes, block, unit, order, chunk.data());
                    int64_t total = 0;
                    for (int k = 0; k < pieces; ++k) {
                        const std::vector<uint8_t> expected = encode(pieceOf(block, pieceBytes, k), blockUnit);
                        ASSERT_EQ(codes[size_t(k)].length, int64_t(expected.size())) << "piece " << k;
                        std::vector<uint8_t> stored(expected.size());
                        ASSERT_EQ(pread(fd, stored.data(), stored.size(), off_t(slotSize + 4 + codes[size_t(k)].at)),
                                  ssize_t(stored.size()));
                        ASSERT_EQ(stored, expected) << "piece " << k;
                        total += codes[size_t(k)].length;
                    }
                    ASSERT_EQ(readSlotLength(fd, slotSize, 1), total);
                    // The worst case of every piece still fits the slot.
                    ASSERT_LE(total, slotSize - 4);

                    std::vector<uint8_t> back(bytes + 16, 0xEE);
                    std::vector<int> shuffled(order);
                    std::shuffle(shuffled.begin(), shuffled.end(), rng);
                    for (int k : shuffled) {
                        // The bytes next to the piece, on either side, stay as they were.
                        const size_t from = size_t(int64_t(k) * pieceBytes);
                        const size_t to = std::min(bytes, from + size_t(pieceBytes));
                        const size_t lo = from >= 16 ? from - 16 : 0;
                        const std::vector<uint8_t> before(back.begin() + long(lo), back.begin() + long(from));
                        const std::vector<uint8_t> after(back.begin() + long(to), back.begin() + long(to + 16));
                        ASSERT_TRUE(readCodedPiece(fd, slotSize, 1, pieceBytes, k, codes[size_t(k)], unit,
                                                   back.data(), int64_t(bytes), chunk.data()))
                            << "piece " << k;
                        ASSERT_TRUE(std::equal(before.begin(), before.end(), back.begin() + long(lo))) << "piece " << k;
                        ASSERT_TRUE(std::equal(after.begin(), after.end(), back.begin() + long(to))) << "piece " << k;
                    }
                    EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));
                    for (size_t i = bytes; i < back.size(); ++i) ASSERT_EQ(back[i], 0xEE);
                    // A piece read with a wrong length does not decode, nor
                    // does a piece the block does not have.
                    SwapPieceCode shorter = codes[0];
                    shorter.length -= 1;
                    EXPECT_FALSE(readCodedPiece(fd, slotSize, 1, pieceBytes, 0, shorter, unit, back.data(),
                                                int64_t(bytes), chunk.data()));
                    EXPECT_FALSE(readCodedPiece(fd, slotSize, 1, pieceBytes, pieces, codes[0], unit, back.data(),
                                                int64_t(bytes), chunk.data()));
                }
            }
        }
    }
    ::close(fd);
}

TEST(BlockCode, DecoderStaysInsideItsBuffersOnDamagedCodes)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> block(4096);
    for (size_t i = 0; i < block.size(); ++i) block[i] = (i / 64) % 2 ? uint8_t(rng()) : 0;
    const std::vector<uint8_t> code = encode(block, 4);
    std::vector<uint8_t> out(block.size() + 64);
    // Every truncation and every extra byte is a failure.
    for (size_t n = 0; n < code.size(); ++n)
        EXPECT_FALSE(rleDecode(code.data(), int64_t(n), 4, out.data(), int64_t(block.size()))) << n;
    std::vector<uint8_t> longer = code;
    longer.push_back(0);
    EXPECT_FALSE(rleDecode(longer.data(), int64_t(longer.size()), 4, out.data(), int64_t(block.size())));
    // Random codes: whatever they claim, nothing beyond the block is written.
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<uint8_t> junk(size_t(rng() % 600));
        for (uint8_t& b : junk) b = uint8_t(rng());
        std::fill(out.begin(), out.end(), 0xC3);
        const int unit = std::vector<int>{1, 2, 4, 6}[size_t(trial % 4)];
        rleDecode(junk.data(), int64_t(junk.size()), unit, out.data(), 1200);
        for (size_t i = 1200; i < out.size(); ++i) ASSERT_EQ(out[i], 0xC3) << "trial " << trial;
    }
}

namespace {

// The block code written the plain way, unit by unit: the bytes every
// faster coder must give.
std::vector<uint8_t> plainCode(const std::vector<uint8_t>& block, int unit)
{
    const size_t u = block.size() % size_t(unit) == 0 ? size_t(unit) : 1;
    const size_t units = block.size() / u;
    auto same = [&](size_t a, size_t b) { return std::memcmp(&block[a * u], &block[b * u], u) == 0; };
    auto runAt = [&](size_t j) { return j + 2 < units && same(j, j + 1) && same(j, j + 2); };
    std::vector<uint8_t> code;
    for (size_t pos = 0; pos < units;) {
        size_t count = 1;
        if (runAt(pos)) {
            while (count < 128 && pos + count < units && same(pos, pos + count)) ++count;
            code.push_back(uint8_t(0x80 | (count - 1)));
            code.insert(code.end(), &block[pos * u], &block[pos * u] + u);
        } else {
            while (count < 128 && pos + count < units && !runAt(pos + count)) ++count;
            code.push_back(uint8_t(count - 1));
            code.insert(code.end(), &block[pos * u], &block[(pos + count) * u]);
        }
        pos += count;
    }
    return code;
}

// A block of units that differ only in byte `vary` of each unit, built from
// segments: a run of n equal units, or a literal of n units no three of
// which in a row are equal.
struct Segment {
    bool run;
    int units;
};

std::vector<uint8_t> unitsBlock(int unit, int vary, const std::vector<Segment>& segments, int tailBytes)
{
    std::vector<uint8_t> block;
    uint8_t value = 0;
    for (const Segment& s : segments)
        for (int i = 0; i < s.units; ++i) {
            if (!s.run || i == 0) ++value;
            for (int b = 0; b < unit; ++b) block.push_back(b == vary ? value : uint8_t(0xA5 + b));
        }
    for (int i = 0; i < tailBytes; ++i) block.push_back(uint8_t(7 * i));
    return block;
}

} // namespace

// The wide and the portable scan must give the plain coder's bytes on runs
// and literals that meet every vector and packet border, for each unit size.
TEST(BlockCode, WideAndPortableScansGiveThePlainCode)
{
    std::vector<std::vector<Segment>> shapes;
    for (int lead = 0; lead <= 20; ++lead)
        for (int run : {1, 2, 3, 4, 15, 16, 17, 127, 128, 129, 130, 256, 257, 259})
            for (int trail : {0, 1, 2, 3, 9})
                shapes.push_back({{false, lead}, {true, run}, {false, trail}});
    for (int literal : {126, 127, 128, 129, 255, 256, 257})
        shapes.push_back({{false, literal}, {true, 3}, {false, literal}});
    // Pairs of equal units, which stay inside a literal, at every phase.
    for (int lead = 0; lead < 12; ++lead) {
        std::vector<Segment> pairs{{false, lead}};
        for (int i = 0; i < 40; ++i) pairs.push_back({true, 2});
        shapes.push_back(pairs);
    }
    std::mt19937 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<Segment> shape;
        for (int i = 0; i < 12; ++i) shape.push_back({bool(rng() % 2), int(rng() % (rng() % 3 == 0 ? 300 : 6))});
        shapes.push_back(shape);
    }

    int cases = 0;
    for (int unit : {1, 2, 4, 6})
        for (int vary = 0; vary < unit; ++vary)
            for (size_t s = 0; s < shapes.size(); ++s)
                for (int tail : {0, 1}) {
                    // A tail that is not a whole unit makes the block code byte by byte.
                    if (tail && (unit == 1 || s % 7 != 0)) continue;
                    const std::vector<uint8_t> block = unitsBlock(unit, vary, shapes[s], tail);
                    const std::vector<uint8_t> plain = plainCode(block, unit);
                    SCOPED_TRACE(::testing::Message() << "unit " << unit << ", byte " << vary << ", shape " << s
                                                      << ", " << block.size() << " bytes");
                    std::vector<uint8_t> code(plain.size() + 32, 0xEE);
                    ASSERT_EQ(rleEncode(block.data(), int64_t(block.size()), unit, code.data(),
                                        int64_t(plain.size())),
                              int64_t(plain.size()));
                    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), code.begin()));
                    ASSERT_EQ(code[plain.size()], 0xEE);
                    std::fill(code.begin(), code.end(), 0xEE);
                    ASSERT_EQ(rleEncodePortable(block.data(), int64_t(block.size()), unit, code.data(),
                                                int64_t(plain.size())),
                              int64_t(plain.size()));
                    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), code.begin()));
                    // One byte short of room is a failure, not a shorter code.
                    if (!plain.empty()) {
                        EXPECT_EQ(rleEncode(block.data(), int64_t(block.size()), unit, code.data(),
                                            int64_t(plain.size()) - 1),
                                  -1);
                    }
                    std::vector<uint8_t> back(block.size() + 16, 0xEE);
                    ASSERT_TRUE(rleDecode(plain.data(), int64_t(plain.size()), unit, back.data(),
                                          int64_t(block.size())));
                    ASSERT_TRUE(std::equal(block.begin(), block.end(), back.begin()));
                    for (size_t i = block.size(); i < back.size(); ++i) ASSERT_EQ(back[i], 0xEE);
                    ++cases;
                }
    EXPECT_GT(cases, 4000);
}

// A block coded in many small pieces, in a random order, stores the plain
// code of each piece's bytes, and its pieces decode alone, last piece first,
// without touching the bytes of their neighbours.
TEST(BlockCode, BlocksCodedInPiecesStoreThePlainCode)
{
    testsupport::TempDir temp;
    const std::string path = temp.file("pieces");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> chunk(static_cast<size_t>(kSwapChunkBytes));
    std::mt19937 rng(9);
    for (int unit : {1, 2, 4, 6})
        for (int trial = 0; trial < 12; ++trial) {
            std::vector<Segment> shape;
            for (int i = 0; i < 30; ++i) shape.push_back({i % 2 == 1, 1 + int(rng() % 200)});
            const std::vector<uint8_t> block = unitsBlock(unit, int(rng() % unsigned(unit)), shape, 0);
            for (int64_t piece : {int64_t(1), int64_t(7), int64_t(100), int64_t(1000)}) {
                SCOPED_TRACE(::testing::Message() << "unit " << unit << ", trial " << trial << ", pieces of "
                                                  << piece);
                const int64_t pieceBytes = swapPieceBytes(piece, int64_t(block.size()));
                const int pieces = swapPieceCount(pieceBytes, int64_t(block.size()));
                const int64_t slotSize = swapSlotSize(pieceBytes, int64_t(block.size()));
                std::vector<int> order(static_cast<size_t>(pieces));
                for (int k = 0; k < pieces; ++k) order[size_t(k)] = k;
                std::shuffle(order.begin(), order.end(), rng);
                const std::vector<SwapPieceCode> codes =
                    writePieces(fd, slotSize, 0, pieceBytes, block, unit, order, chunk.data());
                for (int k = 0; k < pieces; ++k) {
                    const std::vector<uint8_t> plain = plainCode(pieceOf(block, pieceBytes, k), unit);
                    std::vector<uint8_t> stored(plain.size());
                    ASSERT_EQ(codes[size_t(k)].length, int64_t(plain.size()));
                    ASSERT_EQ(pread(fd, stored.data(), stored.size(), off_t(4 + codes[size_t(k)].at)),
                              ssize_t(stored.size()));
                    ASSERT_EQ(stored, plain) << "piece " << k;
                }
                std::vector<uint8_t> back(block.size(), 0xEE);
                for (int k = pieces; k-- > 0;) {
                    ASSERT_TRUE(readCodedPiece(fd, slotSize, 0, pieceBytes, k, codes[size_t(k)], unit, back.data(),
                                               int64_t(block.size()), chunk.data()));
                    // Bytes before the piece are not yet decoded and must be untouched.
                    for (int64_t i = 0; i < int64_t(k) * pieceBytes; ++i)
                        ASSERT_EQ(back[size_t(i)], 0xEE) << "piece " << k;
                }
                ASSERT_EQ(back, block);
            }
        }
    ::close(fd);
}

TEST(SwapFileLayout, NamesAndSlotSizes)
{
    EXPECT_EQ(swapFileName(0x1234, 0xABCDEF0123ull, 2), L"1234_abcdef0123_2");
    EXPECT_EQ(swapFileName(0, 0, 0), L"0_0_0");
    // A full block: 32 pieces of 1,048,572 bytes (the last one shorter),
    // with room for a header per 128 bytes and one more per piece.
    const int64_t full = swapPieceBytes(kSwapPieceBytes, 32768000);
    EXPECT_EQ(full, 1048572);
    EXPECT_EQ(swapPieceCount(full, 32768000), 32);
    EXPECT_EQ(swapSlotSize(full, 32768000), 32768000 + 256000 + 32 + 4);
    // A small block has one piece of its own size rounded up to 12 bytes.
    EXPECT_EQ(swapPieceBytes(kSwapPieceBytes, 256), 264);
    EXPECT_EQ(swapSlotSize(264, 256), 256 + 2 + 1 + 4);
    EXPECT_EQ(swapPieceBytes(1, 256), 12);
    EXPECT_EQ(swapPieceBytes(1000, 4000), 996);
    EXPECT_EQ(swapPieceCount(996, 4000), 5);
    EXPECT_GE(kSwapChunkBytes, rleMaxCodedBytes(kSwapPieceBytes));
}

// ---------------------------------------------------------------------------
// Swap failures on real images

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(2));

// 64 lines of 32 16-bit pixels in blocks of 8 lines; white fill.
constexpr int kWidth = 32, kHeight = 64, kBlockLimit = 2048;

uint16_t noise(int y, int i) { return uint16_t((y * 2654435761u + unsigned(i) * 40503u) >> 7); }

void writeAll(StreamImage* img)
{
    for (int y = 0; y < img->height; ++y) {
        auto* line = reinterpret_cast<uint16_t*>(img->getLine(y, false));
        for (int i = 0; i < kWidth * 4; ++i) line[i] = noise(y, i);
        img->unlockLine(y);
    }
}

// Each line reads back either as written or entirely as the fill value.
// Returns the number of lines that came back as fill.
int checkWrittenOrFill(StreamImage* img)
{
    int lost = 0;
    for (int y = 0; y < img->height; ++y) {
        const auto* line = reinterpret_cast<const uint16_t*>(img->getLine(y, true));
        bool written = true, fill = true;
        for (int i = 0; i < kWidth * 4; ++i) {
            written = written && line[i] == noise(y, i);
            fill = fill && line[i] == ((i % 4 == 3) ? 0 : 65535);
        }
        img->unlockLine(y);
        EXPECT_TRUE(written || fill) << "line " << y << " is neither written data nor fill";
        lost += fill && !written;
    }
    return lost;
}

struct FailureCase {
    const char* name;
    // Prepares the swap folder inside `base`; false when the system cannot
    // stage this failure (the case is then skipped).
    std::function<bool(const std::string& base, std::string& folder)> stage;
    std::function<void(const std::string& folder)> unstage;
};

class SwapFailureTest : public ::testing::TestWithParam<FailureCase> {
protected:
    testsupport::TempDir temp;
};

} // namespace

TEST_P(SwapFailureTest, FailedWritesAreFlaggedAndReadBackAsFill)
{
    const FailureCase& c = GetParam();
    std::string folder;
    if (!c.stage(temp.path(), folder)) GTEST_SKIP() << c.name << " cannot be staged here";
    DiskStreamImgManager::initialize(Utf8ToWString(folder));
    DiskStreamImgManager::limitBudget(1);
    {
        std::unique_ptr<StreamImage> img(StreamImage::create(kWidth, kHeight, pxBGRA16, fillWhite, kBlockLimit));
        ASSERT_EQ(img->numBlocks, 8);
        writeAll(img.get());
        EXPECT_TRUE(img->ioError) << c.name;
        EXPECT_GT(checkWrittenOrFill(img.get()), 0);
        // The image stays usable.
        writeAll(img.get());
        img->swapOut(img->numBlocks - 1);
        auto* line = reinterpret_cast<uint16_t*>(img->getLine(0, false));
        line[0] = 4242;
        EXPECT_EQ(reinterpret_cast<uint16_t*>(img->getLine(0, true))[0], 4242);
        img->unlockLine(0);
        img->unlockLine(0);
    }
    c.unstage(folder);
    DiskStreamImgManager::limitBudget(0);
    DiskStreamImgManager::shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Staged, SwapFailureTest,
    ::testing::Values(
        FailureCase{"folder removed",
                    [](const std::string& base, std::string& folder) {
                        folder = base + "gone/";
                        return true; // never created
                    },
                    [](const std::string&) {}},
        FailureCase{"file size limit",
                    [](const std::string& base, std::string& folder) {
                        folder = base;
                        std::signal(SIGXFSZ, SIG_IGN);
                        rlimit limit{3000, RLIM_INFINITY};
                        rlimit old{};
                        getrlimit(RLIMIT_FSIZE, &old);
                        limit.rlim_max = old.rlim_max;
                        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
                    },
                    [](const std::string&) {
                        rlimit old{};
                        getrlimit(RLIMIT_FSIZE, &old);
                        rlimit unlimited{old.rlim_max, old.rlim_max};
                        setrlimit(RLIMIT_FSIZE, &unlimited);
                        std::signal(SIGXFSZ, SIG_DFL);
                    }},
        FailureCase{"tiny file system full",
                    [](const std::string& base, std::string& folder) {
                        folder = base + "tiny/";
                        std::filesystem::create_directory(folder);
                        return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") == 0;
                    },
                    [](const std::string& folder) { ::umount(folder.c_str()); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// A slot whose bytes were damaged after it was written reads back as the
// fill value with the flag set; a bad length never overruns the buffer.
TEST(SwapSlots, DamagedSlotsAreFlaggedAndReadAsFill)
{
    struct Damage {
        const char* name;
        std::function<void(int fd, int64_t slotSize)> apply;
    } damages[] = {
        {"length beyond slot", [](int fd, int64_t slotSize) {
             int32_t bad = int32_t(slotSize - 2);
             ASSERT_EQ(pwrite(fd, &bad, 4, 0), 4);
         }},
        {"length zero", [](int fd, int64_t) {
             int32_t bad = 0;
             ASSERT_EQ(pwrite(fd, &bad, 4, 0), 4);
         }},
        {"negative length", [](int fd, int64_t) {
             int32_t bad = -5;
             ASSERT_EQ(pwrite(fd, &bad, 4, 0), 4);
         }},
        {"file truncated", [](int fd, int64_t) { ASSERT_EQ(ftruncate(fd, 100), 0); }},
        {"packet header damaged", [](int fd, int64_t) {
             uint8_t h = 0x00;
             ASSERT_EQ(pwrite(fd, &h, 1, 4), 1);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        testsupport::TempDir temp;
        DiskStreamImgManager::initialize(temp.wpath());
        std::unique_ptr<StreamImage> img(StreamImage::create(kWidth, kHeight, pxBGRA16, fillWhite, kBlockLimit));
        writeAll(img.get());
        img->swapOut(0);
        ASSERT_TRUE(img->swapped[0]);
        ASSERT_FALSE(img->ioError);
        int fd = ::open(WStringToUtf8(img->swapFileNames[0]).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        d.apply(fd, img->slotSize());
        ::close(fd);
        EXPECT_EQ(checkWrittenOrFill(img.get()), 8); // the 8 lines of block 0
        EXPECT_TRUE(img->ioError);
        img.reset();
        DiskStreamImgManager::shutdown();
    }
}

TEST(SwapSlots, FilesOfFailedWritesAreRemovedWithTheImage)
{
    testsupport::TempDir temp;
    DiskStreamImgManager::initialize(temp.wpath());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit{1000, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::unique_ptr<StreamImage> img(StreamImage::create(kWidth, kHeight, pxBGRA16, fillWhite, kBlockLimit));
    writeAll(img.get());
    for (int b = 0; b < img->numBlocks; ++b) img->swapOut(b);
    rlimit restore{old.rlim_max, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &restore);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(img->ioError);
    EXPECT_FALSE(std::filesystem::is_empty(temp.path()));
    img.reset();
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    DiskStreamImgManager::shutdown();
}

// A stored length or a piece's code that reaches past its slot's data
// would read into the next slot, a code longer than its piece's largest past
// the coding buffer, and a piece the block does not have past the block; all
// are refused before any read or write, with nothing written.
TEST(SwapSlots, LengthsAndPiecesMustFitTheSlotAndTheBuffer)
{
    testsupport::TempDir temp;
    const std::string path = temp.file("slots");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const int64_t pieceBytes = swapPieceBytes(100, 256); // 96 bytes: 3 pieces
    const int64_t slotSize = swapSlotSize(pieceBytes, 256);
    const int64_t room = slotSize - 4;
    std::vector<uint8_t> file(size_t(slotSize * 2), 0x11);
    ASSERT_EQ(pwrite(fd, file.data(), file.size(), 0), ssize_t(file.size()));
    for (int32_t length : {int32_t(slotSize - 1), int32_t(slotSize - 3), int32_t(room + 1), 0, -7}) {
        ASSERT_EQ(pwrite(fd, &length, 4, 0), 4);
        EXPECT_EQ(readSlotLength(fd, slotSize, 0), -1) << length;
        EXPECT_FALSE(writeSlotLength(fd, slotSize, 0, length)) << length;
    }
    ASSERT_TRUE(writeSlotLength(fd, slotSize, 0, room));
    EXPECT_EQ(readSlotLength(fd, slotSize, 0), room);

    std::vector<uint8_t> chunk(static_cast<size_t>(kSwapChunkBytes), 0xEE);
    std::vector<uint8_t> block(256, 0xEE);
    EXPECT_EQ(codeSwapPiece(block.data(), int64_t(block.size()), 1, pieceBytes, 3, chunk.data()), -1);
    EXPECT_EQ(codeSwapPiece(block.data(), int64_t(block.size()), 1, pieceBytes, -1, chunk.data()), -1);
    EXPECT_EQ(codeSwapPiece(block.data(), int64_t(block.size()), 1, kSwapPieceBytes + 12, 0, chunk.data()), -1);
    const struct {
        const char* name;
        int64_t pieceBytes;
        int piece;
        SwapPieceCode code;
        bool writable; // a write of the same code is refused too
    } refused[] = {
        {"code past the slot", pieceBytes, 2, {room - 5, 10}, true},
        {"code before the slot", pieceBytes, 0, {-1, 10}, true},
        {"no code", pieceBytes, 0, {0, 0}, true},
        {"code longer than the piece's largest", pieceBytes, 0, {0, 98}, false},
        {"piece larger than the buffer", kSwapPieceBytes + 12, 0, {0, 10}, false},
        {"piece past the block", pieceBytes, 3, {0, 10}, false},
        {"negative piece", pieceBytes, -1, {0, 10}, false},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(readCodedPiece(fd, slotSize, 0, r.pieceBytes, r.piece, r.code, 1, block.data(),
                                    int64_t(block.size()), chunk.data()))
            << r.name;
        for (uint8_t b : block) ASSERT_EQ(b, 0xEE) << r.name;
        for (size_t i = 0; i < 64; ++i) ASSERT_EQ(chunk[i], 0xEE) << r.name;
        if (r.writable) EXPECT_FALSE(writeSwapPiece(fd, slotSize, 0, r.code, chunk.data())) << r.name;
    }
    std::vector<uint8_t> after(file.size());
    ASSERT_EQ(pread(fd, after.data(), after.size(), 0), ssize_t(after.size()));
    EXPECT_TRUE(std::equal(after.begin() + 4, after.end(), file.begin() + 4));
    ::close(fd);
}
