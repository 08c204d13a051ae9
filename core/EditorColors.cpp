/*
 * Holds one process-wide set of editor colours and replaces it as a whole. The initial values
 * equal the middle row of the table in useArea, so views that paint before the first call already
 * get a complete, matching set. useArea copies a row field by field without a lock, so it must not
 * run while another thread reads the colours.
 */
#include "core/EditorColors.h"

namespace kvl {

// The dark grey area until the main window applies the saved one.
int32_t EditorColors::current_profile = 1;
int32_t EditorColors::editor_background = 0x444444;
int32_t EditorColors::img_selected_inv = 0x2266ff;
int32_t EditorColors::drag_line = 0x1854ff;
int32_t EditorColors::img_hover = 0x1854ff;
// With alpha 0xa0 the top bit is set, so the value needs the cast and is negative as an int32_t.
int32_t EditorColors::grid = int32_t(0xa0707070u);
int32_t EditorColors::grid_active = int32_t(0xa0d83333u);
int32_t EditorColors::thumb_text_color = 0xb8b8b8;
bool EditorColors::img_selected = true;
bool EditorColors::img_selected_pale = true;
bool EditorColors::img_selected_inv_pale = true;

void EditorColors::useArea(int area)
{
    struct Area {
        int32_t background, selectedInv, dragLine, hover;
        uint32_t grid, gridActive;
        int32_t thumbText;
    };
    static const Area areas[3] = {
        {0xffffff, 0x0000ff, 0x0000ff, 0x0000ff, 0xa0404040u, 0xa0ff0000u, 0x080808},
        {0x444444, 0x2266ff, 0x1854ff, 0x1854ff, 0xa0707070u, 0xa0d83333u, 0xb8b8b8},
        {0x000000, 0x2266ff, 0x1133ff, 0x1133ff, 0xa0707070u, 0xa0d83333u, 0xb8b8b8},
    };
    // Keeps the index inside the table; -1 and 3 both select row 0, and current_profile then
    // records 0.
    if (area < 0 || area > 2) area = 0;
    const Area& a = areas[area];
    current_profile = area;
    editor_background = a.background;
    img_selected_inv = a.selectedInv;
    drag_line = a.dragLine;
    img_hover = a.hover;
    grid = int32_t(a.grid);
    grid_active = int32_t(a.gridActive);
    thumb_text_color = a.thumbText;
    img_selected = img_selected_pale = img_selected_inv_pale = true;
}

} // namespace kvl
