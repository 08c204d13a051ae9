// The Photoshop reader takes untrusted files: the hostile fixtures beside
// make_hostile.py are refused, and thousands of mutated documents (fixed
// seed) are read without a crash, an overrun or a line left unreleased.
#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

namespace {

using harness::ExifStore;
using harness::Host;
using harness::host;

// Reads a file fully into a fixed small target, whatever size it claims.
struct Attempt {
    // Set from the low 32 bits of the result slot; it stays false if the reader writes nothing
    // there.
    bool ok = false;
    bool balanced = true;
};
// Runs one file through both reading paths, pixels and then XMP. Nothing is asserted here, because
// the callers differ in what they expect: the fixtures have a known outcome, a mutant may be
// accepted or refused.
Attempt readInto64(kvl::FormatEntryProc entry, const std::wstring& path)
{
    Attempt a;
    kvl::tbaseImageData target(64, 64, 4);
    harness::LineCounter counter(&target);
    ExifStore exif;
    harness::Profile icc;
    kvl::_FormatRecord b = harness::targetBlock(path, counter, &exif);
    b.iccLengthSlot = &icc.size;
    b.iccDataSlot = &icc.data;
    // Zeroed before the call, so a reader that returns without storing a result counts as a
    // refusal.
    uint64_t slot = 0;
    entry(kvl::fcRead, &b, &slot);
    a.ok = uint32_t(slot) != 0;
    a.balanced = counter.balanced();
    // The XMP result is dropped on purpose: a damaged file may or may not yield a packet, and the
    // call is here to run that parser over the same bytes.
    harness::readXmp(entry, path);
    return a;
}

// A file that cannot be opened gives an empty vector, so callers assert first that the file was
// written.
std::vector<uint8_t> slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters because the same path is rewritten for each mutant: a shorter one must not
// keep the tail of the one before. The stream closes on return, so the bytes are written out
// before the reader opens the path.
void spill(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(PsdReader, HostileFixturesAreRefused)
{
    Host& h = host();
    const std::string dir = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/formats/";
    struct Case {
        const char* file;
        bool readable;
    };
    const Case cases[] = {
        {"valid-small.psd", true},
        {"channel-count-overflow.psd", false},
        {"side-overflow.psd", false},
        {"resources-past-end.psd", false},
        {"resource-size-overflow.psd", false},
        {"rle-counts-past-end.psd", false},
        {"rle-row-overrun.psd", false},
        {"layer-length-overflow.psb", false},
        {"unknown-compression.psd", false},
        {"truncated-header.psd", false},
        {"selection-channel.psd", true},
    };
    for (const Case& c : cases) {
        // Each file goes through both entries whatever its extension, so one expected outcome has
        // to hold for the PSD and the PSB reader alike.
        for (int32_t ImageFormats::*id : {&ImageFormats::psdId, &ImageFormats::psbId}) {
            Attempt a = readInto64(h.formats.entryOf(h.formats.*id), harness::widen(dir + c.file));
            EXPECT_EQ(a.ok, c.readable) << c.file;
            EXPECT_TRUE(a.balanced) << c.file;
        }
    }
    harness::LoadResult r = harness::load(h.formats, h.formats.psdId, harness::widen(dir + "valid-small.psd"));
    ASSERT_TRUE(r.ok);
    // Byte 14 of row 3 is the third byte of pixel (3, 3), which is red in BGRA order. Attempt
    // carries no pixels, hence the separate load.
    EXPECT_EQ(r.image->line(3)[4 * 3 + 2], 0x80);
    harness::LoadResult s = harness::load(h.formats, h.formats.psdId, harness::widen(dir + "selection-channel.psd"));
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.image->line(2)[4 * 1 + 3], 0) << "a selection channel is not transparency";
}

TEST(PsdReader, MutatedDocumentsFailCleanly)
{
    Host& h = host();
    testsupport::TempDir dir;
    // Seeds: an 8-bit document with transparency (one layer), resources of
    // every kind, and a 16-bit large document.
    auto picture8 = harness::pattern(23, 11, 4, true);
    auto picture16 = harness::pattern(17, 9, 4096, false);
    ExifStore exif;
    uint32_t focal[6] = {50, 1};
    ImageFormats::AddExifTagProc(exif.context(), 271, "Make", "Acme", focal);
    ImageFormats::AddExifTagProc(exif.context(), 37386, "FocalLength", "50", focal);
    std::vector<uint8_t> icc(300, 7);
    harness::SaveOptions o;
    o.exif = &exif;
    o.icc = &icc;
    o.xmp = "<x:xmpmeta/>";
    std::string seedPsd = dir.file("seed.psd"), seedPsb = dir.file("seed.psb");
    ASSERT_TRUE(harness::save(h.formats, h.formats.psdId, harness::widen(seedPsd), *picture8, o));
    ASSERT_TRUE(harness::save(h.formats, h.formats.psbId, harness::widen(seedPsb), *picture16, o));
    const std::vector<std::vector<uint8_t>> seeds = {slurp(seedPsd), slurp(seedPsb)};

    // The standard fixes this generator's sequence, so a reported mutation number can be
    // reproduced. Adding, removing or reordering a draw changes the mutants that follow it.
    std::mt19937 random(20240506);
    const uint8_t boundary[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    // Thousands of rewrites: in memory-backed storage where there is one.
    std::string victim = dir.file("mutant.psd");
    if (access("/dev/shm", W_OK) == 0) {
        victim = "/dev/shm/zentrel-psd-mutant-" + std::to_string(getpid()) + ".psd";
    }
    const std::wstring wvictim = harness::widen(victim);
    kvl::FormatEntryProc psd = h.formats.entryOf(h.formats.psdId);
    const int kMutations = 10000;
    int accepted = 0;
    for (int i = 0; i < kMutations; ++i) {
        // A fresh copy each time, so damage does not pile up: even numbers start from the PSD
        // seed, odd ones from the PSB seed.
        std::vector<uint8_t> bytes = seeds[size_t(i) % seeds.size()];
        int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits; ++e) {
            // Headers and section lengths sit in the first bytes: aim there often.
            size_t at = random() % 3 == 0 ? random() % std::min<size_t>(bytes.size(), 64) : random() % bytes.size();
            bytes[at] = random() % 2 ? boundary[random() % sizeof boundary] : uint8_t(random());
        }
        // About one mutant in eight is also cut short, to anything from 0 bytes to one less than
        // its length. This comes after the edits, which take remainders by the size and could not
        // work on an empty buffer.
        if (random() % 8 == 0)
            bytes.resize(random() % bytes.size());
        spill(victim, bytes);
        Attempt a = readInto64(psd, wvictim);
        ASSERT_TRUE(a.balanced) << "mutation " << i;
        accepted += a.ok;
    }
    // The mutant may lie in /dev/shm, outside the temporary directory, so it is deleted by name.
    std::remove(victim.c_str());
    // Many mutations hit pixel data only and still read; many do not.
    EXPECT_GT(accepted, kMutations / 20);
    EXPECT_LT(accepted, kMutations);
}

} // namespace
