// The JPEG side of the temporary-file reader (BmpIO::readJPG): the hooks it
// gives the JPEG library. The APP2 handler appends the ICC chunks of the file
// to the profile of callback_img, which only the reader sets, under
// Multithreading::cs, while it reads a file header. The error exit jumps back
// into the reader, which then fails; the library never ends the process.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace kvl {

class BaseImage;

// The image whose profile the APP2 handler fills; guarded by Multithreading::cs.
extern BaseImage* callback_img;

// Largest profile the handler collects: a profile has at most 255 chunks
// (the sequence number is one byte) of at most 65,519 bytes each.
constexpr int kMaxIccProfileBytes = 255 * 65519;

// More scans than any encoder writes; a file with more is built to keep the
// decoder busy for ever.
constexpr int kMaxJpegScans = 500;

// APP2 marker handler: one segment; ICC chunks are appended in file order,
// every other segment is skipped whole.
boolean ReadICCCallback(j_decompress_ptr cinfo);

// Error exit: jumps back to the reader that owns the error manager.
void my_error_exit(j_common_ptr cinfo);

} // namespace kvl
