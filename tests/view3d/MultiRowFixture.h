// The two-row moon360 arrangement the 3D view tests paint: the ten photos of
// tests/data/moon360, scaled down, as one row at yaw 36 k, pitch 0, and
// copies as a second row at pitch 40, yaw 18 + 36 k; a matching result with
// known pair and set residuals; the window's scroll bars kept by the test.
#pragma once

#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaProject.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace view3dtest {

// The window's scroll bars: positions and extents the test sets; the views
// read them and set positions through command 0.
struct ScrollBars {
    int position[2] = {0, 0}; // vertical, horizontal
    int extent[2] = {0, 0};
};
inline ScrollBars bars;
inline int scrollBars(void*, int horizontal, int command, int value)
{
    const int k = horizontal ? 1 : 0;
    if (command == 0) bars.position[k] = value;
    if (command == 1) return bars.position[k];
    if (command == 3) return bars.extent[k];
    return 0;
}

// Work pictures are this wide (the photos are 800 x 600, focal 768.4).
constexpr int kWorkWidth = 160;
constexpr int kWorkHeight = 120;
constexpr double kPhotoFov = 55.0;
constexpr int kPhotos = 10;

inline kvl::PanoImage* picture(const QImage& photo)
{
    const QImage q = photo.scaled(kWorkWidth, kWorkHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB888);
    auto* p = new kvl::PanoImage(q.width(), q.height(), kvl::pxBGRA8);
    for (int y = 0; y < q.height(); ++y) {
        const uchar* in = q.constScanLine(y);
        uint8_t* out = p->line(y);
        for (int x = 0; x < q.width(); ++x) {
            out[4 * x + 0] = in[3 * x + 2];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x + 0];
            out[4 * x + 3] = 0; // opaque
        }
    }
    return p;
}

inline const std::vector<QImage>& photos()
{
    static const std::vector<QImage> all = [] {
        std::vector<QImage> out;
        for (int k = 1; k <= kPhotos; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "img%02d.jpg", k);
            out.emplace_back(QString::fromStdString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
        }
        return out;
    }();
    return all;
}

// A multi-row project with its editor and view state.
struct MultiRow {
    kvl::PanoramaProject project;
    kvl::PanoramaMultiRow* document = nullptr;
    kvl::DisplayProps view;

    MultiRow()
    {
        kvl::resetPanoInterface();
        kvl::panoInterface.scrollBars = scrollBars;
        bars = ScrollBars{};
        kvl::EditorColors::useArea(1);
        project.state.stage = 1;
        document = new kvl::PanoramaMultiRow(&project, L"Zwei Reihen");
        project.document = document;
        project.editor = new kvl::PanoramaEditorHelper(&project, nullptr);
        project.editor->selectedIndex = -1;
        view.project = &project;
        view.panorama = document;
        view.showGrid = false;
    }
    ~MultiRow()
    {
        delete project.editor;
        project.editor = nullptr;
        delete project.document;
        project.document = nullptr;
        kvl::resetPanoInterface();
    }

    // Appends an image at the pose with a copy of photo k's picture.
    kvl::InputImage* add(int k, double yaw, double pitch)
    {
        auto* image = new kvl::InputImage;
        image->workImage = picture(photos()[size_t(k % kPhotos)]);
        image->projection.yaw = yaw;
        image->projection.pitch = pitch;
        image->projection.fov = kPhotoFov;
        document->images.push_back(image);
        return image;
    }

    // The two rows, all in the panorama list.
    void twoRows()
    {
        for (int k = 0; k < kPhotos; ++k) add(k, 36.0 * k, 0.0);
        for (int k = 0; k < kPhotos; ++k) add(k, 18.0 + 36.0 * k, 40.0);
        document->panoramaList.assign(document->images.begin(), document->images.end());
    }

    // A matched pair of images i and j with residual e, and the largest set
    // over every pair added, with residual setError.
    void addPair(int i, int j, double e)
    {
        auto* pair = new kvl::ZTMatching::MatchingImgPair(document->images, i, j, {kWorkWidth, kWorkHeight},
                                                          {kWorkWidth, kWorkHeight}, 150, 150, 0, nullptr, nullptr);
        pair->rmsError = e;
        document->match.pairs.push_back(pair);
    }
    void makeSet(double setError)
    {
        for (auto* s : document->match.sets) delete s;
        document->match.sets.clear();
        auto* set = new kvl::ZTMatching::PairSet;
        set->pairs = document->match.pairs;
        set->count = int(set->pairs.size());
        set->rmsError = setError;
        document->match.sets.push_back(set);
    }
};

} // namespace view3dtest
