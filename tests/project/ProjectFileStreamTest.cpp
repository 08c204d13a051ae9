/*
 * Checks the two ends of project file access: streams that refuse to read past their bytes, and
 * saves that go into a temporary file and replace the target only once complete. The save tests
 * work on real files in a temporary folder and provoke failures with folder permissions, a
 * file-size limit, symbolic links and very long names. After each save they compare the target's
 * content, and most also count the folder's entries, where one too many means a leftover
 * temporary. Changes to permissions and process limits are undone before the results are checked.
 */
#include "project/ProjectFileStream.h"

#include "core/FileReplacement.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <dirent.h>

using namespace kvl;

namespace {

// A file that cannot be opened reads as an empty string, so a missing target shows up as a content
// mismatch.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Counts links and subfolders as one entry each and skips names that start with a dot, which
// covers "." and "..". A folder that cannot be opened counts as 0.
int filesIn(const std::string& folder)
{
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

} // namespace

TEST(ProjectFileStream, ReadsAreCheckedAgainstTheBytesLeft)
{
    // Nine bytes: two integers, low byte first, and a single byte that is too short for the double
    // read next.
    const uint8_t bytes[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 9};
    ProjectInStream in(bytes, sizeof bytes);
    int32_t v = 0;
    ASSERT_TRUE(in.readInt32(v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(in.readInt32(v));
    EXPECT_EQ(v, 0x7FFFFFFF);
    double d = 42.0;
    EXPECT_FALSE(in.readDouble(d));
    EXPECT_EQ(d, 42.0) << "a short read leaves its destination alone";
    EXPECT_TRUE(in.ranShort());
    EXPECT_EQ(in.remaining(), 1u) << "and consumes nothing";
    EXPECT_EQ(in.take(2), nullptr);
    EXPECT_FALSE(in.skip(2));
    // A failed read does not block the stream for good: what still fits can be taken, while
    // ranShort keeps the failure on record.
    EXPECT_TRUE(in.skip(1));
    EXPECT_TRUE(in.atEnd());
}

TEST(ProjectFileStream, CountsAreBoundedByWhatTheRecordsNeed)
{
    // A count is accepted only if that many records fit into the bytes after it: 2 * 24 = 48 fits
    // in 48, 3 * 24 = 72 does not. A damaged count is thus caught before anyone reserves memory
    // for it.
    struct Case {
        int32_t count;
        size_t recordBytes;
        size_t following;
        bool ok;
    } cases[] = {
        {0, 24, 0, true},   {2, 24, 48, true},       {3, 24, 48, false}, {-1, 24, 100, false},
        {0x7FFFFFFF, 1, 10, false}, {5, 1, 5, true}, {1, 1128, 1127, false},
    };
    for (const Case& c : cases) {
        ProjectOutStream out;
        out.writeInt32(c.count);
        out.writeZeros(c.following);
        ProjectInStream in(out.bytes().data(), out.size());
        // -7 is in no row, so it shows that a refused count leaves the variable untouched.
        int32_t count = -7;
        EXPECT_EQ(in.readCount(count, c.recordBytes), c.ok) << c.count << " of " << c.recordBytes;
        EXPECT_EQ(in.ranShort(), !c.ok);
        EXPECT_EQ(count, c.ok ? c.count : -7);
    }
}

TEST(ProjectFileStream, RemainingBytesOfAnOpenStream)
{
    std::string text(100000, 'x');
    text[0] = 'P';
    std::istringstream s(text);
    // Reading must start at the current position, not at the beginning, hence the ten bytes
    // missing from the expected size.
    s.ignore(10);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readRemainingBytes(s, bytes));
    EXPECT_EQ(bytes.size(), text.size() - 10);
}

TEST(ProjectFileSafeSave, ReplacesTheOldFileOnlyWhenComplete)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("p.dud");
    writeFile(path, "old project");
    ASSERT_TRUE(saveFileSafely(path, std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(filesIn(dir.path()), 1) << "no temporary file is left behind";
    // The replaced file's permissions carry over.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(saveFileSafely(path, std::vector<uint8_t>{'n', 'e', 'w', '2'}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readFile(path), "new2");

    // A save abandoned halfway (say an image without its picture) keeps the
    // old file and removes its temporary.
    {
        // Nothing completes this save, so destroying the writer at the end of the block is what
        // removes the temporary. The checks on the folder have to stay outside the braces.
        SafeFileWriter writer;
        ASSERT_TRUE(writer.open(path));
        EXPECT_EQ(writer.temporaryPath().compare(0, path.size(), path), 0) << "same folder as the target";
        ASSERT_TRUE(writer.write("half", 4));
        EXPECT_EQ(filesIn(dir.path()), 2);
    }
    EXPECT_EQ(readFile(path), "new2");
    EXPECT_EQ(filesIn(dir.path()), 1);
}

TEST(ProjectFileSafeSave, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("p.dud");
    writeFile(path, "old project");
    // Without write permission on the folder no temporary can be created in it, even though the
    // old file itself may be writable.
    chmod(dir.path().c_str(), 0555);
    const bool writable = access(dir.path().c_str(), W_OK) == 0; // root ignores the mode
    const bool saved = saveFileSafely(path, std::vector<uint8_t>(10, 'n'));
    // Restored before any check, so that the folder can be emptied again whatever the outcome.
    chmod(dir.path().c_str(), 0755);
    if (!writable) {
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(readFile(path), saved ? std::string(10, 'n') : "old project");
    // A missing folder is not created; the save just fails.
    EXPECT_FALSE(saveFileSafely(dir.file("missing/p.dud"), std::vector<uint8_t>(3, 'n')));
}

TEST(ProjectFileSafeSave, AWriteThatFailsHalfwayKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("p.dud");
    writeFile(path, "old project");
    // A file-size limit makes the write fail the way a full disk does.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. 4096 bytes
    // leave room for a start but not for the 100000 to be written.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = saveFileSafely(path, std::vector<uint8_t>(100000, 'n'));
    // The limit holds for the whole process and would hit later tests too, so it is lifted before
    // the checks.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path), "old project");
    EXPECT_EQ(filesIn(dir.path()), 1);
}

TEST(ProjectFileSafeSave, AProjectReachedThroughALinkIsSavedIntoTheFileItNames)
{
    testsupport::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    const std::string real = dir.file("real/p.dud");
    writeFile(real, "old project");
    // One link by a name relative to its folder, one by the whole path.
    const std::string relative = dir.file("relative.dud"), absolute = dir.file("absolute.dud");
    // A relative link is resolved from the folder it lies in, not from the working directory, so
    // the save must join the two to find the file.
    ASSERT_EQ(symlink("real/p.dud", relative.c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), absolute.c_str()), 0);

    for (const std::string& link : {relative, absolute}) {
        SCOPED_TRACE(link);
        const std::string text = "saved through " + link;
        ASSERT_TRUE(saveFileSafely(link, std::vector<uint8_t>(text.begin(), text.end())));
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and report a regular file even if
        // the link were intact.
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        EXPECT_EQ(readFile(real), text) << "the file the link names holds the save";
        EXPECT_EQ(filesIn(dir.file("real")), 1) << "no temporary is left beside it";
    }
    // The subfolder and the two links; a temporary placed beside a link would make it more.
    EXPECT_EQ(filesIn(dir.path()), 3);
}

TEST(ProjectFileSafeSave, ANameNearTheFolderLimitIsSavedUnderItsOwnName)
{
    testsupport::TempDir dir;
    // 251 bytes and 251 bytes of which the last characters take two each:
    // both fit the folder's limit of 255, but not with the temporary's
    // unique part added.
    std::string twoByte;
    for (int i = 0; i < 40; ++i)
        twoByte += "\xC3\xA4"; // ä
    // Both come to 251 bytes: 247 + 4, and 167 + 40 * 2 + 4.
    const std::vector<std::string> names = {std::string(247, 'a') + ".dud", std::string(167, 'b') + twoByte + ".dud"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        const std::string path = dir.file(name);
        writeFile(path, "old");
        ASSERT_TRUE(saveFileSafely(path, std::vector<uint8_t>{'n', 'e', 'w'}));
        EXPECT_EQ(readFile(path), "new");

        // The image writers keep the ending on the temporary: it is there,
        // and the stem gave way whole characters only.
        FileReplacement image(path, FileReplacement::Ending::extension);
        ASSERT_TRUE(image.ready());
        const std::string temporary = image.temporaryPath().substr(dir.path().size());
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ(temporary.substr(temporary.size() - 4), ".dud");
        const std::string stem = temporary.substr(0, temporary.find(".save"));
        EXPECT_EQ(name.compare(0, stem.size(), stem), 0);
        // In UTF-8 every byte of a character after its first has the form 10xxxxxx. If the first
        // byte cut off were such a byte, the stem would end in half a character.
        EXPECT_NE(static_cast<unsigned char>(name[stem.size()]) & 0xC0, 0x80u) << "not cut inside a character";
    }
    EXPECT_EQ(filesIn(dir.path()), 2) << "the abandoned temporaries are gone";
}
