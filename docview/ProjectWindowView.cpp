/*
 * Takes a snapshot of a document's counts and flags; a missing state, result or hotspot list reads
 * as zero or false.
 */
#include "docview/ProjectWindowView.h"

#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

ProjectControlState documentControlState(kvl::PanoramaBase& document)
{
    ProjectControlState s;
    s.document = true;
    s.stage = document.state ? document.state->stage : 0;
    s.images = int(document.images.size());
    for (const kvl::InputImage* image : document.images)
        if (image && image->selected) ++s.selected;
    // Tests for an empty list first, because front() and back() need an element; a null entry
    // counts as not selected.
    s.firstSelected = !document.images.empty() && document.images.front() && document.images.front()->selected;
    s.lastSelected = !document.images.empty() && document.images.back() && document.images.back()->selected;
    s.kind = document.type;
    s.imported = document.importedPano();
    s.result = document.result != nullptr;
    s.hotspots = document.hotspots ? int(document.hotspots->list.size()) : 0;
    return s;
}
