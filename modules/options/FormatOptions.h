// The save options of basicfmt (JPEG quality, TIFF compression) and their
// two small modal dialogs, shown by command 0 over the program's window.
// The values live in the module for the process and are kept in
// "basicfmt.ini" in the program's per-user folder when one is given.
// Dialogs run on the GUI thread; the values are read by saves on that
// thread too.
#pragma once

#include "imageio/FormatRecord.h"

namespace kvl::io {

// Quality range and default of JPEG saves.
constexpr int kJpegDefaultQuality = 90;

int jpegQuality();
int tiffCompression();
void setJpegQuality(int quality);
void setTiffCompression(int compression);

// Command 12: reads the kept values from the block's per-user folder.
void loadFormatOptions(_FormatRecord* r);
// Command 0: the dialogs; true when confirmed (the values then changed and
// were kept).
bool showJpegOptions(_FormatRecord* r);
bool showTiffOptions(_FormatRecord* r);

} // namespace kvl::io
