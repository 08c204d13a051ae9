/*
 * Checks the camera database: which tab-separated rows are accepted, how they are saved again, how
 * make and model texts are matched, and how a 35-mm equivalent focal length is worked out. The
 * file tests write a small row file, read it with readDB and compare either the rows held in
 * cameras or the bytes saveDB produces. The matching tests skip the disk and push rows straight
 * into cameras. Reading adds to the rows already held and sorts them, so tests use fresh databases
 * and do not rely on file order.
 */
#include "imageio/CamDB.h"

#include "core/PathUtils.h"
#include "support/JpegExifWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

using kvl::_digicam;
using kvl::CamDB;

namespace {

// Binary mode keeps line feeds, carriage returns and NUL bytes as given. The stream is a temporary
// that closes at the end of its statement, so the content is on disk before the path is returned.
std::wstring writeFile(const std::string& name, const std::string& content)
{
    const std::string path = testsupport::testFilePath(name);
    std::ofstream(path, std::ios::binary) << content;
    return kvl::Utf8ToWString(path);
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(kvl::WStringToUtf8(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a row in memory, past the acceptance checks of readDB, so tests can use rows a file could
// not deliver. The long ends are three times the short ones: fmin 18 and f35min 27 give 18 to 54
// and 27 to 81.
_digicam row(const char* make, const char* model, const char* exifMake, const char* exifModel, double fmin,
             double f35min, int mode = 0, double crop = 1.0, double f35max = -1)
{
    _digicam d;
    d.makeName = make;
    d.modelName = model;
    d.exifMake = exifMake;
    d.exifModel = exifModel;
    d.focalMin = fmin;
    d.focalMax = fmin * 3;
    d.focal35Min = f35min;
    // A negative f35max means "not given". Passing the same value as f35min describes a fixed
    // lens.
    d.focal35Max = f35max < 0 ? f35min * 3 : f35max;
    d.cropFactor = crop;
    d.conversionMode = mode;
    return d;
}

// Serves both as input and as the expected output of a save, so its two decimals, the empty field
// at the end and the closing tab must stay exactly as saveDB writes them.
const char* const kCanonRow = "Canon\tEOS 300D\tCanon\tCanon EOS 300D DIGITAL\t18.00\t55.00\t29.00\t88.00\t1.60\t0\t\t\n";

} // namespace

TEST(CamDBFile, RowsAreAcceptedOnlyWhenCompleteAndNew)
{
    // Every field needs its closing tab and every row its line feed. The case of the short row
    // after a mode-2 row guards against state carried between rows: if mode 2 survived into the
    // D50 row, its zero focal lengths would be accepted and the count would be 2.
    const struct {
        const char* what;
        std::string content;
        size_t rows;
    } cases[] = {
        {"one complete row", kCanonRow, 1},
        {"a last row without line feed is ignored", std::string(kCanonRow) + "Nikon\tD70\tNIKON\tD70\t18\t70\t27\t105\t1.5\t0\t", 1},
        {"eight fields are enough", "Nikon\tD70\tNIKON\tD70\t18\t70\t27\t105\t\n", 1},
        {"seven fields are not", "Nikon\tD70\tNIKON\tD70\t18\t70\t27\n", 0},
        {"mode 0 needs a focal length", "Nikon\tD70\tNIKON\tD70\t0\t70\t27\t105\t1.5\t0\t\n", 0},
        {"mode 0 needs a 35-mm focal length", "Nikon\tD70\tNIKON\tD70\t18\t70\t0\t105\t1.5\t0\t\n", 0},
        {"mode 2 needs nothing", "Nikon\tD70\tNIKON\tD70\t0\t0\t0\t0\t0\t2\t\n", 1},
        {"an empty make name is skipped", "\tD70\tNIKON\tD70\t18\t70\t27\t105\t1.5\t0\t\n", 0},
        {"an empty model name is fine", "Nikon\t\tNIKON\tD70\t18\t70\t27\t105\t1.5\t0\t\n", 1},
        {"an empty EXIF model is skipped", "Nikon\tD70\tNIKON\t\t18\t70\t27\t105\t1.5\t0\t\n", 0},
        {"the same camera twice keeps the first", std::string(kCanonRow) + kCanonRow, 1},
        {"a carriage return belongs to its field", "Nikon\tD70\tNIKON\tD70\t18\t70\t27\t105\t1.5\t0\t\r\n", 1},
        {"a short row after a mode-2 row is a mode-0 row again",
         "Nikon\tD70\tNIKON\tD70\t0\t0\t0\t0\t0\t2\t\nNikon\tD50\tNIKON\tD50\t0\t0\t0\t0\t\n", 1},
        {"empty file", "", 0},
    };
    for (const auto& c : cases) {
        // A new database for each case, since readDB keeps the rows it already has and would add
        // the counts up.
        CamDB db;
        db.readDB(writeFile("camdb-case.dat", c.content));
        EXPECT_EQ(db.cameras.size(), c.rows) << c.what;
    }

    CamDB missing;
    // A file that does not exist is not an error to the caller; the database simply stays empty.
    missing.readDB(kvl::Utf8ToWString(testsupport::testFilePath("no-such-camdb.dat")));
    EXPECT_TRUE(missing.cameras.empty());
}

TEST(CamDBFile, FieldsAreParsedInTheCLocaleAndBounded)
{
    CamDB db;
    // Far longer than a field may be. The excess has to be dropped and not spill into the next
    // field, which the checks of the later numeric fields would reveal.
    const std::string longName(5000, 'x');
    db.readDB(writeFile("camdb-fields.dat",
                        std::string(kCanonRow) + longName + "\tM\tACME\tM1\t5.5\t0\t30.25\t0\t0\t1\t\textra\t\n"));
    ASSERT_EQ(db.cameras.size(), 2u);
    // Sorting decides the positions, so the two rows are picked by make name and not by their
    // order in the file.
    const _digicam& canon = db.cameras[db.cameras[0].makeName == "Canon" ? 0 : 1];
    const _digicam& acme = db.cameras[db.cameras[0].makeName == "Canon" ? 1 : 0];
    EXPECT_EQ(canon.exifModel, "Canon EOS 300D DIGITAL");
    EXPECT_DOUBLE_EQ(canon.focalMax, 55.0);
    EXPECT_DOUBLE_EQ(canon.cropFactor, 1.6);
    EXPECT_EQ(acme.makeName.size(), 1023u) << "a field holds at most 1,023 bytes";
    EXPECT_DOUBLE_EQ(acme.focalMin, 5.5);
    EXPECT_DOUBLE_EQ(acme.focal35Min, 30.25);
    EXPECT_DOUBLE_EQ(acme.cropFactor, 1.0) << "a factor of 0 is stored as 1";
    EXPECT_EQ(acme.conversionMode, 1);
}

TEST(CamDBFile, TheProgramFileTakesPrecedenceOverTheUserFile)
{
    CamDB db;
    db.readDB(writeFile("camdb-program.dat", kCanonRow));
    // The first row here has the EXIF make and model of the program's row but other display names,
    // so it counts as a duplicate and is dropped: focal35Min stays 29 and does not become 28.
    // Whichever file is read first wins, so the order of the two calls matters.
    db.readDB(writeFile("camdb-user.dat",
                        "Mine\tOwn\tCanon\tCanon EOS 300D DIGITAL\t18\t55\t28\t88\t1.6\t0\t\n"
                        "Nikon\tD70\tNIKON\tD70\t18\t70\t27\t105\t1.5\t0\t\n"));
    ASSERT_EQ(db.cameras.size(), 2u);
    EXPECT_EQ(db.cameras[0].makeName, "Canon");
    EXPECT_DOUBLE_EQ(db.cameras[0].focal35Min, 29.0);
    EXPECT_EQ(db.cameras[1].makeName, "Nikon");
}

TEST(CamDBFile, SaveWritesTheRowFormatAndRoundTripsByteForByte)
{
    CamDB db;
    // Sony is pushed before Canon on purpose. The expected bytes keep that order, so saving does
    // not sort, while reading back puts Canon first.
    db.cameras.push_back(row("Sony", "", "SONY", "DSC-RX100", 10.4, 28, 0, 0.0));
    db.cameras.push_back(row("Canon", "EOS 300D", "Canon", "Canon EOS 300D DIGITAL", 18, 29, 1, 1.6));
    db.cameras[1].modelName = "EOS\t300D"; // a tab would shift every later field
    db.cameras[0].focalMax = 31.2;         // two decimals hold it exactly (10.4 x 3 is not 31.2)
    const std::wstring first = kvl::Utf8ToWString(testsupport::testFilePath("camdb-save1.dat"));
    const std::wstring second = kvl::Utf8ToWString(testsupport::testFilePath("camdb-save2.dat"));

    // A German process locale must not turn the decimal points into commas.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale is not installed, and the current one then stays in force.
    // The former name was copied into a string because a later setlocale call may overwrite the
    // buffer it came from.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const bool saved = db.saveDB(first);
    // Restored before the assertion, which leaves the test at once on failure and would otherwise
    // leave the whole process in the German locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_TRUE(saved);
    if (!german)
        std::cout << "de_DE.UTF-8 is not installed; the locale half of this test ran in C\n";

    // The tab inside the model name comes out as a space. The long ends are those of row(): 28 x 3
    // = 84, 18 x 3 = 54 and 29 x 3 = 87. The factor 0 is written as held and turns into 1 only on
    // reading.
    EXPECT_EQ(readFile(first), "Sony\t\tSONY\tDSC-RX100\t10.40\t31.20\t28.00\t84.00\t0.00\t0\t\t\n"
                               "Canon\tEOS 300D\tCanon\tCanon EOS 300D DIGITAL\t18.00\t54.00\t29.00\t87.00\t1.60\t1\t\t\n");
    EXPECT_FALSE(std::filesystem::exists(kvl::WStringToUtf8(first) + "2")) << "the temporary file is gone";

    CamDB back;
    back.readDB(first);
    ASSERT_EQ(back.cameras.size(), 2u);
    EXPECT_EQ(back.cameras[0].makeName, "Canon") << "rows are sorted after reading";
    EXPECT_DOUBLE_EQ(back.cameras[1].cropFactor, 1.0) << "0 comes back as 1";
    ASSERT_TRUE(back.saveDB(second));
    CamDB again;
    again.readDB(second);
    ASSERT_TRUE(again.saveDB(first));
    // By now first has been rewritten from rows that were read from second. Equal bytes show that
    // sorting and the change of factor 0 to 1 happen once and the file is stable from then on.
    EXPECT_EQ(readFile(first), readFile(second));
}

// NaN is unequal even to itself, so the row holding "nan" would fail a plain comparison although
// it came back unchanged.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameRow(const _digicam& a, const _digicam& b)
{
    return a.makeName == b.makeName && a.modelName == b.modelName && a.exifMake == b.exifMake &&
           a.exifModel == b.exifModel && sameValue(a.focalMin, b.focalMin) && sameValue(a.focalMax, b.focalMax) &&
           sameValue(a.focal35Min, b.focal35Min) && sameValue(a.focal35Max, b.focal35Max) &&
           sameValue(a.cropFactor, b.cropFactor) && a.conversionMode == b.conversionMode;
}

// Whatever readDB accepts, saveDB writes so that it reads back the same: the
// rows of the tests above, and rows that used to come back short or not at
// all (a NUL inside a name, a focal length the two decimals round to 0, a
// make inside another row's make, which the duplicate test took for a copy
// once the sorted rows were read back).
TEST(CamDBFile, WhatIsReadIsSavedSoThatItReadsBackTheSame)
{
    using namespace std::string_literals;
    // The row with NUL bytes needs the s suffix, as a plain literal would end at "Nul". In the
    // Tiny row 0.004 and 0.0049 would both be saved as 0.00, and mode 0 would then refuse the row.
    // The Huge row has a mode too large for a 32-bit int and no focal lengths, so it is accepted
    // only if that mode does not end up as 0.
    const std::string rows[] = {
        kCanonRow,
        "Nikon\tD70\tNIKON\tD70\t18\t70\t27\t105\t1.5\t0\t\n",
        "Nikon\tD50\tNIKON\tD50\t18\t70\t27\t105\t\n",
        "Nikon\tD80\tNIKON\tD80\t0\t0\t0\t0\t0\t2\t\n",
        "Nikon\t\tNIKON CORPORATION\tNIKON D90\t18\t70\t27\t105\t1.5\t0\t\r\n",
        "Mine\tOwn\tCanon\tCanon EOS 10D\t18\t55\t28\t88\t1.6\t0\t\n",
        "Sony\t\tSONY\tDSC-RX100\t10.4\t31.2\t28\t84\t0\t0\t\textra\t\n",
        std::string(1023, 'x') + "\tM\tACME\tM1\t5.5\t0\t30.25\t0\t0\t1\t\n",
        "Nul\0Inside\tMo\0del\tNUL\0MAKER\tN\0 1\t18\t70\t27\t105\t1.5\t0\t\n"s,
        "Tiny\tLens\tTINY\tT1\t0.004\t0.001\t0.0049\t1e-9\t0.003\t0\t\n",
        "Odd\tValues\tODD\tO1\t1e300\t-0\tinf\tnan\t123.456789\t1\t\n",
        "ACME\tZ\tACME\tZ1\t18\t70\t27\t105\t1.5\t0\t\n",
        "ME\tZ\tME\tZ1\t18\t70\t27\t105\t1.5\t0\t\n",
        "Huge\tMode\tHUGE\tH1\t0\t0\t0\t0\t0\t99999999999\t\n",
    };
    // Both orders: the substring pair must not depend on which comes first.
    for (bool reversed : {false, true}) {
        std::string content;
        // Reversed, the 14 rows are taken from index 13 down to 0, which puts make ME before make
        // ACME, both with model Z1.
        for (size_t i = 0; i < std::size(rows); ++i)
            content += rows[reversed ? std::size(rows) - 1 - i : i];
        CamDB read;
        read.readDB(writeFile("camdb-roundtrip.dat", content));
        EXPECT_EQ(read.cameras.size(), std::size(rows)) << "every row of the file is accepted, reversed " << reversed;

        const std::wstring saved = kvl::Utf8ToWString(testsupport::testFilePath("camdb-roundtrip-saved.dat"));
        ASSERT_TRUE(read.saveDB(saved));
        CamDB back;
        back.readDB(saved);
        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        // The rows line up because both lists were sorted by readDB.
        ASSERT_EQ(back.cameras.size(), read.cameras.size());
        for (size_t i = 0; i < read.cameras.size(); ++i)
            EXPECT_TRUE(sameRow(back.cameras[i], read.cameras[i]))
                << "row " << i << " (" << read.cameras[i].makeName.substr(0, 20) << ") changed on its way back";
        const std::wstring again = kvl::Utf8ToWString(testsupport::testFilePath("camdb-roundtrip-again.dat"));
        ASSERT_TRUE(back.saveDB(again));
        // Saving what was read back has to give the same bytes, so repeated loading and saving
        // cannot drift.
        EXPECT_EQ(readFile(again), readFile(saved));
    }
    // Two decimals stay the form of every value they hold exactly.
    CamDB plain;
    plain.readDB(writeFile("camdb-plain.dat", kCanonRow));
    const std::wstring plainSaved = kvl::Utf8ToWString(testsupport::testFilePath("camdb-plain-saved.dat"));
    ASSERT_TRUE(plain.saveDB(plainSaved));
    EXPECT_EQ(readFile(plainSaved), kCanonRow);
}

TEST(CamDBFile, AFailedSaveKeepsTheOldFile)
{
    const std::wstring path = writeFile("camdb-keep.dat", kCanonRow);
    // The temporary file is the target name with "2" appended; this test depends on that rule to
    // block it.
    const std::string temp = kvl::WStringToUtf8(path) + "2";
    // The temporary file cannot be created where a folder of its name sits.
    std::filesystem::create_directories(temp);
    CamDB db;
    db.cameras.push_back(row("Nikon", "D70", "NIKON", "D70", 18, 27));
    EXPECT_FALSE(db.saveDB(path));
    EXPECT_EQ(readFile(path), kCanonRow);
    // This call deletes only an empty folder and throws on a filled one, so it also fails the test
    // if something was written inside.
    std::filesystem::remove(temp);

    // A target that cannot be replaced: the temporary file is removed again.
    const std::string folder = testsupport::testFilePath("camdb-folder.dat");
    // The inner folder keeps the target from being empty, so it can neither be replaced by a file
    // nor disappear through a simple delete.
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_FALSE(db.saveDB(kvl::Utf8ToWString(folder)));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
    EXPECT_FALSE(std::filesystem::exists(folder + "2"));
}

TEST(CamDBMatching, ModelTextsAreReducedBeforeComparing)
{
    // With a make this long the model comes back whole: not even the DIGITAL at its end is
    // removed.
    const std::string longMake(128, 'M');
    // The make goes only when a space follows it, in any case of letters, so "CanonPowerShot"
    // stays as it is. "Canon EOS 300D DIGITAL" loses "Canon " in front and the 8 characters "
    // DIGITAL" at the end. That cut goes by length and not by position: "EOS DIGITAL REBEL" has 17
    // characters and keeps the first 9.
    const struct {
        std::string model, make, expected;
    } cases[] = {
        {"Canon EOS 300D DIGITAL", "Canon", "EOS 300D"},
        {"EOS 300D DIGITAL", "Canon", "EOS 300D"},
        {"canon PowerShot G5", "Canon", "PowerShot G5"},
        {"CanonPowerShot", "Canon", "CanonPowerShot"},
        {"FinePix S5600", "FUJIFILM", "S5600"},
        {"Digital Camera X-100", "Acme", "X-100"},
        {"FinePix Digital Camera F10", "Fuji", "F10"},
        {"EOS DIGITAL REBEL", "Canon", "EOS DIGIT"}, // DIGITAL and EOS: the last 8 characters go
        {"Canon EOS 300D DIGITAL", longMake, "Canon EOS 300D DIGITAL"},
        {std::string(130, 'x'), "Canon", std::string(130, 'x')},
        {"EOS", "Canon", "EOS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kvl::removeMakeFromModel(c.model, c.make), c.expected) << c.model << " / " << c.make.size();
    }
    EXPECT_TRUE(kvl::compareStringIC("Eos 300d", "EOS 300D"));
    EXPECT_FALSE(kvl::compareStringIC("EOS 300", "EOS 300D"));
    // The second text is looked for in the first. An empty text is found in "NIKON" but not in
    // another empty text, so two missing names do not count as a match.
    EXPECT_TRUE(kvl::containsStringIC("NIKON CORPORATION", "corp"));
    EXPECT_TRUE(kvl::containsStringIC("NIKON", ""));
    EXPECT_FALSE(kvl::containsStringIC("", ""));
    EXPECT_FALSE(kvl::containsStringIC("NIKON", "NIKON CORPORATION"));
}

TEST(CamDBMatching, RowsMatchByContainedMakeAndReducedModel)
{
    CamDB db;
    db.cameras.push_back(row("Nikon", "D70", "NIKON CORPORATION", "NIKON D70", 18, 27));
    db.cameras.push_back(row("Nikon", "D50", "NIKON", "D50", 18, 27));
    db.cameras.push_back(row("Canon", "EOS 300D", "Canon", "Canon EOS 300D DIGITAL", 18, 29));
    // The make asked for must be contained in the row's EXIF make, and both models must be equal
    // after reduction. "NIKON CORPORATION" with D50 fails on both Nikon rows: row 0 has the wrong
    // model, and row 1's make is shorter than the text asked for. An empty make or model gives -1,
    // although an empty text would be contained in every make here.
    const struct {
        const char* make;
        const char* model;
        int index;
    } cases[] = {
        {"NIKON", "NIKON D70", 0},
        {"nikon", "d70", 0},
        {"NIKON CORPORATION", "D50", -1}, // the row's make does not contain the longer text
        {"NIKON", "D50", 1},
        {"Canon", "Canon EOS 300D DIGITAL", 2},
        {"Canon", "EOS 300D", 2},
        {"", "D70", -1},
        {"NIKON", "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.getDigicam(c.make, c.model), c.index) << c.make << " " << c.model;

    // Rows sort by make and then by model, with empty texts last: "EOS" comes before an empty
    // model, and "Canon" before an empty make. The last check matters because a sort may misbehave
    // if a row can be less than itself.
    const _digicam a = row("Canon", "", "x", "y", 1, 1), b = row("Canon", "EOS", "x", "y", 1, 1),
                   c = row("", "A", "x", "y", 1, 1), d = row("Can", "Z", "x", "y", 1, 1),
                   e = row("Canon", "EOS 5", "x", "y", 1, 1);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(d < b);
    EXPECT_TRUE(b < e);
    EXPECT_FALSE(c < c);
}

TEST(CamDBMatching, ThirtyFiveMillimetreEquivalents)
{
    // Mode 0 scales by the ratio of the short ends: 36 x 27 / 18 = 54. Mode 1 multiplies by the
    // factor: 50 x 1.6 = 80. Mode 2 passes the EXIF value on. With focal length 0 only the fixed
    // lens has an answer, and it fills in the focal length too; its focalMax is 18.3 against a
    // focalMin of 6.1, so the equal 35-mm ends mark it as fixed.
    const struct {
        const char* what;
        _digicam camera;
        double focal, exif35;
        bool result;
        double expectedFocal, expected35;
    } cases[] = {
        {"equivalent", row("C", "M", "ACME", "Z1", 18, 27), 18, 0, true, 18, 27},
        {"equivalent scales", row("C", "M", "ACME", "Z1", 18, 27), 36, 0, true, 36, 54},
        {"zoom without a focal length", row("C", "M", "ACME", "Z1", 18, 27), 0, 0, false, 0, -1},
        {"fixed lens without a focal length", row("C", "M", "ACME", "Z1", 6.1, 35, 0, 1.0, 35), 0, 0, true, 6.1,
         35},
        {"extension factor", row("C", "M", "ACME", "Z1", 18, 27, 1, 1.6), 50, 0, true, 50, 80},
        {"factor 0 falls back to the ratio", row("C", "M", "ACME", "Z1", 18, 27, 1, 0.0), 18, 0, true, 18, 27},
        {"from EXIF", row("C", "M", "ACME", "Z1", 0, 0, 2), 10, 45, true, 10, 45},
        {"from EXIF without a value", row("C", "M", "ACME", "Z1", 0, 0, 2), 10, 0, false, 10, 0},
        {"unknown mode", row("C", "M", "ACME", "Z1", 18, 27, 7), 18, 0, false, 18, -1},
    };
    for (const auto& c : cases) {
        // Every case uses the same make and model, so a shared database could answer with the row
        // remembered from an earlier case.
        CamDB db;
        db.cameras.push_back(c.camera);
        // The -1 shows whether the result was written at all: a failed mode 0 leaves it alone,
        // whereas mode 2 without an EXIF value fails but still stores 0.
        double focal = c.focal, f35 = -1;
        EXPECT_EQ(db.get35mmFL("ACME", "Z1", &focal, &f35, c.exif35), c.result) << c.what;
        EXPECT_DOUBLE_EQ(focal, c.expectedFocal) << c.what;
        EXPECT_DOUBLE_EQ(f35, c.expected35) << c.what;
        // Asked after a match may have been remembered, so an empty make or a null focal length
        // has to be refused in that state as well.
        EXPECT_FALSE(db.get35mmFL("", "Z1", &focal, &f35, c.exif35)) << c.what;
        EXPECT_FALSE(db.get35mmFL("ACME", "Z1", nullptr, &f35, c.exif35)) << c.what;
    }

    // A matching row without a result lets the search go on; the row that
    // answers is remembered and answers first next time.
    CamDB db;
    // Mode 7 yields nothing, so the search moves on to the second row, which gives 5 x 20 / 10 =
    // 10.
    db.cameras.push_back(row("C", "M", "ACME", "Z1", 18, 27, 7));
    db.cameras.push_back(row("C", "M", "ACME", "Z1", 10, 20));
    double focal = 5, f35 = 0;
    ASSERT_TRUE(db.get35mmFL("ACME", "Z1", &focal, &f35, 0));
    EXPECT_DOUBLE_EQ(f35, 10.0);
    EXPECT_TRUE(db.lastMatchValid);
    // With no rows left, the same answer can only come from the remembered match, which therefore
    // has to outlive the list it was found in.
    db.cameras.clear();
    ASSERT_TRUE(db.get35mmFL("ACME", "Z1", &focal, &f35, 0));
    EXPECT_DOUBLE_EQ(f35, 10.0);
}
