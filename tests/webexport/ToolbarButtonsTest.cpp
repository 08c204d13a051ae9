// The toolbar's buttons as the controls file carries them: the skins of the
// eight designs, the single buttons, the arrow and zoom groups, the
// gyroscope and audio buttons and the context menu. Whole objects are
// compared with texts written out by hand, over the designs and the two
// numbers just outside them.
#include "webexport/JsonParameters.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace kvl;

// GoogleTest finds this overload through the argument's namespace. QJsonObject lives in the global
// one, so the function has to stand here and not in the unnamed namespace below. A failed
// comparison then shows readable JSON.
void PrintTo(const QJsonObject& object, std::ostream* os)
{
    *os << QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

// The quotes make leading and trailing spaces visible, which matters because several of the
// compared scripts differ only there.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The first and last number have no template, so a button built for them must come out without any
// skin.
const int kDesigns[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// ------------------------------------------------------------ skin templates

struct Skins {
    const char* skin;   // null: not written
    const char* hover;
    const char* active;
};

// The templates of the designs, "%1" standing for the icon cell.
Skins templateOf(int design)
{
    // Just design 7 has a hover look, and designs 0 and 6 have neither hover nor pressed look. A
    // null leaves the key out of the expected object altogether, which is not the same as an empty
    // string.
    switch (design) {
    case 0:
        return {"shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,0,0,28,28);", nullptr, nullptr};
    // The icon is drawn twice, each time under its own shadow; the pressed look draws it once,
    // moved from 0,0 to 1,1.
    case 1:
        return {"shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));"
                "copy(defaultSkin,%1,64,64,0,0,28,28);",
                nullptr, "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,1,1,28,28);"};
    case 2:
    // Designs 2 and 3 share one look. Pressing moves the icon from 5,2 to 6,3 and changes the last
    // argument from #444 to #333. Design 5 has the same placements without that argument.
    case 3:
        return {"shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,%1,64,64,5,2,24,24,#444);", nullptr,
                "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,%1,64,64,6,3,24,24,#333);"};
    case 4:
        // Two identical layers at rest and one when pressed. Several buttons depart from this
        // template by drawing one layer in both states; their tests write that out.
        return {"shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,5,5,24,24);shadow(3,0,0,rgba(0,0,0,1));"
                "copy(defaultSkin,%1,64,64,5,5,24,24);",
                nullptr, "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,5,5,24,24);"};
    case 5:
        return {"shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,%1,64,64,5,2,24,24);", nullptr,
                "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,%1,64,64,6,3,24,24);"};
    case 6:
        return {"copy(defaultSkin,%1,64,64,5,5,24,24);", nullptr, nullptr};
    case 7:
        // Hover and pressed look both widen the area and draw a second cell beneath the icon. They
        // differ only in the comp value in front of that cell, 0.5 against 0.9. The icon moves
        // from 0,0 to 10,10.
        return {"shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,0,0,28,28);",
                "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);"
                "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,10,10,28,28);",
                "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);"
                "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,10,10,28,28);"};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

// `base` with the template skins of the design for `cell` added.
QJsonObject withSkins(QJsonObject base, int design, const QString& cell)
{
    // QString::arg replaces every occurrence of the marker, which design 1 needs because its text
    // contains %1 twice. The base object is taken by value, so the caller's table of members stays
    // unchanged.
    Skins s = templateOf(design);
    if (s.skin) base.insert("skin", QString(s.skin).arg(cell));
    if (s.hover) base.insert("skinhover", QString(s.hover).arg(cell));
    if (s.active) base.insert("skinactive", QString(s.active).arg(cell));
    return base;
}

// Runs setButtonSkins over all designs against the templates above, then compares two results with
// complete literal texts that do not pass through templateOf.
TEST(ButtonSkins, TemplatesOfEveryDesignAndNoneOutside)
{
    for (int design : kDesigns) {
        SCOPED_TRACE(design);
        // The object already holds a member, so the comparison also shows that adding skins keeps
        // what was there.
        QJsonObject b{{"id", "x"}};
        JsonParameters::setButtonSkins(b, design, "0,192");
        EXPECT_EQ(b, withSkins(QJsonObject{{"id", "x"}}, design, "0,192"));
    }
    // The worked texts, whole.
    QJsonObject gallery1;
    // Design 1 has the cell in two places of its skin, so a replacement that stopped after the
    // first would show here.
    JsonParameters::setButtonSkins(gallery1, 1, "128,320");
    EXPECT_EQ(gallery1, (QJsonObject{{"skin", "shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,320,64,64,0,0,28,28);"
                                              "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,320,64,64,0,0,28,28);"},
                                     {"skinactive",
                                      "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,320,64,64,1,1,28,28);"}}));
    QJsonObject map6;
    // Design 6 must add the one key "skin" and nothing else.
    JsonParameters::setButtonSkins(map6, 6, "128,448");
    EXPECT_EQ(map6, (QJsonObject{{"skin", "copy(defaultSkin,128,448,64,64,5,5,24,24);"}}));
}

// ------------------------------------------------------------ single buttons

struct SingleCase {
    const char* name;
    // A plain function pointer, so builders that take more than an object and a design need the
    // small wrappers below.
    void (*build)(QJsonObject&, int);
    QJsonObject members; // everything but the skins
    // The icon's cell as "x,y" text, put into the design's template by withSkins. The members
    // above therefore hold nothing that depends on the design.
    const char* cell;
};

// The last argument is the toolbar index: 0 for the left button and 15 for the right, as the
// expected members repeat. The flag before it selects previous or next.
void navLeft(QJsonObject& b, int d) { JsonParameters::galleryNavButton(b, d, false, 0); }
void navRight(QJsonObject& b, int d) { JsonParameters::galleryNavButton(b, d, true, 15); }
// The text handed over must not turn up in the button. The expected members do not contain it, so
// the whole-object comparison would fail if it did.
void info(QJsonObject& b, int d) { JsonParameters::infoButton(b, d, "<b>never written</b>"); }

// The navigation buttons are written with visible false, and this script shows them once the
// gallery has more than one picture.
const char* const kNavInit =
    "function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }";
// The text in localData wins over the one in globalData, and the button is visible only if one of
// them exists. This is the form without ShowInfoBox; with it the script also opens the box.
const char* const kInfoScene =
    "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var "
    "o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); }";

// A QJsonObject compares by key, so the order of members within a row is free. The scripts must
// match to the character, including trailing spaces and missing ones.
std::vector<SingleCase> standardButtons()
{
    return {
        {"navLeft", navLeft,
         {{"id", "navLeftButton"}, {"align", "left"}, {"xoff", 8}, {"yoff", 0}, {"index", 0}, {"priority", 2},
          {"visible", false},
          {"onclick", "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}"},
          {"oninit", kNavInit}},
         "192,384"},
        {"navRight", navRight,
         {{"id", "navRightButton"}, {"align", "right"}, {"xoff", 8}, {"yoff", 0}, {"index", 15}, {"priority", 2},
          {"visible", false},
          {"onclick", "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}"},
          {"oninit", kNavInit}},
         "128,384"},
        {"map", JsonParameters::mapButton,
         {{"id", "mapbutton"}, {"align", "left"}, {"xoff", 8}, {"yoff", 0}, {"index", 3}, {"priority", 3},
          {"visible", false},
          {"oninit", "function(){var m = this.viewer.map(); if (!!m){ this.setVisible(true);}}"},
          {"onclick", "function(){ this.viewer.action('toggleMap'); }"}},
         "128,448"},
        {"gallery", JsonParameters::thumbGalleryButton,
         {{"id", "gallerybutton"}, {"align", "left"}, {"xoff", 8}, {"yoff", 0}, {"index", 4}, {"priority", 3},
          {"visible", false},
          {"oninit", "function(){var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true);}}"},
          {"onclick", "function(){ this.viewer.action('toggleGallery'); }"}},
         "128,320"},
        {"info", info,
         {{"id", "infobutton"}, {"align", "center"}, {"xoff", 0}, {"yoff", 0}, {"index", 5}, {"priority", 3},
          {"onclick", "function(){ var d=this.viewer.get('localData'); d&&(d=d.infoTextBox); if(!d){ var "
                      "d=this.viewer.get('globalData'); d&&(d=d.infoTextBox); } if (!!d){this.viewer.action("
                      "'toggleMessage',d);} }"},
          {"onscenechanged", kInfoScene}},
         "0,0"},
        {"hotspots", JsonParameters::hotspotsButton,
         {{"id", "hotspotsButton"}, {"align", "center"}, {"xoff", 0}, {"yoff", 0}, {"index", 6}, {"priority", 1},
          {"onclick", "function(){ this.viewer.toggleHotspots(); }"},
          {"onscenechanged", "function(){ this.setVisible(this.viewer.hotspots()&&this.viewer.hotspots().length>0); } "}},
         "128,256"},
    };
}

// Six buttons over ten design numbers. Each button is its fixed members plus the template skins
// for its cell, so an outside design leaves exactly the members.
TEST(SingleButtons, StandardButtonsAreTheirMembersAndTheTemplateSkins)
{
    Settings::initConfig();
    // The info button's scene script depends on this setting; the table holds the form for false.
    Settings::aconfig.ShowInfoBox = false;
    for (const SingleCase& c : standardButtons()) {
        for (int design : kDesigns) {
            SCOPED_TRACE(testing::Message() << c.name << " design " << design);
            QJsonObject b;
            c.build(b, design);
            EXPECT_EQ(b, withSkins(c.members, design, c.cell));
        }
    }
}

// The setting changes only what happens on a scene change: with it the button appears and the
// message opens at once, without it the button just appears.
TEST(SingleButtons, InfoButtonOpensTheBoxExactlyWithShowInfoBox)
{
    Settings::initConfig();
    for (bool show : {false, true}) {
        Settings::aconfig.ShowInfoBox = show;
        QJsonObject b;
        JsonParameters::infoButton(b, 2, "secret text");
        // In the opening form a message is hidden first only when the new scene has a text of its
        // own. The global text is shown without that step.
        EXPECT_EQ(b["onscenechanged"].toString(),
                  show ? "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var "
                         "o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); if (!!o){ if "
                         "(d&&d.infoTextBox) this.viewer.action('hideMessage'); this.viewer.action('showMessage',o); } }"
                       : kInfoScene);
        // The text reaches the viewer through its data, not through the button, so it must be
        // absent from the JSON whatever the setting.
        EXPECT_FALSE(QJsonDocument(b).toJson().contains("secret text"));
    }
}

// Play, VR and fullscreen depart from the templates; their texts in the
// designs where they do, written out, and the template elsewhere.
TEST(SingleButtons, PlayVrAndFullscreenWithTheirSkinVariants)
{
    // The members that do not depend on the design. Each row below adds to one of these three
    // objects just the skins its design should give.
    const QJsonObject play{{"id", "playbutton"}, {"align", "center"}, {"xoff", 0}, {"yoff", 0}, {"index", 13},
                           {"priority", 1},
                           {"onclick", "function(){ if (this.viewer.isPlaying()) this.viewer.stopAutoPlay(); else "
                                       "this.viewer.startAutoPlay(); }"}};
    const QJsonObject vr{{"id", "vrButton"}, {"align", "center"}, {"xoff", 0}, {"yoff", 0}, {"index", 14},
                         {"priority", 3}, {"visible", false},
                         {"onclick", "function(){ if (this.viewer.isVRModeEnabled()){ this.viewer.exitVRMode();} else "
                                     "{ this.viewer.enterVRMode(); } } "}};
    const QJsonObject full{{"id", "fullscreenButton"}, {"align", "right"}, {"xoff", 8}, {"yoff", 0}, {"index", 16},
                           {"priority", 3}, {"onclick", "function(){ this.viewer.toggleFullscreen();  } "},
                           {"oninit", "function(){ if (!this.viewer.fullscreenSupported()) "
                                      "this.viewer.remove('fullscreenButton');  } "}};
    // Works on a copy, so the three base objects can be reused from row to row.
    auto with = [](QJsonObject o, std::initializer_list<std::pair<const char*, const char*>> skins) {
        for (auto& s : skins) o.insert(s.first, s.second);
        return o;
    };
    struct Case {
        const char* name;
        void (*build)(QJsonObject&, int);
        int design;
        QJsonObject expected;
    };
    // Play uses the placements of the template but drops the final ";", and in design 4 it draws
    // one layer instead of two. VR and fullscreen also have one layer in design 4, though with the
    // ";". VR in design 7 lacks the ";" in all three looks, while fullscreen there follows the
    // template exactly. Designs -1 and 8 leave the bare members.
    const Case cases[] = {
        {"play 0", JsonParameters::playButton, 0,
         with(play, {{"skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,0,0,28,28)"}})},
        {"play 1", JsonParameters::playButton, 1,
         with(play, {{"skin", "shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,0,0,28,28);shadow(3,0,0,"
                              "rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,0,0,28,28)"},
                     {"skinactive", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,1,1,28,28)"}})},
        {"play 4", JsonParameters::playButton, 4,
         with(play, {{"skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,5,5,24,24)"},
                     {"skinactive", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,5,5,24,24)"}})},
        {"play 6", JsonParameters::playButton, 6, with(play, {{"skin", "copy(defaultSkin,64,0,64,64,5,5,24,24)"}})},
        {"play 7", JsonParameters::playButton, 7,
         with(play, {{"skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,0,0,28,28)"},
                     {"skinhover", "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                   "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,10,10,28,28)"},
                     {"skinactive", "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,"
                                    "48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,0,64,64,10,10,28,"
                                    "28)"}})},
        {"play 8", JsonParameters::playButton, 8, play},
        {"vr 4", JsonParameters::vrButton, 4,
         with(vr, {{"skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,5,5,24,24);"},
                   {"skinactive", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,5,5,24,24);"}})},
        {"vr 7", JsonParameters::vrButton, 7,
         with(vr, {{"skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,0,0,28,28)"},
                   {"skinhover", "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                 "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,10,10,28,28)"},
                   {"skinactive", "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                  "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,10,10,28,"
                                  "28)"}})},
        {"vr 2", JsonParameters::vrButton, 2, withSkins(vr, 2, "192,256")},
        {"vr 1", JsonParameters::vrButton, 1, withSkins(vr, 1, "192,256")},
        {"vr -1", JsonParameters::vrButton, -1, vr},
        {"full 4", JsonParameters::fullscreenButton, 4,
         with(full, {{"skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,0,64,64,5,5,24,24);"},
                     {"skinactive", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,0,64,64,5,5,24,24);"}})},
        {"full 7", JsonParameters::fullscreenButton, 7, withSkins(full, 7, "192,0")},
        {"full 0", JsonParameters::fullscreenButton, 0, withSkins(full, 0, "192,0")},
        {"full 8", JsonParameters::fullscreenButton, 8, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject b;
        c.build(b, c.design);
        EXPECT_EQ(b, c.expected);
    }
    // The play button never ends a skin with ";".
    for (int design = 0; design < 8; ++design) {
        // Covers also designs 2, 3 and 5, which have no row for play above. A look the design does
        // not have reads as an empty string and passes.
        QJsonObject b;
        JsonParameters::playButton(b, design);
        for (const char* key : {"skin", "skinhover", "skinactive"})
            EXPECT_FALSE(b[key].toString().endsWith(';')) << design << key;
    }
}

// ------------------------------------------------------------ hide button

const char* const kFlipGuard = "function(){ if (!this.allowClick) return; this.allowClick = false;";
// The toolbar turns about its lower edge to 90 degrees within 500 ms, and a tween delayed by 0.5 s
// hides it once the turn is over. The show button starts edge-on at 90 degrees and turns back to 0
// a moment later. Clicks are allowed on the show button only when the toolbar is hidden, as the
// counterpart to the guard that blocked this button.
const char* const kFlipToolbar =
    " var tb = this.get('toolbar'); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) "
    "translateZ(10000px) perspective( 800px ) rotateX( 90deg ); background: rgba(0,0,0,0.5); transition: transform "
    "500ms;', tb.updateStyles(); tb.tween({'delay': 0.5, 'time': 0.01, 'onComplete': function(a){ a.setVisible(false); "
    "a.get('showTbButton').allowClick = true; } }); var tbb = this.get('showTbButton');  tbb.setVisible(true); "
    "tbb.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px "
    ") rotateX( 90deg ); transition: transform 500ms;'; tbb.updateStyles();  tbb.tween({'delay': 0.01, 'time': 0.01, "
    "'onComplete': function(a){ a.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) "
    "translateZ(10000px) perspective( 800px ) rotateX( 0deg ); transition: transform 500ms;'; a.updateStyles(); } });";
// Does nothing unless the button exists and the viewer has a gallery. It turns about a vertical
// axis left of the button, at -30%, and is hidden after the 0.5 s the turn takes.
const char* const kFlipPrev =
    "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: -30% 50% "
    "0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: "
    "transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ "
    "a.setVisible(false); } }); }";
// The mirror image of the previous script: the axis lies at 130%, beyond the button's right edge.
const char* const kFlipNext =
    "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: 130% 50% "
    "0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: "
    "transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ "
    "a.setVisible(false); } }); }";
// Ignores clicks while a slide is in progress. The flag lives on the toolbar and is cleared by the
// toolbar tween's onComplete, so this piece needs one of the two slide scripts after it.
const char* const kSlideGuard = "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true;";
// The space at the end belongs to the text, as does the one at the start of the map piece. Joined,
// they give two spaces between the calls.
const char* const kHideGallery = "this.viewer.action('hideGallery'); ";
const char* const kHideMap = " this.viewer.action('hideMap');";
// Design 1 moves the toolbar to -52; the other sliding designs use the next text with -70. Both
// take 0.75 s, fade it out and clear `running` only once it is hidden.
const char* const kSlideToolbar1 =
    "tb.tween({'time': 0.75, 'yoff': -52, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, "
    "'onUpdate': function(a){ a.updateAlign(); },'onComplete': function(a){ a.setVisible(false); tb.running = false; "
    "} });";
const char* const kSlideToolbar =
    "tb.tween({'time': 0.75, 'yoff': -70, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, "
    "'onUpdate': function(a){ a.updateAlign(); },'onComplete': function(a){ a.setVisible(false); tb.running = false; "
    "} });";
// Slides the show button to offset 0. The variable `ops` makes the update step set the opacity
// once, at the first update, while the alignment is renewed at every one.
const char* const kShowButton =
    "var ops=false; this.get('showTbButton').tween({ 'time': 0.75, 'yoff' : 0, 'onInit': function(a){ "
    "a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); "
    "ops=true;} a.updateAlign(); } }); ";
// Design 4 ends at offset 8 instead of 0; the rest of the script is the same.
const char* const kShowButton4 =
    "var ops=false; this.get('showTbButton').tween({ 'time': 0.75, 'yoff' : 8, 'onInit': function(a){ "
    "a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); "
    "ops=true;} a.updateAlign(); } }); ";
// Declares `btn`, which the script for the next button then assigns again without `var`. The
// previous button's piece therefore has to come first.
const char* const kSlidePrev =
    "var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, "
    "'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ "
    "a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); } });";
// Differs from the text after it in spaces alone. Design 1 uses this one and the other sliding
// designs use that one, so the two cannot be merged while whole texts are compared.
const char* const kSlideNext1 =
    "btn = this.get('galleryBtnNext'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, "
    "'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ "
    "a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); }});";
const char* const kSlideNext =
    "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : -40, "
    "'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ "
    "a.setVisible(false); }, 'onUpdate' : function(a) { a.updateAlign(); } }); ";

// Builds the hide button for chosen mixes of design and settings and compares it with the script
// pieces joined in order. Design 0 flips the toolbar away, designs 1 to 7 slide it, and a design
// outside the range gets no script at all.
TEST(HideToolbarButton, ScriptsFollowDesignAndSettings)
{
    const QJsonObject placed{{"id", "hideTbButton"}, {"align", "left"}, {"xoff", 8},
                             {"yoff", 0},            {"index", 1},      {"priority", 3}};
    struct Case {
        int design;
        bool showToolbar, gallery, map;
        const char* oninit; // null: none
        // Listed as pieces so that a row shows which setting contributes what. They are joined
        // without a separator, so all spacing must lie within the pieces.
        QStringList click;  // pieces; empty: no onclick
    };
    // In design 0 the initial allowClick equals ShowToolbar, and AddMap adds nothing to the script
    // although it is set in both rows. In the sliding designs AddGallery adds three pieces, the
    // hide call and the two button slides, and AddMap adds one.
    const Case cases[] = {
        {0, true, false, true, "function(){ this.allowClick = true; }", {kFlipGuard, kFlipToolbar, "}"}},
        {0, false, true, true, "function(){ this.allowClick = false; }",
         {kFlipGuard, kFlipToolbar, kFlipPrev, kFlipNext, "}"}},
        {1, true, true, true, nullptr,
         {kSlideGuard, kHideGallery, kHideMap, kSlideToolbar1, kShowButton, kSlidePrev, kSlideNext1, "}"}},
        {1, false, false, false, nullptr, {kSlideGuard, kSlideToolbar1, kShowButton, "}"}},
        {2, true, false, true, nullptr, {kSlideGuard, kHideMap, kSlideToolbar, kShowButton, "}"}},
        {4, true, true, false, nullptr,
         {kSlideGuard, kHideGallery, kSlideToolbar, kShowButton4, kSlidePrev, kSlideNext, "}"}},
        {7, true, true, true, nullptr,
         {kSlideGuard, kHideGallery, kHideMap, kSlideToolbar, kShowButton, kSlidePrev, kSlideNext, "}"}},
        {-1, true, true, true, nullptr, {}},
        {8, false, true, true, nullptr, {}},
    };
    Settings::initConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.design << c.showToolbar << c.gallery << c.map);
        // hideTBButton takes these three from the static settings, so every row must set all of
        // them or it would inherit the previous row's.
        Settings::aconfig.ShowToolbar = c.showToolbar;
        Settings::aconfig.AddGallery = c.gallery;
        Settings::aconfig.AddMap = c.map;
        QJsonObject b;
        JsonParameters::hideTBButton(b, c.design);
        QJsonObject expected = placed;
        if (c.oninit) expected.insert("oninit", c.oninit);
        if (!c.click.isEmpty()) expected.insert("onclick", c.click.join(""));
        // Design 7 departs from its template here: the hover text has no final ";" and the pressed
        // icon sits at 11,11 rather than 10,10. The look at rest is the template's.
        if (c.design != 7) expected = withSkins(expected, c.design, "0,192");
        else {
            expected.insert("skin", "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,0,0,28,28);");
            expected.insert("skinhover", "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,"
                                         "48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,10,"
                                         "10,28,28)");
            expected.insert("skinactive", "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,"
                                          "48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,"
                                          "11,11,28,28);");
        }
        EXPECT_EQ(b, expected);
    }
    // Design 1 with gallery and map: the joins of the pieces.
    Settings::aconfig.AddGallery = Settings::aconfig.AddMap = true;
    QJsonObject b;
    JsonParameters::hideTBButton(b, 1);
    // The literal below checks the joints themselves: no space after the guard, two between the
    // calls, none before the tween. A wrong space in a shared piece would otherwise be wrong in
    // both places and pass.
    const QString click = b["onclick"].toString();
    EXPECT_TRUE(click.contains("tb.running = true;this.viewer.action('hideGallery');  this.viewer.action('hideMap');"
                               "tb.tween("));
}

// ------------------------------------------------------------ arrow and zoom

TEST(ButtonGroups, TheThirdArrowInEveryDesign)
{
    // The pressed look comes before the hover look here, the other way round than in Skins.
    struct Case {
        int design;
        const char* skin;
        const char* active;
        const char* hover;
    };
    // The third arrow's look at rest has no final ";", though its pressed and hover looks do.
    // Design 4 again draws a single layer where the general template has two.
    const Case cases[] = {
        {0, "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,0,0,28,28)", nullptr, nullptr},
        {1, "shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));copy("
            "defaultSkin,192,64,64,64,0,0,28,28)",
         "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,1,1,28,28);", nullptr},
        {2, "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,192,64,64,64,5,2,24,24,#444)",
         "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,192,64,64,64,6,3,24,24,#333);", nullptr},
        {3, "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,192,64,64,64,5,2,24,24,#444)",
         "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,192,64,64,64,6,3,24,24,#333);", nullptr},
        {4, "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,5,5,24,24)",
         "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,5,5,24,24);", nullptr},
        {5, "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,192,64,64,64,5,2,24,24)",
         "shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,192,64,64,64,6,3,24,24);", nullptr},
        {6, "copy(defaultSkin,192,64,64,64,5,5,24,24)", nullptr, nullptr},
        {7, "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,0,0,28,28)",
         "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
         "rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,10,10,28,28);",
         "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
         "rgba(0,0,0,1));copy(defaultSkin,192,64,64,64,10,10,28,28);"},
        {-1, nullptr, nullptr, nullptr},
        {8, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        QJsonArray buttons;
        JsonParameters::arrowButtons(buttons, c.design);
        // All four arrows are added even for designs -1 and 8; they merely have no skins.
        ASSERT_EQ(buttons.size(), 4);
        // The third arrow sits at position 2 of the array and has type 3 and index 9. It carries
        // no id, so the type is what tells the arrows apart.
        QJsonObject expected{{"align", "center"}, {"xoff", 0}, {"yoff", 0}, {"index", 9}, {"priority", 0}, {"type", 3}};
        if (c.skin) expected.insert("skin", c.skin);
        if (c.active) expected.insert("skinactive", c.active);
        if (c.hover) expected.insert("skinhover", c.hover);
        EXPECT_EQ(buttons[2].toObject(), expected);
    }
}

// Checks the properties that hold across designs 0 to 7 for all six buttons, while the full texts
// are written out for the third arrow alone.
TEST(ButtonGroups, TypesIndicesCellsAndOpenEnds)
{
    struct Button {
        int type, index, priority;
        const char* cell;
        bool openAlways; // "skin" ends with ")" in every design
    };
    // Types and indices run on without a gap: arrows have types 1 to 4 at indices 7 to 10, the
    // zoom buttons types 5 and 6 at 11 and 12. The zoom buttons have priority 2 against the
    // arrows' 0.
    const Button arrows[] = {{1, 7, 0, "128,64", false}, {2, 8, 0, "0,64", false},
                             {3, 9, 0, "192,64", true},  {4, 10, 0, "64,64", true}};
    const Button zooms[] = {{5, 11, 2, "192,128", true}, {6, 12, 2, "128,128", true}};
    for (int design = 0; design < 8; ++design) {
        SCOPED_TRACE(design);
        // Three entries stand in the array beforehand. Both calls must append to it: 3 + 4 + 2
        // makes the 9 checked below.
        QJsonArray buttons{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "b"}}, QJsonObject{{"id", "c"}}};
        JsonParameters::arrowButtons(buttons, design);
        JsonParameters::zoomButtons(buttons, design);
        ASSERT_EQ(buttons.size(), 9);
        EXPECT_EQ(buttons[0].toObject()["id"].toString(), "a");
        EXPECT_EQ(buttons[2].toObject()["id"].toString(), "c");
        std::vector<Button> all(std::begin(arrows), std::end(arrows));
        all.insert(all.end(), std::begin(zooms), std::end(zooms));
        for (size_t i = 0; i < all.size(); ++i) {
            const Button& e = all[i];
            // Skips the three earlier entries, so the first arrow is at position 3.
            QJsonObject b = buttons[int(i) + 3].toObject();
            SCOPED_TRACE(e.type);
            EXPECT_EQ(b["type"].toInt(), e.type);
            EXPECT_EQ(b["index"].toInt(), e.index);
            // An arrow's priority is really 0, which is also what toInt gives for a missing
            // member. The fallback -1 keeps the two apart; type and index need none because they
            // are never 0 here.
            EXPECT_EQ(b["priority"].toInt(-1), e.priority);
            EXPECT_FALSE(b.contains("id") || b.contains("visible") || b.contains("onclick"));
            const QString skin = b["skin"].toString();
            EXPECT_TRUE(skin.contains(QString("copy(defaultSkin,%1,64,64,").arg(e.cell)));
            // The first arrow is the exception: its skin ends with ";" in designs 0 to 6 and with
            // ")" in design 7.
            const bool open = e.openAlways || (e.type == 1 && design == 7);
            EXPECT_EQ(skin.endsWith(')'), open);
            EXPECT_EQ(skin.endsWith(';'), !open);
            for (const char* key : {"skinactive", "skinhover"})
                if (b.contains(key)) EXPECT_TRUE(b[key].toString().endsWith(';'));
            // One glow layer in design 4: skin and skinactive differ at most in the ";".
            if (design == 4) EXPECT_EQ(skin + (open ? ";" : ""), b["skinactive"].toString());
        }
    }
}

// ------------------------------------------------------------ gyroscope

TEST(GyroscopeButton, LooksOfBothStatesAndItsUpdateAction)
{
    struct Case {
        int design;
        const char* enabled;
        const char* disabled;
        // Null means that the button starts with its disabled look. Designs 2, 3 and 5 have a
        // separate text instead.
        const char* skin;
    };
    // Enabled and disabled looks differ mainly in comp, 1.0 against 0.66. Designs 2, 3 and 5 also
    // draw the disabled icon in the pressed place 6,3, but their starting skin is the dimmed icon
    // at the normal place 5,2. Design 1 has two layers when enabled and one when disabled; design
    // 7 changes the first shadow argument from 3 to 5.
    const Case cases[] = {
        {0, "shadow(5,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);",
         "shadow(5,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);", nullptr},
        {1, "shadow(3,2,2,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));"
            "comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);",
         "shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);", nullptr},
        {2, "shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);",
         "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24,#333);",
         "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);"},
        {3, "shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);",
         "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24,#333);",
         "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);"},
        {4, "shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,5,5,24,24);",
         "shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,5,5,24,24);", nullptr},
        {5, "shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24);",
         "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24);",
         "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24);"},
        {6, "comp(1.0);copy(defaultSkin,64,128,64,64,5,5,24,24);", "comp(0.66);copy(defaultSkin,64,128,64,64,5,5,24,24);",
         nullptr},
        {7, "shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);",
         "shadow(5,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);", nullptr},
    };
    // Copies one of the two stored looks into the button's skin according to the gyroscope's
    // current state and redraws it. It does nothing when no gyro button exists.
    const char* const update =
        "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin = "
        "enabled?gb.enabledskin:gb.disabledskin; gb.updateSkins(); } }";
    // Design 7 has hover and pressed looks for each state, so its script has to exchange all three
    // skins together. The double spaces are part of the text.
    const char* const update7 =
        "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin = "
        "enabled?gb.enabledskin:gb.disabledskin;  gb.skinhover = enabled?gb.enabledskinhover:gb.disabledskinhover;  "
        "gb.skinactive = enabled?gb.enabledskinactive:gb.disabledskinactive; gb.updateSkins(); } }";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        QJsonObject expected{{"id", "gyrobutton"}, {"align", "center"}, {"xoff", 0}, {"yoff", 0}, {"index", 18},
                             {"priority", 3}, {"visible", false},
                             {"onclick", "function(){ var enabled = this.viewer.enableGyroscope(!this.viewer."
                                         "gyroscopeEnabled()); } "},
                             {"enabledskin", c.enabled}, {"disabledskin", c.disabled},
                             {"skin", c.skin ? c.skin : c.disabled}};
        // Six more members make 17 out of 11: hover and pressed look for the enabled state, the
        // same for the disabled state, and the pair the button starts with.
        if (c.design == 7) {
            const QString hover = "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                  "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));";
            const QString press = "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                  "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));";
            const QString on = "copy(defaultSkin,64,128,64,64,10,10,28,28);";
            // The dimmed form puts comp(0.66) in front of the icon alone; the cell beneath it
            // keeps the comp value of the hover or pressed text.
            const QString off = "comp(0.66);copy(defaultSkin,64,128,64,64,10,10,28,28);";
            expected.insert("enabledskinhover", hover + on);
            expected.insert("enabledskinactive", press + on);
            expected.insert("disabledskinhover", hover + off);
            expected.insert("disabledskinactive", press + off);
            // The starting hover and pressed looks are those of the disabled state, matching the
            // starting skin.
            expected.insert("skinhover", hover + off);
            expected.insert("skinactive", press + off);
        }
        QJsonObject b;
        QJsonArray actions{QJsonObject{{"id", "earlier"}}};
        // The button object is the same after both calls, because inserting a key again replaces
        // its value. The actions array grows each time, from one entry to three, with the earlier
        // entry still first.
        JsonParameters::gyroButton(b, actions, c.design);
        JsonParameters::gyroButton(b, actions, c.design); // a second call adds a second entry
        EXPECT_EQ(b, expected);
        EXPECT_EQ(b.size(), c.design == 7 ? 17 : 11);
        ASSERT_EQ(actions.size(), 3);
        const QJsonObject entry{{"id", "updateGyroButton"}, {"func", c.design == 7 ? update7 : update}};
        EXPECT_EQ(actions[1].toObject(), entry);
        EXPECT_EQ(actions[2].toObject(), entry);
    }
}

// ------------------------------------------------------------ audio

TEST(AudioButton, PlayAndPauseLooksByDesign)
{
    // Eight members shared by the designs. The handler looks for a global audio object first and
    // then for a local one, and the button hides when there is neither.
    const QJsonObject common{
        {"id", "audiobutton"}, {"align", "right"}, {"index", 17}, {"priority", 3}, {"xoff", 8}, {"yoff", 0},
        {"onscenechanged", "function(){ var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }"},
        {"onclick", "function(){ var o = this.get('gAudio'); if (!o) o = this.get('lAudio'); if (!!o){ "
                    "o.isPlaying()?o.pause():o.play(); }   }"}};
    // Derives the expected button from the general template. The same text is filled in twice,
    // with cell 0,256 for pause and 64,256 for play, and the plain skin keys start out equal to
    // the pause ones.
    auto looks = [&](int design) {
        QJsonObject e = common;
        Skins pause = templateOf(design);
        const char* keys[3] = {"skin", "skinhover", "skinactive"};
        const char* texts[3] = {pause.skin, pause.hover, pause.active};
        for (int i = 0; i < 3; ++i) {
            // A look that the template lacks is left out in all three forms, so design 0 gets
            // skin, pauseskin and playskin and nothing more.
            if (!texts[i]) continue;
            e.insert(keys[i], QString(texts[i]).arg("0,256"));
            e.insert(QString("pause") + keys[i], QString(texts[i]).arg("0,256"));
            e.insert(QString("play") + keys[i], QString(texts[i]).arg("64,256"));
        }
        return e;
    };
    // Designs 1 and 4 are missing from this list because they do not follow the template; they are
    // written out below.
    for (int design : {0, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(design);
        QJsonObject b;
        JsonParameters::audioButton(b, design);
        EXPECT_EQ(b, looks(design));
    }
    QJsonObject seven;
    JsonParameters::audioButton(seven, 7);
    // Eight common members plus three looks in three forms each.
    EXPECT_EQ(seven.size(), 17);

    // Design 4: one glow layer in every look.
    QJsonObject four;
    JsonParameters::audioButton(four, 4);
    QJsonObject expected4 = common;
    // The empty prefix stands for the button's current look, which starts with the pause cell. No
    // hover key is expected.
    for (const char* prefix : {"", "pause", "play"}) {
        const QString cell = QString(prefix) == "play" ? "64,256" : "0,256";
        const QString layer = QString("shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,%1,64,64,5,5,24,24);").arg(cell);
        expected4.insert(QString(prefix) + "skin", layer);
        expected4.insert(QString(prefix) + "skinactive", layer);
    }
    EXPECT_EQ(four, expected4);

    // Design 1: its own placements, no pause look, its own scene handler.
    QJsonObject one;
    JsonParameters::audioButton(one, 1);
    QJsonObject expected1 = common;
    // Replaces the handler inserted with the common members. It copies the current skins into the
    // pause ones when a scene changes, so in this design the pause looks come into being only in
    // the viewer.
    expected1.insert("onscenechanged", "function(){ this.pauseskin = this.skin; this.pauseskinactive = this.skinactive; "
                                       "var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }");
    expected1.insert("skin", "dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,"
                             "2,2,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);");
    expected1.insert("skinactive",
                     "dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,3,3,28,28);");
    expected1.insert("playskin", "dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,64,256,"
                                 "64,64,2,2,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);");
    // The pressed play look has the shadow 3,0,0 while the pressed look above has 3,2,2, so
    // neither text can be made from the other by changing the cell.
    expected1.insert("playskinactive",
                     "dim(-2px,-2px,32px,32px,32,32);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,3,3,28,28);");
    EXPECT_EQ(one, expected1);
    // Repeats in plain words what the comparison implies: the exported object must hold no pause
    // keys, since the handler sets them.
    for (const QString& key : one.keys()) EXPECT_FALSE(key.startsWith("pause")) << key.toStdString();
}

// ------------------------------------------------------------ context menu

const char* const kNormalShow =
    "var view1 = this.getItem('normalView'); if (view1){ view1.visible = (this.viewer.webglAvailable && "
    "this.viewer.fullEquirectangular()) ? true : false; } ";
// These pieces are joined into one function, so each uses a variable name of its own. The spacing
// around "?true:false" differs from the normal view's piece and has to stay so.
const char* const kPlanetShow =
    "var view2 = this.getItem('littlePlanetView'); if (view2){ view2.visible = (this.viewer.webglAvailable && "
    "this.viewer.fullEquirectangular())?true:false; } ";
// The menu item depends on the gyroscope being available at the moment the menu opens; whether the
// item exists at all is decided earlier by the export's flag.
const char* const kGyroShow =
    "var gyro = this.getItem('gyroItem'); if (gyro){ gyro.visible = this.viewer.gyroAvailable?true:false; } ";

// The caption and action given here must have no effect, because the built-in types bring their
// own. The tests compare whole items, so a leaked text would be noticed.
_AppletContextMenu menuOf(std::initializer_list<int> types)
{
    _AppletContextMenu m;
    m.AddContextMenu = true;
    for (int t : types) m.entries.push_back(_contextMenuEntry{t, L"ignored", L"ignored"});
    return m;
}

// The items' ids, "-" for a separator and "about" for the item without id.
QStringList itemNames(const QJsonObject& menu)
{
    QStringList names;
    for (const QJsonValue& v : menu["items"].toArray()) {
        QJsonObject i = v.toObject();
        // The order of the tests matters: an id wins, then a caption of "-" marks a separator, and
        // whatever is left counts as the about item.
        names << (i.contains("id") ? i["id"].toString() : i["caption"].toString() == "-" ? "-" : "about");
    }
    return names;
}

// Follows lists of entry types through to the items, the actions, the onshow script and the number
// of translations, including types that have no item.
TEST(ContextMenu, EntriesSeparatorsActionsAndTranslations)
{
    struct Case {
        std::vector<int> types;
        bool gyro;
        QStringList items;
        QStringList actions;
        QString show; // between "function(){ " and " this.update(); }"
        int translations;
    };
    // Adjacent separators become one: 0, 0, 1 gives a single "-". A gyro entry that is switched
    // off counts as absent, so the separators around it also merge. An unknown type such as 6 or 9
    // adds no item but keeps the separators on either side apart, hence three in the sixth row. A
    // repeated type repeats its item, action and script, yet its translation is stored once
    // because it is keyed by the text.
    const Case cases[] = {
        {{1, 0, 2, 3, 0, 4, 0, 5}, true,
         {"fullscreenItem", "-", "normalView", "littlePlanetView", "-", "gyroItem", "-", "about"},
         {"leaveLittlePlanet", "enterLittlePlanet"}, QString(kNormalShow) + kPlanetShow + kGyroShow, 5},
        {{1, 0, 2, 3, 0, 4, 0, 5}, false, {"fullscreenItem", "-", "normalView", "littlePlanetView", "-", "about"},
         {"leaveLittlePlanet", "enterLittlePlanet"}, QString(kNormalShow) + kPlanetShow, 4},
        {{4}, false, {}, {}, "", 0},
        {{0, 0, 1}, true, {"-", "fullscreenItem"}, {}, "", 1},
        {{1, 6, 0}, true, {"fullscreenItem", "-"}, {}, "", 1},
        {{0, 6, 0, 9, -3, 0}, true, {"-", "-", "-"}, {}, "", 0},
        {{2, 2}, true, {"normalView", "normalView"}, {"leaveLittlePlanet", "leaveLittlePlanet"},
         QString(kNormalShow) + kNormalShow, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringList(c.items).join(",").toStdString());
        _AppletContextMenu menu;
        for (int t : c.types) menu.entries.push_back(_contextMenuEntry{t, L"", L""});
        // The existing "events" member and the "earlier" action must both survive the call.
        QJsonObject controls{{"events", QJsonObject{}}};
        QJsonArray actions{QJsonObject{{"id", "earlier"}}};
        QJsonObject translation;
        JsonParameters::addContextMenu(controls, actions, translation, menu, c.gyro);
        ASSERT_TRUE(controls.contains("events"));
        QJsonObject m = controls["contextmenu"].toObject();
        EXPECT_EQ(m["id"].toString(), "menu");
        EXPECT_EQ(m["style"].toString(), "background-color: rgba(255,255,255,0.8); box-shadow: 4px 4px 4px "
                                         "rgba(0,0,0,0.5); border-radius: 3px;");
        EXPECT_EQ(itemNames(m), c.items);
        // Without any view or gyro item the script consists of the update call alone, with two
        // spaces in front of it.
        EXPECT_EQ(m["onshow"].toString(), "function(){ " + c.show + " this.update(); }");
        // One more than listed, for the entry that was there before.
        ASSERT_EQ(actions.size(), c.actions.size() + 1);
        EXPECT_EQ(actions[0].toObject()["id"].toString(), "earlier");
        for (int i = 0; i < c.actions.size(); ++i)
            EXPECT_EQ(actions[i + 1].toObject()["id"].toString(), c.actions[i]);
        EXPECT_EQ(translation.size(), c.translations);
    }
}

// One entry of each built-in type, with the gyroscope allowed, compared text by text. The previous
// test covers only which items appear.
TEST(ContextMenu, ItemsActionsAndCaptionsWrittenOut)
{
    _AppletContextMenu menu = menuOf({1, 2, 3, 4, 5});
    QJsonObject controls, translation;
    QJsonArray actions;
    // The two view types also add an action each, in the order of the entries, so the leave action
    // comes before the enter action below.
    JsonParameters::addContextMenu(controls, actions, translation, menu, true);
    QJsonArray items = controls["contextmenu"].toObject()["items"].toArray();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].toObject(),
              (QJsonObject{{"id", "fullscreenItem"},
                           {"onclick", "function(){ this.viewer.toggleFullscreen(); }"},
                           {"oninit", "function(){ this.caption = this.viewer.tr('Fullscreen'); if "
                                      "(!this.viewer.fullscreenSupported()) this.visible = false;  } "}}));
    EXPECT_EQ(items[1].toObject(),
              (QJsonObject{{"id", "normalView"},
                           {"onclick", "function(){  if (this.viewer.fisheyeDistortion()!=0.0){ "
                                       "this.viewer.action('leaveLittlePlanet'); } }"},
                           {"oninit", "function(){  this.caption = this.viewer.tr('Normal View'); }"}}));
    EXPECT_EQ(items[2].toObject(),
              (QJsonObject{{"id", "littlePlanetView"},
                           {"onclick", "function(){ if (this.viewer.fisheyeDistortion()!=1.0){ "
                                       "this.viewer.action('enterLittlePlanet'); } }"},
                           {"oninit", "function(){  this.caption = this.viewer.tr('LittlePlanet View'); }"}}));
    EXPECT_EQ(items[3].toObject(),
              (QJsonObject{{"id", "gyroItem"},
                           {"onclick", "function(){  var gb = this.get('gyrobutton'); if (gb){ gb.onclick(); } else "
                                       "{ this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } }"},
                           {"oninit", "function(){  this.caption = this.viewer.tr('Gyroscope Control'); }"}}));
    QJsonObject about = items[4].toObject();
    // QJsonObject returns its keys sorted, so this list does not depend on the order of insertion.
    // The item has no id, which is why itemNames recognises it by elimination.
    EXPECT_EQ(about.keys(), (QStringList{"onclick", "oninit"}));
    // The viewer's own about box; an export opens no outside site.
    EXPECT_EQ(about["onclick"].toString(), "function(){ this.viewer.showAbout(); }");
    EXPECT_EQ(about["oninit"].toString(), "function(){  this.caption = this.viewer.tr('About Zentrel...'); }");
    // Pans to tilt 0 while lp runs to 0.0 within one second. It starts from the distortion in
    // force at that moment, so leaving halfway through the opposite movement does not jump.
    EXPECT_EQ(actions[0].toObject(),
              (QJsonObject{{"id", "leaveLittlePlanet"},
                           {"func", "function(){ if (!this.viewer.fullEquirectangular()) return; "
                                    "this.viewer.panTo(this.viewer.getView().pan,0,100,1.0,0,'easeInOutSine',true); "
                                    "this.tween({'time': 1.0, 'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : "
                                    "function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': "
                                    "function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }"}}));
    // The counterpart: pan moves on by 90, tilt goes to 90, and lp runs to 1.0. Like the other
    // action it returns at once unless the panorama is fully equirectangular.
    EXPECT_EQ(actions[1].toObject(),
              (QJsonObject{{"id", "enterLittlePlanet"},
                           {"func", "function(){ if (!this.viewer.fullEquirectangular()) return; "
                                    "this.viewer.panTo(this.viewer.getView().pan+90,90,150,1.0,0,'easeInOutSine',true); "
                                    "this.tween({'time': 1.0, 'lp': 1.0, 'transition': 'easeInOutSine', 'onInit' : "
                                    "function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': "
                                    "function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }"}}));
    // The keys must equal the texts that the items pass to viewer.tr(), character for character,
    // or a caption would not be matched. The umlaut in the last value is expected as an HTML
    // entity.
    EXPECT_EQ(translation, (QJsonObject{{"Fullscreen", "Vollbild"},
                                        {"Normal View", "Normale Ansicht"},
                                        {"LittlePlanet View", "LittlePlanet-Ansicht"},
                                        {"Gyroscope Control", "Gyroskop-Steuerung"},
                                        {"About Zentrel...", "&Uuml;ber Zentrel..."}}));
}

// Custom entries, unlike the built-in ones, use the caption and action from the settings.
TEST(ContextMenu, CustomItemsAreTheirCaptionAndActionUnchanged)
{
    _AppletContextMenu menu;
    // The outer spaces, the quotes and the line break at the end are there to show that nothing is
    // trimmed or altered.
    menu.entries.push_back(_contextMenuEntry{cmCustom, L" Grüße \"zu\" Hause ", L"alert('x');\n"});
    menu.entries.push_back(_contextMenuEntry{cmCustom, L"", L""});
    QJsonObject controls, translation;
    QJsonArray actions;
    JsonParameters::addContextMenu(controls, actions, translation, menu, false);
    QJsonArray items = controls["contextmenu"].toObject()["items"].toArray();
    ASSERT_EQ(items.size(), 2);
    // The caption is a plain member, with no oninit script to translate it. The action is placed
    // between "function(){ " and "}", so its own line break ends up just before the brace.
    EXPECT_EQ(items[0].toObject(), (QJsonObject{{"id", "customMenuItem"},
                                                {"caption", QString::fromUtf8(" Grüße \"zu\" Hause ")},
                                                {"onclick", "function(){ alert('x');\n}"}}));
    // An entry with empty texts still produces an item, with an empty function. Both items carry
    // the same id, so it does not single out one custom entry.
    EXPECT_EQ(items[1].toObject(),
              (QJsonObject{{"id", "customMenuItem"}, {"caption", ""}, {"onclick", "function(){ }"}}));
    // Custom captions are shown as entered and need no translation, and their code stands in the
    // item itself rather than in a named action.
    EXPECT_TRUE(translation.isEmpty());
    EXPECT_TRUE(actions.isEmpty());
}

} // namespace
