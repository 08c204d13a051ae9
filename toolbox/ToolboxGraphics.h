// ToolboxGraphics: the tool-box page of inserted graphics. Picture files such
// as logos are laid over the panorama as layers: flat ones placed by centre,
// width and turn, projected ones by the direction and field of view of their
// picture. The page loads a picture as a new layer (remembering the four
// files used last), deletes the current layer, edits its placement, switches
// it between flat and projected and puts a projected one into the zenith or
// the nadir. The graphics mouse tool edits the same values in the view.
// GUI thread only; without an active window or a current layer the
// operations do nothing; a picture that cannot be read gives no layer (the
// loader shows its message).
#pragma once

#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxGraphics.h"

#include <string>

class QMenu;

namespace kvl {
struct _LayerImage;
class PanoramaBase;
}

class ToolboxGraphics : public ToolboxBase {
    Q_OBJECT
public:
    // The file dialog fills a buffer of this many characters; longer paths
    // are refused.
    static constexpr int kPathBuffer = 1024;
    // The vertical field of view a projected picture may span, degrees.
    static constexpr double kMinVerticalFov = 0.1, kMaxVerticalFov = 165.0;

    explicit ToolboxGraphics(ToolboxDialog* owner);
    ~ToolboxGraphics() override;

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;

    // Loads a picture as a new flat layer in the middle of the visible part
    // of the panorama; an empty path asks for the file.
    void addLayerFile(std::wstring path);
    // Makes the current layer projected, looking straight up or down.
    void moveToZenithNadir(bool zenith);

    Ui::insertGraphicsWidget ui;
    QMenu* lastUsedMenu = nullptr;

public slots:
    void nadirButtonClicked() { moveToZenithNadir(false); }
    void zenithButtonClicked() { moveToZenithNadir(true); }
    void addLayerButtonClicked() { addLayerFile(std::wstring()); }
    void delLayerButtonClicked();
    void graphicsProjBoxIndexChanged(int index);
    void graphicsTypeBoxIndexChanged(int index);
    void graphicsYawEditValueChanged(double value);
    void graphicsPitchEditValueChanged(double value);
    void graphicsRollEditValueChanged(double value);
    void graphicsSizeEditValueChanged(double value);
    void lastUsedMenu_aboutToShow();
    void lastUsedClicked();

private:
    // The current layer of the active window; null when the index names
    // none.
    kvl::_LayerImage* currentLayer() const;
    // The renderer told and the canvas repainted.
    void redraw();
    // Writes one of the three placement boxes into the current layer.
    void placeFromBox(int which, double value);
    // Puts a loaded (or failed) file into the last-used list.
    static void rememberFile(const std::wstring& path, bool loaded);

    QWidget* page = nullptr;
    bool updating = false;
};
