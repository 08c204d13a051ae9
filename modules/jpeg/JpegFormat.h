// The JPEG entry of basicfmt on libjpeg-turbo: reading grey, RGB and CMYK
// files with their ICC profile (APP2), EXIF and XMP (APP1) and JFIF density;
// writing 8-bit files at the chosen quality with the same metadata; and the
// in-memory compression of 8-bit BGRA buffers whose bytes stay the module's
// until the program releases them. libjpeg errors return through setjmp.
#pragma once

#include "imageio/FormatRecord.h"

namespace kvl::io {

bool readJpeg(_FormatRecord* r);
bool readJpegXmp(_FormatRecord* r);
bool writeJpeg(_FormatRecord* r, int quality);
// Command 16: memData/memWidth/memHeight in; memData/memWidth out.
bool compressJpeg(_FormatRecord* r, int quality);
// Command 19: releases bytes handed out by compressJpeg.
void releaseJpeg(_FormatRecord* r);

} // namespace kvl::io
