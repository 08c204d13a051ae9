// How the command line reaches the main window's project windows: a project
// file opened in a window of its own, a new empty window for images, and the
// view of a window after its images loaded. The main window owns one.
// GUI thread only.
#pragma once

#include "app/CmdLineProcessor.h"

class ZentrelQT;

class MainWindowOpener : public ProjectWindowOpener {
public:
    explicit MainWindowOpener(ZentrelQT& main) : main_(main) {}

    kvl::PanoramaProject* openProject(const std::wstring& path, std::wstring& why) override;
    kvl::PanoramaProject* newProject() override;
    void showLoadedImages() override;

private:
    ZentrelQT& main_;
};
