// The viewer elements of the controls file and the gallery scan, which the
// controls and gallery writers call but which are built separately: the
// toolbar box with its buttons, the gallery
// arrows, compass or radar, context menu, and the scan of the export folder
// for the gallery. The library wires an implementation in wireExportHooks();
// until one is wired, what these add is missing from the files (the writers
// say so once per export), never made up. GUI thread only; they cannot fail.
#pragma once

#include <string>

class QJsonArray;
class QJsonObject;
class QString;

namespace kvl {

struct _PAQTVRRecord;
struct _AppletContextMenu;

class ViewerElements {
public:
    virtual ~ViewerElements() = default;

    // Stores "buttonBox" in the controls object.
    virtual void addTBBox(QJsonObject& controls, QJsonArray& actions, int design, int position,
                          const QString& infoText, bool flat, bool fullSphere, _PAQTVRRecord* record,
                          const wchar_t* resourceFolder) = 0;
    // Appends the gallery arrows at the view's borders.
    virtual void addBorderNavButtons(QJsonArray& buttons, int design) = 0;
    // Appends the compass or radar element.
    virtual void addOrientationElement(QJsonArray& elements, QJsonArray& actions, int design) = 0;
    // Stores "contextmenu"; fills the German translation table.
    virtual void addContextMenu(QJsonObject& controls, QJsonArray& actions, QJsonObject& translation,
                                _AppletContextMenu& menu, bool gyro) = 0;
    // Appends this export's gallery entry, then one for every other export
    // in the folder.
    virtual void createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile,
                                   const std::wstring& resourceFolder, const std::wstring& shortDescription,
                                   QJsonObject& location) = 0;
};

} // namespace kvl
