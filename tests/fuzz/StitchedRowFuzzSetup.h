// The set-up the stitched-row fuzz targets share: a private temporary
// folder for the photos and one for the engine's checkpoints and stream
// images, quarter-size copies of three neighbours of the sample row (a
// stitch of them takes milliseconds), the engine started with host answers
// that never wait, the settings of a fresh installation and the built
// format modules. Everything dies with the fuzzing process, so failures to
// set up abort; the two folders go when it exits (a forking fuzzer starts
// hundreds of such processes).
#pragma once

#include "../support/FreshSettings.h"
#include "FuzzScratch.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ImageFormats.h"
#include "singlerow/EngineStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzrow {

using namespace kvl;

inline std::string photoFolder, tempFolder;
inline std::wstring tempFolderW;
inline ImageFormats* formats = nullptr;

inline const wchar_t* tempPath() { return tempFolderW.c_str(); }
inline int answerOk(const wchar_t*, const wchar_t*) { return kAnswerOk; }
inline int answerYes(const wchar_t*, const wchar_t*) { return kAnswerYes; }

inline bool makeFolder(std::string& path, const char* name)
{
    path = fuzzscratch::root() + "/" + name + "XXXXXX";
    if (!mkdtemp(path.data()))
        return false;
    path += "/";
    return true;
}

inline void removeFolders()
{
    for (const std::string* folder : {&photoFolder, &tempFolder})
        if (!folder->empty())
            QDir(QString::fromStdString(*folder)).removeRecursively();
}

// Makes the folders and the photos and starts the engine; returns the
// photos' paths.
inline std::vector<std::wstring> startStitchEngine(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    if (!makeFolder(photoFolder, "zentrel-fuzz-photos-") || !makeFolder(tempFolder, "zentrel-fuzz-temp-"))
        std::abort();
    std::atexit(removeFolders);
    tempFolderW = Utf8ToWString(tempFolder);
    std::vector<std::wstring> photos;
    for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"}) {
        const QImage full(QStringLiteral(ZENTREL_SOURCE_DIR "/tests/data/moon360/") + name);
        const std::string path = photoFolder + name;
        if (full.isNull() || !full.scaled(full.width() / 4, full.height() / 4).save(QString::fromStdString(path)))
            std::abort();
        photos.push_back(Utf8ToWString(path));
    }
    tPanoInterface host{};
    host.panoTempPath = tempPath;
    host.messageBoxError = answerOk;
    host.progMsgBoxError = answerOk;
    host.messageBoxQuestion = answerYes;
    startEngine(&host);
    testsupport::freshStitchSettings();
    ThreadPool::pool.start(1);
    ZTRenderer::DiskStreamImgManager::initialize(tempFolderW);
    static FormatFilterList openList, saveList;
    formats = new ImageFormats(&openList, &saveList);
    const std::string modules = QCoreApplication::applicationDirPath().toStdString() + "/io/";
    if (!formats->setup(Utf8ToWString(modules)).ok())
        std::abort();
    return photos;
}

} // namespace fuzzrow
