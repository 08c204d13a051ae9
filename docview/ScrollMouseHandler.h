// kvl::ScrollMouseHandler: the tool of the scroll mode (edit mode 0): a drag
// with any button moves the view so that the pressed point stays under the
// mouse, and the status line tells the pan and tilt angle under the mouse.
// Created by the document window; GUI thread only; nothing fails.
#pragma once

#include "docview/BaseMouseHandler.h"

namespace kvl {

class ScrollMouseHandler : public BaseMouseHandler {
public:
    // The status text for panorama point (x, y): empty for a document,
    // dashes off the panorama, else pan and tilt in degrees.
    QString statusAt(int x, int y) const;

protected:
    void press(int x, int y, _trect& dirty, int flags, int button) override;
    void move(int x, int y, _trect& dirty, int flags) override;
    void release(int x, int y, _trect& dirty, int flags, int button) override;

private:
    // Focal length of the preview in panorama pixels.
    double focalPixels(double sectionWidth) const;
};

} // namespace kvl
