// The show-toolbar button: visible while the toolbar is hidden, it brings
// the toolbar (and the gallery arrows) back. Design 0 flips the toolbar up,
// the other designs slide it in.
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// The digit in a constant's name is its design, except that the set ending in 2 also serves
// designs 3, 5, 6 and 7. A skin is a list of drawing commands separated by ";", and every one here
// draws the icon cell at 128,192 of the default skin.
const char* const kSkin1 =
    "shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,0,0,24,24);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,0,0,24,24)";
const char* const kSkinActive1 =
    "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,1,1,24,24)";
const char* const kStyleSliding =
    "transition: opacity 0.75s;";
const char* const kSkin2 =
    "shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,0,0,24,24)";
// The drawing area grows by 4 pixels on each side, 24 + 4 + 4 = 32, to make room for a backdrop
// from cell 0,128. The icon is drawn at 4,4 to cancel the -4 shift, so it does not jump when the
// pointer enters.
const char* const kSkinHover2 =
    "dim(-4px,-4px,32px,32px,32,32);comp(0.35);copy(defaultSkin,0,128,64,64,0,0,30,30);shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,4,4,24,24)";
// Same geometry as the hover skin, with the backdrop at 0.6 instead of 0.35. Change the two
// together, or the icon moves on a click.
const char* const kSkinActive2 =
    "dim(-4px,-4px,32px,32px,32,32);comp(0.6);copy(defaultSkin,0,128,64,64,0,0,30,30);shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,4,4,24,24)";
const char* const kStyle4 =
    " border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px "
    "0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color "
    "100ms; transition: opacity 0.75s;";
const char* const kStyleHover4 =
    " background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px "
    "1px 1px rgba(0,0,0,1); transition: opacity 0.75s;";
const char* const kStyleActive4 =
    " background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px "
    "1px 1px rgba(0,0,0,1); transition: opacity 0.75s;";
const char* const kSkin4 =
    "shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,0,4,24,24)";
const char* const kSkinActive4 =
    "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,0,4,24,24)";
const char* const kSkin0 =
    "shadow(4,0,0,rgba(0,0,0,1));shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,128,192,64,64,0,0,24,24)";
const char* const kStyleHover0 =
    " background-color:rgba(255, 255, 255, 0.15); box-shadow: 0px 0px 9px 8px rgba(255, 255, 255, 0.15); ";
const char* const kStyleActive0 =
    " background-color:rgba(255, 255, 255, 0.25); box-shadow: 0px 0px 9px 8px rgba(255, 255, 255, 0.25); ";
// Shown and Hidden in these names mean the toolbar at start, not this button: with the toolbar
// shown, the button is invisible and its clicks are blocked.
const char* const kInitShown0 =
    "function(){ this.setVisible(false); this.allowClick = false; }";
// Matches the hidden state by standing edge-on at 90 degrees, ready to be turned up later.
const char* const kStyleShown0 =
    "transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) "
    "perspective(800px) rotateX(90deg); transition: transform 500ms; ";
const char* const kInitHidden0 =
    "function(){ this.setVisible(true); this.allowClick = true; }";
const char* const kStyleHidden0 =
    "transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( "
    "800px ) rotateX( 0deg ); transition: transform 500ms;";
// Turns the toolbar up and this button away in the same 500 ms. The tween waits 0.5 seconds, as
// long as the transition, before it hides the button and arms hideTbButton; allowClick blocks a
// second click meanwhile. The toolbar style repeats the shown style of design 0 in the toolbar
// box, so a change there belongs here too. The function is left open: the caller may add the arrow
// pieces and must add the closing brace.
const char* const kFlip0 =
    "function(){ if (!this.allowClick) return; this.allowClick = false; var tb = this.get('toolbar'); "
    "tb.setVisible(true); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) "
    "translateZ(10000px) perspective( 800px ) rotateX( 0deg ); background: rgba(0,0,0,0.5); transition: "
    "transform 500ms;'; tb.updateStyles(); this.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : "
    "function(a){ a.setVisible(false); a.get('hideTbButton').allowClick = true; } }); this.style = "
    "'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( "
    "800px ) rotateX( 90deg ); transition: transform 500ms;'; this.updateStyles(); ";
// Sets the arrow edge-on first and to 0 degrees 0.01 seconds later, because a transition needs a
// start state to animate from. Nothing happens without the button or a gallery. The pivot lies 30%
// outside the button's left edge.
const char* const kArrowTurnPrev =
    "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.setVisible(true); "
    "btn.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) "
    "perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); "
    "btn.tween({ 'delay': 0.01, 'time' : 0.01, 'onComplete' : function(a){ a.style = 'transform-origin: "
    "-30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg "
    "); transition: transform 500ms;'; a.updateStyles(); } }); }";
// Mirror image of the previous arrow, with the pivot 30% beyond the right edge. Reusing btn does
// no harm, since the earlier callback works on its own argument.
const char* const kArrowTurnNext =
    "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.setVisible(true); "
    "btn.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) "
    "perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); "
    "btn.tween({ 'delay': 0.01, 'time' : 0.01, 'onComplete' : function(a){ a.style = 'transform-origin: "
    "130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg "
    "); transition: transform 500ms;'; a.updateStyles(); } }); }";
// The sliding designs do without allowClick; their guard is the running flag on the toolbar.
const char* const kInitShownSliding =
    "function(){ this.setVisible(false);}";
const char* const kInitHiddenSliding =
    "function(){ this.setVisible(true); this.style = 'opacity: 1.0;'; this.updateStyles();}";
// Opens the click function, declares tb and sets the running flag, so it must come before the
// button piece, which uses both. Design 1 comes to rest at offset 2, its shown offset in the
// toolbar box table, and has its own easing.
const char* const kToolbarPiece1 =
    "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true; "
    "tb.tween({'time': 0.75, 'yoff': 2,'transition':'easeOutExpo' ,'onInit': function(a){ "
    "a.setVisible(true); a.style = 'opacity: 1.0;'; a.updateStyles(); }, 'onUpdate': function(a){ "
    "a.updateAlign(); } });";
// The same opening for the other sliding designs, with offset 10 and the default easing.
const char* const kToolbarPiece =
    "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true; "
    "tb.tween({'time': 0.75, 'yoff': 10,'onInit': function(a){ a.setVisible(true); a.style = 'opacity: "
    "1.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); } });";
// Fades the button while it slides down to -52, the offset it also gets when the toolbar is shown
// at start. Its end clears tb.running; without that, every later click would return at once.
const char* const kButtonPiece =
    "this.tween({ 'time': 0.75, 'yoff' : -52,'onInit': function(a){ a.style = 'opacity: 0.0;'; "
    "a.updateStyles(); }, 'onUpdate' : function(a) { a.updateAlign(); }, 'onComplete': function(a){ "
    "a.setVisible(false);  tb.running = false; }}); ";
// Sets up ops, ops2 and btn, which the next arrow's piece relies on, so the two cannot be swapped.
// The flag lets the opacity be set on the first update alone, while the alignment follows on each
// one.
const char* const kArrowSlidePrev =
    "var ops=ops2=false; var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ "
    "'time': 0.75, 'xoff' : 8, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a){ "
    "if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); ops=true;} a.updateAlign(); } });";
// Has a flag of its own because both arrows slide at the same time, and a shared one would leave
// one of them without its opacity.
const char* const kArrowSlideNext =
    "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : "
    "8, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops2){a.style = "
    "'opacity: 1.0;'; a.updateStyles(); ops2=true;} a.updateAlign(); } }); ";

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

// Fills in everything particular to design 0. The offset is put back to 0 here, overriding the -52
// of a shown toolbar, because this button is concealed by its angle and must turn in place.
void flipLooks(QJsonObject& b, bool showToolbar, bool gallery)
{
    b.insert(QStringLiteral("yoff"), 0);
    b.insert(QStringLiteral("skin"), text(kSkin0));
    b.insert(QStringLiteral("stylehover"), text(kStyleHover0));
    b.insert(QStringLiteral("styleactive"), text(kStyleActive0));
    b.insert(QStringLiteral("oninit"), text(showToolbar ? kInitShown0 : kInitHidden0));
    b.insert(QStringLiteral("style"), text(showToolbar ? kStyleShown0 : kStyleHidden0));
    QString click = text(kFlip0);
    // Appended before the closing brace, so the arrow scripts run inside the click function and
    // after its allowClick test.
    if (gallery) click += text(kArrowTurnPrev) + text(kArrowTurnNext);
    b.insert(QStringLiteral("onclick"), click + QStringLiteral("}"));
}

// Joins the click script in its required order: toolbar, button, previous arrow, next arrow,
// closing brace. Without a gallery the result is the first two pieces and the brace. The start
// handler then follows the toolbar's initial state.
void slidingHandlers(QJsonObject& b, int design, bool showToolbar, bool gallery)
{
    QString click = text(design == 1 ? kToolbarPiece1 : kToolbarPiece) + text(kButtonPiece);
    if (gallery) click += text(kArrowSlidePrev) + text(kArrowSlideNext);
    b.insert(QStringLiteral("onclick"), click + QStringLiteral("}"));
    b.insert(QStringLiteral("oninit"), text(showToolbar ? kInitShownSliding : kInitHiddenSliding));
}

} // namespace

// Writes common values first and lets the design's case replace them, which works because
// inserting an existing key overwrites it. The button is written whether or not the toolbar starts
// hidden; its oninit handler decides if it shows.
void JsonParameters::addTBButton(QJsonArray& buttons, int design)
{
    const _ViewerSettings& c = Settings::aconfig;
    design = clampDesign(design);
    QJsonObject b;
    b.insert(QStringLiteral("id"), QStringLiteral("showTbButton"));
    b.insert(QStringLiteral("align"), QStringLiteral("leftbottom"));
    b.insert(QStringLiteral("xoff"), 0);
    // A shown toolbar wins over the design: design 4 gives -52 with the toolbar shown and 4 with
    // it hidden, while design 5 gives -52 and 0. Design 0 ends at 0 either way.
    b.insert(QStringLiteral("yoff"), c.ShowToolbar ? -52 : design == 4 ? 4 : 0);
    b.insert(QStringLiteral("width"), 24);
    b.insert(QStringLiteral("height"), 24);
    switch (design) {
    case 0:
        flipLooks(b, c.ShowToolbar, c.AddGallery);
        break;
    case 1:
        // Replaces the 24 from above; the height stays 24.
        b.insert(QStringLiteral("width"), 28);
        b.insert(QStringLiteral("skin"), text(kSkin1));
        b.insert(QStringLiteral("skinactive"), text(kSkinActive1));
        b.insert(QStringLiteral("style"), text(kStyleSliding));
        slidingHandlers(b, design, c.ShowToolbar, c.AddGallery);
        break;
    case 4:
        // Width and height grow together to 28, since the 50% border radius gives a circle only on
        // a square.
        b.insert(QStringLiteral("xoff"), 8);
        b.insert(QStringLiteral("width"), 28);
        b.insert(QStringLiteral("height"), 28);
        b.insert(QStringLiteral("style"), text(kStyle4));
        b.insert(QStringLiteral("stylehover"), text(kStyleHover4));
        b.insert(QStringLiteral("styleactive"), text(kStyleActive4));
        b.insert(QStringLiteral("skin"), text(kSkin4));
        b.insert(QStringLiteral("skinactive"), text(kSkinActive4));
        slidingHandlers(b, design, c.ShowToolbar, c.AddGallery);
        break;
    // These designs keep the common 24 by 24 size and differ in nothing here, as slidingHandlers
    // singles out design 1 alone.
    default: // 2, 3, 5, 6, 7
        b.insert(QStringLiteral("skin"), text(kSkin2));
        b.insert(QStringLiteral("skinhover"), text(kSkinHover2));
        b.insert(QStringLiteral("skinactive"), text(kSkinActive2));
        b.insert(QStringLiteral("style"), text(kStyleSliding));
        slidingHandlers(b, design, c.ShowToolbar, c.AddGallery);
        break;
    }
    // The array takes a copy, so this has to follow the last change to the button.
    buttons.append(b);
}

} // namespace kvl
