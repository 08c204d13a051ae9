// The project record of a document window: a new single-row project at
// stage 0 without photos (its panorama with colour management, an empty
// layer list and hotspot list, and its edit-mode controller), and its
// destruction. The document window builds it in its constructor and frees it
// in its destructor. GUI thread only; nothing fails short of memory.
#pragma once

#include <string>

namespace kvl {
class PanoramaProject;
}

// documentNumber: the main window's count of documents created so far.
kvl::PanoramaProject* createProjectRecord(const std::wstring& name, int documentNumber);
void destroyProjectRecord(kvl::PanoramaProject* project);
