// The gallery arrows at the view's left and right borders, which step to
// the previous and next panorama of the tour. A toolbar that starts hidden
// leaves them where its hide button would: slid out at -40 (designs 1 to 7)
// or turned away (design 0), so the show button brings them back.
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// Does nothing when the viewer has no gallery. Otherwise it asks the gallery for its previous
// entry and makes that the current one; kNextClick mirrors it.
const char* const kPrevClick = "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}";
const char* const kNextClick = "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}";
// The arrow is created invisible, so this handler is what reveals it, and only if the gallery
// holds more than one entry. A lone panorama therefore gets no arrows.
const char* const kInit = "function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){this.setVisible(true);}}";
const char* const kInitShown0 =
    "function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){ this.setVisible(true); } }";
// Leaves the arrow invisible whatever the gallery's length, because the toolbar it belongs with
// starts hidden too.
const char* const kInitHidden = "function(){ this.setVisible(false); }";

// Skins of the previous arrow; the next arrow takes its own cell.
const char* const kSkin = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);";
// The drawing area grows by 10 px on each side, 10 + 28 + 10 = 48, and the icon moves to 10,10
// inside it. The icon thus stays where kSkin drew it while the backing cell 0,128 appears around
// it.
const char* const kSkinHover =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,10,10,28,28)";
// Differs from the hover look in the stronger backing, 0.9 against 0.5, and in the icon at 11,11,
// one pixel down and right, which reads as a press.
const char* const kSkinActive =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,11,11,28,28);";
// Same backing as kSkinActive, but the icon stays at 10,10 and does not shift when pressed.
// Designs 0 and 7 use it.
const char* const kSkinActive7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,10,10,28,28);";
const char* const kStyleFading = "transition: opacity 0.75s;";

const char* const kSkin1 =
    "shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));copy("
    "defaultSkin,192,384,64,64,0,0,28,28);";
const char* const kSkinActive1 = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,1,1,28,28);";
// Design 1 has no hover skin, so its feedback comes from CSS: the white background goes from
// opacity 0.0 here to 0.25 on hover and 0.4 when pressed.
const char* const kStyle1 =
    "border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 250ms,box-shadow "
    "250ms,opacity 0.75s;";
const char* const kStyleHover1 =
    "background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25); opacity: 1.0; "
    "transition: opacity 0.75s;";
const char* const kStyleActive1 =
    "background-color: rgba(255,255,255,0.4);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.4); opacity: 1.0; "
    "transition: opacity 0.75s;";

// The icon is 24 px at 2,2, which leaves 2 px on each side of the 28 px button.
const char* const kSkin4 = "shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,192,384,64,64,2,2,24,24)";
const char* const kSkinActive4 = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,2,2,24,24)";
const char* const kStyle4 =
    " border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px "
    "1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms,opacity 0.75s;";
const char* const kStyleHover4 =
    " background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
    "rgba(0,0,0,1); opacity: 1.0; transition: opacity 0.75s;";
const char* const kStyleActive4 =
    " background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
    "rgba(0,0,0,1); opacity: 1.0; transition: opacity 0.75s;";

// Design 0 turns the arrows about an axis outside the image.
const char* const kTurnShownPrev =
    "transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) "
    "rotateY( 0deg ); transition: transform 500ms;";
// Mirrors the previous arrow's axis: 130% lies 30% beyond the right edge as -30% lies beyond the
// left one. On a 28 px button that is 8.4 px, close to the offset of 8, so each arrow swings about
// the view's border.
const char* const kTurnShownNext =
    "transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) "
    "rotateY( 0deg ); transition: transform 500ms;";
// At 90 degrees the arrow stands edge-on and cannot be seen. The transform functions keep the
// order of the shown style, so the browser can animate the angle alone between the two.
const char* const kTurnedAwayPrev =
    "transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective(800px) "
    "rotateY(90deg); transition: transform 500ms; ";
const char* const kTurnedAwayNext =
    "transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective(800px) "
    "rotateY(90deg); transition: transform 500ms; ";

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

// Expects a design from 0 to 7, which arrow checks first; any other number would fall into the
// default case and get its look.
void setLooks(QJsonObject& b, int design, bool next, bool showToolbar)
{
    // The strings name the previous arrow's cell; the next arrow has its own.
    auto cell = [next](const char* s) {
        QString t = text(s);
        // Replaces every occurrence, which matters for kSkin1, where the icon is drawn twice. The
        // backing cell 0,128 does not match and stays the same for both arrows.
        if (next) t.replace(QStringLiteral("192,384"), QStringLiteral("128,384"));
        return t;
    };
    switch (design) {
    case 0:
        b.insert(QStringLiteral("skin"), cell(kSkin));
        b.insert(QStringLiteral("skinhover"), cell(kSkinHover));
        b.insert(QStringLiteral("skinactive"), cell(kSkinActive7));
        if (showToolbar) b.insert(QStringLiteral("style"), text(next ? kTurnShownNext : kTurnShownPrev));
        else b.insert(QStringLiteral("style"), text(next ? kTurnedAwayNext : kTurnedAwayPrev));
        break;
    case 1:
        b.insert(QStringLiteral("skin"), cell(kSkin1));
        b.insert(QStringLiteral("skinactive"), cell(kSkinActive1));
        b.insert(QStringLiteral("style"), text(kStyle1));
        b.insert(QStringLiteral("stylehover"), text(kStyleHover1));
        b.insert(QStringLiteral("styleactive"), text(kStyleActive1));
        break;
    case 4:
        b.insert(QStringLiteral("skin"), cell(kSkin4));
        b.insert(QStringLiteral("skinactive"), cell(kSkinActive4));
        b.insert(QStringLiteral("style"), text(kStyle4));
        b.insert(QStringLiteral("stylehover"), text(kStyleHover4));
        b.insert(QStringLiteral("styleactive"), text(kStyleActive4));
        break;
    default: // 2, 3, 5, 6, 7
        b.insert(QStringLiteral("skin"), cell(kSkin));
        b.insert(QStringLiteral("skinhover"), cell(kSkinHover));
        // Design 7 keeps the icon still when pressed; 2, 3, 5 and 6 shift it by a pixel.
        b.insert(QStringLiteral("skinactive"), cell(design == 7 ? kSkinActive7 : kSkinActive));
        b.insert(QStringLiteral("style"), text(kStyleFading));
        break;
    }
}

// Builds one arrow in layers: common members, then the design's look, then the final oninit. The
// order counts, since a later insert under the same key replaces the earlier value.
QJsonObject arrow(int design, bool next, bool showToolbar)
{
    QJsonObject b;
    b.insert(QStringLiteral("id"), next ? QStringLiteral("galleryBtnNext") : QStringLiteral("galleryBtnPrev"));
    b.insert(QStringLiteral("align"), next ? QStringLiteral("right") : QStringLiteral("left"));
    // Design 0 hides its arrows by turning them, not by moving them.
    b.insert(QStringLiteral("xoff"), showToolbar || design == 0 ? 8 : -40);
    b.insert(QStringLiteral("yoff"), -24);
    b.insert(QStringLiteral("width"), 28);
    b.insert(QStringLiteral("height"), 28);
    b.insert(QStringLiteral("visible"), false);
    b.insert(QStringLiteral("onclick"), text(next ? kNextClick : kPrevClick));
    b.insert(QStringLiteral("oninit"), text(kInit));
    if (design < 0 || design > 7) return b; // the common members only
    setLooks(b, design, next, showToolbar);
    // Replaces the kInit set above, so an arrow that starts slid out or turned away is not shown
    // as soon as the gallery loads.
    if (!showToolbar) b.insert(QStringLiteral("oninit"), text(kInitHidden));
    else if (design == 0) b.insert(QStringLiteral("oninit"), text(kInitShown0));
    return b;
}

} // namespace

// Appends two objects per call, previous before next. The toolbar setting is read once from the
// shared settings, so both arrows start in the same state.
void JsonParameters::addBorderNavButtons(QJsonArray& buttons, int design)
{
    const bool showToolbar = Settings::aconfig.ShowToolbar;
    buttons.append(arrow(design, false, showToolbar));
    buttons.append(arrow(design, true, showToolbar));
}

} // namespace kvl
