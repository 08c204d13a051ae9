// The built libquillet.so.1 as the application meets it: loaded at run time,
// its entry point and run state exported, every command driven through the
// record.
#include "RecordFixture.h"
#include "webexport/SettingsBlob.h"
#include "webexport/ViewerProperties.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

// The library as the build lays it out beside the program.
const char* const libraryPath = ZENTREL_BINARY_PATH("/bin/libquillet.so.1");

using ExportApplet = int (*)(unsigned, kvl::_PAQTVRRecord*, void*);

class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        handle = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<ExportApplet>(dlsym(handle, "export_applet"));
        ASSERT_NE(entry, nullptr);
    }
    int64_t call(unsigned command, int64_t slot = -7)
    {
        int64_t io = slot;
        EXPECT_EQ(entry(command, &fixture.record, &io), 0);
        return io;
    }
    std::vector<uint8_t> takeConfigBlob()
    {
        uint8_t* blob = reinterpret_cast<uint8_t*>(call(kvl::kExportGetConfig));
        int32_t length = 0;
        std::memcpy(&length, blob, 4);
        std::vector<uint8_t> copy(blob, blob + length);
        call(kvl::kExportFreeConfig);
        return copy;
    }

    static void* handle;
    static ExportApplet entry;
    RecordFixture fixture;
};

void* Library::handle = nullptr;
ExportApplet Library::entry = nullptr;

TEST_F(Library, ExportsItsEntryPointAndRunStateOnly)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromUtf8(libraryPath)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0);
    QStringList symbols;
    for (const QString& line : QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        QStringList parts = line.simplified().split(' ');
        // Only code and data count; the linker's own markers carry no type of ours.
        if (parts.size() == 3 && QStringLiteral("TtDdBbRr").contains(parts[1])) symbols << parts[2];
    }
    symbols.sort();
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("export_applet"), QStringLiteral("parcd"),
                                    QStringLiteral("viewerProps")}));
}

// The exported run state is the one the entry point keeps: parcd is the
// record of the latest call, viewerProps the run its dialog step chose.
TEST_F(Library, RunStateIsTheEntryPointsOwn)
{
    auto** record = static_cast<kvl::_PAQTVRRecord**>(dlsym(handle, "parcd"));
    auto* props = static_cast<kvl::ViewerProperties*>(dlsym(handle, "viewerProps"));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(props, nullptr);
    call(1000);
    EXPECT_EQ(*record, &fixture.record);
    fixture.record.noDialog = 1;
    fixture.setInitialPath(L"/exports/berg.html");
    call(kvl::kExportShowDialog);
    EXPECT_TRUE(props->accepted);
    EXPECT_EQ(props->pagePath, L"/exports/berg.html");
    EXPECT_EQ(props->pageFolder, L"/exports/");
    EXPECT_EQ(props->baseName, L"berg");
    // The write step ends the run (here at once: no viewer script).
    EXPECT_EQ(call(kvl::kExportSave), kvl::kExportViewerMissing);
    EXPECT_FALSE(props->accepted);
}

TEST_F(Library, UnknownCommandsWriteZeroAndRestoreCommandsAcceptANullSlot)
{
    EXPECT_EQ(call(8), 0);
    EXPECT_EQ(call(1000), 0);
    EXPECT_EQ(entry(kvl::kExportSetConfig, &fixture.record, nullptr), 0);
    EXPECT_EQ(entry(kvl::kExportSetFov, &fixture.record, nullptr), 0);
}

TEST_F(Library, BlobsRoundTripThroughTheEntryPoint)
{
    call(kvl::kExportSetConfig, 0); // a null blob: the defaults
    std::vector<uint8_t> defaults = takeConfigBlob();
    ASSERT_EQ(defaults.size(), 281u);
    defaults[kvl::kSettingsBlobExtensionOffset] = 0; // ".json"
    int64_t address = int64_t(reinterpret_cast<intptr_t>(defaults.data()));
    call(kvl::kExportSetConfig, address);
    EXPECT_EQ(takeConfigBlob(), defaults);

    uint8_t fov[48] = {};
    int32_t length = 48;
    std::memcpy(fov, &length, 4);
    double values[5] = {70.0, 120.0, 10.0, 33.0, -4.0};
    std::memcpy(fov + 8, values, sizeof(values));
    call(kvl::kExportSetFov, int64_t(reinterpret_cast<intptr_t>(fov)));
    uint8_t* out = reinterpret_cast<uint8_t*>(call(kvl::kExportGetFov));
    EXPECT_EQ(std::memcmp(out, fov, 48), 0);
    call(kvl::kExportFreeFov);
}

TEST_F(Library, WriteWithoutAcceptedDialogDoesNothingAndMissingViewerEndsTheRun)
{
    EXPECT_EQ(call(kvl::kExportSave), 0);

    fixture.record.noDialog = 1;
    fixture.setProgramFolder(L"/nonexistent-program-folder/");
    fixture.setInitialPath(L"/nonexistent-target/pano.html");
    EXPECT_EQ(call(kvl::kExportShowDialog), 0);
    EXPECT_EQ(fixture.initialPath[0], L'\0');
    EXPECT_EQ(std::wstring(fixture.pagePath), L"/nonexistent-target/pano.html");
    EXPECT_EQ(call(kvl::kExportSave), 5); // all 64 bits of the slot
    EXPECT_EQ(call(kvl::kExportSave), 0); // the run is over
}

} // namespace
