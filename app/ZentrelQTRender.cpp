// The render command of the main window: the finishing step (edit mode 5)
// with the tool box's render panel, and the notice that a panorama is too
// large for some file formats.
#include "widgets/NotificationBox.h"
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "dialogs/Progress.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"

#include <QApplication>

void ZentrelQT::on_actionRender_triggered()
{
    if (QApplication::activeModalWidget()) return;
    auto* window = dynamic_cast<MDIChildWin*>(activeProjectWindow());
    if (!window || !window->project || !window->project->editor || !window->project->document) return;
    kvl::PanoramaProject* project = window->project;
    if (project->state.stage >= kvl::singlerow::kStageRendered && DiscardWarning(project->document))
        return;
    Progress::Show(0);
    project->editor->enterEditMode(kvl::kEditCrop, 0);
    window->EditMode(kvl::kEditCrop);
    Progress::Close();
    if (project->editor->editMode != kvl::kEditCrop) return; // not stitched far enough
    // The window's mode switch shows the tool box's page where it does so;
    // otherwise the finishing page is opened here.
    if (Toolbox && !Toolbox->isVisible()) {
        Toolbox->SetMode(kvl::kEditCrop, kToolboxRender);
        Toolbox->show();
    }
    if (window->view) window->view->UpdateScrollBars();
    window->UpdateTitle();
    if (window->canvas) window->canvas->viewport()->repaint();
    UpdateControls();
    if (Toolbox) Toolbox->activateWindow();
}

void ZentrelQT::FormatLimitMessage()
{
    if (kvl::globalConfig.formatsMessage == 0) return;
    const bool never = NotificationBox::show(current, qo("Hinweis"),
                                             qo("Das Panoramabild überschreitet die Maximalgröße für einige "
                                                "Bildformate!\nDaher stehen nicht alle Formate für die Ausgabe "
                                                "zur Verfügung."));
    kvl::globalConfig.formatsMessage = never ? 0 : 1;
}
