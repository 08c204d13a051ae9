#include "docview/ProjectRecord.h"

#include "docview/PanoramaEditorHelper.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

using namespace kvl;

PanoramaProject* createProjectRecord(const std::wstring& name, int documentNumber)
{
    auto* project = new PanoramaProject(documentNumber);
    project->state.stage = 0;
    project->options.initConfig();
    project->metadata.resolution = 72.0;
    // Every window starts single-row; loading a project or choosing the
    // project type sets the kind later.
    auto* row = new singlerow::PanoramaSingleRow(project, panoSingleRow, name);
    row->layers = new LayerImages; // empty, spherical 2D, nothing selected
    project->document = row;
    project->editor = new PanoramaEditorHelper(project, row);
    return project;
}

void destroyProjectRecord(PanoramaProject* project)
{
    if (!project) return;
    // The controller's snapshot may hold a copy of the layers, which the
    // panorama's layer operations free: it goes while the panorama exists.
    delete project->editor;
    project->editor = nullptr;
    delete project;
}
