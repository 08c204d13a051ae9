// The record of the project-open chooser: title, type list, the folder to
// start in, the last chosen type and the chosen file. The project-open
// command of the main window runs the dialog itself (Execute is the one call
// that does it the same way) and asks GetFileName. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

class QWidget;

class IOpenProjectDialog {
public:
    IOpenProjectDialog();

    QString folder;
    QString title;
    QStringList filterList;
    QStringList chosenFiles;
    QString selectedFilter;

    // First chosen file with native separators; empty when there is none.
    std::wstring GetFileName() const;
    // Runs the chooser as the project-open command does: empties the choice
    // and the preselected type, shows one existing file to choose and keeps
    // a non-null result. True when a file was chosen.
    bool Execute(QWidget* parent);
};
