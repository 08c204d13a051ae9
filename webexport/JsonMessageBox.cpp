// Message boxes: the text boxes the viewer shows for an info text, in the
// eight looks that follow the toolbar design.
#include "webexport/JsonParameters.h"

namespace kvl {

namespace {

// The style the parameter file carries for every box the viewer shows.
const char* const kMessageBoxStyles[8] = {
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#ffffff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; box-shadow: 4px 4px 1px 0px rgba(0,0,0,0.33);background: rgba(0,0,0,0.66);",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#000; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 400; text-align:left; border-radius: 3px; border: rgba(0,0,0,0.66) solid 1px; box-shadow: 2px 2px 3px 0px rgba(0,0,0,0.66);background: rgba(255,255,255,0.75);",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#444; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#f4f0f2, #b0aa9b);",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#444; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#c0baab,#f4f0f2);",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#000; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border-radius: 3px; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.6);",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#fff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border: rgba(70,70,70,0.6) solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient( #575c65 0%,#575c65 21%,#404c4e 31%,#0e222b 63%,#102129 100%);",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#000; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; box-shadow: #05306B 2px 2px 1px 0px; background-color: #0F4FA8;",
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#ffffff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border-radius: 10px; border: white solid 1px; box-shadow: 0px 0px 8px 6px rgba(255,255,255,0.5);background: rgba(0,0,0,0.66);",
};

// A box's own style; design 0 also lifts the box above the panorama.
const char* const kBoxStyle0 =
    "min-width: 25%; text-shadow: none; line-height: 100%; color:#ffffff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; box-shadow: 4px 4px 1px 0px rgba(0,0,0,0.33);background: rgba(0,0,0,0.66); transform-origin : 0% 0% 0px; transform: translate(0px, 0px) translateZ(10000px);";

// The opening of the box's text; designs 0, 5, 6 and 7 colour its links.
const char* const kTextOpenings[8] = {
    "<div style='padding: 16px;' class='zentrelViewerText1'><style>div.zentrelViewerText1 a, a:visited {color: #FDB815;} div.zentrelViewerText1 a:hover, a:active {color: #EFF517;}</style>",
    "<div style='padding: 16px;'>",
    "<div style='padding: 16px;'>",
    "<div style='padding: 16px;'>",
    "<div style='padding: 16px;'>",
    "<div style='padding: 16px;' class='zentrelViewerText6'><style>div.zentrelViewerText6 a, a:visited {color: #FFF;} div.zentrelViewerText6 a:hover, a:active {color: #FFF;}</style>",
    "<div style='padding: 16px;' class='zentrelViewerText7'><style>div.zentrelViewerText7 a, a:visited {color: #FDB815;} div.zentrelViewerText7 a:hover, a:active {color: #EFF517;}</style>",
    "<div style='padding: 16px;' class='zentrelViewerText8'><style>div.zentrelViewerText8 a, a:visited {color: #FDB815;} div.zentrelViewerText8 a:hover, a:active {color: #EFF517;}</style>",
};

} // namespace

// Returns the plain look of a design. For design 0 this lacks the transform that createMessageBox
// gives the box itself, so the two are not interchangeable.
QString JsonParameters::messageBoxStyle(int design)
{
    // The table has eight entries, so -1 or 8 would index outside it. Such a number gives a null
    // string, which createJSONandImageData sees through isEmpty() and then leaves the key out.
    if (design < 0 || design > 7) return QString();
    return QString::fromUtf8(kMessageBoxStyles[design]);
}

// Brings a number into the range the eight-entry tables can be indexed with: -3 becomes 0, 5 stays
// 5 and 12 becomes 7. If a look is added, this bound, both range checks and both tables have to
// change together.
int JsonParameters::clampDesign(int design)
{
    return design < 0 ? 0 : design > 7 ? 7 : design;
}

// Fills the object it is given: a key already there under the same name is replaced, and other
// keys stay. The text is placed as it is inside an HTML div, so the caller passes markup rather
// than plain text.
void JsonParameters::createMessageBox(QJsonObject& box, int design, const QString& text, const QString& id)
{
    box.insert(QStringLiteral("id"), id);
    box.insert(QStringLiteral("captureMouse"), true);
    box.insert(QStringLiteral("checkHover"), true);
    box.insert(QStringLiteral("align"), QStringLiteral("center"));
    box.insert(QStringLiteral("xoff"), 0);
    box.insert(QStringLiteral("yoff"), -30);
    box.insert(QStringLiteral("maxwidth"), QStringLiteral("66%"));
    // The value is the source of a JavaScript function, stored as an ordinary JSON string. It
    // makes a click on the box run the viewer's hideMessage action.
    box.insert(QStringLiteral("onclick"), QStringLiteral("function(){ this.viewer.action('hideMessage'); } "));
    // Id, position and click handler are already set here, so an unknown design leaves a placed
    // box with an empty text and no style key, and the text passed in is dropped. A caller that
    // wants its text shown clamps the design first, as createJSONandImageData does.
    if (design < 0 || design > 7) {
        box.insert(QStringLiteral("text"), QString());
        return;
    }
    // Design 0 takes its own string because of the transform; the others share the table with
    // messageBoxStyle, so a change to an entry there alters both.
    box.insert(QStringLiteral("style"), QString::fromUtf8(design == 0 ? kBoxStyle0 : kMessageBoxStyles[design]));
    // Each opening leaves its div open and this line closes it; a new opening must do the same.
    // The parts are joined with plus and not through arg(), so a sequence such as %1 in the text
    // stays as written.
    box.insert(QStringLiteral("text"), QString::fromUtf8(kTextOpenings[design]) + text + QStringLiteral("</div>"));
}

} // namespace kvl
