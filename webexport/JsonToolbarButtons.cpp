// The single buttons of the toolbar: gallery steps, hide toolbar, thumbnail
// gallery, map, info, hotspots, auto-play, VR and fullscreen. Each names
// itself, takes its place in the toolbar's row and carries the handlers that
// drive the viewer; only the hide button's handlers change with the design.
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// The gallery steps show themselves once the gallery has a second panorama.
const char* const kNavPrevClick = "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}";
const char* const kNavNextClick = "function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}";
// startHidden writes both arrows as invisible, so this handler only has to switch them on: a
// gallery of one panorama fails length>1 and leaves them hidden, a gallery of two passes.
const char* const kNavInit =
    "function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }";
const char* const kGalleryInit =
    "function(){var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true);}}";
const char* const kGalleryClick = "function(){ this.viewer.action('toggleGallery'); }";
// There is no count here as there is for the gallery: a map object alone is enough to show the
// button.
const char* const kMapInit = "function(){var m = this.viewer.map(); if (!!m){ this.setVisible(true);}}";
const char* const kMapClick = "function(){ this.viewer.action('toggleMap'); }";
// The info box is the scene's own, else the export's.
const char* const kInfoClick =
    "function(){ var d=this.viewer.get('localData'); d&&(d=d.infoTextBox); if(!d){ var "
    "d=this.viewer.get('globalData'); d&&(d=d.infoTextBox); } if (!!d){this.viewer.action('toggleMessage',d);} }";
// && binds tighter than ||, so the scene's box is tried first and the export's second, and a
// missing data object counts as having no box. The !! turns the object found into a plain true or
// false for setVisible.
const char* const kInfoScene =
    "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var "
    "o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); }";
// Does the same as kInfoScene and then opens the box as well. hideMessage runs first only if the
// scene has a box of its own; the export's box goes straight to showMessage.
const char* const kInfoSceneShowing =
    "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var "
    "o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); if (!!o){ if (d&&d.infoTextBox) "
    "this.viewer.action('hideMessage'); this.viewer.action('showMessage',o); } }";
const char* const kHotspotsClick = "function(){ this.viewer.toggleHotspots(); }";
// The && stops at a missing hotspot list before its length is read. The test runs at each scene
// change, so the button can go and come back from scene to scene.
const char* const kHotspotsScene =
    "function(){ this.setVisible(this.viewer.hotspots()&&this.viewer.hotspots().length>0); } ";
const char* const kPlayClick =
    "function(){ if (this.viewer.isPlaying()) this.viewer.stopAutoPlay(); else this.viewer.startAutoPlay(); }";
const char* const kVrClick =
    "function(){ if (this.viewer.isVRModeEnabled()){ this.viewer.exitVRMode();} else { this.viewer.enterVRMode(); "
    "} } ";
const char* const kFullscreenClick = "function(){ this.viewer.toggleFullscreen();  } ";
// The button is removed by its id, so the name here must stay the one that fullscreenButton hands
// to place.
const char* const kFullscreenInit =
    "function(){ if (!this.viewer.fullscreenSupported()) this.viewer.remove('fullscreenButton');  } ";

// Design 0 hides the toolbar by turning it away about its lower edge; the
// show button turns in as the toolbar turns out.
const char* const kFlipGuard = "function(){ if (!this.allowClick) return; this.allowClick = false;";
// Continues the function that kFlipGuard opens. The toolbar's 500 ms transition turns it to 90
// degrees; the tween only serves as a timer, whose delay of 0.5 matches that transition before it
// hides the toolbar and sets the show button's allowClick. The show button is first placed edge-on
// at 90 degrees and gets its 0 degrees in a later step, since a CSS transition needs a start state
// to run from. Change the transition time and the delay together.
const char* const kFlipToolbar =
    " var tb = this.get('toolbar'); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) "
    "translateZ(10000px) perspective( 800px ) rotateX( 90deg ); background: rgba(0,0,0,0.5); transition: "
    "transform 500ms;', tb.updateStyles(); tb.tween({'delay': 0.5, 'time': 0.01, 'onComplete': function(a){ "
    "a.setVisible(false); a.get('showTbButton').allowClick = true; } }); var tbb = this.get('showTbButton');  "
    "tbb.setVisible(true); tbb.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) "
    "translateZ(10000px) perspective( 800px ) rotateX( 90deg ); transition: transform 500ms;'; "
    "tbb.updateStyles();  tbb.tween({'delay': 0.01, 'time': 0.01, 'onComplete': function(a){ a.style "
    "='transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) "
    "rotateX( 0deg ); transition: transform 500ms;'; a.updateStyles(); } });";
// Turns the arrow about a vertical axis that lies 30% of its width outside its left edge, and
// hides it once the 500 ms are over. The test on btn lets the script run on when the arrow does
// not exist.
const char* const kFlipPrev =
    "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: "
    "-30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); "
    "transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, "
    "'onComplete' : function(a){ a.setVisible(false); } }); }";
// Mirrors kFlipPrev: at 130% the axis lies the same 30% outside the right edge.
const char* const kFlipNext =
    "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: "
    "130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); "
    "transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, "
    "'onComplete' : function(a){ a.setVisible(false); } }); }";

// Designs 1 to 7 slide the toolbar down and out, the show button in, and
// the gallery arrows out at the borders.
const char* const kSlideGuard =
    "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true;";
const char* const kHideGallery = "this.viewer.action('hideGallery'); ";
const char* const kHideMap = " this.viewer.action('hideMap');";
// Uses the variable tb that kSlideGuard declares, so it must follow the guard. Its onComplete is
// what clears tb.running; without that the guard would turn away each later click. Clicks during
// the 0.75 of the slide are dropped.
const char* const kSlideToolbar1 =
    "tb.tween({'time': 0.75, 'yoff': -52, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); "
    "}, 'onUpdate': function(a){ a.updateAlign(); },'onComplete': function(a){ a.setVisible(false); tb.running "
    "= false; } });";
// Differs from kSlideToolbar1 only in the distance, -70 instead of -52.
const char* const kSlideToolbar =
    "tb.tween({'time': 0.75, 'yoff': -70, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); "
    "}, 'onUpdate': function(a){ a.updateAlign(); },'onComplete': function(a){ a.setVisible(false); tb.running "
    "= false; } });";
// The button is made visible before the tween moves it. The flag ops lets the first update set the
// opacity and keeps later updates to the alignment, so the style is not written again at every
// step.
const char* const kShowButton =
    "var ops=false; this.get('showTbButton').tween({ 'time': 0.75, 'yoff' : 0, 'onInit': function(a){ "
    "a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); "
    "ops=true;} a.updateAlign(); } }); ";
// Same as kShowButton, but the button comes to rest at a yoff of 8 instead of 0.
const char* const kShowButton4 =
    "var ops=false; this.get('showTbButton').tween({ 'time': 0.75, 'yoff' : 8, 'onInit': function(a){ "
    "a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); "
    "ops=true;} a.updateAlign(); } }); ";
// Declares btn for the next arrow's piece too, which assigns it without var; the two must stay in
// this order.
const char* const kSlidePrev =
    "var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : "
    "-40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ "
    "a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); } });";
const char* const kSlideNext1 =
    "btn = this.get('galleryBtnNext'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, "
    "'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ "
    "a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); }});";
// Does the same as kSlideNext1; the two strings differ in their blanks alone.
const char* const kSlideNext =
    "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : -40, "
    "'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ "
    "a.setVisible(false); }, 'onUpdate' : function(a) { a.updateAlign(); } }); ";

// Design 7's hide button: the hover look keeps its open end, the pressed
// look moves the icon by one pixel.
const char* const kHideHover7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,10,10,28,28)";
// The hover look copies the icon 28 wide to 10,10 in a field of 48, which centres it: (48 - 28) /
// 2 = 10. Here it goes to 11,11, so the icon gives way to the right and down while pressed. The
// comp before the first copy also rises from 0.5 to 0.9.
const char* const kHideActive7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,11,11,28,28);";

// Each byte becomes one character, so the script and skin constants must stay within Latin-1; an
// umlaut stored as UTF-8 would come out as two characters.
QString text(const char* s)
{
    return QString::fromLatin1(s);
}

// The members every toolbar button writes: name, zone, place in the row and
// rank; buttons at the toolbar's ends sit 8 pixels in from them.
void place(QJsonObject& b, const char* id, const char* align, int index, int priority)
{
    b.insert(QStringLiteral("id"), text(id));
    b.insert(QStringLiteral("align"), text(align));
    // The texts are compared, not the pointers, as equal literals need not share an address.
    // "center" gives 0; "left" and "right" give 8.
    b.insert(QStringLiteral("xoff"), qstrcmp(align, "center") == 0 ? 0 : 8);
    b.insert(QStringLiteral("yoff"), 0);
    b.insert(QStringLiteral("index"), index);
    b.insert(QStringLiteral("priority"), priority);
}

// Kept apart from place because only some buttons start hidden: the arrows, thumbnail gallery and
// map, which their oninit shows, and the VR button.
void startHidden(QJsonObject& b)
{
    b.insert(QStringLiteral("visible"), false);
}

} // namespace

// Builds either arrow: next picks the id, the toolbar end, the click handler and the icon
// together. The rank comes from the caller, while the other buttons here have fixed ones.
void JsonParameters::galleryNavButton(QJsonObject& button, int design, bool next, int index)
{
    place(button, next ? "navRightButton" : "navLeftButton", next ? "right" : "left", index, 2);
    startHidden(button);
    button.insert(QStringLiteral("onclick"), text(next ? kNavNextClick : kNavPrevClick));
    button.insert(QStringLiteral("oninit"), text(kNavInit));
    setButtonSkins(button, design, next ? QStringLiteral("128,384") : QStringLiteral("192,384"));
}

void JsonParameters::hideTBButton(QJsonObject& button, int design)
{
    const _ViewerSettings& c = Settings::aconfig;
    place(button, "hideTbButton", "left", 1, 3);
    // A design number outside 0 to 7 leaves the button with its place only, without handlers or
    // skins.
    if (design < 0 || design > 7) return;
    if (design == 0) {
        // The click guard starts in step with the toolbar: if the page opens with the toolbar
        // hidden, the hide button does not react until its allowClick is set to true.
        button.insert(QStringLiteral("oninit"), c.ShowToolbar ? QStringLiteral("function(){ this.allowClick = true; }")
                                                              : QStringLiteral("function(){ this.allowClick = false; }"));
        // The guard opens the function and the "}" added at the end closes it, so each piece
        // between them must keep its own braces balanced.
        QString click = text(kFlipGuard) + text(kFlipToolbar);
        if (c.AddGallery) click += text(kFlipPrev) + text(kFlipNext);
        button.insert(QStringLiteral("onclick"), click + QStringLiteral("}"));
    } else {
        // The handler is joined from pieces in a fixed order, as the guard declares tb for the
        // toolbar's slide. Design 4 with a map and no gallery, for example, gives kSlideGuard,
        // kHideMap, kSlideToolbar, kShowButton4 and the closing brace.
        QString click = text(kSlideGuard);
        if (c.AddGallery) click += text(kHideGallery);
        if (c.AddMap) click += text(kHideMap);
        click += text(design == 1 ? kSlideToolbar1 : kSlideToolbar);
        click += text(design == 4 ? kShowButton4 : kShowButton);
        if (c.AddGallery) click += text(kSlidePrev) + text(design == 1 ? kSlideNext1 : kSlideNext);
        button.insert(QStringLiteral("onclick"), click + QStringLiteral("}"));
    }
    // The pair is the icon's position in defaultSkin, the same 0,192 that the design 7 strings
    // copy from.
    setButtonSkins(button, design, QStringLiteral("0,192"));
    if (design == 7) {
        // Inserting a key that exists replaces its value, so design 7's own looks must come after
        // the call to setButtonSkins to win over it.
        button.insert(QStringLiteral("skinhover"), text(kHideHover7));
        button.insert(QStringLiteral("skinactive"), text(kHideActive7));
    }
}

void JsonParameters::thumbGalleryButton(QJsonObject& button, int design)
{
    place(button, "gallerybutton", "left", 4, 3);
    startHidden(button);
    button.insert(QStringLiteral("oninit"), text(kGalleryInit));
    button.insert(QStringLiteral("onclick"), text(kGalleryClick));
    setButtonSkins(button, design, QStringLiteral("128,320"));
}

void JsonParameters::mapButton(QJsonObject& button, int design)
{
    place(button, "mapbutton", "left", 3, 3);
    startHidden(button);
    button.insert(QStringLiteral("oninit"), text(kMapInit));
    button.insert(QStringLiteral("onclick"), text(kMapClick));
    setButtonSkins(button, design, QStringLiteral("128,448"));
}

void JsonParameters::infoButton(QJsonObject& button, int design, const QString& /*infoText*/)
{
    // The text itself travels in the parameter file's data objects; the
    // button only finds it there at run time.
    place(button, "infobutton", "center", 5, 3);
    button.insert(QStringLiteral("onclick"), text(kInfoClick));
    // The export setting is read now and decides which script is written; the page itself does not
    // carry the choice. Either script sets the button's visibility, so startHidden is not called.
    button.insert(QStringLiteral("onscenechanged"),
                  text(Settings::aconfig.ShowInfoBox ? kInfoSceneShowing : kInfoScene));
    setButtonSkins(button, design, QStringLiteral("0,0"));
}

void JsonParameters::hotspotsButton(QJsonObject& button, int design)
{
    place(button, "hotspotsButton", "center", 6, 1);
    button.insert(QStringLiteral("onclick"), text(kHotspotsClick));
    button.insert(QStringLiteral("onscenechanged"), text(kHotspotsScene));
    setButtonSkins(button, design, QStringLiteral("128,256"));
}

void JsonParameters::playButton(QJsonObject& button, int design)
{
    place(button, "playbutton", "center", 13, 1);
    button.insert(QStringLiteral("onclick"), text(kPlayClick));
    SkinVariant v;
    v.openEnd = SkinVariant::Always;
    v.singleLayer4 = true;
    setButtonSkins(button, design, QStringLiteral("64,0"), v);
}

void JsonParameters::vrButton(QJsonObject& button, int design)
{
    // Hidden until the main events learn that WebGL is there.
    place(button, "vrButton", "center", 14, 3);
    startHidden(button);
    button.insert(QStringLiteral("onclick"), text(kVrClick));
    SkinVariant v;
    // The play button asks for the open end in Always, this one in InDesign7; the fullscreen
    // button leaves openEnd at its default.
    v.openEnd = SkinVariant::InDesign7;
    v.singleLayer4 = true;
    setButtonSkins(button, design, QStringLiteral("192,256"), v);
}

void JsonParameters::fullscreenButton(QJsonObject& button, int design)
{
    place(button, "fullscreenButton", "right", 16, 3);
    button.insert(QStringLiteral("onclick"), text(kFullscreenClick));
    button.insert(QStringLiteral("oninit"), text(kFullscreenInit));
    SkinVariant v;
    v.singleLayer4 = true;
    setButtonSkins(button, design, QStringLiteral("192,0"), v);
}

} // namespace kvl
