// The engine started for a test that stitches with the real driver: its
// temporary files and streamed images in the test's folder, every message
// box answered at once (OK, or Yes to a question), the stitch settings as on
// a fresh installation.
#pragma once

#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/EngineStart.h"
#include "support/FreshSettings.h"

#include <cstring>
#include <sstream>
#include <string>

namespace testsupport {

// With the pool's workers started and the format modules of the build tree
// loaded (false when they cannot be: check it with ASSERT_TRUE);
// stopAnsweringEngine undoes it all.
inline bool startAnsweringEngine(const std::wstring& tempFolder, int workers = 3)
{
    kvl::ThreadPool::pool.start(workers);
    static std::wstring folder;
    folder = tempFolder;
    kvl::tPanoInterface host{};
    host.panoTempPath = [] { return folder.c_str(); };
    host.messageBoxError = [](const wchar_t*, const wchar_t*) { return int(kvl::kAnswerOk); };
    host.progMsgBoxError = host.messageBoxError;
    host.messageBoxQuestion = [](const wchar_t*, const wchar_t*) { return int(kvl::kAnswerYes); };
    kvl::startEngine(&host);
    freshStitchSettings();
    kvl::ZTRenderer::DiskStreamImgManager::initialize(folder);
    static FormatFilterList openList, saveList;
    static ImageFormats formats{&openList, &saveList};
    return formats.setup(kvl::Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok();
}

// Opens a project file's bytes into a new single-row document of the
// project, as the program opens a file; the loader's result, or -1 when the
// bytes do not hold a header.
inline int openProjectBytes(const char* bytes, size_t size, kvl::PanoramaProject& project, int& level)
{
    kvl::pano_header header;
    if (size < sizeof header) return -1;
    std::memcpy(&header, bytes, sizeof header);
    auto* in = new std::istringstream(std::string(bytes + sizeof header, size - sizeof header));
    auto* doc = new kvl::singlerow::PanoramaSingleRow(&project, kvl::panoSingleRow, L"Reihe");
    project.document = doc;
    kvl::fillDocumentHooks(*doc);
    wchar_t missing[1024] = {};
    level = -1;
    return kvl::ProjectFile::loadSingleRow(in, header, &project, &level, missing, nullptr);
}

inline void stopAnsweringEngine()
{
    Formats = nullptr;
    kvl::ZTRenderer::DiskStreamImgManager::shutdown();
    kvl::ThreadPool::pool.stop();
    kvl::resetPanoInterface();
}

} // namespace testsupport
