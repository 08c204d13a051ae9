/*
 * Runs a single-file chooser for projects and keeps its result in chosenFiles, from which
 * GetFileName answers until the next Execute.
 */
#include "dialogs/IOpenProjectDialog.h"

#include "dialogs/FileDialogs.h"
#include "widgets/TFileDialog.h"
#include "core/PathUtils.h"

#include <QCoreApplication>
#include <QDir>

// Both texts are translated once, at construction, so a translator installed later does not change
// them.
IOpenProjectDialog::IOpenProjectDialog()
    : title(QCoreApplication::translate("IOpenProjectDialog", "Panorama-Projekt öffnen...")),
      filterList(kvl::filterNames(kvl::fromQString(QCoreApplication::translate(
          "IOpenProjectDialog", "Panorama Projekt (*.dud)|*.dud|Alle Dateien (*.*)|*.*"))))
{
}

std::wstring IOpenProjectDialog::GetFileName() const
{
    return chosenFiles.isEmpty() ? std::wstring() : kvl::fromQString(QDir::toNativeSeparators(chosenFiles.first()));
}

bool IOpenProjectDialog::Execute(QWidget* parent)
{
    chosenFiles.clear();
    // Emptied on each run, so the type chosen last time is not handed to the dialog again.
    selectedFilter.clear();
    const QString file = TFileDialog::getOpenFileName(parent, title, folder, filterList.join(QStringLiteral(";;")),
                                                      &selectedFilter);
    if (file.isNull())
        return false;
    chosenFiles.append(file);
    return true;
}
