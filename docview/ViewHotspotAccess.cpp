/*
 * Lets the project model's hotspot code question a flat view through the HotspotViewAccess
 * interface: two answers come from the DisplayProps passed in, the hit test goes on to Renderer2D.
 * Each call brings its own view, so one object serves them all.
 */
#include "docview/ViewHotspotAccess.h"

#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/Renderer2D.h"

namespace kvl {

namespace {

class FlatViewHotspotAccess final : public HotspotViewAccess {
public:
    int zoomLevel(const DisplayProps* view) override { return view ? view->zoom : 0; }
    void* window(const DisplayProps* view) override { return view && view->window ? view->window->hostHandle() : nullptr; }
    // The interface's unnamed bool has no counterpart in Renderer2D::getImageAt and is dropped.
    int getImageAt(std::vector<InputImage*>& list, int inputSize, tTransformType type, const DisplayProps* view,
                   int viewX, int viewY, double* u, double* v, double* u2, double* v2, int viewWidth, int viewHeight,
                   bool preferSelected, bool, _tFOVSection* section) override
    {
        return Renderer2D::getImageAt(list, inputSize, type, view, viewX, viewY, u, v, u2, v2, viewWidth, viewHeight,
                                      preferSelected, section);
    }
};

} // namespace

HotspotViewAccess* flatViewHotspotAccess()
{
    static FlatViewHotspotAccess access;
    return &access;
}

} // namespace kvl
