// The library's viewer elements: the toolbar box with its buttons, the
// gallery arrows, the compass or radar and the context menu, built by the
// static builders of JsonParameters. wireExportHooks() sets one instance as
// the hook the controls writer calls. GUI thread only; nothing can fail.
#pragma once

#include "webexport/ViewerElements.h"

namespace kvl {

class ViewerElementsImpl : public ViewerElements {
public:
    void addTBBox(QJsonObject& controls, QJsonArray& actions, int design, int position, const QString& infoText,
                  bool flat, bool fullSphere, _PAQTVRRecord* record, const wchar_t* resourceFolder) override;
    void addBorderNavButtons(QJsonArray& buttons, int design) override;
    void addOrientationElement(QJsonArray& elements, QJsonArray& actions, int design) override;
    void addContextMenu(QJsonObject& controls, QJsonArray& actions, QJsonObject& translation,
                        _AppletContextMenu& menu, bool gyro) override;
    void createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile, const std::wstring& resourceFolder,
                           const std::wstring& shortDescription, QJsonObject& location) override;
};

} // namespace kvl
