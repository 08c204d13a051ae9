// The PNG entry of basicfmt on libpng: reading every PNG colour type at 8 or
// 16 bits (palette, grey and low bit depths expanded, transparency kept as
// alpha) with iCCP, pHYs, eXIf and the XMP text chunk; writing 8- or 16-bit
// RGB(A) with the same metadata, and the 1-bit mask save (a set bit white).
// libpng errors return through setjmp into a false answer.
#pragma once

#include "imageio/FormatRecord.h"

namespace kvl::io {

bool readPng(_FormatRecord* r);
bool readPngXmp(_FormatRecord* r);
bool writePng(_FormatRecord* r);
bool writePngBinary(_FormatRecord* r);

} // namespace kvl::io
