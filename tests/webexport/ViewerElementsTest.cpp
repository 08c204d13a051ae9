// The viewer elements of the controls file: the toolbar box and the order of
// its buttons, the gallery arrows at the borders, the compass and radar, and
// the form of everything a written controls file holds: typed members,
// handlers that compile as JavaScript function expressions and skins that
// are programs of the viewer's four drawing operations over its two sheets.
#include "support/TempDir.h"
#include "webexport/ExportHooks.h"
#include "webexport/JsonParameters.h"
#include "webexport/ViewerElementsImpl.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace kvl;

// Prints a JSON object as indented text when whole elements are compared and differ. Like the
// QString overload below, it must be in the global namespace, where its argument type lives, for
// googletest to find it.
void PrintTo(const QJsonObject& object, std::ostream* os)
{
    *os << QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

// The quotes make empty texts and spaces at the ends visible; some of the styles compared below
// begin with a space.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Names each button by its "id", or by its numeric type where it has none, so a button with type 3
// and no id becomes "type3". That keeps id-less buttons in the order checks.
QStringList idsOf(const QJsonArray& buttons)
{
    QStringList ids;
    for (const QJsonValue& v : buttons) {
        QJsonObject b = v.toObject();
        ids << (b.contains("id") ? b["id"].toString() : QString("type%1").arg(b["type"].toInt()));
    }
    return ids;
}

// The box is stored as an array that should have exactly one entry. The check is an EXPECT because
// an ASSERT returns without a value and cannot be used in a function that returns one.
QJsonObject toolbarOf(const QJsonObject& controls)
{
    QJsonArray box = controls["buttonBox"].toArray();
    EXPECT_EQ(box.size(), 1);
    return box[0].toObject();
}

// ------------------------------------------------------------ toolbar box

TEST(ToolbarBox, SizesOffsetsAndStylesOfTheDesigns)
{
    // Expected numbers per design. The two yoff values belong to a shown and a hidden toolbar; the
    // style text is what follows the width limit.
    struct Case {
        int design;
        const char* width;
        int buttonWidth, buttonHeight, spacing, yoffShown, yoffHidden;
        const char* styleText; // the box style after the width limit, toolbar shown
    };
    // Shared by designs 1, 2, 4 and 5, which draw no background of their own behind the buttons.
    const char* clear = "background: rgba(0,0,0,0.0); opacity: 1.0; transition: opacity 0.75s;";
    // Designs 1 to 7 hide the toolbar with a negative yoff, for example 2 against -52 in design 1.
    // Design 0 has 0 in both columns because it hides by turning, not by moving.
    const Case cases[] = {
        {0, "500px", 28, 28, 8, 0, 0,
         "transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) "
         "rotateX( 0deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;"},
        {1, "500px", 28, 28, 8, 2, -52, clear},
        {2, "540px", 34, 28, 6, 10, -70, clear},
        {3, "540px", 34, 28, 6, 6, -70,
         "border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px "
         "rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#a8a293,#b0aa9b); opacity: 1.0; "
         "transition: opacity 0.75s;"},
        {4, "540px", 34, 34, 8, 10, -70, clear},
        {5, "540px", 34, 28, 6, 10, -70, clear},
        {6, "580px", 34, 34, 8, 10, -70, "background: #0F4FA8; opacity: 1.0; transition: opacity 0.75s;"},
        {7, "500px", 28, 28, 8, 10, -70,
         "border-radius: 10px; border: white solid 1px; transition: width 2s, background 5s; box-shadow: 0px 0px "
         "8px 6px rgba(255,255,255,0.5); background: linear-gradient(90deg, rgba(0,0,0,1.0) 0%, rgba(0,0,0,0.5) "
         "66%, rgba(0,0,0,0.0) 100%); opacity: 1.0; transition: opacity 0.75s;"},
    };
    // The style of design 0 while hidden: turned by 90 degrees around its lower edge, so it is
    // seen edge-on. The rest of the text is the same as in the shown style.
    const char* turnedAway0 = "transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) "
                              "perspective( 800px ) rotateX( 90deg ); background: rgba(0,0,0,0.5); transition: "
                              "transform 500ms;";
    struct Place {
        int position;
        const char* align;
    };
    // Positions 0 and 1 share the alignment and differ in width: 1 spans the viewer, 0 has the
    // design's own width.
    const Place places[] = {{0, "bottom"}, {1, "bottom"}, {2, "leftbottom"}, {3, "rightbottom"}};
    for (const Case& c : cases) {
        for (bool shown : {true, false}) {
            for (const Place& p : places) {
                SCOPED_TRACE(testing::Message() << "design " << c.design << " shown " << shown << " position "
                                                << p.position);
                Settings::initConfig();
                Settings::aconfig.ShowToolbar = shown;
                QJsonObject controls;
                QJsonArray actions;
                JsonParameters::addTBBox(controls, actions, c.design, p.position, QString(), false, true, nullptr,
                                         L"/tmp/");
                EXPECT_EQ(controls.keys(), QStringList{"buttonBox"});
                QJsonObject box = toolbarOf(controls);
                EXPECT_EQ(box["id"].toString(), "toolbar");
                EXPECT_EQ(box["width"].toString(), p.position == 1 ? "100%" : c.width);
                EXPECT_EQ(box["height"].toString(), c.design == 7 ? "44px" : "48px");
                EXPECT_EQ(box["buttonwidth"].toInt(), c.buttonWidth);
                EXPECT_EQ(box["buttonheight"].toInt(), c.buttonHeight);
                EXPECT_EQ(box["spacing"].toInt(), c.spacing);
                EXPECT_EQ(box["align"].toString(), p.align);
                // The default of -1 matters for design 0, whose value is 0: with the usual default
                // a missing "yoff" would pass as correct.
                EXPECT_EQ(box["yoff"].toInt(-1), shown ? c.yoffShown : c.yoffHidden);
                // A missing member would also read as an empty text, so isString() is needed to
                // prove that it is there.
                EXPECT_TRUE(box["hidestyle"].isString() && box["hidestyle"].toString().isEmpty());
                EXPECT_EQ(box.contains("buttonstylehover"), c.design != 7);
                EXPECT_EQ(box.contains("buttonstyleactive"), c.design != 7);
                EXPECT_TRUE(box["visible"].isBool());
                // A hidden toolbar of design 0 stays visible as far as this member goes, since the
                // turned style alone takes it out of sight.
                EXPECT_EQ(box["visible"].toBool(), c.design == 0 || shown);
                // The limit goes in front of the design's style. A toolbar over the full width,
                // position 1, needs none, and design 7 uses 99% where the others use 100%.
                const QString limit = p.position == 1 ? "" : c.design == 7 ? "max-width: 99%;" : "max-width: 100%;";
                // Design 0 is the one case where hiding changes the style text; the other designs
                // keep theirs and change "yoff" and "visible".
                const QString text = c.design == 0 && !shown ? turnedAway0 : c.styleText;
                EXPECT_EQ(box["style"].toString(), limit + text);
                // With the defaults that initConfig() sets, neither element is attached; the test
                // that switches them on is further below.
                EXPECT_FALSE(box.contains("galleryElement") || box.contains("mapElement"));
            }
        }
    }
    // The style of design 0 at position 0, as it begins.
    Settings::aconfig.ShowToolbar = true;
    QJsonObject controls;
    QJsonArray actions;
    JsonParameters::addTBBox(controls, actions, 0, 0, QString(), false, true, nullptr, L"/tmp/");
    EXPECT_TRUE(toolbarOf(controls)["style"].toString().startsWith("max-width: 100%;transform-origin"));
    EXPECT_EQ(toolbarOf(controls)["buttonstyle"].toString(),
              "border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color "
              "150ms,box-shadow 150ms;");
}

TEST(ToolbarBox, ButtonsInTheirFixedOrder)
{
    // One combination of settings and the row of buttons it should give. actionsAdded leaves out
    // the two functions of the gallery strip, which are added to it at the check.
    struct Case {
        const char* name;
        bool allOn;
        int galleryButtons;
        int orientation;
        bool flat, fullSphere;
        QStringList ids;
        int actionsAdded;
    };
    // galleryButtons 1 puts the gallery steps into the row, 0 moves them to the borders and 2
    // drops them. Orientation 10 and 11 are the toolbar's compass and radar, while 4 stands alone
    // and so gives no button. The action counts fit one function for the gyroscope button and two
    // for the toolbar compass: 3 in the first row, 1 without the compass, 0 without both.
    const Case cases[] = {
        {"everything, navigation in the toolbar", true, 1, 10, false, true,
         {"navLeftButton", "hideTbButton", "gallerybutton", "mapbutton", "compassbutton", "infobutton",
          "hotspotsButton", "type1", "type2", "type3", "type4", "type5", "type6", "playbutton", "vrButton",
          "gyrobutton", "audiobutton", "fullscreenButton", "navRightButton"},
         3},
        {"navigation at the borders, radar in the toolbar", true, 0, 11, false, true,
         {"hideTbButton", "gallerybutton", "mapbutton", "compassbutton", "infobutton", "hotspotsButton", "type1",
          "type2", "type3", "type4", "type5", "type6", "playbutton", "vrButton", "gyrobutton", "audiobutton",
          "fullscreenButton"},
         1},
        {"no navigation buttons, stand-alone compass, no sphere", true, 2, 4, false, false,
         {"hideTbButton", "gallerybutton", "mapbutton", "infobutton", "hotspotsButton", "type1", "type2", "type3",
          "type4", "type5", "type6", "playbutton", "gyrobutton", "audiobutton", "fullscreenButton"},
         1},
        {"flat: no gyroscope, no compass", true, 1, 10, true, true,
         {"navLeftButton", "hideTbButton", "gallerybutton", "mapbutton", "infobutton", "hotspotsButton", "type1",
          "type2", "type3", "type4", "type5", "type6", "playbutton", "vrButton", "audiobutton", "fullscreenButton",
          "navRightButton"},
         0},
        {"everything off: hide and info only", false, 1, 10, false, true, {"hideTbButton", "infobutton"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::initConfig();
        _ViewerSettings& s = Settings::aconfig;
        // One value for all twelve switches, so a row is either everything or nothing; the finer
        // differences come from the other columns.
        s.AddGallery = s.AddMap = s.AddOrientation = s.HotspotsButton = s.ShowArrowButtons = s.ShowZoomButtons =
            s.PlayButton = s.AddVrMode = s.GyroButton = s.AddGyro = s.AddAudioButton = s.ShowToolbarFullscreen =
                c.allOn;
        s.GalleryButtons = c.galleryButtons;
        s.OrientationElement = c.orientation;
        QJsonObject controls;
        // Stands for functions that other parts of the controls have added before; it must stay in
        // front.
        QJsonArray actions{QJsonObject{{"id", "earlier"}}};
        JsonParameters::addTBBox(controls, actions, 3, 0, "<p>info</p>", c.flat, c.fullSphere, nullptr, L"/tmp/");
        QJsonArray buttons = toolbarOf(controls)["button"].toArray();
        EXPECT_EQ(idsOf(buttons), c.ids);
        // The gallery strip brings its two functions; the map without a key none.
        EXPECT_EQ(actions.size(), 1 + c.actionsAdded + (c.allOn ? 2 : 0));
        EXPECT_EQ(actions[0].toObject()["id"].toString(), "earlier");
        // The gallery steps are the row's ends: index 0 and 15.
        if (c.ids.first() == "navLeftButton") {
            // Index 0 equals the usual default for a missing member, hence the -1. For 15 the
            // default of 0 is enough.
            EXPECT_EQ(buttons.first().toObject()["index"].toInt(-1), 0);
            EXPECT_EQ(buttons.last().toObject()["index"].toInt(), 15);
        }
        // The text is passed in for the info button, but it must not be copied into the controls.
        EXPECT_FALSE(QJsonDocument(controls).toJson().contains("<p>info</p>"));
    }
}

// ------------------------------------------------------------ border arrows

TEST(ToolbarBox, CarriesTheGalleryStripAndTheMapWhenAsked)
{
    for (const bool on : {false, true}) {
        Settings::initConfig();
        Settings::aconfig.AddGallery = on;
        Settings::aconfig.AddMap = on;
        QJsonObject controls;
        QJsonArray actions;
        JsonParameters::addTBBox(controls, actions, 1, 0, QString(), false, true, nullptr, L"/tmp/");
        const QJsonObject box = toolbarOf(controls);
        // The switch alone decides whether the member exists. The map's member is there even when
        // the map has nothing to show, as the checks below tell.
        EXPECT_EQ(box.contains("galleryElement"), on);
        EXPECT_EQ(box.contains("mapElement"), on) << "stored even without a usable key";
        // The remaining checks look into the two elements, which do not exist in the round with
        // the switches off.
        if (!on) continue;
        EXPECT_EQ(box["galleryElement"].toObject()["id"].toString(), "thumbnailGallery");
        // initConfig() leaves no usable map key, so the element is an empty object and brings no
        // functions.
        EXPECT_TRUE(box["mapElement"].toObject().isEmpty()) << "no key, no map";
        QStringList names;
        for (const QJsonValue& a : actions) names << a.toObject().value("id").toString();
        EXPECT_TRUE(names.contains("toggleGallery")) << names.join(",").toStdString();
    }
}

TEST(BorderArrows, PlacesLooksAndStartStates)
{
    // These texts are compared character by character, spaces included, so a change of format in
    // the library has to be repeated here.
    const char* prevClick = "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}";
    const char* nextClick = "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}";
    // The arrow starts invisible and shows itself only if the viewer has a gallery of more than
    // one entry. With a hidden toolbar, designs 0 to 7 use the next text instead.
    const char* commonInit = "function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){this.setVisible(true);}}";
    const char* hiddenInit = "function(){ this.setVisible(false); }";
    // A shadow, then the 64 x 64 cell at column 192, row 384 of the sheet, scaled to the button's
    // 28 x 28.
    const char* skin = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);";
    // "dim" enlarges the drawing area by 10 pixels on each side, 28 + 2 x 10 = 48, to make room
    // for the glow. The arrow is drawn at 10,10 in it and so stays where it was.
    const char* hover = "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);"
                        "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,10,10,28,28)";
    // Like the hover skin but with a stronger glow, and with the arrow one pixel further right and
    // down, as if pressed. This is design 5; designs 0 and 7 use the text below, which keeps it at
    // 10,10.
    const char* active11 = "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                           "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,11,11,28,28);";
    const char* active10 = "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                           "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,10,10,28,28);";
    // The members that the cases have in common. Only the horizontal offset and the start handler
    // differ, so they are the parameters; "visible" is false until the start handler decides.
    auto common = [&](int xoff, const char* init) {
        return QJsonObject{{"id", "galleryBtnPrev"}, {"align", "left"},    {"xoff", xoff},
                           {"yoff", -24},            {"width", 28},        {"height", 28},
                           {"visible", false},       {"onclick", prevClick}, {"oninit", init}};
    };
    // Takes the object by value and returns the changed copy, which lets the table below build
    // each expected element in one expression.
    auto with = [](QJsonObject o, std::initializer_list<std::pair<const char*, const char*>> members) {
        for (auto& m : members) o.insert(m.first, m.second);
        return o;
    };
    struct Case {
        int design;
        bool showToolbar;
        // The whole "previous" arrow. It is compared as one object, so a member too many fails as
        // well as a missing one.
        QJsonObject prev;
    };
    // Hiding the toolbar moves the arrow from xoff 8 to -40 in the rows for designs 4 and 5.
    // Design 0 stays at 8 and is turned by 90 degrees instead. Designs 8 and -1 have no look of
    // their own: they get just the common members, and even hidden, design 8 keeps the usual start
    // handler.
    const Case cases[] = {
        {5, true,
         with(common(8, commonInit),
              {{"skin", skin}, {"skinhover", hover}, {"skinactive", active11}, {"style", "transition: opacity 0.75s;"}})},
        {5, false,
         with(common(-40, hiddenInit),
              {{"skin", skin}, {"skinhover", hover}, {"skinactive", active11}, {"style", "transition: opacity 0.75s;"}})},
        {7, true,
         with(common(8, commonInit),
              {{"skin", skin}, {"skinhover", hover}, {"skinactive", active10}, {"style", "transition: opacity 0.75s;"}})},
        {0, false,
         with(common(8, hiddenInit),
              {{"skin", skin}, {"skinhover", hover}, {"skinactive", active10},
               {"style", "transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) "
                         "perspective(800px) rotateY(90deg); transition: transform 500ms; "}})},
        {0, true,
         with(common(8, "function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){ this.setVisible(true); } }"),
              {{"skin", skin}, {"skinhover", hover}, {"skinactive", active10},
               {"style", "transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) "
                         "perspective( 800px ) rotateY( 0deg ); transition: transform 500ms;"}})},
        {1, true,
         with(common(8, commonInit),
              {{"skin", "shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,"
                        "1));copy(defaultSkin,192,384,64,64,0,0,28,28);"},
               {"skinactive", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,1,1,28,28);"},
               {"style", "border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color "
                         "250ms,box-shadow 250ms,opacity 0.75s;"},
               {"stylehover", "background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px "
                              "rgba(255,255,255,0.25); opacity: 1.0; transition: opacity 0.75s;"},
               {"styleactive", "background-color: rgba(255,255,255,0.4);box-shadow: 0px 0px 9px 8px "
                               "rgba(255,255,255,0.4); opacity: 1.0; transition: opacity 0.75s;"}})},
        {4, false,
         with(common(-40, hiddenInit),
              {{"skin", "shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,192,384,64,64,2,2,24,24)"},
               {"skinactive", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,2,2,24,24)"},
               {"style", " border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), "
                         "inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: "
                         "background-color 100ms,opacity 0.75s;"},
               {"stylehover", " background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), "
                              "inset 0px 0px 1px 1px rgba(0,0,0,1); opacity: 1.0; transition: opacity 0.75s;"},
               {"styleactive", " background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), "
                               "inset 0px 0px 1px 1px rgba(0,0,0,1); opacity: 1.0; transition: opacity 0.75s;"}})},
        {8, false, common(-40, commonInit)},
        {-1, true, common(8, commonInit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "design " << c.design << " shown " << c.showToolbar);
        Settings::initConfig();
        Settings::aconfig.ShowToolbar = c.showToolbar;
        QJsonArray buttons{QJsonObject{{"id", "showTbButton"}}};
        JsonParameters::addBorderNavButtons(buttons, c.design);
        // An ASSERT, because the lines below read the entries at 1 and 2.
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons[0].toObject()["id"].toString(), "showTbButton");
        EXPECT_EQ(buttons[1].toObject(), c.prev);
        // The next arrow: the other side, its own cell and click, and the
        // mirrored turn in design 0.
        QJsonObject next = c.prev;
        // The expected "next" arrow is derived from the "previous" one, so the table needs one
        // object per case and the test also states how the two are related.
        next.insert("id", "galleryBtnNext");
        next.insert("align", "right");
        next.insert("onclick", nextClick);
        // Not every case has the three skins; without the contains() check the insert would add
        // empty ones. replace() changes each occurrence, which design 1 needs because its skin
        // copies the cell twice.
        for (const char* key : {"skin", "skinhover", "skinactive"})
            if (next.contains(key)) next.insert(key, next[key].toString().replace("192,384", "128,384"));
        // The turning point is mirrored around the middle: 50% - 80% = -30% on the left, 50% + 80%
        // = 130% on the right.
        if (c.design == 0) next.insert("style", next["style"].toString().replace("-30%", "130%"));
        EXPECT_EQ(buttons[2].toObject(), next);
    }
}

// ------------------------------------------------------------ compass, radar

const char* const kNorth = "function(){ this.viewer.panTo(180-this.viewer.location().heading,this.viewer.getView().tilt,"
                           "this.viewer.getView().hfov,1.5,0,'easeInOutSine',false); }";
// Moves the origin to the centre, turns by half a circle and moves back, so what is drawn next
// appears rotated by 180 degrees in place. The needle skins use it for the half that points away.
const char* const kRotateCanvas = "function(c){  c.translate(c.canvas.width/2.0,c.canvas.height/2.0); c.rotate(Math.PI); "
                                  "c.translate(-c.canvas.width/2.0,-c.canvas.height/2.0); }";
// Fills a circle around the centre with half the width as its radius, so the dial touches the left
// and right sides of its area.
const char* const kDrawDial = "function(c){  c.beginPath(); c.arc(c.canvas.width/2.0,c.canvas.height/2.0,"
                              "c.canvas.width/2.0,0,2*Math.PI); c.fill(); }";
// The gradients are made on the first call and kept on "this", because the function runs again
// with each drawing. This text is expected for radar 7 with toolbar designs 0 and 5.
const char* const kStandardContext =
    "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
    "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.5)');"
    "this.fillStyle.addColorStop(1,'rgba(255,255,255,0.1)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ "
    "var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); "
    "this.strokeStyle.addColorStop(0,'#aaa');this.strokeStyle.addColorStop(1,'rgba(160,160,160,0.7)');} "
    "c.strokeStyle = this.strokeStyle;  }";

// What orientation() hands back: the element itself and the ids of the functions it brought along.
struct Orientation {
    QJsonObject element;
    QStringList actions;
};

// Builds one compass or radar from fresh settings, so calls do not influence each other. Along the
// way it checks that exactly one element was appended and that the functions have the right text.
Orientation orientation(int element, int position, bool north, int toolbarDesign)
{
    Settings::initConfig();
    Settings::aconfig.OrientationElement = element;
    Settings::aconfig.OrientationElementPosition = position;
    Settings::aconfig.PositionNorth = north;
    QJsonArray list{QJsonObject{{"id", "before"}}}, actions;
    JsonParameters::addOrientationElement(list, actions, toolbarDesign);
    EXPECT_EQ(list.size(), 2);
    Orientation o;
    o.element = list.last().toObject();
    for (const QJsonValue& a : actions) {
        o.actions << a.toObject()["id"].toString();
        const QString func = a.toObject()["func"].toString();
        // An id other than "rotateCanvas" is compared with the dial's text, so an unexpected third
        // function fails here even before its name is looked at.
        EXPECT_EQ(func, a.toObject()["id"].toString() == "rotateCanvas" ? kRotateCanvas : kDrawDial);
    }
    return o;
}

TEST(CompassAndRadar, WorkedElementsWhole)
{
    // Element 0 is 60 pixels wide. The rose inside the dial is 40 wide at offset 10, leaving 10 on
    // each side.
    Orientation d0 = orientation(0, 0, false, 0);
    EXPECT_EQ(d0.element,
              (QJsonObject{{"id", "compass"}, {"xoff", 8}, {"align", "lefttop"}, {"yoff", 8}, {"width", 60},
                           {"height", 60}, {"type", "compass"}, {"rotatedial", false},
                           {"skindial", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,384,0,128,128,0,0,60,60);"
                                        "copy(defaultCompass,0,0,128,128,10,10,40,40);"},
                           {"skinframe", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,256,0,128,128,0,0,60,60);"},
                           {"skinneedle", "shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,60,60,"
                                          "#ffffff,rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,60,60,#ff0000);"
                                          " shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,60,60,"
                                          "#ffffff,rotateCanvas);"}}));
    // The drawn circle is not needed here, as this dial is copied from the sheet; only the needle
    // needs a function.
    EXPECT_EQ(d0.actions, QStringList{"rotateCanvas"});

    // The compact drawn dial, with its position at the right border.
    Orientation d3 = orientation(3, 2, false, 0);
    // The needle's area is three times as wide as the dial, 3 x 32 = 96, and shifted left by one
    // dial width, so its middle third lies over the dial. No "skinframe" is expected: the dial is
    // a plain drawn circle.
    EXPECT_EQ(d3.element,
              (QJsonObject{{"id", "compass"}, {"xoff", 8}, {"align", "right"}, {"yoff", -24}, {"width", 32},
                           {"height", 32}, {"type", "compass"}, {"rotatedial", false},
                           {"skindial", "comp(0.4); copy(defaultCompass,0,0,1,1,0,0,32,32,#000000,drawDial);"},
                           {"skinneedle", "dim(-32px,0px,300%,100%,96,32);shadow(3,0,0,rgba(0,0,0,1));copy("
                                          "defaultCompass,128,0,128,128,0,0,96, 32, #ffffff, rotateCanvas); copy("
                                          "defaultCompass,128,0,128,128,0,0,96,32,#ff0000); shadow(3,0,0,rgba(0,0,0,1));"
                                          " copy(defaultCompass,128,0,128,128,0,0,96,32,#ffffff,rotateCanvas);"}}));
    EXPECT_EQ(d3.actions, (QStringList{"rotateCanvas", "drawDial"}));

    // The toolbar compass in toolbar design 6, whatever the position says.
    Orientation d10 = orientation(10, 1, false, 6);
    // Has no width or height, since the toolbar sets the size of its buttons. In design 6 a button
    // is 34 wide: the dial of 32 at offset 1 leaves one pixel around it, and the needle's area is
    // 3 x 34 = 102. Position 1 was asked for, yet "align" and "yoff" are those of a toolbar item.
    EXPECT_EQ(d10.element,
              (QJsonObject{{"id", "compassbutton"}, {"xoff", 8}, {"align", "left"}, {"yoff", 0}, {"priority", 2},
                           {"index", 2}, {"type", "compass"}, {"rotatedial", false},
                           {"skindial", "comp(0.4); copy(defaultCompass,0,0,1,1,1,1,32,32,#000000,drawDial);"},
                           {"skinneedle", "dim(-34px,0px,300%,100%,102,34);shadow(3,0,0,rgba(0,0,0,1));copy("
                                          "defaultCompass,128,0,128,128,0,0,102, 34, #ffffff, rotateCanvas); copy("
                                          "defaultCompass,128,0,128,128,0,0,102,34,#ff0000); shadow(3,0,0,rgba(0,0,0,1));"
                                          " copy(defaultCompass,128,0,128,128,0,0,102,34,#ffffff,rotateCanvas);"}}));

    // The stand-alone radar, medium, at the left border.
    Orientation d7 = orientation(7, 1, true, 0);
    // The dot in the middle is 10 wide at 25, so 25 + 10 + 25 = 60. "rotatedial" is missing
    // because it belongs to the compass, and "onclick" is there because north was asked for.
    EXPECT_EQ(d7.element,
              (QJsonObject{{"id", "compass"}, {"xoff", 8}, {"align", "left"}, {"yoff", -24}, {"width", 60},
                           {"height", 60}, {"type", "radar"}, {"radius", 0.99},
                           {"skinframe", "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,25,25,10,10);"},
                           {"radarcontext", kStandardContext}, {"onclick", kNorth}}));
    // A radar sets its colours in its own "radarcontext" and so adds no named functions to the
    // list.
    EXPECT_TRUE(d7.actions.isEmpty());
}

TEST(CompassAndRadar, SizesKindsAndToolbarVariants)
{
    // One member of one combination. Checking single members keeps the table short; the test
    // before this one compares some elements in full.
    struct Case {
        int element, toolbarDesign;
        int size;         // 0: a toolbar item without width and height
        const char* type; // "compass" or "radar"
        int actions;
        const char* key;   // a member to check, or null
        const char* value; // its text; null: the member is absent
    };
    // The offsets centre the inner picture: 16 + 64 + 16 = 96, 12 + 48 + 12 = 72 and 40 + 16 + 40
    // = 96. In the toolbar the button's size counts: 11 + 6 + 11 = 28, 14 + 6 + 14 = 34, and a
    // round dial of 26 at 4,1 fits a button of 34 x 28. Elements -1 and 12 are outside the known
    // range and give a copied compass of 72.
    const Case cases[] = {
        {1, 0, 96, "compass", 1, "skindial",
         "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,384,0,128,128,0,0,96,96);copy(defaultCompass,0,0,128,128,"
         "16,16,64,64);"},
        {2, 3, 48, "compass", 1, "skinframe",
         "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,256,0,128,128,0,0,48,48);"},
        {-1, 0, 72, "compass", 1, "skinframe",
         "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,256,0,128,128,0,0,72,72);"},
        {12, 5, 72, "compass", 1, "skindial",
         "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,384,0,128,128,0,0,72,72);copy(defaultCompass,0,0,128,128,"
         "12,12,48,48);"},
        {3, 1, 32, "compass", 2, "style",
         "border-radius: 50%; box-shadow: 0px 0px 3px 2px rgba(0,0,0,0.4) inset, 0px 0px 2px 1px rgba(0,0,0,0.3)"},
        {3, 4, 32, "compass", 2, "styleactive",
         "background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
         "rgba(0,0,0,1);"},
        {3, 2, 32, "compass", 2, "skindial", "comp(0.4); copy(defaultCompass,0,0,1,1,0,0,32,32,#000000,drawDial);"},
        {10, 2, 0, "compass", 2, "skindial", "comp(1); copy(defaultCompass,0,0,1,1,4,1,26,26,#444,drawDial);"},
        {10, 3, 0, "compass", 2, "skinneedle",
         "dim(-34px,0px,300%,100%,84,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,128,0,128,128,0,0,84, 28, "
         "#ffffff, rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,84,28,#ff0000); shadow(3,0,0,rgba(0,0,0,1)); "
         "copy(defaultCompass,128,0,128,128,0,0,84,28,#ffffff,rotateCanvas);"},
        {10, 5, 0, "compass", 2, "skindial", "comp(0.4); copy(defaultCompass,0,0,1,1,4,1,26,26,#000,drawDial);"},
        {10, 7, 0, "compass", 2, "skindial", "comp(0.4); copy(defaultCompass,0,0,1,1,0,0,28,28,#bbbbbb,drawDial);"},
        {10, 0, 0, "compass", 2, "style", nullptr},
        {8, 0, 96, "radar", 0, "skinframe", "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,40,40,16,16);"},
        {9, 2, 48, "radar", 0, "skinframe", "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,20,20,8,8);"},
        {11, 0, 0, "radar", 0, "skinframe", "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,11,11,6,6);"},
        {11, 4, 0, "radar", 0, "skinframe", "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,14,14,6,6);"},
        {11, 6, 0, "radar", 0, "radarcontext",
         "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
         "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'#ffffff');"
         "this.fillStyle.addColorStop(1,'rgba(255,255,255,0.6)');} c.fillStyle = this.fillStyle; if "
         "(!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); "
         "this.strokeStyle.addColorStop(0,'#aaa');this.strokeStyle.addColorStop(1,'rgba(160,160,160,0.7)');} "
         "c.strokeStyle = this.strokeStyle;  }"},
        {11, 2, 0, "radar", 0, "skinframe",
         "shadow(2,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,64,448,64,64,14,11,6,6,#444);"},
        {11, 3, 0, "radar", 0, "radarcontext",
         "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.height/2; "
         "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(64,64,64,0.8)');"
         "this.fillStyle.addColorStop(1,'rgba(64,64,64,0.4)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ "
         "var w = c.canvas.height/2; this.strokeStyle='rgb(48,48,48)' } c.strokeStyle = this.strokeStyle;  }"},
        {11, 5, 0, "radar", 0, "radarcontext",
         "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
         "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.8)');"
         "this.fillStyle.addColorStop(1,'rgba(255,255,255,0.4)');} c.fillStyle = this.fillStyle; if "
         "(!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle='#fff';} c.strokeStyle = this.strokeStyle;  }"},
        {7, 5, 60, "radar", 0, "radarcontext", kStandardContext},
        {8, 7, 96, "radar", 0, "skinframe", "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,40,40,16,16);"},
        {11, 7, 0, "radar", 0, "radarcontext",
         "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
         "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.8)');"
         "this.fillStyle.addColorStop(1,'rgba(255,255,255,0.3)');} c.fillStyle = this.fillStyle; if "
         "(!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); "
         "this.strokeStyle.addColorStop(0,'#aaa');this.strokeStyle.addColorStop(1,'rgba(160,160,160,0.8)');} "
         "c.strokeStyle = this.strokeStyle;  }"},
        // Toolbar design 1: the white radar, round alone and flat in the toolbar.
        {8, 1, 96, "radar", 0, "skinframe",
         "shadow(6,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,40,40,16,16); "
         "shadow(4,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,40,40,16,16);"},
        {8, 1, 96, "radar", 0, "style",
         "border-radius: 50%; box-shadow: 0px 0px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5);"},
        {8, 1, 96, "radar", 0, "skinneedle", "shadow(3,0,0,rgba(0,0,0,1));"},
        {11, 1, 0, "radar", 0, "styleactive",
         "box-shadow: -1px -1px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5), 0px 0px 9px 8px "
         "rgba(255,255,255,0.4);"},
        {11, 1, 0, "radar", 0, "skinneedle", "shadow(3,0,0,rgba(0,0,0,1));"},
        {11, 1, 0, "radar", 0, "radarcontext",
         "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle='#ffffff'; } "
         "c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; "
         "this.strokeStyle='rgba(255,255,255,0)'; } c.strokeStyle = this.strokeStyle;  }"},
        {9, 0, 48, "radar", 0, "skinneedle", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "element " << c.element << " toolbar design " << c.toolbarDesign << " "
                                        << (c.key ? c.key : ""));
        // Position and north stay fixed here; they have a test of their own below.
        Orientation o = orientation(c.element, 0, false, c.toolbarDesign);
        const QJsonObject& e = o.element;
        EXPECT_EQ(e["type"].toString(), c.type);
        EXPECT_EQ(o.actions.size(), c.actions);
        // A size of 0 marks the toolbar variants, which have another id and must not carry a width
        // or height.
        EXPECT_EQ(e["id"].toString(), c.size ? "compass" : "compassbutton");
        EXPECT_EQ(e.contains("width") || e.contains("height"), c.size != 0);
        if (c.size) EXPECT_EQ(e["width"].toInt(), c.size);
        if (c.size) EXPECT_EQ(e["height"].toInt(), c.size);
        // Its value is checked in the loop at the end; here it only matters that a radar does not
        // have it.
        EXPECT_EQ(e.contains("rotatedial"), QString(c.type) == "compass");
        if (c.key) {
            if (c.value) EXPECT_EQ(e[c.key].toString(), c.value);
            else EXPECT_FALSE(e.contains(c.key));
        }
    }
    // The turning dial of designs 4 to 6 only.
    for (int element = 0; element < 7; ++element)
        if (element != 3)
            EXPECT_EQ(orientation(element, 0, false, 0).element["rotatedial"].toBool(), element >= 4) << element;
}

TEST(CompassAndRadar, PositionsAndTheClickToNorth)
{
    // Expected placing per position. yoff is compared only where align is not null.
    struct Case {
        int position;
        const char* align; // null: neither align nor yoff
        int yoff;
    };
    // Position 0 sits 8 pixels from the upper corner, 1 and 2 are placed at the middle of a side
    // with -24. The values 3 and -1 are not known positions, so both members are left out.
    const Case cases[] = {{0, "lefttop", 8}, {1, "left", -24}, {2, "right", -24}, {3, nullptr, 0}, {-1, nullptr, 0}};
    for (const Case& c : cases) {
        // A copied compass, the drawn compact one, a stand-alone radar and the two toolbar
        // variants, which take separate paths through the checks below.
        for (int element : {0, 3, 7, 10, 11}) {
            for (bool north : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.position << " " << element << " " << north);
                QJsonObject e = orientation(element, c.position, north, 2).element;
                EXPECT_EQ(e["xoff"].toInt(), 8);
                // Elements 10 and 11 are toolbar items: the position setting must have no effect
                // on them.
                if (element >= 10) {
                    EXPECT_EQ(e["align"].toString(), "left");
                    // The expected value is 0, so the default of -1 keeps a missing member from
                    // passing.
                    EXPECT_EQ(e["yoff"].toInt(-1), 0);
                } else if (c.align) {
                    EXPECT_EQ(e["align"].toString(), c.align);
                    EXPECT_EQ(e["yoff"].toInt(), c.yoff);
                } else {
                    EXPECT_FALSE(e.contains("align") || e.contains("yoff"));
                }
                EXPECT_EQ(e.contains("onclick"), north);
                // The viewer turns to the heading that faces north and keeps the present tilt and
                // field of view, which the handler reads at the time of the click.
                if (north) EXPECT_EQ(e["onclick"].toString(), kNorth);
            }
        }
    }
}

// ------------------------------------------------------------ form checks

// One step of a skin program: its name and arguments.
struct SkinCommand {
    QString name;
    // Trimmed of spaces, with nested parentheses kept whole: "rgba(0,0,0,1)" is one argument.
    QStringList args;
};

// Splits a skin program at the ";" and "," outside parentheses; false when
// the text is no sequence of name(arguments) commands.
bool parseSkin(const QString& text, QList<SkinCommand>& commands)
{
    // The middle part is greedy and reaches to the last parenthesis, so a colour such as
    // rgba(0,0,0,1) inside the arguments does not end the match. Static, as it is compiled once
    // and used for thousands of skins.
    static const QRegularExpression command("^\\s*([a-z]+)\\((.*)\\)\\s*$");
    QStringList parts;
    int depth = 0, start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        // The depth is lowered only when the character is ")", and falling below zero means a
        // parenthesis that was never opened.
        if (text[i] == ')' && --depth < 0) return false;
        if (text[i] == ';' && depth == 0) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    if (depth != 0) return false;
    // The last command may stand without a ";", as the hover skins do. If only spaces follow the
    // last ";", there is no further part. An empty text therefore parses as a program without
    // commands.
    if (!text.mid(start).trimmed().isEmpty()) parts << text.mid(start);
    for (const QString& part : parts) {
        QRegularExpressionMatch m = command.match(part);
        // This also refuses an empty part, as in ";;", because a part must have a name and
        // parentheses.
        if (!m.hasMatch()) return false;
        SkinCommand c{m.captured(1), {}};
        const QString args = m.captured(2);
        int level = 0, from = 0;
        // Runs one step past the last character so that the final argument is closed by the same
        // code as the others; that is why the two tests before it guard the index.
        // "3,0,0,rgba(0,0,0,1)" gives four arguments.
        for (int i = 0; i <= args.size(); ++i) {
            if (i < args.size() && args[i] == '(') ++level;
            if (i < args.size() && args[i] == ')') --level;
            if (i == args.size() || (args[i] == ',' && level == 0)) {
                c.args << args.mid(from, i - from).trimmed();
                from = i + 1;
            }
        }
        // Appends to what the caller passed in and does not clear it, so the list should be empty
        // at the start. After a false result it may hold the commands read so far.
        commands << c;
    }
    return true;
}

// True only if the whole text is a number: "28" passes, "28px" and "0.5" do not. On failure the
// value is set to 0.
bool isInt(const QString& s, int* value)
{
    bool ok = false;
    *value = s.toInt(&ok);
    return ok;
}

// Every command a known operation with its count of arguments, and every
// copy a rectangle inside one cell of the sheet it names; a named function
// must be in the actions list.
void expectSkin(const QString& where, const QString& skin, const QSet<QString>& functions)
{
    // Puts the member's path and the full program in front of each failure below, since the checks
    // themselves name only single numbers.
    SCOPED_TRACE(where.toStdString() + ": " + skin.toStdString());
    QList<SkinCommand> commands;
    // Returns from this function alone on a failure; the walk goes on with the next member.
    ASSERT_TRUE(parseSkin(skin, commands));
    for (const SkinCommand& c : commands) {
        if (c.name == "shadow") {
            // Blur, two offsets and a colour; the commas inside the colour do not count, as
            // parseSkin keeps it together.
            EXPECT_EQ(c.args.size(), 4);
        } else if (c.name == "comp") {
            ASSERT_EQ(c.args.size(), 1);
            bool ok = false;
            double v = c.args[0].toDouble(&ok);
            EXPECT_TRUE(ok && v >= 0.0 && v <= 1.0);
        } else if (c.name == "dim") {
            EXPECT_EQ(c.args.size(), 6);
        } else if (c.name == "copy") {
            ASSERT_GE(c.args.size(), 9);
            // Nine arguments name the sheet, the source and the target rectangle. A tenth is a
            // colour and an eleventh a named function, so a function cannot be given without a
            // colour.
            ASSERT_LE(c.args.size(), 11);
            int x, y, w, h, tx, ty, tw, th;
            // Asserted before use: if one of the texts is no integer, the chain stops and the
            // numbers after it stay unset.
            ASSERT_TRUE(isInt(c.args[1], &x) && isInt(c.args[2], &y) && isInt(c.args[3], &w) && isInt(c.args[4], &h));
            ASSERT_TRUE(isInt(c.args[5], &tx) && isInt(c.args[6], &ty) && isInt(c.args[7], &tw) &&
                        isInt(c.args[8], &th));
            EXPECT_TRUE(w > 0 && h > 0 && tw > 0 && th > 0);
            if (c.args[0] == "defaultSkin") {
                // This sheet is 256 x 512 in cells of 64, four columns and eight rows.
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 256 && y + h <= 512);
                // The first and the last pixel must fall into the same cell. For x 192 and width
                // 64 both divisions give 3; a width of 65 would reach pixel 256 and give 4, a
                // piece of the neighbouring picture.
                EXPECT_EQ(x / 64, (x + w - 1) / 64);
                EXPECT_EQ(y / 64, (y + h - 1) / 64);
            } else {
                EXPECT_EQ(c.args[0], "defaultCompass");
                // The compass sheet is one row of four cells of 128, so the height limit is enough
                // for y and only x needs the cell check below.
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 512 && y + h <= 128);
                EXPECT_EQ(x / 128, (x + w - 1) / 128);
            }
            if (c.args.size() >= 10) EXPECT_TRUE(c.args[9].startsWith('#')) << c.args[9].toStdString();
            // The viewer looks the function up by name, so it must be among the actions written
            // into the same file.
            if (c.args.size() == 11) EXPECT_TRUE(functions.contains(c.args[10])) << c.args[10].toStdString();
        } else {
            ADD_FAILURE() << "unknown operation " << c.name.toStdString();
        }
    }
}

// Checks the form of one controls file: the constructor takes its functions, then walk() visits
// the members by name. It looks at types and syntax, not at particular values.
class FormChecker {
public:
    explicit FormChecker(const QJsonArray& actions)
    {
        for (const QJsonValue& a : actions) {
            // The names are collected before the walk starts, because skins anywhere in the file
            // may refer to them.
            functions.insert(a.toObject()["id"].toString());
            expectFunction("action " + a.toObject()["id"].toString(), a.toObject()["func"].toString());
        }
    }
    // Goes through the tree and picks a check by the member's name. Objects and arrays are handled
    // before the names, so a name counts only for plain values. The path grows with each level,
    // for example "controls.buttonBox[0].width". Names that fit no branch are passed over.
    void walk(const QString& path, const QJsonObject& o)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key(), where = path + "." + key;
            const QJsonValue v = it.value();
            if (v.isObject()) {
                walk(where, v.toObject());
            } else if (v.isArray()) {
                QJsonArray a = v.toArray();
                // Plain values inside an array are skipped; the index goes into the path so that a
                // failure names the entry.
                for (int i = 0; i < a.size(); ++i)
                    if (a[i].isObject()) walk(where + QString("[%1]").arg(i), a[i].toObject());
            } else if (key == "xoff" || key == "yoff" || key == "index" || key == "priority" ||
                       key == "buttonwidth" || key == "buttonheight" || key == "spacing") {
                // JSON numbers are read as doubles, so a whole number is recognised by being equal
                // to its floor. A number written as text fails at isDouble().
                EXPECT_TRUE(v.isDouble() && v.toDouble() == std::floor(v.toDouble())) << where.toStdString();
            } else if (key == "width" || key == "height") {
                // Two forms are allowed: a text such as "500px" or "100%", or a whole number of
                // pixels.
                if (v.isString()) EXPECT_TRUE(QRegularExpression("^\\d+(px|%)$").match(v.toString()).hasMatch());
                else EXPECT_TRUE(v.isDouble() && v.toDouble() == std::floor(v.toDouble())) << where.toStdString();
            } else if (key == "visible" || key == "rotatedial" || key == "captureMouse" || key == "checkHover") {
                EXPECT_TRUE(v.isBool()) << where.toStdString();
            } else if (key == "type") {
                // Compass and radar, stand-alone or as "compassbutton", name their type in words;
                // buttons use a number. The map's "gmap" would not pass here, but no map key is
                // set in these tests, so its element stays empty.
                if (o.contains("id") && o["id"].toString().startsWith("compass"))
                    EXPECT_TRUE(v.isString()) << where.toStdString();
                else
                    EXPECT_TRUE(v.isDouble()) << where.toStdString();
            } else if (key.startsWith("on") || key == "radarcontext") {
                // A member that is not a text reads as empty, and "()" does not compile, so a
                // wrong type fails here too.
                expectFunction(where, v.toString());
            } else if (key.contains("skin")) {
                // Reached after the handler names and before the styles; "skin", "skinhover",
                // "skindial" and the like come here through contains().
                ++skins;
                expectSkin(where, v.toString(), functions);
            } else if (key.startsWith("style") || key.endsWith("style") || key.startsWith("buttonstyle")) {
                EXPECT_TRUE(v.isString()) << where.toStdString();
            }
        }
    }
    // Counted so that the test can tell a walk that found nothing to complain about from one that
    // found nothing to check.
    int handlers = 0, skins = 0;

private:
    // The text is compiled but not called: evaluating a function expression creates the function
    // without running its body, so no viewer objects are needed.
    void expectFunction(const QString& where, const QString& text)
    {
        // Counted before the lookup, so repeated texts add to the total although they are compiled
        // once.
        ++handlers;
        if (compiled.contains(text)) return;
        QJSValue f = engine.evaluate("(" + text + ")");
        EXPECT_FALSE(f.isError()) << where.toStdString() << ": " << f.toString().toStdString() << "\n"
                                  << text.toStdString();
        EXPECT_TRUE(f.isCallable()) << where.toStdString();
        // Inserted after a failure as well, so a broken text that occurs in many files is reported
        // at its first place and not again.
        compiled.insert(text);
    }
    QJSEngine engine;
    QSet<QString> functions;
    // Shared by the checkers, since the same handlers come back in file after file while a new
    // checker is made for each.
    static QSet<QString> compiled;
};
QSet<QString> FormChecker::compiled;

class ControlsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are global to the program. The old pointer is kept and put back in TearDown(),
        // because the new one points into this fixture and would dangle once the fixture is
        // destroyed.
        saved = exportHooks().elements;
        exportHooks().elements = &elements;
        Settings::initConfig();
        // The file name is appended directly when the file is read back, so the separator is added
        // here.
        folder = out.wpath() + L"/";
    }
    void TearDown() override { exportHooks().elements = saved; }

    // Writes the controls file with the wired elements and reads it back.
    QJsonObject write(bool flat = false, bool fullSphere = true)
    {
        QJsonArray actions;
        bool written = false;
        // Success is reported through the last argument, which starts as false so that a call that
        // leaves it alone counts as a failure.
        JsonParameters::addControls(folder.c_str(), L"pano_controls.js", flat, fullSphere, actions, nullptr, &written);
        EXPECT_TRUE(written);
        QFile f(QString::fromStdWString(folder + L"pano_controls.js"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        // The file is a script, not pure JSON: a fixed beginning is followed by one JSON object.
        // After cutting it off, the rest must parse to the end, so stray text behind the object
        // would be an error.
        const QString prefix = QString::fromLatin1(JsonParameters::kFilePrefix);
        EXPECT_TRUE(text.startsWith(prefix));
        QJsonParseError error;
        QJsonObject root = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        // A missing member gives an empty object here, and the tests then fail on what they look
        // for in it.
        return root["zentrelViewer"].toObject();
    }
    // Sets the switches to one value, apart from AddToolbar, which stays on so that there is a
    // toolbar to check in both rounds.
    void setAll(bool on)
    {
        _ViewerSettings& s = Settings::aconfig;
        s.AddToolbar = true;
        s.ShowToolbar = s.AddGallery = s.AddMap = s.AddOrientation = s.HotspotsButton = s.ShowArrowButtons =
            s.ShowZoomButtons = s.PlayButton = s.AddVrMode = s.GyroButton = s.AddGyro = s.GyroEnabled =
                s.AddAudioButton = s.ShowToolbarFullscreen = s.ShowInfoBox = s.PositionNorth =
                    s.LittlePlanetIntro = on;
        s.contextMenu.AddContextMenu = on;
        // The standard entries are assigned anew before the custom one is added, so calling this
        // repeatedly does not pile up custom entries.
        s.contextMenu.entries = defaultContextMenuEntries();
        s.contextMenu.entries.push_back(_contextMenuEntry{cmCustom, L"Hallo", L"this.viewer.action('hideMessage');"});
    }

    ViewerElementsImpl elements;
    // Not owned: it is the pointer found in the hooks before the test.
    ViewerElements* saved = nullptr;
    testsupport::TempDir out;
    std::wstring folder;
};

TEST_F(ControlsFile, EveryMemberHasItsFormInEveryDesign)
{
    int handlers = 0, skins = 0;
    // Eight designs with one file for "off" and twelve for "on" make 8 x 13 = 104 written files.
    for (int design = 0; design < 8; ++design) {
        for (bool on : {false, true}) {
            for (int element = 0; element < 12; ++element) {
                if (!on && element > 0) break; // the element only counts with AddOrientation
                SCOPED_TRACE(testing::Message() << "design " << design << " on " << on << " element " << element);
                setAll(on);
                Settings::aconfig.TBDesign = design;
                Settings::aconfig.OrientationElement = element;
                // Cycles through 0, 1 and 2 together with the element, so the ways of placing the
                // gallery steps and the positions are covered without further loops. Element 7,
                // for example, gets 1 for both.
                Settings::aconfig.GalleryButtons = element % 3;
                Settings::aconfig.OrientationElementPosition = element % 3;
                QJsonObject controls = write();
                // A new checker for each file, as its list of known functions must be the one from
                // that file.
                FormChecker check(controls["actions"].toArray());
                check.walk("controls", controls);
                handlers += check.handlers;
                skins += check.skins;
            }
        }
    }
    // Lower bounds far under what 104 files should give. They catch a walk that ends early and
    // would otherwise pass without checking much.
    EXPECT_GT(handlers, 1000); // the walk reached the elements
    EXPECT_GT(skins, 1000);
}

TEST_F(ControlsFile, TheWrittenFileHoldsTheElements)
{
    setAll(true);
    Settings::aconfig.TBDesign = 7;
    // The gallery steps go to the borders, so the two arrows are expected in the "button" list and
    // not in the toolbar.
    Settings::aconfig.GalleryButtons = 0;
    // A stand-alone compass, which goes into the "orientation" list; the toolbar kinds 10 and 11
    // would be buttons.
    Settings::aconfig.OrientationElement = 5;
    QJsonObject controls = write();
    // Sorted by name, as QJsonObject keeps its keys.
    EXPECT_EQ(controls.keys(), (QStringList{"actions", "button", "buttonBox", "contextmenu", "events", "orientation",
                                            "settings", "translate"}));
    EXPECT_EQ(idsOf(controls["button"].toArray()),
              (QStringList{"showTbButton", "leftStereoButton", "rightStereoButton", "galleryBtnPrev", "galleryBtnNext"}));
    EXPECT_EQ(idsOf(controls["orientation"].toArray()), QStringList{"compass"});
    QJsonObject toolbar = toolbarOf(controls);
    EXPECT_EQ(toolbar["height"].toString(), "44px");
    // With the steps at the borders the hide button is the first of the row; otherwise
    // "navLeftButton" would be.
    EXPECT_EQ(idsOf(toolbar["button"].toArray()).first(), "hideTbButton");
    EXPECT_EQ(controls["translate"].toObject()["de"].toObject().size(), 5);
    QStringList actions;
    for (const QJsonValue& a : controls["actions"].toArray()) actions << a.toObject()["id"].toString();
    // The order shows how the file is put together: the strip's functions come before the
    // compass's. "drawDial" is absent because this compass copies its dial, and the map adds
    // nothing without a key.
    EXPECT_EQ(actions, (QStringList{"littlePlanetIntro", "updateGyroButton", "toggleGallery", "hideGallery",
                                    "rotateCanvas", "leaveLittlePlanet", "enterLittlePlanet", "showMessage",
                                    "hideMessage", "toggleMessage"}));
    EXPECT_TRUE(toolbar.contains("galleryElement"));

    // A flat export: no gyroscope button, no compass, no gyroscope entry.
    Settings::aconfig.OrientationElement = 10;
    // Writes over the same file. The first argument, flat, removes the gyroscope and the compass;
    // the second, no full sphere, removes the VR button, which a flat export with a full sphere
    // would keep.
    QJsonObject flat = write(true, false);
    EXPECT_FALSE(flat.contains("orientation"));
    QStringList ids = idsOf(toolbarOf(flat)["button"].toArray());
    EXPECT_FALSE(ids.contains("gyrobutton") || ids.contains("compassbutton") || ids.contains("vrButton"));
    // Searches the text of the whole menu, so the entry is found at whatever depth it might be.
    EXPECT_FALSE(QJsonDocument(flat["contextmenu"].toObject()).toJson().contains("gyroItem"));
}

// ------------------------------------------------------------ wiring

TEST(Wiring, TheLibraryWiresItsViewerElementsAndKeepsAStandIn)
{
    ExportHooks& hooks = exportHooks();
    // The hooks are shared with the other tests of this program, so the pointer is put back at the
    // end.
    ViewerElements* saved = hooks.elements;
    // An empty hook is the case in which the library has to supply its own elements.
    hooks.elements = nullptr;
    wireExportHooks();
    ASSERT_NE(hooks.elements, nullptr);
    ViewerElements* wired = hooks.elements;
    wireExportHooks();
    // A second call must not create or assign another object: code that already took the pointer
    // would be left with a different one.
    EXPECT_EQ(hooks.elements, wired);
    ViewerElementsImpl standIn;
    // A hook that is already set counts as chosen by the caller, and wiring has to leave it alone.
    hooks.elements = &standIn;
    wireExportHooks();
    EXPECT_EQ(hooks.elements, &standIn);
    // standIn ends with this function, so the hook must not go on pointing at it.
    hooks.elements = saved;
}

} // namespace

// The application object is created before the tests because QJSEngine needs one. The core
// application is enough here, as nothing is drawn or read as a picture.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Returned from main, so that a failed test gives a non-zero exit code to whatever started the
    // program.
    return RUN_ALL_TESTS();
}
