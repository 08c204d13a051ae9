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
#include "singlerow/EngineStart.h"
#include "support/FreshSettings.h"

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

inline void stopAnsweringEngine()
{
    Formats = nullptr;
    kvl::ZTRenderer::DiskStreamImgManager::shutdown();
    kvl::ThreadPool::pool.stop();
    kvl::resetPanoInterface();
}

} // namespace testsupport
