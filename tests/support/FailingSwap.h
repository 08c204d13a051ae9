// Stages swap-file failures for the passes that write stream images: while
// an object lives, swap files go to a folder that does not exist and one
// block may stay in memory, so every eviction of written lines fails. The
// manager's folder and budget are put back afterwards. Create it before the
// stream images of the test and destroy those images before it.
#pragma once

#include "core/DiskStreamImgManager.h"

#include <string>

namespace testsupport {

class FailingSwap {
public:
    explicit FailingSwap(const std::wstring& missingFolder)
        : previous_(kvl::ZTRenderer::DiskStreamImgManager::tempfilepath)
    {
        using kvl::ZTRenderer::DiskStreamImgManager;
        DiskStreamImgManager::shutdown();
        DiskStreamImgManager::initialize(missingFolder);
        DiskStreamImgManager::limitBudget(1);
    }
    ~FailingSwap()
    {
        using kvl::ZTRenderer::DiskStreamImgManager;
        DiskStreamImgManager::limitBudget(0);
        DiskStreamImgManager::shutdown();
        DiskStreamImgManager::initialize(previous_);
    }
    FailingSwap(const FailingSwap&) = delete;
    FailingSwap& operator=(const FailingSwap&) = delete;

private:
    std::wstring previous_;
};

} // namespace testsupport
