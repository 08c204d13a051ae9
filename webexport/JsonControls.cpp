// The controls file (the viewer's user interface for one export), the
// folder's gallery file and the panorama's location for both.
#include "webexport/JsonFile.h"
#include "webexport/JsonParameters.h"

#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <QJsonDocument>

namespace kvl {

namespace {

// The named functions that show, hide and toggle the one message box that
// may be open at a time; the box takes the style the parameter file holds.
const char* const kShowMessage =
    "function(a){ var id = this.viewer.currentMBId; if (!!id&&(a.id!=id)){this.viewer.action('hideMessage');} "
    "if (a.id!=id){ var s=this.viewer.get('globalData'); if (s&&s.messageBoxStyle){ a.style = s.messageBoxStyle; "
    "}this.viewer.currentMBId=null; if (!this.viewer.isVRModeEnabled()){ this.viewer.add('textbox',a); "
    "this.viewer.currentMBId=a.id; } } }";
// Clearing currentMBId matters as much as removing the box: kShowMessage and kToggleMessage
// compare against it to tell whether a box is open.
const char* const kHideMessage =
    "function(){ if (this.viewer.currentMBId) this.viewer.remove(this.viewer.currentMBId); "
    "this.viewer.currentMBId=null; }";
// A second call with the same id closes the box; another id goes to showMessage, which first
// closes the box that is open.
const char* const kToggleMessage =
    "function(a){ var id = this.viewer.currentMBId; if (a.id!=id){ this.viewer.action('showMessage',a); } else { "
    "this.viewer.action('hideMessage'); } }";

QJsonObject includeEntry(const wchar_t* name)
{
    // The name as a page would reference it, bounded like the record's paths.
    QString src = QString::fromWCharArray(name ? name : L"").left(int(kRecordPathChars) - 1);
    QJsonObject entry;
    entry.insert(QStringLiteral("src"), src);
    return entry;
}

// The two parts are joined with no separator between them, so the folder must bring its own:
// "out/" and "a.js" give "out/a.js". Null counts as empty.
QString filePath(const wchar_t* folder, const wchar_t* name)
{
    return QString::fromWCharArray(folder ? folder : L"") + QString::fromWCharArray(name ? name : L"");
}

void warnMissingElements()
{
    qWarning("web export: no viewer elements are wired; the controls and gallery files lack them");
}

} // namespace

// The id is the name by which scripts run the function through viewer.action(), so it must match
// those calls letter for letter.
QJsonObject namedFunction(const char* id, const char* func)
{
    QJsonObject f;
    f.insert(QStringLiteral("id"), QString::fromLatin1(id));
    f.insert(QStringLiteral("func"), QString::fromLatin1(func));
    return f;
}

// May be null when nothing has been wired; callers test the result before use.
ViewerElements* JsonParameters::elements()
{
    return exportHooks().elements;
}

// Collects events, buttons, orientation element, context menu and actions in one object and then
// writes it out. The include entry comes back even if the file could not be opened or finished;
// only the written flag tells the difference.
QJsonObject JsonParameters::addControls(const wchar_t* resourceFolder, const wchar_t* controlsFile, bool flat,
                                        bool fullSphere, QJsonArray& actions, _PAQTVRRecord* record, bool* written)
{
    // A reference to the global settings, not a copy: the clamped design on the next line is
    // stored back and seen by later readers.
    _ViewerSettings& c = Settings::aconfig;
    c.TBDesign = clampDesign(c.TBDesign);
    const int design = c.TBDesign;
    QJsonObject result = includeEntry(controlsFile);
    // Set before the first early return, so that a file that fails to open is reported as not
    // written.
    if (written) *written = false;

    JsonFile file(filePath(resourceFolder, controlsFile));
    if (!file.isOpen()) return result;

    QJsonObject controls;
    QJsonObject translation;
    ViewerElements* builders = elements();
    if (!builders) warnMissingElements();

    // Flat panoramas get no gyroscope handling, and VR needs a full sphere, whatever the settings
    // ask for.
    addEvents(controls, actions, design, c.AddGyro && !flat, c.GyroEnabled && !flat, c.LittlePlanetIntro,
              c.AddVrMode && fullSphere);
    if (c.AddToolbar) {
        QJsonArray buttons;
        // Without builders the toolbar box is left out, but the buttons below are still written.
        if (builders) {
            builders->addTBBox(controls, actions, design, c.Position, toQ(c.InfoHTML), flat, fullSphere, record,
                               resourceFolder);
        }
        addTBButton(buttons, design);
        if (c.AddVrMode && fullSphere) addVrButtons(buttons, design);
        if (builders && c.AddGallery && c.GalleryButtons == 0) builders->addBorderNavButtons(buttons, design);
        controls.insert(QStringLiteral("button"), buttons);
    }
    if (c.AddOrientation && !flat && c.OrientationElement != 10 && c.OrientationElement != 11 && builders) {
        QJsonArray orientation;
        builders->addOrientationElement(orientation, actions, design);
        // The builder may add nothing, in which case the key is left out.
        if (!orientation.isEmpty()) controls.insert(QStringLiteral("orientation"), orientation);
    }
    if (c.contextMenu.AddContextMenu && !c.contextMenu.entries.empty() && builders)
        builders->addContextMenu(controls, actions, translation, c.contextMenu, c.AddGyro && !flat);

    actions.append(namedFunction("showMessage", kShowMessage));
    actions.append(namedFunction("hideMessage", kHideMessage));
    actions.append(namedFunction("toggleMessage", kToggleMessage));
    // The insert takes the array as it is now. Whatever appends an action must run before this
    // line or it will not reach the file.
    controls.insert(QStringLiteral("actions"), actions);
    if (!translation.isEmpty()) {
        QJsonObject translate;
        translate.insert(QStringLiteral("de"), translation);
        controls.insert(QStringLiteral("translate"), translate);
    }
    QJsonObject settings;
    // Colour 0 stands for no setting and writes no key.
    if (c.BackgroundColor != 0) settings.insert(QStringLiteral("backgroundcolor"), hexColour(c.BackgroundColor));
    settings.insert(QStringLiteral("safeareamargin"), QStringLiteral("-8 -8 -8 -8"));
    controls.insert(QStringLiteral("settings"), settings);

    QTextStream& out = file.stream();
    // The two outer braces are written by hand and closed by hand below; jsonToTextStream supplies
    // just the members between them.
    out << kFilePrefix << "{\n\"zentrelViewer\": {\n";
    jsonToTextStream(out, controls.keys(), controls, false);
    out << "}\n}";
    bool ok = file.finish();
    if (written) *written = ok;
    return result;
}

QJsonObject JsonParameters::addGallery(const wchar_t* resourceFolder, const wchar_t* galleryFile,
                                       const wchar_t* paramFile, QJsonObject& location, bool* written,
                                       const wchar_t* scanFolder)
{
    QJsonObject result = includeEntry(galleryFile);
    if (written) *written = false;
    JsonFile file(filePath(resourceFolder, galleryFile));
    if (!file.isOpen()) return result;

    QJsonArray gallery;
    // The folder to scan falls back from scanFolder to resourceFolder to an empty string. Without
    // builders the gallery array stays empty, and the file is still written.
    if (ViewerElements* builders = elements())
        builders->createGalleryJSON(gallery, paramFile ? paramFile : L"",
                                    scanFolder ? scanFolder : resourceFolder ? resourceFolder : L"",
                                    Settings::aconfig.ShortDescription, location);
    QJsonObject object;
    object.insert(QStringLiteral("gallery"), gallery);

    QTextStream& out = file.stream();
    // One brace only, unlike in addControls, because toJson writes the inner object with its own
    // braces.
    out << kFilePrefix << "{\n\"zentrelViewer\":\n";
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    out << "\n}";
    bool ok = file.finish();
    if (written) *written = ok;
    return result;
}

// Stores the location in the node and also returns it, for use with the gallery. It is an empty
// object when no callback is set.
QJsonObject JsonParameters::addLocation(QJsonObject& node, bool flat)
{
    const _ViewerSettings& c = Settings::aconfig;
    QJsonObject location;
    if (parcd && parcd->getJsonLocationDataCb) {
        // A heading is asked for only if something can show it: the orientation element, or a map
        // with its radar. With orientation off, a map without radar gives false.
        bool heading = !flat && (c.AddOrientation || (c.AddMap && c.MapRadar));
        parcd->getJsonLocationDataCb(parcd->panoramaBase, &location, c.AddMap, heading);
    }
    node.insert(QStringLiteral("location"), location);
    return location;
}

} // namespace kvl
