// Where a file path that a project file stores points: the project's loader
// (hotspot pictures) and the web export (logo, sound, hotspot pictures) read
// a stored path the same way, against the folder of the project file, never
// against the process's current folder. The export also asks whether the
// file lies inside that folder, with links followed, before it publishes
// it. Pure functions on paths and the file system; any thread.
#pragma once

#include <string>

namespace kvl {

// The stored path with "\" read as "/", made absolute against the project's
// folder when it is relative, and cleaned ("a/./b/../c" is "a/c"). Empty
// for an empty path, and for a relative one when there is no folder.
std::wstring storedFileLocation(const std::wstring& stored, const std::wstring& projectFolder);

// The file's canonical path (every link followed) when it is an existing
// plain file inside the project's folder or below it; empty otherwise, and
// always empty without a folder.
std::wstring storedFileInsideProject(const std::wstring& stored, const std::wstring& projectFolder);

} // namespace kvl
