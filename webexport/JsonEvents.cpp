// The main events of the controls file: the viewer-wide handlers for the
// gyroscope, scene changes, start, WebGL, VR mode, resizing, auto-play and
// sound, and the little-planet intro.
#include "webexport/JsonParameters.h"

namespace kvl {

namespace {

// Starts fully distorted, looking along tilt 90, and moves to the view passed in; a missing or
// zero hfov becomes 90. The tween's delay of 2.25 and time of 1.25 add up to 3.5, as do the pan's
// 2.5 and 1.0, so change these numbers together.
const char* const kLittlePlanetIntro =
    "function(pan,tilt,hfov){ this.viewer.setFisheyeDistortion(1.0); this.viewer.lock(); "
    "this.viewer.stopAutoPlay(); this.viewer.setView(pan,90,150);  "
    "this.viewer.panTo(pan||0,tilt||0,hfov||90,2.5,1.0,'easeInOutSine',true); this.tween({'time': 1.25, "
    "'delay': 2.25, 'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ "
    "a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ "
    "a.viewer.setFisheyeDistortion(a.lp);}}); }";
// Differs from kGyroAvailableOff in one step: after showing the button it also clicks it, so that
// the gyroscope starts by itself. Both store gyroAvailable, which the scene change and exit pieces
// and the context menu read.
const char* const kGyroAvailableOn =
    "function(available){ this.viewer.gyroAvailable = available; var o = this.get('gyrobutton'); "
    "if(!!o){ o.setVisible(available&&this.viewer.panoType()==0); available&&o.onclick(); } } ";
const char* const kGyroAvailableOff =
    "function(available){ this.viewer.gyroAvailable = available; var o = this.get('gyrobutton'); "
    "if(!!o){ o.setVisible(available&&this.viewer.panoType()==0); } } ";
const char* const kGyroToggle =
    "function(enabled){ this.viewer.action('updateGyroButton'); }";
// A fragment that addEvents wraps into a function. It shows the button again only for panorama
// type 0 and clicks it if the gyroscope was running when the last scene was left. In VR mode the
// gyroscope is switched on regardless of the button.
const char* const kSceneChangedGyro =
    " var o = this.get('gyrobutton'); if(!!o){ "
    "o.setVisible(this.viewer.gyroAvailable&&this.viewer.panoType()==0); "
    "this.viewer.gyroAvailable&&this.viewer.panoType()==0&&this.viewer.gyroWasEnabled&&o.onclick(); } if "
    "(this.viewer.isVRModeEnabled()){this.viewer.enableGyroscope(!0);}";
// Opens the function without closing it; addEvents adds the brace after the optional gyroscope
// piece. The message box is closed here only for scenes whose localData sets infoTextBox.
const char* const kExitHead =
    "function(){  var d=this.viewer.get('localData'); if (!!d&&d.infoTextBox){ "
    "this.viewer.action('hideMessage'); }";
// Must run on exit, as kSceneChangedGyro reads gyroWasEnabled to decide whether to start the
// gyroscope again.
const char* const kExitGyro =
    " this.viewer.gyroWasEnabled = this.viewer.gyroAvailable&&this.viewer.gyroscopeEnabled();\t";
// Also left open for addEvents to close. The hasGallery flag is true from two entries upwards and
// is read by the VR handlers.
const char* const kInitHead =
    "function(){ var g = this.viewer.gallery(); this.viewer.hasGallery = ((!!g) && g.length>1); ";
const char* const kInitGyro =
    "this.viewer.checkForGyroscope();";
// Hands the view the scene starts with to the intro, which returns to it at the end. The action
// exists only if addEvents appends it, so both hang on the same flag.
const char* const kInitIntro =
    " var v = this.viewer.getView(); this.viewer.action('littlePlanetIntro',v.pan,v.tilt,v.hfov); ";
// Keeps webglAvailable for the context menu's view items and reveals the VR button if there is
// one.
const char* const kUsesWebGl =
    "function(available){ this.viewer.webglAvailable = available; if (available){ var vr = "
    "this.get('vrButton'); vr&&vr.setVisible(true); } } ";
// Every element is looked up and tested before use, because the toolbar, compass and gallery
// buttons depend on the settings. One handler thus serves all exports.
const char* const kEnterVr =
    "function(){ this.viewer.action('hideMessage'); var tb = this.get('toolbar'); "
    "tb&&tb.setVisible(false); tb = this.get('galleryBtnPrev'); "
    "tb&&this.viewer.hasGallery&&tb.setVisible(false); tb = this.get('galleryBtnNext'); "
    "tb&&this.viewer.hasGallery&&tb.setVisible(false); tb = this.get('compass'); "
    "tb&&tb.setVisible(false); var lvrb = this.get('leftStereoButton'); lvrb&&lvrb.setVisible(true); var "
    "rvrb = this.get('rightStereoButton'); rvrb&&rvrb.setVisible(true); } ";
// Undoes kEnterVr element by element, so an element added to one belongs in the other too. The
// gallery buttons return only if the gallery still has more than one entry.
const char* const kExitVr =
    "function(){  var tb = this.get('toolbar'); tb&&tb.setVisible(true); var g = this.viewer.gallery(); "
    "tb = this.get('galleryBtnPrev'); tb&&this.viewer.hasGallery&&tb.setVisible(g&&g.length>1); tb = "
    "this.get('galleryBtnNext'); tb&&this.viewer.hasGallery&&tb.setVisible(g&&g.length>1); tb = "
    "this.get('compass'); tb&&tb.setVisible(true); var lvrb = this.get('leftStereoButton'); "
    "lvrb&&lvrb.setVisible(false); var rvrb = this.get('rightStereoButton'); "
    "rvrb&&rvrb.setVisible(false); } ";
const char* const kResize =
    "function(){ this.viewer.action('resizeMap');  }";
// Saves the button's three skins on the button itself before replacing them, for kStop1 to put
// back. The new strings are the templates of setButtonSkins for cell 128,0 written out by hand,
// without the last semicolon; a change to the template must be repeated here.
const char* const kPlay1 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.shbackup = o.skinhover; "
    "o.sabackup = o.skinactive; o.skin = "
    "'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28)'; o.skinhover = "
    "'dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,10,10,28,28)';\to.skinactive "
    "= "
    "'dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,10,10,28,28)'; "
    "o.updateSkins(); } } ";
// Design 1 has no hover skin, so only the normal and pressed skins are saved and replaced.
const char* const kPlay2 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin;  o.sabackup = "
    "o.skinactive; o.skin = "
    "'shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28)'; "
    "o.skinactive = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,1,1,28,28)'; "
    "o.updateSkins(); } } ";
const char* const kPlay3 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = "
    "o.skinactive; o.skin = "
    "'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,5,2,24,24,#444)'; o.skinactive = "
    "'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,6,3,24,24,#333)'; "
    "o.updateSkins(); } } ";
// Draws one glow layer in both states, whereas the template of design 4 doubles it in the normal
// skin.
const char* const kPlay4 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = "
    "o.skinactive; o.skin = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,5,5,24,24)'; "
    "o.skinactive = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,5,5,24,24)'; "
    "o.updateSkins(); } } ";
const char* const kPlay5 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = "
    "o.skinactive; o.skin = "
    "'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,5,2,24,24)'; o.skinactive = "
    "'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,6,3,24,24)'; o.updateSkins(); } "
    "} ";
// Design 6 has a single skin for all states, so nothing else is saved; it needs kStop4.
const char* const kPlay6 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.skin = "
    "'copy(defaultSkin,128,0,64,64,5,5,24,24)';  \to.updateSkins(); } } ";
// Puts back all three skins and so fits kPlay1 alone, the only play handler that saves a hover
// skin.
const char* const kStop1 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.skinhover = o.shbackup; "
    "o.skinactive = o.sabackup; o.updateSkins(); } } ";
const char* const kStop2 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup;  o.skinactive = "
    "o.sabackup; o.updateSkins(); } } ";
const char* const kStop3 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.skinactive = "
    "o.sabackup; o.updateSkins(); } } ";
// Restores the normal skin alone. Reading sabackup here would overwrite the pressed skin with
// undefined, since kPlay6 never sets it.
const char* const kStop4 =
    "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.updateSkins(); } } ";
// Reacts only to the senders gAudio and lAudio, so other sounds leave the button alone. The skins
// are read from fields on the button, which must be there before the sound starts.
const char* const kSoundStart1 =
    "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if "
    "(!!o){ o.skin = o.playskin; o.skinhover = o.playskinhover; o.skinactive = o.playskinactive; "
    "o.updateSkins(); }} } ";
// For designs without a hover skin of their own: it swaps the normal and pressed skins only.
const char* const kSoundStart2 =
    "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if "
    "(!!o){ o.skin = o.playskin;  o.skinactive = o.playskinactive; o.updateSkins(); }} } ";
const char* const kSoundStart3 =
    "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if "
    "(!!o){ o.skin = o.playskin; o.updateSkins(); }} } ";
const char* const kSoundStop1 =
    "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if "
    "(!!o){ o.skin = o.pauseskin; o.skinhover = o.pauseskinhover; o.skinactive = o.pauseskinactive; "
    "o.updateSkins(); }} } ";
const char* const kSoundStop2 =
    "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if "
    "(!!o){ o.skin = o.pauseskin;  o.skinactive = o.pauseskinactive; o.updateSkins(); }} } ";
const char* const kSoundStop3 =
    "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if "
    "(!!o){ o.skin = o.pauseskin; o.updateSkins(); }} } ";

// Auto-play and sound handlers by design: the play button shows the pause
// picture while auto-play runs, the audio button follows the sound.
struct DesignHandlers {
    // Must be paired with a stop handler that restores exactly the skins this one saves.
    const char* play;
    const char* stop;
    const char* soundStart;
    const char* soundStop;
};
// Indexed by the design number, so the order of the rows counts. Row 4, for example, pairs kPlay4
// with kStop3: the one saves the normal and pressed skins, the other restores these two.
const DesignHandlers kDesignHandlers[8] = {
    {kPlay1, kStop1, kSoundStart1, kSoundStop1}, {kPlay2, kStop2, kSoundStart1, kSoundStop1},
    {kPlay3, kStop3, kSoundStart2, kSoundStop2}, {kPlay3, kStop3, kSoundStart2, kSoundStop2},
    {kPlay4, kStop3, kSoundStart1, kSoundStop1}, {kPlay5, kStop3, kSoundStart2, kSoundStop2},
    {kPlay6, kStop4, kSoundStart3, kSoundStop3}, {kPlay1, kStop1, kSoundStart1, kSoundStop1},
};

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

// Builds the mainEvents object, gluing the open heads, optional pieces and closing braces into
// complete functions. The little-planet intro also adds an entry to actions, so this must run
// before the caller stores that array in the controls.
void JsonParameters::addEvents(QJsonObject& controls, QJsonArray& actions, int design, bool gyro, bool gyroOn,
                               bool littlePlanetIntro, bool vr)
{
    // VR brings in the gyroscope pieces even with the gyroscope option off, as VR mode relies on
    // kSceneChangedGyro to switch it on after a scene change.
    const bool gyroPieces = gyro || vr;
    QJsonObject events;
    events.insert(QStringLiteral("id"), QStringLiteral("mainEvents"));
    // Written even without a gyroscope button: both variants test for the button, and the
    // availability flag is needed elsewhere.
    events.insert(QStringLiteral("ongyroscopeavailable"), text(gyroOn ? kGyroAvailableOn : kGyroAvailableOff));
    events.insert(QStringLiteral("ongyroscopetoggle"), text(kGyroToggle));
    // With neither gyroscope nor VR this comes out as the empty function "function(){}".
    events.insert(QStringLiteral("onscenechanged"),
                  text("function(){") + (gyroPieces ? text(kSceneChangedGyro) : QString()) + text("}"));
    events.insert(QStringLiteral("onexit"), text(kExitHead) + (gyroPieces ? text(kExitGyro) : QString()) + text("}"));
    // The order is fixed by the text: gallery flag, gyroscope check, then the intro. With both
    // options off only the gallery flag is set.
    events.insert(QStringLiteral("oninit"), text(kInitHead) + (gyroPieces ? text(kInitGyro) : QString()) +
                                                (littlePlanetIntro ? text(kInitIntro) : QString()) + text(" }"));
    events.insert(QStringLiteral("onuseswebgl"), text(kUsesWebGl));
    if (vr) {
        events.insert(QStringLiteral("onentervrmode"), text(kEnterVr));
        events.insert(QStringLiteral("onexitvrmode"), text(kExitVr));
    }
    events.insert(QStringLiteral("onresize"), text(kResize));
    // The design is clamped here as well, so that the table lookup does not depend on the caller
    // having done it.
    const DesignHandlers& h = kDesignHandlers[clampDesign(design)];
    events.insert(QStringLiteral("onplay"), text(h.play));
    events.insert(QStringLiteral("onstop"), text(h.stop));
    events.insert(QStringLiteral("onstartaudio"), text(h.soundStart));
    events.insert(QStringLiteral("onstopaudio"), text(h.soundStop));
    controls.insert(QStringLiteral("events"), events);
    // Same condition as the call in oninit, so the name is never called without being defined.
    if (littlePlanetIntro) {
        QJsonObject intro;
        intro.insert(QStringLiteral("id"), QStringLiteral("littlePlanetIntro"));
        intro.insert(QStringLiteral("func"), text(kLittlePlanetIntro));
        actions.append(intro);
    }
}

} // namespace kvl
