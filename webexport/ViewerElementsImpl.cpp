// The viewer elements as the library builds them.
#include "webexport/ViewerElementsImpl.h"

#include "webexport/JsonParameters.h"

namespace kvl {

void ViewerElementsImpl::addTBBox(QJsonObject& controls, QJsonArray& actions, int design, int position,
                                  const QString& infoText, bool flat, bool fullSphere, _PAQTVRRecord* record,
                                  const wchar_t* resourceFolder)
{
    JsonParameters::addTBBox(controls, actions, design, position, infoText, flat, fullSphere, record,
                             resourceFolder);
}

void ViewerElementsImpl::addBorderNavButtons(QJsonArray& buttons, int design)
{
    JsonParameters::addBorderNavButtons(buttons, design);
}

void ViewerElementsImpl::addOrientationElement(QJsonArray& elements, QJsonArray& actions, int design)
{
    JsonParameters::addOrientationElement(elements, actions, design);
}

void ViewerElementsImpl::addContextMenu(QJsonObject& controls, QJsonArray& actions, QJsonObject& translation,
                                        _AppletContextMenu& menu, bool gyro)
{
    JsonParameters::addContextMenu(controls, actions, translation, menu, gyro);
}

void ViewerElementsImpl::createGalleryJSON(QJsonArray&, const std::wstring&, const std::wstring&,
                                           const std::wstring&, QJsonObject&)
{
    // The scan of the export folder belongs to the gallery builders, which
    // join this class separately; until then the gallery stays empty.
}

} // namespace kvl
