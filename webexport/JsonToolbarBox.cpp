// The toolbar box: the bar of buttons at the bottom of the viewer, its
// size, place and look in eight designs, whether it shows at start, and its
// buttons in their fixed order. The show-toolbar button and the main events
// find it by its id "toolbar".
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// Where the bar sits along the bottom edge. Full width replaces the design's own width by 100% and
// needs no width limit; left and right change the alignment. Centred has no test of its own: any
// value that matches none of the others ends up there.
enum Position { kCentred = 0, kFullWidth = 1, kLeft = 2, kRight = 3 };

// One row of measures and button styles per design. The two offsets are alternatives for the start
// state, chosen by the ShowToolbar setting. Sizes are plain numbers in the output, while the width
// is text with its unit.
struct BoxDesign {
    const char* width;
    int buttonWidth, buttonHeight, spacing;
    int yoffShown, yoffHidden; // a hidden toolbar waits below the bottom edge
    const char* buttonStyle;
    const char* buttonStyleHover; // null: not written
    const char* buttonStyleActive;
};

// The row number is the design number, so rows must not be reordered, and an index must be in
// 0..7. Row 0 has the same offset for both states because that design hides by turning, not by
// moving. Row 7 has no hover or active style.
const BoxDesign kBoxDesigns[8] = {
    {"500px", 28, 28, 8, 0, 0,
     "border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 150ms,box-shadow 150ms;",
     "background-color: rgba(255,255,255,0.15);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.15);",
     "background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25);"},
    {"500px", 28, 28, 8, 2, -52,
     "border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 250ms,box-shadow 250ms;",
     "background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25);",
     "background-color: rgba(255,255,255,0.4);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.4);"},
    {"540px", 34, 28, 6, 10, -70,
     "border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); "
     "border-radius: 5px; background: linear-gradient(#f4f0f2, #b0aa9b); transition: background 0.2s,box-shadow 0.2s;",
     "box-shadow: inset 0 2px 3px rgba(255,255,255,0.2), 1px 2px 6px 0px rgba(0,0,0,0.8); background: "
     "linear-gradient(#f4f0f2, #b0aa9b);",
     "box-shadow: inset 0 2px 3px rgba(0,0,0,0.2), 1px 1px 3px 0px rgba(0,0,0,0.8); background: "
     "linear-gradient(#b0aa9b,#b8b4a3);"},
    {"540px", 34, 28, 6, 6, -70,
     "border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 0px 2px 4px 0px rgba(0,0,0,0.4); "
     "border-radius: 5px; background: linear-gradient(#f4f0f2, #b0aa9b); transition: background 0.2s,box-shadow 0.2s;",
     "box-shadow: inset 0 2px 3px rgba(255,255,255,0.2), 0px 1px 3px 0px rgba(0,0,0,0.3); background: "
     "linear-gradient(#f4f0f2, #b0aa9b);",
     "box-shadow: inset 0 2px 3px rgba(0,0,0,0.2), 0px 0px 2px 0px rgba(0,0,0,0.2); background: "
     "linear-gradient(#b0aa9b,#b8b4a3);"},
    {"540px", 34, 34, 8, 10, -70,
     "border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
     "rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms;",
     "background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
     "rgba(0,0,0,1);",
     "background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
     "rgba(0,0,0,1);"},
    {"540px", 34, 28, 6, 10, -70,
     "border: rgba(70,70,70,0.6) solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px "
     "rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(top, #919693 0%, #828d93 20%, #6e757f 31%, "
     "#0c1f26 63%, #102129 100%); transition: background 0.2s,box-shadow 0.2s;",
     "box-shadow: inset 0 2px 3px rgba(255,255,255,0.2), 1px 2px 6px 0px rgba(0,0,0,0.8); background: "
     "linear-gradient(top, #b0b5b2 0%, #88919c 21%, #65787c 31%, #142933 63%, #102129 100%);",
     "box-shadow: inset 0 2px 3px rgba(0,0,0,0.2), 1px 1px 3px 0px rgba(0,0,0,0.8); background: "
     "linear-gradient(bottom, #575c65 0%, #575c65 21%, #404c4e 31%, #0e222b 63%, #102129 100%);"},
    {"580px", 34, 34, 8, 10, -70,
     "transform: perspective( 400px ) rotateX( 0deg ); transform-origin: 50% 100% 0px; box-shadow: #05306B 2px 2px "
     "1px 0px; background-color: #E1961B; transition: background-color 133ms, transform 133ms;",
     "transform: perspective( 400px ) rotateX( 0deg ); transform-origin: 50% 100% 0px; background-color: #FF9F00; "
     "box-shadow: #05306B 2px 2px 1px 0px;",
     "transform: perspective( 400px ) rotateX( 20deg ); transform-origin: 50% 100% 0px; background-color: #CB7F00; "
     "box-shadow: #05306B 1px 1px 1px 0px;"},
    {"500px", 28, 28, 8, 10, -70,
     "border-radius: 10px; transition: width 100ms ease 0s, height 100ms ease 0s; background-color: rgba(0,0,0,0);",
     nullptr, nullptr},
};

// Design 0 stays in place and turns about its lower edge; the others fade.
const char* const kBoxStyleShown0 =
    "transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) "
    "rotateX( 0deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;";
// Differs from the shown style in the angle alone, so the transition animates nothing but the
// turn. At 90 degrees the bar stands edge-on and cannot be seen, although it still counts as
// visible.
const char* const kBoxStyleHidden0 =
    "transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) "
    "rotateX( 90deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;";
// The bar itself is transparent here, so just its buttons are seen. Opacity stays 1.0 even for a
// toolbar that starts hidden, since the offset and the visible flag do the hiding.
const char* const kBoxStyleClear = "background: rgba(0,0,0,0.0); opacity: 1.0; transition: opacity 0.75s;";
const char* const kBoxStyle3 =
    "border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); "
    "border-radius: 5px; background: linear-gradient(#a8a293,#b0aa9b); opacity: 1.0; transition: opacity 0.75s;";
const char* const kBoxStyle6 = "background: #0F4FA8; opacity: 1.0; transition: opacity 0.75s;";
const char* const kBoxStyle7 =
    "border-radius: 10px; border: white solid 1px; transition: width 2s, background 5s; box-shadow: 0px 0px 8px 6px "
    "rgba(255,255,255,0.5); background: linear-gradient(90deg, rgba(0,0,0,1.0) 0%, rgba(0,0,0,0.5) 66%, "
    "rgba(0,0,0,0.0) 100%); opacity: 1.0; transition: opacity 0.75s;";

// The tables must stay within Latin-1: a character stored as several UTF-8 bytes would come out as
// several wrong ones.
QString text(const char* s)
{
    return QString::fromLatin1(s);
}

// Puts a width limit in front of the design's look, so a fixed width such as 540px shrinks on a
// narrower view. Design 3 at the left gives "max-width: 100%;" followed by kBoxStyle3; at full
// width it gives kBoxStyle3 alone. The start state matters to design 0 only.
QString boxStyle(int design, int position, bool showToolbar)
{
    QString limit;
    if (position != kFullWidth) limit = design == 7 ? QStringLiteral("max-width: 99%;") : QStringLiteral("max-width: 100%;");
    switch (design) {
    case 0: return limit + text(showToolbar ? kBoxStyleShown0 : kBoxStyleHidden0);
    case 3: return limit + text(kBoxStyle3);
    case 6: return limit + text(kBoxStyle6);
    case 7: return limit + text(kBoxStyle7);
    default: return limit + text(kBoxStyleClear); // 1, 2, 4, 5
    }
}

// Lets a builder fill an empty object, then appends it. The array stores a copy, so the builder
// has to finish first. The order of these calls is the order of the entries in the array.
template <typename Build>
void appendButton(QJsonArray& buttons, Build build)
{
    QJsonObject b;
    build(b);
    buttons.append(b);
}

} // namespace

// Builds the box from the static settings and stores it at the very end, since inserting a JSON
// value copies it and later changes would be lost. The design is clamped once, before the table
// lookup, and every builder gets that same value. Named functions collect in actions as the
// gyroscope, orientation, gallery and map parts are built.
void JsonParameters::addTBBox(QJsonObject& controls, QJsonArray& actions, int design, int position,
                              const QString& infoText, bool flat, bool fullSphere, _PAQTVRRecord* record,
                              const wchar_t* resourceFolder)
{
    const _ViewerSettings& c = Settings::aconfig;
    design = clampDesign(design);
    const BoxDesign& d = kBoxDesigns[design];

    QJsonObject box;
    box.insert(QStringLiteral("id"), QStringLiteral("toolbar"));
    box.insert(QStringLiteral("width"), position == kFullWidth ? QStringLiteral("100%") : text(d.width));
    box.insert(QStringLiteral("height"), design == 7 ? QStringLiteral("44px") : QStringLiteral("48px"));
    box.insert(QStringLiteral("buttonwidth"), d.buttonWidth);
    box.insert(QStringLiteral("buttonheight"), d.buttonHeight);
    box.insert(QStringLiteral("spacing"), d.spacing);
    // Centred and full width share "bottom".
    box.insert(QStringLiteral("align"), position == kLeft    ? QStringLiteral("leftbottom")
                                        : position == kRight ? QStringLiteral("rightbottom")
                                                             : QStringLiteral("bottom"));
    // A hidden bar must clear the edge with its whole height: -70 in design 2 is 22 pixels more
    // than the 48 pixel height, and -52 in design 1 is 4 more.
    box.insert(QStringLiteral("yoff"), c.ShowToolbar ? d.yoffShown : d.yoffHidden);
    box.insert(QStringLiteral("hidestyle"), QString());
    box.insert(QStringLiteral("buttonstyle"), text(d.buttonStyle));
    // A null style leaves the key out altogether instead of writing an empty string.
    if (d.buttonStyleHover) box.insert(QStringLiteral("buttonstylehover"), text(d.buttonStyleHover));
    if (d.buttonStyleActive) box.insert(QStringLiteral("buttonstyleactive"), text(d.buttonStyleActive));
    box.insert(QStringLiteral("style"), boxStyle(design, position, c.ShowToolbar));
    // Design 0 has to be visible even when it starts hidden, because its turned style already
    // conceals it.
    box.insert(QStringLiteral("visible"), design == 0 ? true : c.ShowToolbar);

    // Tested twice below, so that the previous button opens the row and the next button closes it.
    // Both appear or neither does.
    const bool navInToolbar = c.AddGallery && c.GalleryButtons == 1;
    QJsonArray buttons;
    if (navInToolbar) appendButton(buttons, [&](QJsonObject& b) { galleryNavButton(b, design, false, 0); });
    // This button and the info button depend on no setting; an empty info text does not suppress
    // the latter.
    appendButton(buttons, [&](QJsonObject& b) { hideTBButton(b, design); });
    if (c.AddGallery) appendButton(buttons, [&](QJsonObject& b) { thumbGalleryButton(b, design); });
    if (c.AddMap) appendButton(buttons, [&](QJsonObject& b) { mapButton(b, design); });
    // Kinds 10 and 11 are the ones placed inside the bar, and a flat image gets none. The builder
    // appends to the array by itself, hence no appendButton here.
    if (c.AddOrientation && !flat && (c.OrientationElement == 10 || c.OrientationElement == 11))
        addOrientationElement(buttons, actions, design);
    appendButton(buttons, [&](QJsonObject& b) { infoButton(b, design, infoText); });
    if (c.HotspotsButton) appendButton(buttons, [&](QJsonObject& b) { hotspotsButton(b, design); });
    // Arrows and zoom add several entries each, so they take the array directly.
    if (c.ShowArrowButtons) arrowButtons(buttons, design);
    if (c.ShowZoomButtons) zoomButtons(buttons, design);
    if (c.PlayButton) appendButton(buttons, [&](QJsonObject& b) { playButton(b, design); });
    if (c.AddVrMode && fullSphere) appendButton(buttons, [&](QJsonObject& b) { vrButton(b, design); });
    // The button needs its own setting as well as the gyroscope feature, and a panorama that is
    // not flat.
    if (c.GyroButton && c.AddGyro && !flat)
        appendButton(buttons, [&](QJsonObject& b) { gyroButton(b, actions, design); });
    if (c.AddAudioButton) appendButton(buttons, [&](QJsonObject& b) { audioButton(b, design); });
    if (c.ShowToolbarFullscreen) appendButton(buttons, [&](QJsonObject& b) { fullscreenButton(b, design); });
    if (navInToolbar) appendButton(buttons, [&](QJsonObject& b) { galleryNavButton(b, design, true, 15); });
    // The row must be complete by now, as the box receives a copy of the array.
    box.insert(QStringLiteral("button"), buttons);

    // The thumbnail strip and the map panel belong to the box; the map is
    // stored even when it stays empty (no usable key).
    if (c.AddGallery) {
        // Filled before it is inserted, for the same reason; the map below follows suit.
        QJsonObject gallery;
        addGalleryElement(gallery, actions, design);
        box.insert(QStringLiteral("galleryElement"), gallery);
    }
    if (c.AddMap) {
        QJsonObject map;
        // The folder must end with "/", because marker pictures may be written into it during this
        // call.
        addMapElement(map, actions, design, record, resourceFolder);
        box.insert(QStringLiteral("mapElement"), map);
    }

    // The box goes in as a one-element array and replaces whatever was stored under this key.
    controls.insert(QStringLiteral("buttonBox"), QJsonArray{box});
}

} // namespace kvl
