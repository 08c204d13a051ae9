// kvl::EditorColors: the process-wide colours of the editor views (the
// working-area background, selection, drag-line, hover and grid colours and
// the selection flags), read by the 2D view, its thumbnails and the tile
// previews. Values are 0xRRGGBB, the grid colours 0xAARRGGBB. Set on the GUI
// thread by the main window's working-area choice (useArea) before the views
// paint; read from any thread afterwards. Nothing fails.
#pragma once

#include <cstdint>

namespace kvl {

struct EditorColors {
    static int32_t current_profile;
    static int32_t editor_background;
    static int32_t img_selected_inv;
    static int32_t drag_line;
    static int32_t img_hover;
    static int32_t grid;
    static int32_t grid_active;
    static int32_t thumb_text_color;
    static bool img_selected;
    static bool img_selected_pale;
    static bool img_selected_inv_pale;

    // Sets every colour for working area 0 (white), 1 (dark grey) or 2
    // (black); other values count as 0.
    static void useArea(int area);
};

} // namespace kvl
