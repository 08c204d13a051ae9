// The element that shows the viewing direction: a compass with a dial from
// the compass sheet, a compass with a drawn dial, or a radar; stand-alone at
// one of three places, or (designs 10 and 11) as an item of the toolbar.
// Sizes follow the element's design and, in the toolbar, the toolbar's.
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// Chooses which of imageDial, drawnDial and radar fills the element. The first two both write the
// viewer type "compass" and differ in their skins; the third writes "radar".
enum class Kind { ImageDial, DrawnDial, Radar };

// The target pan is 180 minus the heading, so a heading of 30 gives a pan of 150. The current tilt
// and hfov are passed back in, which keeps them unchanged while the view turns.
const char* const kNorthClick =
    "function(){ this.viewer.panTo(180-this.viewer.location().heading,this.viewer.getView().tilt,this.viewer."
    "getView().hfov,1.5,0,'easeInOutSine',false); }";
// Turns later drawing by half a circle about the canvas centre. The origin is moved to the centre
// first and back afterwards; without the two moves the image would turn about the corner and land
// outside the canvas.
const char* const kRotateCanvas =
    "function(c){  c.translate(c.canvas.width/2.0,c.canvas.height/2.0); c.rotate(Math.PI); "
    "c.translate(-c.canvas.width/2.0,-c.canvas.height/2.0); }";
// Fills a circle whose radius is half the canvas width, so it touches the edges of a square
// canvas.
const char* const kDrawDial =
    "function(c){  c.beginPath(); c.arc(c.canvas.width/2.0,c.canvas.height/2.0,c.canvas.width/2.0,0,2*Math.PI); "
    "c.fill(); }";

// Two 128 pixel cells of the sheet are laid over each other: the one at 384 over the full element,
// the one at 0 smaller and inset. %1 is the size, %2 the inset and %3 the width of the inner cell.
const char* const kImageDial =
    "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,384,0,128,128,0,0,%1,%1);copy(defaultCompass,0,0,128,128,%2,"
    "%2,%3,%3);";
const char* const kImageFrame = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,256,0,128,128,0,0,%1,%1);";
// The same cell is drawn in white turned by half a circle and in red unturned, so one picture of a
// pointer serves both ends of the needle. The name rotateCanvas must match the function that
// imageDial adds to the actions.
const char* const kImageNeedle =
    "shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,%1,%1,#ffffff,rotateCanvas); "
    "copy(defaultCompass,128,0,128,128,0,0,%1,%1,#ff0000); shadow(3,0,0,rgba(0,0,0,1)); "
    "copy(defaultCompass,128,0,128,128,0,0,%1,%1,#ffffff,rotateCanvas);";

const char* const kDrawnDial = "comp(0.4); copy(defaultCompass,0,0,1,1,0,0,%1,%1,#000000,drawDial);";
// %1 = S, %2 = 3S: the needle's canvas is three elements wide.
const char* const kDrawnNeedle =
    "dim(-%1px,0px,300%,100%,%2,%1);shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,128,0,128,128,0,0,%2, %1, "
    "#ffffff, rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,%2,%1,#ff0000); shadow(3,0,0,rgba(0,0,0,1)); "
    "copy(defaultCompass,128,0,128,128,0,0,%2,%1,#ffffff,rotateCanvas);";
// The needle for toolbar looks with fixed numbers: the canvas is 84 by 28, three times as wide as
// high, and is shifted left by 34 pixels. It has no place markers, so the element size does not
// reach it.
const char* const kShortNeedle =
    "dim(-34px,0px,300%,100%,84,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,128,0,128,128,0,0,84, 28, "
    "#ffffff, rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,84,28,#ff0000); shadow(3,0,0,rgba(0,0,0,1)); "
    "copy(defaultCompass,128,0,128,128,0,0,84,28,#ffffff,rotateCanvas);";
// The offsets centre a 26 pixel disc in a box 34 wide and 28 high: 4 + 26 + 4 and 1 + 26 + 1.
// Changing the disc means changing both offsets.
const char* const kDialDark = "comp(1); copy(defaultCompass,0,0,1,1,4,1,26,26,#444,drawDial);";
const char* const kDialBlack = "comp(0.4); copy(defaultCompass,0,0,1,1,4,1,26,26,#000,drawDial);";
// Made for the 34 pixel toolbar item: 1 + 32 + 1 gives 34 in both directions.
const char* const kDialLarge = "comp(0.4); copy(defaultCompass,0,0,1,1,1,1,32,32,#000000,drawDial);";
const char* const kDialGrey = "comp(0.4); copy(defaultCompass,0,0,1,1,0,0,%1,%1,#bbbbbb,drawDial);";

const char* const kCircleStyles[3] = {
    "border-radius: 50%; box-shadow: 0px 0px 3px 2px rgba(0,0,0,0.4) inset, 0px 0px 2px 1px rgba(0,0,0,0.3)",
    "border-radius: 50%; box-shadow: 0px 0px 3px 2px rgba(0,0,0,0.4) inset, 0px 0px 2px 1px rgba(0,0,0,0.3), "
    "0px 0px 9px 8px rgba(255,255,255,0.25);",
    "border-radius: 50%; box-shadow: 0px 0px 2px 1px rgba(0,0,0,0.2) inset, 0px 0px 1px 1px rgba(0,0,0,0.2), "
    "0px 0px 9px 8px rgba(255,255,255,0.4);",
};
const char* const kRingStyles[3] = {
    "border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px "
    "1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms;",
    "background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
    "rgba(0,0,0,1);",
    "background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px "
    "rgba(0,0,0,1);",
};

// The radar's frame is the sheet's dot, B pixels wide at A,A (centred).
const char* const kRadarFrame = "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,%1,%1,%2,%2);";
// The 6 pixel dot sits in the middle of a box 34 wide and 28 high: 14 + 6 + 14 across and 11 + 6 +
// 11 down.
const char* const kRadarFrameDark = "shadow(2,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,64,448,64,64,14,11,6,6,#444);";
// Here the box is 34 in both directions, the size elementSize gives toolbar designs 4 and 6, so
// both offsets are 14.
const char* const kRadarFrameBright = "shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,14,14,6,6);";
const char* const kRadarFrameLight = "shadow(2,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,64,448,64,64,14,11,6,6,#fff);";
const char* const kRadarFrameWhite =
    "shadow(6,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,%1,%1,%2,%2); "
    "shadow(4,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,%1,%1,%2,%2);";
// The radar's gradient fill and stroke, made once per canvas: inner and
// outer fill colour and the outer stroke colour vary.
const char* const kRadarContext =
    "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
    "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'%1');"
    "this.fillStyle.addColorStop(1,'%2');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = "
    "c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); "
    "this.strokeStyle.addColorStop(0,'#aaa');this.strokeStyle.addColorStop(1,'%3');} c.strokeStyle = "
    "this.strokeStyle;  }";
const char* const kRadarContextWhite =
    "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle='#ffffff'; } "
    "c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; "
    "this.strokeStyle='rgba(255,255,255,0)'; } c.strokeStyle = this.strokeStyle;  }";
// The radius is taken from the canvas height, unlike the other contexts, which use the width. On a
// canvas that is not square the two give different gradients.
const char* const kRadarContextDark =
    "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.height/2; "
    "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(64,64,64,0.8)');"
    "this.fillStyle.addColorStop(1,'rgba(64,64,64,0.4)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ "
    "var w = c.canvas.height/2; this.strokeStyle='rgb(48,48,48)' } c.strokeStyle = this.strokeStyle;  }";
const char* const kRadarContextLight =
    "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
    "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.8)');"
    "this.fillStyle.addColorStop(1,'rgba(255,255,255,0.4)');} c.fillStyle = this.fillStyle; if "
    "(!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle='#fff';} c.strokeStyle = this.strokeStyle;  }";
const char* const kRadarStyles[3] = {
    "border-radius: 50%; box-shadow: 0px 0px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5);",
    "border-radius: 50%; box-shadow: 0px 0px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5), 0px "
    "0px 9px 8px rgba(255,255,255,0.25);",
    "border-radius: 50%; box-shadow: -1px -1px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5), "
    "0px 0px 9px 8px rgba(255,255,255,0.4);",
};

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

// Three styles (normal, hover, pressed); `dropRound` leaves out the leading
// "border-radius: 50%; " for a radar that sits flat in the toolbar.
void setStyles(QJsonObject& e, const char* const styles[3], bool dropRound = false)
{
    // Must match the start of the styles character for character, including the blank at the end,
    // or startsWith() fails and the style stays round.
    const QString round = QStringLiteral("border-radius: 50%; ");
    const char* const keys[3] = {"style", "stylehover", "styleactive"};
    for (int i = 0; i < 3; ++i) {
        QString s = text(styles[i]);
        if (dropRound && s.startsWith(round)) s = s.mid(round.size());
        e.insert(text(keys[i]), s);
    }
}

// Gives the side of the element in pixels. Designs 4 to 6 and 7 to 9 repeat the 60, 96 and 48 of
// designs 0 to 2, and the toolbar's design counts only for 10 and 11.
int elementSize(int design, int toolbarDesign)
{
    switch (design) {
    case 0: case 4: case 7: return 60;
    case 1: case 5: case 8: return 96;
    case 2: case 6: case 9: return 48;
    case 3: return 32;
    case 10: case 11: return toolbarDesign == 4 || toolbarDesign == 6 ? 34 : 28;
    // An element design without a case gets 72 here and an image dial from kindOf, so an
    // unexpected number still gives a complete compass.
    default: return 72;
    }
}

// The numbers here and in elementSize have to be kept in step: a new radar or drawn dial that is
// missing here silently becomes an image dial.
Kind kindOf(int design)
{
    if (design == 7 || design == 8 || design == 9 || design == 11) return Kind::Radar;
    if (design == 3 || design == 10) return Kind::DrawnDial;
    return Kind::ImageDial;
}

void imageDial(QJsonObject& e, QJsonArray& actions, int design, int s)
{
    e.insert(QStringLiteral("type"), QStringLiteral("compass"));
    // Designs 4 to 6 have the sizes of 0 to 2; this flag is what sets them apart.
    e.insert(QStringLiteral("rotatedial"), design == 4 || design == 5 || design == 6);
    // The inset is a sixth and the inner cell two thirds of the size, so the cell is centred: 72
    // gives 12 + 48 + 12. The sizes used here all divide by 6, so the integer divisions lose
    // nothing. The arg() calls fill %1, %2 and %3 in that order.
    e.insert(QStringLiteral("skindial"), text(kImageDial).arg(s).arg(s / 6).arg(2 * s / 3));
    e.insert(QStringLiteral("skinframe"), text(kImageFrame).arg(s));
    e.insert(QStringLiteral("skinneedle"), text(kImageNeedle).arg(s));
    actions.append(namedFunction("rotateCanvas", kRotateCanvas));
}

// Writes the general skins first and lets the toolbar's design replace them, since insert()
// overwrites a key that exists. Looks 1 and 4 add their styles to a stand-alone element too; the
// other cases act only inside the toolbar.
void drawnDial(QJsonObject& e, QJsonArray& actions, bool inToolbar, int toolbarDesign, int s)
{
    e.insert(QStringLiteral("type"), QStringLiteral("compass"));
    e.insert(QStringLiteral("rotatedial"), false);
    e.insert(QStringLiteral("skindial"), text(kDrawnDial).arg(s));
    // A size of 28 gives a canvas 84 wide moved left by 28, which puts its middle third over the
    // element. The signs in 300% and 100% are followed by a comma, so arg() does not take them for
    // place markers.
    e.insert(QStringLiteral("skinneedle"), text(kDrawnNeedle).arg(s).arg(3 * s));
    switch (toolbarDesign) {
    case 1:
        setStyles(e, kCircleStyles);
        break;
    case 4:
        setStyles(e, kRingStyles);
        break;
    case 2:
    case 3:
        if (inToolbar) {
            e.insert(QStringLiteral("skindial"), text(kDialDark));
            e.insert(QStringLiteral("skinneedle"), text(kShortNeedle));
        }
        break;
    case 5:
        if (inToolbar) {
            e.insert(QStringLiteral("skindial"), text(kDialBlack));
            e.insert(QStringLiteral("skinneedle"), text(kShortNeedle));
        }
        break;
    case 6:
        // Only the dial is replaced; the needle keeps the one computed from the size, here 34 high
        // and 102 wide.
        if (inToolbar) e.insert(QStringLiteral("skindial"), text(kDialLarge));
        break;
    case 7:
        if (inToolbar) e.insert(QStringLiteral("skindial"), text(kDialGrey).arg(s));
        break;
    default:
        break;
    }
    // The skins name these two functions as plain text, so both entries are needed whichever case
    // was taken, and their names must stay the same as in the strings.
    actions.append(namedFunction("rotateCanvas", kRotateCanvas));
    actions.append(namedFunction("drawDial", kDrawDial));
}

// Works like drawnDial: defaults first, then the toolbar look on top. It adds nothing to the
// actions, because the radar context holds its function directly instead of naming it.
void radar(QJsonObject& e, bool inToolbar, int toolbarDesign, int s)
{
    // In the toolbar's smallest size the dot keeps 6 pixels (the plain rule
    // would make it 4) and stays centred.
    const int a = s == 28 ? 11 : 5 * s / 12;
    // Outside the smallest size the dot is a sixth of the element and starts at five twelfths: 60
    // gives 25 + 10 + 25.
    const int b = s == 28 ? 6 : s / 6;
    const QString standardContext =
        text(kRadarContext).arg(QStringLiteral("rgba(255,255,255,0.5)"), QStringLiteral("rgba(255,255,255,0.1)"),
                                QStringLiteral("rgba(160,160,160,0.7)"));
    e.insert(QStringLiteral("type"), QStringLiteral("radar"));
    e.insert(QStringLiteral("radius"), 0.99);
    e.insert(QStringLiteral("skinframe"), text(kRadarFrame).arg(a).arg(b));
    e.insert(QStringLiteral("radarcontext"), standardContext);
    switch (toolbarDesign) {
    case 1:
        e.insert(QStringLiteral("skinframe"), text(kRadarFrameWhite).arg(a).arg(b));
        e.insert(QStringLiteral("radarcontext"), text(kRadarContextWhite));
        e.insert(QStringLiteral("skinneedle"), QStringLiteral("shadow(3,0,0,rgba(0,0,0,1));"));
        // Stand-alone, the styles stay round; in the toolbar setStyles cuts the border radius off.
        // The rest of this look applies in both places.
        setStyles(e, kRadarStyles, inToolbar);
        break;
    case 2:
    case 3:
        if (inToolbar) {
            e.insert(QStringLiteral("skinframe"), text(kRadarFrameDark));
            e.insert(QStringLiteral("radarcontext"), text(kRadarContextDark));
        }
        break;
    case 4:
    case 6:
        // Outside the toolbar these looks keep the general frame and context, because the fixed
        // offsets fit only the 34 pixel item.
        if (inToolbar) {
            e.insert(QStringLiteral("skinframe"), text(kRadarFrameBright));
            e.insert(QStringLiteral("radarcontext"),
                     text(kRadarContext).arg(QStringLiteral("#ffffff"), QStringLiteral("rgba(255,255,255,0.6)"),
                                             QStringLiteral("rgba(160,160,160,0.7)")));
        }
        break;
    case 5:
        if (inToolbar) {
            e.insert(QStringLiteral("skinframe"), text(kRadarFrameLight));
            e.insert(QStringLiteral("radarcontext"), text(kRadarContextLight));
        }
        break;
    case 7:
        // Changes only the colours of the gradient and does so in both places; the frame stays the
        // one computed from the size.
        e.insert(QStringLiteral("radarcontext"),
                 text(kRadarContext).arg(QStringLiteral("rgba(255,255,255,0.8)"), QStringLiteral("rgba(255,255,255,0.3)"),
                                         QStringLiteral("rgba(160,160,160,0.8)")));
        break;
    default:
        break;
    }
}

} // namespace

// The design passed in is the toolbar's; the element's own comes from the settings. The object is
// built completely and appended once, and the functions its skins name go into the actions array,
// so both arrays have to reach the same output.
void JsonParameters::addOrientationElement(QJsonArray& elements, QJsonArray& actions, int design)
{
    const _ViewerSettings& c = Settings::aconfig;
    const int kind = c.OrientationElement;
    const bool inToolbar = kind == 10 || kind == 11;
    const int s = elementSize(kind, design);

    QJsonObject e;
    e.insert(QStringLiteral("xoff"), 8);
    if (inToolbar) {
        // A toolbar item sits in the row's left zone, after the map button.
        e.insert(QStringLiteral("id"), QStringLiteral("compassbutton"));
        e.insert(QStringLiteral("priority"), 2);
        e.insert(QStringLiteral("index"), 2);
        e.insert(QStringLiteral("align"), QStringLiteral("left"));
        e.insert(QStringLiteral("yoff"), 0);
    } else {
        // A position other than 0, 1 or 2 writes neither align nor yoff, leaving only the xoff of
        // 8 set above.
        switch (c.OrientationElementPosition) {
        case 0:
            e.insert(QStringLiteral("align"), QStringLiteral("lefttop"));
            e.insert(QStringLiteral("yoff"), 8);
            break;
        case 1:
            e.insert(QStringLiteral("align"), QStringLiteral("left"));
            e.insert(QStringLiteral("yoff"), -24);
            break;
        case 2:
            e.insert(QStringLiteral("align"), QStringLiteral("right"));
            e.insert(QStringLiteral("yoff"), -24);
            break;
        default:
            break;
        }
        // Only the stand-alone element states its width and height; for a toolbar item the size
        // enters solely through the skin strings.
        e.insert(QStringLiteral("id"), QStringLiteral("compass"));
        e.insert(QStringLiteral("width"), s);
        e.insert(QStringLiteral("height"), s);
    }

    switch (kindOf(kind)) {
    case Kind::ImageDial:
        imageDial(e, actions, kind, s);
        break;
    case Kind::DrawnDial:
        drawnDial(e, actions, inToolbar, design, s);
        break;
    case Kind::Radar:
        radar(e, inToolbar, design, s);
        break;
    }
    if (c.PositionNorth) e.insert(QStringLiteral("onclick"), text(kNorthClick));
    // The array stores a copy of the value, so a key inserted into the object after this would be
    // lost.
    elements.append(e);
}

} // namespace kvl
