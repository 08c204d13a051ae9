// What the edit-mode snapshot needs of a document's overlay layer list
// (kvl::LayerImages): a new, independent copy of a list and deleting one. The
// layer code implements it with the list's copy construction (pictures
// copied, selection cleared) and its destructor; tests use a stand-in. GUI
// thread only; out of memory while copying throws.
#pragma once

namespace kvl {

class LayerImages;

class LayerImagesAccess {
public:
    virtual ~LayerImagesAccess() = default;

    // A new list that owns copies of source's layers.
    virtual LayerImages* copyLayers(const LayerImages* source) = 0;
    // Deletes a list made by copyLayers or owned by a document; null is ignored.
    virtual void deleteLayers(LayerImages* list) = 0;
};

} // namespace kvl
