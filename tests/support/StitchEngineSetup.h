// What a test does before the stitch engine runs on photos of the sample row:
// the engine streams into the test's own temporary folder, its error boxes
// answer themselves, the format modules are found in the build tree, and the
// camera is the sample row's (40 mm on a 36 x 24 mm film), which its photos do
// not carry in their EXIF.
#pragma once

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "core/PanoImage.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <string>
#include <vector>

namespace testsupport {

// Returns false when the format modules cannot be loaded; check it with
// ASSERT_TRUE so a broken build tree stops the test at once.
inline bool useStitchEngine(const std::wstring& tempFolder, ImageFormats& formats)
{
    static std::wstring folder;
    folder = tempFolder;
    kvl::panoInterface.panoTempPath = [] { return folder.c_str(); };
    kvl::panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kvl::kAnswerOk; };
    kvl::globalConfig.defaultFocalLength = 40.0;
    kvl::globalConfig.defaultFilmWidth = 36.0;
    kvl::globalConfig.defaultFilmHeight = 24.0;
    return formats.setup(kvl::Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok();
}

// The first `count` photos of the sample row, img01.jpg onwards.
inline std::vector<std::wstring> moonRowPhotos(int count)
{
    std::vector<std::wstring> paths;
    for (int i = 1; i <= count; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        paths.push_back(kvl::Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img" + number +
                                           ".jpg"));
    }
    return paths;
}

// A digest of an image's pixels, to tell whether an edit changed them.
inline QByteArray pixelsOf(const kvl::PanoImage* image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < image->height; ++y)
        hash.addData(reinterpret_cast<const char*>(image->rows[y]), image->width * image->bytesPerPixel);
    return hash.result();
}

} // namespace testsupport
