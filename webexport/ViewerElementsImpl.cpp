// The viewer elements as the library builds them.
#include "webexport/ViewerElementsImpl.h"

#include "webexport/JsonGallery.h"
#include "webexport/JsonParameters.h"

namespace kvl {

void ViewerElementsImpl::addTBBox(QJsonObject& controls, QJsonArray& actions, int design, int position,
                                  const QString& infoText, bool flat, bool fullSphere, _PAQTVRRecord* record,
                                  const wchar_t* resourceFolder)
{
    // The class name in front picks the static builder; a bare addTBBox would find this override
    // again and call itself without end.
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

// controls, actions and translation are passed on as references, so the builder writes straight
// into the caller's objects and nothing has to be merged afterwards.
void ViewerElementsImpl::addContextMenu(QJsonObject& controls, QJsonArray& actions, QJsonObject& translation,
                                        _AppletContextMenu& menu, bool gyro)
{
    JsonParameters::addContextMenu(controls, actions, translation, menu, gyro);
}

void ViewerElementsImpl::createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile,
                                           const std::wstring& resourceFolder, const std::wstring& shortDescription,
                                           QJsonObject& location)
{
    // The gallery scan sits in JsonGallery, not in JsonParameters like the other four builders;
    // location goes on by non-const reference, so the caller's object can change too.
    JsonGallery::createGalleryJSON(gallery, paramFile, resourceFolder, shortDescription, location);
}

} // namespace kvl
