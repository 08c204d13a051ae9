// The check of the temporary folder's free space before the first stitch of
// a document: an estimate of what stitching and rendering the project keep in
// temporary files, compared with the folder's free space, and the question
// whether to choose another temporary folder when it may not suffice.
// GUI thread only. A free-space query that cannot answer (-1) passes.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace kvl {
class PanoramaProject;
}

using FreeSpaceQuery = int64_t (*)(const std::wstring& folder);

// Megabytes the project's stitch and render are estimated to need in the
// temporary folder; 0 without a panorama.
int64_t tempSpaceNeededMB(kvl::PanoramaProject* project);
// true: go on without asking (enough space, no panorama, unknown free space
// or the answer No); false: the user answered Yes and wants another folder.
bool checkTempSpace(QWidget* parent, kvl::PanoramaProject* project, FreeSpaceQuery freeSpace);
