// Deleting a file named by a wide-string path, shared by the image objects,
// the camera database and the web export. Safe on any thread; reports
// failure through its result.
#pragma once

namespace kvl {

// True when the file was removed; false when it is missing or could not be
// deleted.
bool tDeleteFileW(const wchar_t* path);

} // namespace kvl
