// The configuration writer of a web export: the viewer's parameter file,
// controls file and the folder's gallery file, framed as script assignments
// of key-ordered JSON, with the hotspot and lens-flare entries and the
// message boxes they carry. Called by the export writer inside an
// export_applet call, on the GUI thread; reads the static viewer settings.
// Files that cannot be written make the result 0 and are never listed.
#pragma once

#include "webexport/ExportHooks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

class QTextStream;

namespace kvl {

struct _AppletContextMenu;
struct _PAQTVRRecord;
struct ViewerProperties;
struct tVertex;

// A named function of the controls file: {"id": id, "func": func}.
QJsonObject namedFunction(const char* id, const char* func);

class JsonParameters {
public:
    // The opening of every configuration file, and the key of its object.
    static const char* const kFilePrefix; // "ZentrelViewerParams = "

    static int createJSONandImageData(const wchar_t* tilesFolder, const wchar_t* pageFolder,
                                      const wchar_t* resourceFolder, const wchar_t* tileRefPrefix,
                                      const wchar_t* paramFile, const wchar_t* controlsFile, const wchar_t* unused,
                                      const wchar_t* galleryFile, _PAQTVRRecord* record, ViewerProperties& props);

    // Writes the listed members of `object`, in list order, without braces;
    // "node" opens its own block with its members after a tab, "image" is
    // written compact.
    static void jsonToTextStream(QTextStream& stream, const QStringList& keys, const QJsonObject& object,
                                 bool tab);
    static void addControlsTemplate(QTextStream& stream, const wchar_t* path);

    // Each returns the "include" entry {"src": name}; `written` (when given)
    // tells whether the file is complete on disk.
    static QJsonObject addControls(const wchar_t* resourceFolder, const wchar_t* controlsFile, bool flat,
                                   bool fullSphere, QJsonArray& actions, _PAQTVRRecord* record,
                                   bool* written = nullptr);
    // The gallery lists the exports of scanFolder (the folder the export
    // lands in; resourceFolder when null), which differs from the folder
    // written while the export is staged beside its target.
    static QJsonObject addGallery(const wchar_t* resourceFolder, const wchar_t* galleryFile,
                                  const wchar_t* paramFile, QJsonObject& location, bool* written = nullptr,
                                  const wchar_t* scanFolder = nullptr);
    static QJsonObject addLocation(QJsonObject& node, bool flat);

    static void createMessageBox(QJsonObject& box, int design, const QString& text, const QString& id);
    // Stores the main events as "events"; with the intro, appends the named
    // function "littlePlanetIntro".
    static void addEvents(QJsonObject& controls, QJsonArray& actions, int design, bool gyro, bool gyroOn,
                          bool littlePlanetIntro, bool vr);
    // Appends the button that brings a hidden toolbar back.
    static void addTBButton(QJsonArray& buttons, int design);
    // Appends the left, then the right button that leave VR mode.
    static void addVrButtons(QJsonArray& buttons, int design);

    // The thumbnail strip of the folder's tour (stored by the toolbar box as
    // "galleryElement"); appends the named functions "toggleGallery" and
    // "hideGallery".
    static void addGalleryElement(QJsonObject& element, QJsonArray& actions, int design);
    // The map panel (stored as "mapElement"). Without an API key of at least
    // 10 characters it does nothing at all. Otherwise it writes the two
    // marker pictures into `folder` (ending with "/") through the record's
    // resource exporter, whose failure leaves the element as it is, and
    // appends "toggleMap", "hideMap" and "resizeMap".
    static void addMapElement(QJsonObject& element, QJsonArray& actions, int design, _PAQTVRRecord* record,
                              const wchar_t* folder);

    // The toolbar box with its buttons, stored alone in "buttonBox"; the
    // buttons' builders append their named functions to `actions`.
    static void addTBBox(QJsonObject& controls, QJsonArray& actions, int design, int position,
                         const QString& infoText, bool flat, bool fullSphere, _PAQTVRRecord* record,
                         const wchar_t* resourceFolder);
    // Appends the previous and next gallery arrows at the view's borders.
    static void addBorderNavButtons(QJsonArray& buttons, int design);
    // Appends the compass or radar (stand-alone or as a toolbar item) and
    // the named functions its skins call.
    static void addOrientationElement(QJsonArray& elements, QJsonArray& actions, int design);
    // Stores "contextmenu", appends the view items' named functions and
    // sets the German captions of the items written.
    static void addContextMenu(QJsonObject& controls, QJsonArray& actions, QJsonObject& translation,
                               const _AppletContextMenu& menu, bool gyro);

    // How a button's skins depart from its design's template: which designs
    // drop the last ";" (of "skin" alone, or of every member), and whether
    // design 4 draws its icon once instead of twice.
    struct SkinVariant {
        enum OpenEnd { Never, InDesign7, Always };
        OpenEnd openEnd = Never;
        bool openEndSkinOnly = false;
        bool singleLayer4 = false;
    };
    // Writes "skin" and, by design, "skinhover" and "skinactive" for the
    // 64-pixel icon cell "x,y" of the skin sheet; nothing outside 0..7.
    static void setButtonSkins(QJsonObject& button, int design, const QString& cell, SkinVariant variant);
    static void setButtonSkins(QJsonObject& button, int design, const QString& cell);

    // The toolbar's own buttons: each fills the given (empty) object.
    static void galleryNavButton(QJsonObject& button, int design, bool next, int index);
    static void hideTBButton(QJsonObject& button, int design);
    static void thumbGalleryButton(QJsonObject& button, int design);
    static void mapButton(QJsonObject& button, int design);
    static void infoButton(QJsonObject& button, int design, const QString& infoText);
    static void hotspotsButton(QJsonObject& button, int design);
    static void playButton(QJsonObject& button, int design);
    static void vrButton(QJsonObject& button, int design);
    static void fullscreenButton(QJsonObject& button, int design);
    // The four arrow and the two zoom buttons, known to the viewer by
    // "type"; appended behind what the array holds.
    static void arrowButtons(QJsonArray& buttons, int design);
    static void zoomButtons(QJsonArray& buttons, int design);
    // The gyroscope button with the looks of both states; appends the named
    // function "updateGyroButton" that swaps them.
    static void gyroButton(QJsonObject& button, QJsonArray& actions, int design);
    // The audio button with its play and pause looks.
    static void audioButton(QJsonObject& button, int design);

    // Normalised position to pan and tilt in degrees; `linear` for a
    // spherical panorama, else the cylinder's tangent rule.
    static void unitToDeg(const tVertex* vertex, bool linear, double* pan, double* tilt, double extent,
                          double upper, double lower, double width, double unused);

    // What the hotspot pass needs of the panorama and the export.
    struct HotspotContext {
        bool flat = false;
        double extent = 360.0;   // panSpan - panStart
        double upper = -90.0;    // max(-90, tiltMin)
        double lower = 90.0;     // min(90, tiltMax)
        double width = 0.0;      // output width in pixels
        bool linear = true;      // spherical
        int design = 0;
        std::wstring resourceFolder; // ends with "/"
        _PAQTVRRecord* record = nullptr;
    };
    // The node's "hotspot" and (panorama only) "lensflare" arrays from the
    // record's hotspot list; copies or exports the graphics on the way.
    static void addHotspots(const HotspotContext& context, QJsonArray& hotspots, QJsonArray& lensFlares);

    // The message-box style of a design 0..7; empty outside.
    static QString messageBoxStyle(int design);
    // The design every element and message box of one export uses.
    static int clampDesign(int design);

private:
    static ViewerElements* elements();
};

// Lower-case six-digit "#rrggbb"-style hex of a 0xRRGGBB value.
QString hexColour(int32_t rgb);
// "%.4f"-style text with a point in every locale.
QString fixed(double value, int decimals);

} // namespace kvl
