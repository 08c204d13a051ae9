// The two buttons that leave VR mode, one in each half of the split stereo
// view; written hidden, the main events show them in VR mode.
#include "webexport/JsonParameters.h"

namespace kvl {

namespace {

// The icon is drawn 28 by 28, the full size that stereoButton gives the button.
const char* const kSkin = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,0,0,28,28);";
// The drawing field grows by 10 pixels on each side, 28 + 2 * 10 = 48, so the icon moves to 10,10
// to stay where it was on the button.
const char* const kSkinHover = "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                               "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,10,10,28,28)";
// The icon goes to 11,11 instead of 10,10, one pixel right and down while pressed.
const char* const kSkinActive = "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,11,11,28,28);";

// Design 4: a round white border instead of the opacity looks.
const char* const kRoundStyle = " border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px "
                                "rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: "
                                "rgba(255,255,255,0.0); transition: background-color 100ms;";
// The white fill steps from 0.0 at rest through 0.33 here to 0.66 when pressed, and the 100 ms
// transition of kRoundStyle fades between them.
const char* const kRoundStyleHover = " background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px "
                                     "rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);";
const char* const kRoundStyleActive = " background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px "
                                      "rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);";
// The icon shrinks to 24 and starts at 2,2, which leaves 2 pixels on each side of the 28.
const char* const kRoundSkin = "shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,192,256,64,64,2,2,24,24)";
const char* const kRoundSkinActive = "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,2,2,24,24)";
// In the field of 48 the smaller icon is centred at (48 - 24) / 2 = 12.
const char* const kRoundSkinHover = "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                    "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,12,12,24,24)";

// Only design 4 is told apart; any other number, even one out of range, gets the opacity looks.
QJsonObject stereoButton(const char* id, const char* align, int xoff, int design)
{
    const bool round = design == 4;
    QJsonObject b;
    b.insert(QStringLiteral("id"), QString::fromLatin1(id));
    b.insert(QStringLiteral("align"), QString::fromLatin1(align));
    b.insert(QStringLiteral("xoff"), xoff);
    b.insert(QStringLiteral("yoff"), 8);
    b.insert(QStringLiteral("width"), 28);
    b.insert(QStringLiteral("height"), 28);
    b.insert(QStringLiteral("visible"), false);
    b.insert(QStringLiteral("onclick"), QStringLiteral("function(){ this.viewer.exitVRMode();  } "));
    b.insert(QStringLiteral("style"), QString::fromLatin1(round ? kRoundStyle : "opacity: 0.6;"));
    b.insert(QStringLiteral("stylehover"), QString::fromLatin1(round ? kRoundStyleHover : "opacity: 0.8;"));
    // The other designs write no styleactive key at all; their pressed look comes from skinactive
    // alone.
    if (round) b.insert(QStringLiteral("styleactive"), QString::fromLatin1(kRoundStyleActive));
    b.insert(QStringLiteral("skin"), QString::fromLatin1(round ? kRoundSkin : kSkin));
    b.insert(QStringLiteral("skinhover"), QString::fromLatin1(round ? kRoundSkinHover : kSkinHover));
    b.insert(QStringLiteral("skinactive"), QString::fromLatin1(round ? kRoundSkinActive : kSkinActive));
    return b;
}

} // namespace

// Appends to the caller's array and leaves its earlier entries in place. The right button's 22 is
// half its width plus the left one's margin, 28 / 2 + 8, so a change of the button's width affects
// this number too.
void JsonParameters::addVrButtons(QJsonArray& buttons, int design)
{
    buttons.append(stereoButton("leftStereoButton", "leftbottom", 8, design));
    buttons.append(stereoButton("rightStereoButton", "bottom", 22, design));
}

} // namespace kvl
