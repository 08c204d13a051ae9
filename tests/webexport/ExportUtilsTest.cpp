// The library's path, file, text and INI helpers.
#include "support/TempDir.h"
#include "webexport/ExportFiles.h"
#include "webexport/ExportUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fstream>
#include <random>
#include <regex>

namespace {

// Reads in binary mode so the comparisons see the exact bytes. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each row names its function as text, and the chain of ifs in the loop calls it. A new function
// needs its own branch there, because without one the result stays the input.
TEST(ExportUtils, PathArithmetic)
{
    struct Case {
        const char* function;
        std::wstring input, argument, want;
    };
    // Only changeFileType uses the argument. A slash at the very start does not count as a folder
    // for removePath and getPath, so "/name" stays whole in one and gives nothing in the other.
    // ExtractFilePath keeps the closing slash where getPath drops it: "/a/b/c.html" gives "/a/b/",
    // while "/a/b" gives "/a".
    const Case cases[] = {
        {"changeFileType", L"pano.json", L"", L"pano"},
        {"changeFileType", L"archive.backup", L"", L"archive.backup"},
        {"changeFileType", L"/x.y/ab", L".txt", L"/x.txt"},
        {"changeFileType", L"noext", L".js", L"noext.js"},
        {"removePath", L"/name", L"", L"/name"},
        {"removePath", L"/a/b/", L"", L""},
        {"removePath", L"/a/b.html", L"", L"b.html"},
        {"getPath", L"/name", L"", L""},
        {"getPath", L"/a/b", L"", L"/a"},
        {"skipextension", L"a.b/c.d.e", L"", L"a.b/c.d"},
        {"skipextension", L"a.b/c", L"", L"a.b/c"},
        {"ExtractFilePath", L"/f", L"", L"/"},
        {"ExtractFilePath", L"f", L"", L""},
        {"ExtractFilePath", L"/a/b/c.html", L"", L"/a/b/"},
        {"ExtractFileName", L"/a/b/c.html", L"", L"c.html"},
        {"addSeparator", L"", L"", L""},
        {"addSeparator", L"/a", L"", L"/a/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + wstringToUtf8(c.input));
        // Starts as the input because skipextension and addSeparator change the string in place,
        // while the others return a new one.
        std::wstring got = c.input;
        std::string f = c.function;
        if (f == "changeFileType") got = kvl::changeFileType(c.input, c.argument);
        else if (f == "removePath") got = kvl::removePath(c.input);
        else if (f == "getPath") got = kvl::getPath(c.input);
        else if (f == "skipextension") skipextension(got);
        else if (f == "ExtractFilePath") got = ExtractFilePath(c.input);
        else if (f == "ExtractFileName") got = ExtractFileName(c.input);
        else if (f == "addSeparator") kvl::addSeparator(got);
        EXPECT_EQ(got, c.want);
    }
}

TEST(ExportUtils, CopyFile)
{
    testsupport::TempDir dir;
    std::wstring a = dir.wpath() + L"a.txt", b = dir.wpath() + L"b.txt";
    std::ofstream(dir.file("a.txt")) << "source";
    // Longer than "source" on purpose: a copy that overwrote the target without truncating it
    // would leave the old tail behind.
    std::ofstream(dir.file("b.txt")) << "older and longer";
    // Copying a file onto itself must succeed without emptying it, which is what opening the
    // target for writing first would do.
    EXPECT_TRUE(kvl::tCopyFileW(a, a));
    EXPECT_EQ(readAll(dir.file("a.txt")), "source");
    // With a read-only source, the permission check below shows that the copy does not take over
    // the missing write right.
    QFile::setPermissions(QString::fromStdWString(a), QFileDevice::ReadOwner);
    EXPECT_TRUE(kvl::tCopyFileW(a, b));
    EXPECT_EQ(readAll(dir.file("b.txt")), "source");
    EXPECT_TRUE(QFileInfo(QString::fromStdWString(b)).permissions() & QFileDevice::WriteOwner);
    EXPECT_FALSE(kvl::tCopyFileW(dir.wpath() + L"missing", b)); // b stays
    EXPECT_TRUE(kvl::tDeleteFileW(b));
    EXPECT_FALSE(kvl::tDeleteFile(nullptr));
}

TEST(ExportUtils, TextHelpers)
{
    // The result is 0 when the name ends with the extension and 1 when it does not. "ml" is
    // shorter than ".html", so a comparison counted back from the end would begin before the text.
    EXPECT_EQ(noextension(L"pano.html", L".html"), 0);
    EXPECT_EQ(noextension(L"ml", L".html"), 1);
    EXPECT_EQ(stricmp("Zentrel", "zENTREL"), 0);
    EXPECT_LT(stricmp("a", "b"), 0);
    EXPECT_GT(stricmp("ab", "a"), 0);
    // The line breaks become "<br>" before the angle brackets turn into braces.
    EXPECT_EQ(htmlEncode("a & \"b\"\r\nc", true), "a &amp; &quot;b&quot;{br}c");
    // Braces already in the text get a backslash, so they stay distinct from the braces that
    // replace angle brackets.
    EXPECT_EQ(htmlEncode("{x} <i>", false), "\\{x\\} {i}");
    EXPECT_EQ(StringToWStringAscii(std::string("\xE4x", 2)), L"\u00E4x");
    // U+00E4 fits into one byte and keeps its value. U+20AC does not fit and becomes a question
    // mark.
    EXPECT_EQ(WStringToStringAscii(L"\u00E4\u20AC"), std::string("\xE4?", 2));
    // The explicit length keeps the embedded null in the input; the conversion ends at it, so "cd"
    // is lost.
    EXPECT_EQ(wstringToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
}

// Tags go as the pattern "<[^>]+>" removes them, in one pass: a "<" that
// no ">" follows stays, "<>" is no tag, and a text of a megabyte of "<"
// (which made the pattern's matcher recurse once per character until the
// stack overflowed) is handled like any other.
TEST(ExportUtils, RemoveTagsInOnePass)
{
    // In "a<<b>c" the match starts at the first "<", since the pattern lets a tag contain further
    // ones, so "<<b>" goes as a whole. "1 < 2 > 0" keeps the blank on either side of the removed
    // part, hence two in the result.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"<b>Berg</b> & Tal", "Berg & Tal"},
        {"a<>b", "a<>b"},
        {"a<<b>c", "ac"},
        {"<>>x<y", "<>>x<y"},
        {"1 < 2 > 0", "1  0"},
        {"<a href='>'>x</a>", "'>x"},
        {"no tags", "no tags"},
    };
    for (const auto& c : cases) EXPECT_EQ(kvl::removeTags(c.first), c.second) << c.first;

    // Short random texts of the characters that matter: the same as the
    // pattern, which is safe at this length.
    const std::regex tag("<[^>]+>", std::regex::ECMAScript);
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // The array also holds the closing null, but the remainder by 4 below picks only the four
    // visible characters.
    const char alphabet[] = "<>a ";
    for (int i = 0; i < 2000; ++i) {
        std::string text(size_t(random() % 12), ' ');
        for (char& ch : text) ch = alphabet[random() % 4];
        EXPECT_EQ(kvl::removeTags(text), std::regex_replace(text, tag, "")) << text;
    }

    const size_t megabyte = 1 << 20;
    EXPECT_EQ(kvl::removeTags("<" + std::string(megabyte, 'a')), "<" + std::string(megabyte, 'a'));
    // Searching to the end anew from every "<" would take about 2^39 steps here, so this input
    // also exposes quadratic work.
    EXPECT_EQ(kvl::removeTags(std::string(megabyte, '<')), std::string(megabyte, '<'));
    EXPECT_EQ(kvl::removeTags(std::string(megabyte, '<') + ">"), "");
    std::string tags;
    for (size_t i = 0; i < megabyte / 4; ++i) tags += "<i>x";
    EXPECT_EQ(kvl::removeTags(tags), std::string(megabyte / 4, 'x'));
}

TEST(ExportUtils, VertexList)
{
    kvl::tPolygon list;
    for (int i = 0; i < 3; ++i) list.append(new kvl::tVertex(i, i));
    auto* v = new kvl::tVertex(9, 9);
    // The position is the number of vertices in front, while nth counts from 1: inserting at 0
    // makes v the first, and the list reads 9, 0, 1, 2.
    ASSERT_TRUE(list.insert(v, 0));
    EXPECT_EQ(list.length(), 4);
    EXPECT_EQ(list.nth(1), v);
    kvl::tVertex* last = list.last;
    kvl::tVertex* third = list.nth(3);
    EXPECT_TRUE(list.remove(third));
    // Removing only unlinks the vertex, so the caller deletes it. The list is now 9, 0, 2 and its
    // last pointer is unchanged.
    delete third;
    EXPECT_EQ(list.length(), 3);
    EXPECT_EQ(list.last, last);
    // Position 7 lies beyond the three vertices, so the call must refuse and leave the list as it
    // is.
    EXPECT_FALSE(list.insert(v, 7));
    kvl::tPolygon copy(&list);
    EXPECT_EQ(copy.length(), 3);
    EXPECT_EQ(copy.nth(3)->x, 2);
}

TEST(ExportUtils, IniFilesGetAQ)
{
    testsupport::TempDir dir;
    std::wstring file = dir.wpath() + L"Zentrel.INI";
    EXPECT_TRUE(iniWriteString(L"Maps", L"GAPIKey", L"Schlüssel", file));
    EXPECT_TRUE(iniWriteInteger(L"Applet", L"WinX", 640, file));
    EXPECT_TRUE(iniWriteString(L"Applet", L"Text", L"abc", file));
    // The helpers append a "q" to the name they are given, so the data is never looked for under
    // the plain name.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.file("Zentrel.INIq"))));
    EXPECT_EQ(iniReadString(L"Maps", L"GAPIKey", L"", file), L"Schlüssel");
    EXPECT_EQ(iniReadInteger(L"Applet", L"WinX", 0, file), 640);
    // The default of 7 is for a missing key only; a value that is present but is no number reads
    // as 0.
    EXPECT_EQ(iniReadInteger(L"Applet", L"Text", 7, file), 0);
    EXPECT_EQ(iniReadInteger(L"Applet", L"Missing", 7, file), 7);
    std::ofstream(dir.file("plainfile")) << "x";
    // The path uses a plain file as a folder, so nothing can be created there and the write has to
    // report failure.
    EXPECT_FALSE(iniWriteBool(L"A", L"B", true, dir.wpath() + L"plainfile/x.ini"));
}

} // namespace
