// The process-wide file dialogs and what they share: the four dialog objects
// that the main window creates at its first show and deletes when it is
// destroyed (so titles, type lists and the last chosen type persist), the main
// window as their parent, and the reading of "|"-separated filter texts.
// GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

class QWidget;
class IOpenDialog;
class IOpenProjectDialog;
class ISaveDialog;

// The main window: parent of the open dialogs and the RAW question, default
// parent of the save dialogs. Null until the main window exists.
extern QWidget* PanoMain;

extern IOpenDialog* OpenDialog;
extern IOpenProjectDialog* OpenProjectDialog;
extern ISaveDialog* SaveDialog;
extern ISaveDialog* SaveLayerDialog;

namespace kvl {

// A filter text alternates names and patterns, separated by "|". The names
// (even positions; empty parts are kept so the pairs stay aligned) become
// the dialog's entries: empty names are skipped, ";" in a name shows as a
// blank.
QStringList filterNames(const std::wstring& text);
// The entries back in that form, each with an empty pattern, so that
// filterNames reads them back unchanged.
std::wstring filterText(const QStringList& names);

} // namespace kvl
