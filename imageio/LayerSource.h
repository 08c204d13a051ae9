// What the layered exports need of a rendered document: its render-to-files
// stage, which renders one input image at a time as a panorama-sized layer,
// and the panorama it keeps in memory. The single-row stitcher implements it;
// the layer enumerators and the export operations of ExportLayers.h drive it.
// GUI thread only. The stage reports nothing; a missing in-memory panorama is
// answered with null lines.
#pragma once

#include <cstdint>

namespace kvl {

// One rendered layer as the render stage describes it.
struct _SimpleImage {
    int32_t width;
    int32_t height;
    int32_t pixelType;
    void* lineContext;
    uint8_t* (*getLine)(void* context, int32_t y);
    void (*unlockLine)(void* context, int32_t y);
};

class LayerRenderSource {
public:
    virtual ~LayerRenderSource() = default;

    // Starts the stage: the panorama size into width and height (each may be
    // null), layers of 16-bit lines (4096) when sixteenBit, else 8-bit (4);
    // with invertAlpha the lines carry plain alpha (the maximum is opaque).
    // The description, when given, receives the stage's layer image.
    virtual void InitRenderToFiles(_SimpleImage* description, int32_t* width, int32_t* height, bool sixteenBit,
                                   bool invertAlpha) = 0;
    // Renders input image k as one layer; the description (when given)
    // describes that layer afterwards.
    virtual void RenderToFile(int32_t k, _SimpleImage* description) = 0;
    // Ends the stage; called exactly once per started stage.
    virtual void ExitRenderToFiles() = 0;

    // Number of input images, one layer each.
    virtual int32_t inputImageCount() const = 0;
    // Pixel type of the first input image's picture, 0 without images.
    virtual int32_t firstImagePixelType() const = 0;
    // The finished panorama held in memory: false when the document rendered
    // to disk only (or not at all); then stitchedLine answers null.
    virtual bool hasInMemoryResult() const = 0;
    // Row y of the in-memory panorama, null outside it or without one.
    virtual uint8_t* stitchedLine(int32_t y) = 0;
    // Pixel type of those rows; it may differ from the layers' type (a
    // 16-bit project rendered to an 8-bit result).
    virtual int32_t stitchedPixelType() const = 0;
    // The working colour profile: its bytes (null without one) and length.
    virtual const uint8_t* workingProfile(int32_t* length) const = 0;
};

} // namespace kvl
