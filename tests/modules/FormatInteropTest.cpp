// Interoperability of the modules with the real tools: files ImageMagick,
// tiffcp and cjpeg write are read with the pixels those tools decode; files
// we write are read back by ImageMagick (zero difference for lossless
// formats, the right depth, resolution and layer count) and exiftool (EXIF,
// XMP, ICC present); a generated linear DNG develops through the RAW entry.
// A missing tool skips its test.
#include "modules/ModuleHarness.h"
#include "support/DngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using harness::ExifStore;
using harness::Host;
using harness::host;

// Searches fixed folders instead of PATH and gives the first executable file. An empty string
// means the tool is missing, which NEED turns into a skip.
std::string tool(const char* name)
{
    // Debian's own copies first: a wrapper earlier in PATH may alter output.
    for (std::string dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// The shell runs the command, so callers quote and escape for it. The result is the raw output,
// binary data included; a caller that cares about failure passes status.
std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    // Tools that report on stderr are asked with "2>&1"; others stay quiet.
    std::string line = command.find("2>&1") == std::string::npos ? command + " 2>/dev/null" : command;
    FILE* p = popen(line.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // This is the wait status, not the bare exit code: an exit with 1 arrives as 256. Callers may
    // only compare it with 0.
    int s = pclose(p);
    if (status)
        *status = s;
    return out;
}

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body.
// It expands to a declaration and an if, and therefore can't serve as the single statement under
// another if.
#define NEED(var, name)                                  \
    std::string var = tool(name);                        \
    if (var.empty())                                     \
        GTEST_SKIP() << name << " is not installed";

std::wstring wide(const std::string& s) { return harness::widen(s); }

// Compares a loaded 8-bit image with RGBA bytes a tool decoded.
void expectPixels(const kvl::tbaseImageData& img, const std::string& rgba, int tolerance, const char* what)
{
    // Guards the indexing below: a 33x17 image needs 33 * 17 * 4 = 2244 bytes. A tool that printed
    // nothing is caught here too. The fatal failure leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(rgba.size(), size_t(img.width) * img.height * 4) << what;
    int worst = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            // The program keeps blue, green, red and inverted alpha, the tool red, green, blue and
            // plain alpha. Opaque red is 0, 0, 255, 0 here and 255, 0, 0, 255 there.
            const uint8_t* p = img.line(y) + 4 * x;
            const uint8_t* q = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * img.width + x) * 4;
            int alpha = 255 - p[3];
            worst = std::max(worst, std::abs(alpha - q[3]));
            if (q[3] == 0)
                continue; // colour of a transparent pixel is free
            worst = std::max({worst, std::abs(p[2] - q[0]), std::abs(p[1] - q[1]), std::abs(p[0] - q[2])});
        }
    EXPECT_LE(worst, tolerance) << what;
}

// The same for a 16-bit load against big-endian 16-bit RGBA.
void expectPixels16(const kvl::tbaseImageData& img, const std::string& rgba, const char* what)
{
    ASSERT_EQ(rgba.size(), size_t(img.width) * img.height * 8) << what;
    const uint8_t* q = reinterpret_cast<const uint8_t*>(rgba.data());
    // Joins the bytes by hand, so the result doesn't depend on the machine's byte order: 0x12,
    // 0x34 becomes 0x1234. The index counts samples, not bytes.
    auto at = [q](size_t i) { return int(q[2 * i] << 8 | q[2 * i + 1]); };
    int worst = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const uint16_t* p = img.line<uint16_t>(y) + 4 * x;
            size_t i = (size_t(y) * img.width + x) * 4;
            if (at(i + 3) == 0) {
                // 65280 is 0xFF00: a pixel the tool calls transparent passes when the high byte of
                // our inverted alpha is 255. Otherwise 65535 is entered as the difference, which
                // fails the final check.
                worst = std::max(worst, p[3] >= 65280 ? 0 : 65535);
                continue;
            }
            worst = std::max({worst, std::abs(p[2] - at(i)), std::abs(p[1] - at(i + 1)), std::abs(p[0] - at(i + 2))});
        }
    EXPECT_EQ(worst, 0) << what;
}

// Each case goes through ImageMagick twice, once to write the file and once to decode it to raw
// RGBA. Comparing against that decoding rather than the drawing commands leaves out what the
// writing itself changed, such as JPEG loss or a reduced palette.
TEST(FormatInterop, ReadsFilesOtherToolsWrote)
{
    NEED(convert, "convert");
    Host& h = host();
    testsupport::TempDir dir;
    struct Case {
        const char* file;
        const char* make; // ImageMagick arguments before the output name
        // A pointer to member lets the table name a format while its number is read from the
        // host's formats at run time, through h.formats.*c.id.
        int32_t ImageFormats::*id;
        int tolerance;
    };
    const Case cases[] = {
        {"rgba8.png", "-depth 8 -size 33x17 gradient:red-blue \\( -size 33x17 gradient:white-black \\) -alpha off -compose "
                      "copy_opacity -composite",
         &ImageFormats::pngId, 0},
        {"grey16.png", "-size 21x9 gradient:black-white -colorspace gray -depth 16", &ImageFormats::pngId, 1},
        {"palette.png", "-size 16x16 plasma:fractal -seed 3 -depth 8 -colors 12", &ImageFormats::pngId, 0},
        {"rgb16lzw.tif", "-size 40x20 gradient:yellow-navy -depth 16 -compress lzw", &ImageFormats::tiffId, 0},
        {"rgba8zip.tif", "-size 25x12 gradient:green-red -alpha set -channel A -evaluate set 40% +channel "
                         "-compress zip",
         &ImageFormats::tiffId, 1},
        {"planar.tif", "-size 19x7 gradient:orange-purple -interlace plane", &ImageFormats::tiffId, 0},
        {"grey.tif", "-size 19x7 gradient:black-white -colorspace gray -depth 8", &ImageFormats::tiffId, 0},
        {"tiled16.tif", "-size 50x40 gradient:red-blue -depth 16 -alpha set -channel A -fx 'j<8?0.5:1' "
                        "+channel -define tiff:tile-geometry=16x16", &ImageFormats::tiffId, 0},
        {"layers.psd", "-size 30x14 gradient:cyan-magenta \\( -size 30x14 xc:none -fill red -draw \"rectangle 2,2 "
                       "10,8\" \\) -alpha on",
         &ImageFormats::psdId, 1},
        {"rgb16.psd", "-size 24x10 gradient:blue-white -depth 16", &ImageFormats::psdId, 0},
        // Adobe-style inverted CMYK; both sides convert without a profile.
        {"cmyk.jpg", "-size 20x10 gradient:teal-gold -depth 8 -colorspace cmyk -quality 95", &ImageFormats::jpegId,
         2},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.file);
        int status = 0;
        run(convert + " " + c.make + " " + path, &status);
        ASSERT_EQ(status, 0) << c.file;
        // [0] selects the first image. For a layered PSD that is the merged picture; without it
        // the layers' pixels would follow and the size check would fail.
        std::string rgba = run(convert + " " + path + "[0] -depth 8 rgba:-");
        // Type 4 asks for four 8-bit samples per pixel, 4096 for four 16-bit samples.
        harness::LoadResult r = harness::load(h.formats, h.formats.*c.id, wide(path), 4);
        ASSERT_TRUE(r.ok) << c.file;
        EXPECT_TRUE(r.balanced);
        // 16-bit samples reach an 8-bit target as their high byte, where
        // ImageMagick rounds: one step apart at most.
        expectPixels(*r.image, rgba, std::max(c.tolerance, r.block.filePixelType == 4096 ? 1 : 0), c.file);
        // A 16-bit file is read a second time at full depth, where no colour difference is
        // tolerated, so an error hidden by the narrowing to 8 bits still shows.
        if (r.block.filePixelType == 4096) {
            harness::LoadResult r16 = harness::load(h.formats, h.formats.*c.id, wide(path), 4096);
            ASSERT_TRUE(r16.ok) << c.file;
            expectPixels16(*r16.image, run(convert + " " + path + "[0] -depth 16 -endian MSB rgba:-"), c.file);
        }
    }
}

// A Photoshop document ImageMagick makes from a partly transparent PNG keeps
// the PNG's colours: its layer (ZIP-compressed) and its merged image hold
// them unmatted, and both must load as the PNG does.
TEST(FormatInterop, PhotoshopFilesFromAPngKeepItsTransparentColours)
{
    NEED(convert, "convert");
    Host& h = host();
    testsupport::TempDir dir;
    const std::string png8 = dir.file("source8.png"), png16 = dir.file("source16.png");
    int status = 0;
    run(convert + " -size 29x13 gradient:'rgb(84,200,10)'-'rgb(250,30,140)' \\( -size 29x13 gradient:white-black "
                  "\\) -alpha off -compose copy_opacity -composite -depth 8 " + png8, &status);
    ASSERT_EQ(status, 0);
    // Widening 8 to 16 bits multiplies by 257: 84 becomes 21588, whose high byte is 84 again. That
    // is why the 8-bit reference fits the 16-bit document below with tolerance 0.
    run(convert + " " + png8 + " -depth 16 " + png16, &status);
    ASSERT_EQ(status, 0);
    // Both references are decoded from the PNGs, not from the Photoshop files, so a visible colour
    // altered on the way into the document or out of it counts as an error.
    const std::string reference8 = run(convert + " " + png8 + " -depth 8 rgba:-");
    const std::string reference16 = run(convert + " " + png16 + " -depth 16 -endian MSB rgba:-");
    struct Case {
        const char* file;
        const std::string* source;
        const char* options; // written without its layer: only the merged image holds the picture
        int32_t ImageFormats::*id;
    };
    const Case cases[] = {
        {"layered8.psd", &png8, "", &ImageFormats::psdId},
        {"layered16.psd", &png16, "", &ImageFormats::psdId},
        {"layered8.psb", &png8, "", &ImageFormats::psbId},
        {"merged8.psd", &png8, "-define psd:write-layers=false", &ImageFormats::psdId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        run(convert + " " + *c.source + " " + c.options + " " + path, &status);
        ASSERT_EQ(status, 0);
        harness::LoadResult r = harness::load(h.formats, h.formats.*c.id, wide(path), 4);
        ASSERT_TRUE(r.ok);
        expectPixels(*r.image, reference8, 0, c.file);
        if (c.source == &png16) {
            harness::LoadResult r16 = harness::load(h.formats, h.formats.*c.id, wide(path), 4096);
            ASSERT_TRUE(r16.ok);
            expectPixels16(*r16.image, reference16, c.file);
        }
    }
}

TEST(FormatInterop, ReadsTiffcpAndCjpegOutput)
{
    NEED(convert, "convert");
    NEED(tiffcp, "tiffcp");
    NEED(cjpeg, "cjpeg");
    NEED(djpeg, "djpeg");
    Host& h = host();
    testsupport::TempDir dir;
    std::string ppm = dir.file("source.ppm");
    run(convert + " -size 48x32 plasma:fractal -seed 7 -depth 8 " + ppm);
    std::string tif = dir.file("tiffcp.tif");
    run(convert + " " + ppm + " " + dir.file("plain.tif"));
    int status = 0;
    // LZW with the horizontal predictor in strips of 8 rows: the 32 rows make four strips, and the
    // reader has to start the LZW decoder afresh for each.
    run(tiffcp + " -c lzw:2 -r 8 " + dir.file("plain.tif") + " " + tif, &status);
    ASSERT_EQ(status, 0);
    harness::LoadResult t = harness::load(h.formats, h.formats.tiffId, wide(tif), 4);
    ASSERT_TRUE(t.ok);
    expectPixels(*t.image, run(convert + " " + tif + " -depth 8 rgba:-"), 0, "tiffcp");

    std::string jpg = dir.file("cjpeg.jpg");
    // JPEG loses detail, so our decoding is held against djpeg's and not against the source
    // picture.
    run(cjpeg + " -quality 85 -outfile " + jpg + " " + ppm, &status);
    ASSERT_EQ(status, 0);
    harness::LoadResult j = harness::load(h.formats, h.formats.jpegId, wide(jpg), 4);
    ASSERT_TRUE(j.ok);
    // djpeg with the same (slow integer) transform decodes identically.
    std::string decoded = dir.file("djpeg.ppm");
    run(djpeg + " -dct int -outfile " + decoded + " " + jpg);
    expectPixels(*j.image, run(convert + " " + decoded + " -alpha opaque -depth 8 rgba:-"), 0, "cjpeg");
}

TEST(FormatInterop, ToolsReadWhatWeWrite)
{
    NEED(convert, "convert");
    NEED(identify, "identify");
    NEED(compare, "compare");
    NEED(exiftool, "exiftool");
    Host& h = host();
    testsupport::TempDir dir;
    auto image8 = harness::pattern(41, 27, 4, true);
    auto image16 = harness::pattern(41, 27, 4096, true);
    std::vector<uint8_t> icc = harness::srgbProfile();
    ExifStore exif;
    uint32_t focal[6] = {24, 1}, none[6] = {};
    ImageFormats::AddExifTagProc(exif.context(), 271, "Make", "Acme", none);
    ImageFormats::AddExifTagProc(exif.context(), 272, "Model", "Pano 1", none);
    ImageFormats::AddExifTagProc(exif.context(), 37386, "FocalLength", "24", focal);
    // 48/1 degrees, 7/1 minutes and 30000/1000 seconds are 48 + 7/60 + 30/3600 = 48.125, which
    // exiftool prints below as 48.1250.
    uint32_t latitude[6] = {48, 1, 7, 1, 30000, 1000};
    ImageFormats::AddExifTagProc(exif.context(), 1, "GPSLatitudeRef", "N", none);
    ImageFormats::AddExifTagProc(exif.context(), 2, "GPSLatitude", "48 7 30", latitude);
    const char* xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" GPano:CroppedAreaImageWidthPixels=\"41\"/>"
                      "</rdf:RDF></x:xmpmeta>";
    struct Case {
        const char* file;
        int32_t ImageFormats::*id;
        bool sixteen;
        bool lossless;
        const char* depth;
    };
    const Case cases[] = {
        {"out8.tif", &ImageFormats::tiffId, false, true, "8"},
        {"out16.tif", &ImageFormats::tiffId, true, true, "16"},
        {"big16.tif", &ImageFormats::bigTiffId, true, true, "16"},
        {"out8.png", &ImageFormats::pngId, false, true, "8"},
        {"out16.png", &ImageFormats::pngId, true, true, "16"},
        {"out8.psd", &ImageFormats::psdId, false, true, "8"},
        {"out16.psd", &ImageFormats::psdId, true, true, "16"},
        {"out.jpg", &ImageFormats::jpegId, false, false, "8"},
    };
    std::string files;
    for (const Case& c : cases) {
        std::string path = dir.file(c.file);
        harness::SaveOptions o;
        o.exif = &exif;
        o.icc = &icc;
        o.xmp = xmp;
        // 240 dots per inch are 240 / 2.54 = 94.488 per centimetre, which is why the check below
        // accepts either 240 or 94.4.
        o.dpi = 240.0;
        kvl::tbaseImageData& img = c.sixteen ? *image16 : *image8;
        ASSERT_TRUE(harness::save(h.formats, h.formats.*c.id, wide(path), img, o)) << c.file;

        std::string info = run(identify + " -format \"%w %h %z %x\" " + path + "[0]");
        // The search for a blank starts at index 6, behind "41 27 ", and finds the one after the
        // depth: "41 27 16 240" is cut to "41 27 16". The resolution is checked apart, as its unit
        // varies.
        EXPECT_EQ(info.substr(0, info.find(' ', 6)), "41 27 " + std::string(c.depth)) << c.file << ": " << info;
        // PNG keeps pixels per metre, which ImageMagick shows per centimetre.
        EXPECT_TRUE(info.find("240") != std::string::npos || info.find("94.4") != std::string::npos)
            << c.file << ": " << info;
        if (c.lossless) {
            // Our own reading of the file is the reference ImageMagick must match.
            harness::LoadResult r = harness::load(h.formats, h.formats.*c.id, wide(path), 4);
            ASSERT_TRUE(r.ok);
            // A Photoshop merged image is matted against white; taking the
            // matte off again rounds partly transparent colours.
            const bool matted = c.id == &ImageFormats::psdId;
            expectPixels(*r.image, run(convert + " " + path + "[0] -depth 8 rgba:-"), c.sixteen || matted ? 1 : 0,
                         c.file);
            // Our PNG of the same picture is the reference of compare.
            std::string reference = dir.file(std::string(c.file) + ".ref.png");
            ASSERT_TRUE(harness::save(h.formats, h.formats.pngId, wide(reference), img));
            // AE counts the pixels that differ. compare reports it on stderr, hence the
            // redirection, and null: throws the difference picture away.
            std::string ae = run(compare + " -metric AE " + (matted ? "-fuzz 1% " : "") + path + "[0] " +
                                 reference + " null: 2>&1");
            EXPECT_EQ(ae.substr(0, 2), "0") << c.file << ": " << ae;
        }
        // The order of the files here is the order of exiftool's lines, on which the loop at the
        // end relies.
        files += " " + path;
    }
    // One exiftool run for all files (it starts slowly): one line per file.
    std::string tags = run(exiftool + " -T -Make -Model -CroppedAreaImageWidthPixels -ProfileDescription "
                                      "-FocalLength -GPSLatitude -c %.4f" + files);
    size_t start = 0;
    for (const Case& c : cases) {
        size_t end = tags.find('\n', start);
        // A missing line stops the test and prints the whole output, as there is nothing left to
        // match to the remaining cases.
        ASSERT_NE(end, std::string::npos) << tags;
        std::string line = tags.substr(start, end - start);
        start = end + 1;
        // The nested finds step from the first tab to the second and the third; what stands before
        // the third is Make, Model and the XMP width.
        EXPECT_EQ(line.substr(0, line.find("\t", line.find("\t", line.find("\t") + 1) + 1)), "Acme\tPano 1\t41")
            << c.file << ": " << line;
        EXPECT_NE(line.find("sRGB"), std::string::npos) << c.file << ": " << line;
        EXPECT_NE(line.find("24.0 mm"), std::string::npos) << c.file << ": " << line;
        // exiftool reads the GPS directory of a BigTIFF file with its
        // interoperability table (values right, names wrong); the round-trip
        // test reads it back through libtiff.
        if (c.id != &ImageFormats::bigTiffId)
            EXPECT_NE(line.find("48.1250"), std::string::npos) << c.file << ": " << line;
    }
}

// Calls the module's entry directly with a record that carries a layer callback, then checks the
// file twice: identify lists its images and our own loader reads the merged one.
TEST(FormatInterop, LayeredPhotoshopOpensInImageMagick)
{
    NEED(identify, "identify");
    Host& h = host();
    testsupport::TempDir dir;
    const int32_t w = 60, ht = 30;
    for (int32_t type : {4, 4096}) {
        const bool sixteen = type == 4096;
        // The four passes of the layered Photoshop export: placeholders,
        // the rendered layers twice, then the merged picture. The rendered
        // layers carry plain alpha (the maximum opaque) as the export's
        // render stage hands them out; the merged picture is an image of the
        // program's, in its inverted convention.
        harness::LayerSource src;
        std::unique_ptr<kvl::tbaseImageData> merged, empty;
        for (int i = 0; i < 3; ++i) {
            auto layer = std::make_unique<kvl::tbaseImageData>(w, ht, type);
            for (int32_t y = 0; y < ht; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // Layer i is opaque for x from 15i to 15i + 24 and y from 3 to 24, so 25 by 22
                    // pixels. The third ends at x = 54, inside the width of 60.
                    bool inside = x >= i * 15 && x < i * 15 + 25 && y >= 3 && y < 25;
                    // The largest colour values are 160, 236 and 232, so none overflows 8 bits. In
                    // a 16-bit layer the factor 257 takes 255 to exactly 65535.
                    const unsigned v[4] = {80u * i, unsigned(x) * 4, unsigned(y) * 8, inside ? 255u : 0u};
                    for (int k = 0; k < 4; ++k) {
                        if (sixteen)
                            layer->line<uint16_t>(y)[4 * x + k] = uint16_t(v[k] * 257);
                        else
                            layer->line(y)[4 * x + k] = uint8_t(v[k]);
                    }
                }
            src.images.push_back(std::move(layer));
        }
        merged = harness::pattern(w, ht, type, false);
        empty = std::make_unique<kvl::tbaseImageData>(w, ht, type);
        for (int32_t y = 0; y < ht; ++y)
            std::memset(empty->line(y), 0, size_t(w) * empty->bytesPerPixel);
        // Pass 0 gets the empty picture, passes 1 and 2 get layer i, and pass 3 the merged picture
        // whatever i is. The lambda holds references, so the pictures must outlive the write call.
        src.pick = [&](int pass, size_t i) {
            return pass == 1 || pass == 2 ? src.images[i].get() : pass == 3 ? merged.get() : empty.get();
        };
        // The callback is a plain function and reaches the pictures through this static pointer.
        // It must be set before the write and renewed in each round, as src is a local of the loop
        // body.
        harness::LayerSource::current = &src;

        std::string path = dir.file(sixteen ? "layers16.psd" : "layers8.psd");
        std::wstring wpath = wide(path);
        // Static, so that the lambda below can use it without a capture and still convert to a
        // plain function pointer.
        static std::vector<uint8_t> zero;
        zero.assign(size_t(w) * 8, 0);
        kvl::_FormatRecord b;
        ImageFormats::defaultBlock(b);
        ImageFormats::saveCallbacks(b);
        b.fileName = wpath.c_str();
        b.imagePixelType = b.linePixelType = type;
        b.width = w, b.height = ht;
        b.saveGetLine = [](void*, int32_t) { return zero.data(); };
        b.withLayers = 1;
        b.nextLayerProc = harness::LayerSource::proc;
        uint64_t slot = 0;
        h.formats.entryOf(h.formats.psdId)(kvl::fcWrite, &b, &slot);
        ASSERT_NE(slot, 0u);
        EXPECT_EQ(src.passes, 4) << "four complete passes";

        std::string info = run(identify + " -format \"%w %h %z %X%Y|\" " + path);
        // The merged picture and three layers, each layer cut to its pixels.
        const std::string d = sixteen ? "16" : "8";
        EXPECT_EQ(info, "60 30 " + d + " +0+0|25 22 " + d + " +0+3|25 22 " + d + " +15+3|25 22 " + d + " +30+3|")
            << info;
        // The composite is the merged picture.
        harness::LoadResult r = harness::load(h.formats, h.formats.psdId, wpath, type);
        ASSERT_TRUE(r.ok);
        // Row 5 lies within the rows 3 to 24 that the layers cover, so a merged picture put
        // together from the layers instead of taken from the last pass would show here.
        EXPECT_EQ(0, std::memcmp(r.image->line(5), merged->line(5), size_t(w) * r.image->bytesPerPixel));
    }
}

// Develops one generated file at both depths and in several colour spaces. Brightness and white
// balance are set explicitly, and the brightness and colour checks use wide margins instead of
// exact sample values.
TEST(FormatInterop, LinearDngDevelopsThroughTheRawEntry)
{
    Host& h = host();
    testsupport::TempDir dir;
    std::string dng = testsupport::writeDng(dir.file("linear.dng"), 64, 32);
    ASSERT_FALSE(dng.empty());
    ExifStore exif;
    struct Case {
        int32_t pixelType;
        // Of the values used here, 1 is expected to come without a profile, 4 with ProPhoto and 2
        // with AdobeRGB.
        int32_t colorSpace;
        const char* profile; // description of the profile handed over, or null
    };
    for (Case c : {Case{4096, 1, nullptr}, Case{4, 1, nullptr}, Case{4096, 4, "ProPhoto"}, Case{4, 2, "AdobeRGB"}}) {
        kvl::_FormatRecord options;
        ImageFormats::defaultBlock(options);
        options.rawBrightness = 1.0;
        options.rawCameraWB = 1;
        options.rawAutoWB = 0;
        options.rawColorSpace = c.colorSpace;
        harness::Profile profile;
        harness::LoadResult r = harness::load(h.formats, h.formats.rawId, wide(dng), c.pixelType, &exif, &profile,
                                              false, &options);
        ASSERT_TRUE(r.ok) << c.pixelType;
        EXPECT_TRUE(r.balanced);
        EXPECT_EQ(r.block.width, 64);
        EXPECT_EQ(r.block.height, 32);
        ASSERT_NE(exif.find(271), nullptr);
        EXPECT_EQ(exif.find(271)->value, "Zentrel Test");
        // Scales both depths to 0..1, so one margin serves both; 0.2 is 51 steps of 255. k is 0
        // for blue, 1 for green, 2 for red and 3 for inverted alpha, where 0 is opaque.
        auto value = [&](int32_t x, int32_t y, int k) -> double {
            return c.pixelType == 4096 ? r.image->line<uint16_t>(y)[4 * x + k] / 65535.0
                                       : r.image->line(y)[4 * x + k] / 255.0;
        };
        // Columns 10 and 50 lie in the two halves of the 64; row 20 keeps clear of the stripe that
        // row 1 crosses.
        EXPECT_GT(value(50, 20, 1), value(10, 20, 1) + 0.2) << "bright half brighter";
        EXPECT_GT(value(30, 1, 2), value(30, 1, 1) + 0.2) << "red stripe is red";
        EXPECT_EQ(value(30, 20, 3), 0.0) << "opaque";
        if (!c.profile) {
            EXPECT_EQ(profile.size, 0);
            continue;
        }
        cmsHPROFILE p = cmsOpenProfileFromMem(profile.data, cmsUInt32Number(profile.size));
        ASSERT_NE(p, nullptr) << c.profile;
        // Zero-filled, so a failed query leaves an empty string, in which the search below finds
        // nothing.
        char description[128] = {};
        cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", description, sizeof description);
        cmsCloseProfile(p);
        EXPECT_NE(std::string(description).find(c.profile), std::string::npos) << description;
    }
    EXPECT_TRUE(h.formats.isRaw(h.formats.rawId));
}

} // namespace
