// The toolbar buttons the viewer knows by kind (four arrows, two zoom
// buttons) and the two buttons whose look follows a state at run time:
// gyroscope on or off, sound playing or paused. The stateful ones carry the
// looks of every state in extra members, which handlers copy into "skin".
#include "webexport/JsonParameters.h"

namespace kvl {

namespace {

// One row per button. The cell is the "x,y" text of the icon's corner in the skin image, passed on
// unparsed to setButtonSkins.
struct GroupButton {
    int type;
    int index;
    int priority;
    const char* cell;
};
// Types 1 to 4 take the indices 7 to 10, and the zoom buttons' types 5 and 6 continue with 11 and
// 12, so index is type + 6 throughout. Keep the indices clear of 17 and 18, which the audio and
// gyroscope buttons use.
const GroupButton kArrows[4] = {
    {1, 7, 0, "128,64"}, {2, 8, 0, "0,64"}, {3, 9, 0, "192,64"}, {4, 10, 0, "64,64"}};
const GroupButton kZooms[2] = {{5, 11, 2, "192,128"}, {6, 12, 2, "128,128"}};

// Which of the six keep "skin" open at its end: types 3 to 6 always, type 1
// in design 7 only, type 2 never.
JsonParameters::SkinVariant groupVariant(int type)
{
    JsonParameters::SkinVariant v;
    v.singleLayer4 = true;
    v.openEndSkinOnly = true;
    v.openEnd = type >= 3   ? JsonParameters::SkinVariant::Always
                : type == 1 ? JsonParameters::SkinVariant::InDesign7
                            : JsonParameters::SkinVariant::Never;
    return v;
}

// The count is trusted to match the array's length, so a row added to a table needs the number in
// its caller raised as well. No onclick is set, unlike for the gyroscope and audio buttons: the
// type tells the viewer what the button does.
void appendGroup(QJsonArray& buttons, int design, const GroupButton* group, int count)
{
    for (int i = 0; i < count; ++i) {
        const GroupButton& g = group[i];
        QJsonObject b;
        b.insert(QStringLiteral("align"), QStringLiteral("center"));
        b.insert(QStringLiteral("xoff"), 0);
        b.insert(QStringLiteral("yoff"), 0);
        b.insert(QStringLiteral("index"), g.index);
        b.insert(QStringLiteral("priority"), g.priority);
        b.insert(QStringLiteral("type"), g.type);
        JsonParameters::setButtonSkins(b, design, QString::fromLatin1(g.cell), groupVariant(g.type));
        buttons.append(b);
    }
}

// Gyroscope looks (icon cell 64,128): the control off draws the icon at two
// thirds opacity. Designs 2, 3 and 5 start with the off look at the
// placement of the on look.
struct GyroLooks {
    const char* enabled;
    const char* disabled;
    const char* start; // null: the disabled look
};
// Indexed directly by design, so the rows must stay in order from 0 to 7. In design 2 the button
// starts with the icon at 5,2; the first update with the gyroscope off swaps in the disabled look
// at 6,3.
const GyroLooks kGyroLooks[8] = {
    {"shadow(5,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);",
     "shadow(5,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);", nullptr},
    {"shadow(3,2,2,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));"
     "comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);",
     "shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);", nullptr},
    {"shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);",
     "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24,#333);",
     "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);"},
    {"shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);",
     "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24,#333);",
     "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);"},
    {"shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,5,5,24,24);",
     "shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,5,5,24,24);", nullptr},
    {"shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24);",
     "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24);",
     "shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24);"},
    {"comp(1.0);copy(defaultSkin,64,128,64,64,5,5,24,24);", "comp(0.66);copy(defaultSkin,64,128,64,64,5,5,24,24);",
     nullptr},
    {"shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);",
     "shadow(5,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);", nullptr},
};
// Design 7 draws a backing cell behind the icon on hover and press, with the icon repeated in the
// same string. Each state therefore needs its own hover and active strings, or the icon would
// change opacity under the pointer.
const char* const kGyroEnabledHover7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,64,128,64,64,10,10,28,28);";
const char* const kGyroEnabledActive7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));copy(defaultSkin,64,128,64,64,10,10,28,28);";
const char* const kGyroDisabledHover7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,10,10,28,28);";
const char* const kGyroDisabledActive7 =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,"
    "rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,10,10,28,28);";

// Switches the gyroscope to the opposite of its present state and leaves the button's look alone;
// updating that is the job of the updateGyroButton function.
const char* const kGyroClick =
    "function(){ var enabled = this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } ";
// Finds the button by the id "gyrobutton", which must match the one set in gyroButton; without
// such a button it does nothing. The chosen look is copied into "skin" first, then updateSkins is
// called to apply it.
const char* const kUpdateGyro =
    "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin "
    "= enabled?gb.enabledskin:gb.disabledskin; gb.updateSkins(); } }";
// Swaps the hover and active looks along with the plain one, since in design 7 these also differ
// between on and off.
const char* const kUpdateGyro7 =
    "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin "
    "= enabled?gb.enabledskin:gb.disabledskin;  gb.skinhover = enabled?gb.enabledskinhover:gb.disabledskinhover;  "
    "gb.skinactive = enabled?gb.enabledskinactive:gb.disabledskinactive; gb.updateSkins(); } }";

// Checked at each scene change: the button shows only while a sound object named gAudio or lAudio
// exists.
const char* const kAudioScene = "function(){ var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }";
// Design 1 has no pause look of its own: the button remembers its start
// look as the pause look.
const char* const kAudioScene1 =
    "function(){ this.pauseskin = this.skin; this.pauseskinactive = this.skinactive; var o = "
    "this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }";
// gAudio takes precedence: if both sounds exist, a click pauses or resumes that one and leaves
// lAudio untouched.
const char* const kAudioClick =
    "function(){ var o = this.get('gAudio'); if (!o) o = this.get('lAudio'); if (!!o){ "
    "o.isPlaying()?o.pause():o.play(); }   }";
// The area grows by 2 px on each side, 2 + 28 + 2 = 32, with the icon at 2,2 to keep its place.
// The pressed look draws it at 3,3.
const char* const kAudioSkin1 =
    "dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);shadow(3,"
    "0,0,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);";
const char* const kAudioSkinActive1 =
    "dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,3,3,28,28);";
const char* const kAudioPlaySkin1 =
    "dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);shadow("
    "3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);";
const char* const kAudioPlaySkinActive1 =
    "dim(-2px,-2px,32px,32px,32,32);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,3,3,28,28);";

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

// Copies the skin members of `looks` into `button`, their names prefixed.
void insertLooks(QJsonObject& button, const QJsonObject& looks, const QString& prefix)
{
    // With the prefix "play", "skin" becomes "playskin"; an empty prefix keeps the name. A member
    // already in the button under the resulting name is overwritten.
    for (auto it = looks.begin(); it != looks.end(); ++it) button.insert(prefix + it.key(), it.value());
}

} // namespace

void JsonParameters::arrowButtons(QJsonArray& buttons, int design)
{
    appendGroup(buttons, design, kArrows, 4);
}

void JsonParameters::zoomButtons(QJsonArray& buttons, int design)
{
    appendGroup(buttons, design, kZooms, 2);
}

// Fills the caller's button but does not append it, whereas the update function goes straight into
// actions. The two belong together, as the function looks the button up by id and reads the extra
// skin members stored here.
void JsonParameters::gyroButton(QJsonObject& button, QJsonArray& actions, int design)
{
    button.insert(QStringLiteral("id"), QStringLiteral("gyrobutton"));
    button.insert(QStringLiteral("align"), QStringLiteral("center"));
    button.insert(QStringLiteral("xoff"), 0);
    button.insert(QStringLiteral("yoff"), 0);
    button.insert(QStringLiteral("index"), 18);
    button.insert(QStringLiteral("priority"), 3);
    // Starts hidden, and neither the click handler nor the update function makes it visible.
    button.insert(QStringLiteral("visible"), false);
    button.insert(QStringLiteral("onclick"), text(kGyroClick));

    QJsonObject update;
    update.insert(QStringLiteral("id"), QStringLiteral("updateGyroButton"));
    update.insert(QStringLiteral("func"), text(design == 7 ? kUpdateGyro7 : kUpdateGyro));

    // Guards the table lookup. A design outside 0 to 7 still gets the common members and the
    // update action, but no looks.
    if (design >= 0 && design <= 7) {
        const GyroLooks& looks = kGyroLooks[design];
        button.insert(QStringLiteral("enabledskin"), text(looks.enabled));
        button.insert(QStringLiteral("disabledskin"), text(looks.disabled));
        if (design == 7) {
            button.insert(QStringLiteral("enabledskinhover"), text(kGyroEnabledHover7));
            button.insert(QStringLiteral("enabledskinactive"), text(kGyroEnabledActive7));
            button.insert(QStringLiteral("disabledskinhover"), text(kGyroDisabledHover7));
            button.insert(QStringLiteral("disabledskinactive"), text(kGyroDisabledActive7));
            // The plain hover and active members begin as the disabled ones, in step with "skin",
            // which also starts with the control off.
            button.insert(QStringLiteral("skinhover"), text(kGyroDisabledHover7));
            button.insert(QStringLiteral("skinactive"), text(kGyroDisabledActive7));
        }
        // Designs 2, 3 and 5 have a start look of their own; the others, such as 4, begin with the
        // disabled one.
        button.insert(QStringLiteral("skin"), text(looks.start ? looks.start : looks.disabled));
    }
    // The array stores a copy, so the action has to be complete by now.
    actions.append(update);
}

// Fills the caller's button without appending it. Design 1 brings fixed strings and returns early;
// the other designs derive both states from setButtonSkins, differing only in the icon cell.
void JsonParameters::audioButton(QJsonObject& button, int design)
{
    button.insert(QStringLiteral("id"), QStringLiteral("audiobutton"));
    button.insert(QStringLiteral("align"), QStringLiteral("right"));
    button.insert(QStringLiteral("index"), 17);
    button.insert(QStringLiteral("priority"), 3);
    button.insert(QStringLiteral("onscenechanged"), text(kAudioScene));
    button.insert(QStringLiteral("onclick"), text(kAudioClick));
    button.insert(QStringLiteral("xoff"), 8);
    button.insert(QStringLiteral("yoff"), 0);
    if (design == 1) {
        button.insert(QStringLiteral("skin"), text(kAudioSkin1));
        button.insert(QStringLiteral("skinactive"), text(kAudioSkinActive1));
        button.insert(QStringLiteral("playskin"), text(kAudioPlaySkin1));
        button.insert(QStringLiteral("playskinactive"), text(kAudioPlaySkinActive1));
        // Replaces the handler inserted above. No pause members are written for this design,
        // because the handler creates them from the button's current look.
        button.insert(QStringLiteral("onscenechanged"), text(kAudioScene1));
        return;
    }
    SkinVariant v;
    v.singleLayer4 = true;
    // Each state is built in an object of its own because setButtonSkins uses the same member
    // names for both; written straight into the button, the second would overwrite the first.
    QJsonObject paused, playing;
    setButtonSkins(paused, design, QStringLiteral("0,256"), v);
    setButtonSkins(playing, design, QStringLiteral("64,256"), v);
    // The paused look goes in twice, under the plain names as the starting look and under "pause"
    // names as a lasting copy, so it can be restored after "skin" has been changed.
    insertLooks(button, paused, QString());
    insertLooks(button, playing, QStringLiteral("play"));
    insertLooks(button, paused, QStringLiteral("pause"));
}

} // namespace kvl
