/*
 * Checks that paths split into folder and extension, that text survives the trip between wide
 * strings, UTF-8 and QString, and that numbers use a decimal point under any locale. The locale
 * test changes LC_NUMERIC for the whole process, so it must set it back before it ends.
 */
#include "core/CLocale.h"
#include "core/PathUtils.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace kvl;

namespace {

struct PathCase {
    const wchar_t* path;
    const wchar_t* extension;
    const char* lowerExtension;
    const wchar_t* folder;
};

TEST(PathConversions, TakePathsApart)
{
    // The last dot counts only after the last slash: "/photos/album.d/" has no extension, and its
    // folder is the whole path.
    const PathCase cases[] = {
        {L"/photos/IMG_0001.JPG", L"JPG", "jpg", L"/photos/"},
        {L"/photos/archive.tar.gz", L"gz", "gz", L"/photos/"},
        {L"/photos/README", L"", "", L"/photos/"},
        {L"/photos/album.d/", L"", "", L"/photos/album.d/"},
        {L"pano.dud", L"dud", "dud", L""},
        {L"/pano.TIF", L"TIF", "tif", L"/"},
        {L"/data/Ümläut.PNG", L"PNG", "png", L"/data/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFileExtension(c.path), c.extension) << WStringToUtf8(c.path);
        EXPECT_EQ(getFileExtensionLA(c.path), c.lowerExtension) << WStringToUtf8(c.path);
        EXPECT_EQ(extractFilePath(c.path), c.folder) << WStringToUtf8(c.path);
    }
}

TEST(PathConversions, Utf8RoundTripStopsAtZero)
{
    std::wstring text = L"Größe 😀 ok";
    EXPECT_EQ(Utf8ToWString(WStringToUtf8(text)), text);
    // The literal is split because a hex escape would take the following "e" as another digit.
    EXPECT_EQ(WStringToUtf8(L"Größe"), "Gr\xc3\xb6\xc3\x9f" "e");
    // The explicit length keeps the embedded zero; the pointer alone would end at "ab".
    std::wstring withZero(L"ab\0cd", 5);
    EXPECT_EQ(WStringToUtf8(withZero), "ab");
    EXPECT_EQ(Utf8ToWString(std::string("xy\0z", 4)), L"xy");
    EXPECT_EQ(fromQString(toQString(text)), text);
}

TEST(NumbersInFiles, UseTheCLocaleWhateverTheProcessLocale)
{
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_NUMERIC, name)) { chosen = name; break; }
    EXPECT_EQ(formatC("%.2f;%d", 3.25, 7), "3.25;7");
    EXPECT_DOUBLE_EQ(parseDoubleC("1.5e3"), 1500.0);
    char* end = nullptr;
    EXPECT_DOUBLE_EQ(parseDoubleC("2.75x", &end), 2.75);
    EXPECT_EQ(*end, 'x');
    std::string longText = formatC("%0300d", 1);
    EXPECT_EQ(longText.size(), 300u);
    // GTEST_SKIP returns from the test, so the reset must come first.
    std::setlocale(LC_NUMERIC, "C");
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma installed; checked under \"C\" only";
}

} // namespace
