// The viewer's own context menu, built from the typed entries of the viewer
// settings: fullscreen, the normal and little-planet views, gyroscope
// control, about and custom items, with separators between groups. The view
// items bring the named functions they run; the built-in items their German
// captions.
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// The whole look of the menu in one string, which addContextMenu writes as the menu's style.
const char* const kMenuStyle =
    "background-color: rgba(255,255,255,0.8); box-shadow: 4px 4px 4px rgba(0,0,0,0.5); border-radius: 3px;";

const char* const kFullscreenClick = "function(){ this.viewer.toggleFullscreen(); }";
// The caption goes through the viewer's tr(), so the text in quotes must equal the key that
// addContextMenu puts into the translation object. The item hides itself at init where the viewer
// reports no fullscreen support.
const char* const kFullscreenInit =
    "function(){ this.caption = this.viewer.tr('Fullscreen'); if (!this.viewer.fullscreenSupported()) "
    "this.visible = false;  } ";
// The test keeps a click in the normal view from starting a pointless animation: only a distortion
// other than 0.0 runs the action, which addContextMenu registers under the same name.
const char* const kNormalClick =
    "function(){  if (this.viewer.fisheyeDistortion()!=0.0){ this.viewer.action('leaveLittlePlanet'); } }";
const char* const kNormalInit = "function(){  this.caption = this.viewer.tr('Normal View'); }";
// The tween takes its start value in onInit from the current distortion, so it runs smoothly to
// 0.0 from wherever the view stands, say from 0.4 after an interrupted change. The pan is kept,
// while the tilt goes to 0 and the field of view to 100.
const char* const kLeaveLittlePlanet =
    "function(){ if (!this.viewer.fullEquirectangular()) return; "
    "this.viewer.panTo(this.viewer.getView().pan,0,100,1.0,0,'easeInOutSine',true); this.tween({'time': 1.0, "
    "'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ "
    "a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }";
// A fragment, not a function: addContextMenu strings such pieces together inside one onshow
// function. Each must therefore end its own statement, and the id it looks up must match the one
// given to item(). The webglAvailable flag it reads is set by the onuseswebgl event handler.
const char* const kNormalShow =
    "var view1 = this.getItem('normalView'); if (view1){ view1.visible = (this.viewer.webglAvailable && "
    "this.viewer.fullEquirectangular()) ? true : false; } ";
const char* const kPlanetClick =
    "function(){ if (this.viewer.fisheyeDistortion()!=1.0){ this.viewer.action('enterLittlePlanet'); } }";
const char* const kPlanetInit = "function(){  this.caption = this.viewer.tr('LittlePlanet View'); }";
// The counterpart of kLeaveLittlePlanet: it turns the pan by 90, looks along tilt 90 with a field
// of view of 150 and drives the distortion up to 1.0.
const char* const kEnterLittlePlanet =
    "function(){ if (!this.viewer.fullEquirectangular()) return; "
    "this.viewer.panTo(this.viewer.getView().pan+90,90,150,1.0,0,'easeInOutSine',true); this.tween({'time': 1.0, "
    "'lp': 1.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ "
    "a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }";
const char* const kPlanetShow =
    "var view2 = this.getItem('littlePlanetView'); if (view2){ view2.visible = (this.viewer.webglAvailable && "
    "this.viewer.fullEquirectangular())?true:false; } ";
// The item clicks the toolbar's gyroscope button when there is one, so that
// the button's look follows.
const char* const kGyroClick =
    "function(){  var gb = this.get('gyrobutton'); if (gb){ gb.onclick(); } else { "
    "this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } }";
const char* const kGyroInit = "function(){  this.caption = this.viewer.tr('Gyroscope Control'); }";
// The gyroAvailable flag comes from the ongyroscopeavailable event handler; until that has run the
// flag is undefined and the item is hidden.
const char* const kGyroShow =
    "var gyro = this.getItem('gyroItem'); if (gyro){ gyro.visible = this.viewer.gyroAvailable?true:false; } ";
const char* const kAboutClick = "function(){ this.viewer.showAbout(); }";
const char* const kAboutInit = "function(){  this.caption = this.viewer.tr('About Zentrel...'); }";

// Latin-1 maps each byte to one character, so the literals must stay within it; a UTF-8 umlaut
// would turn into two characters.
QString text(const char* s)
{
    return QString::fromLatin1(s);
}

QJsonObject item(const char* id, const char* onclick, const char* oninit)
{
    QJsonObject i;
    // A null id leaves the key out. That suits an item which no onshow fragment has to find again,
    // such as the about item.
    if (id) i.insert(QStringLiteral("id"), text(id));
    i.insert(QStringLiteral("onclick"), text(onclick));
    i.insert(QStringLiteral("oninit"), text(oninit));
    return i;
}

} // namespace

// Walks the entries in their order and fills four outputs side by side: the items, the onshow
// text, the named functions in actions and the German captions in translation. An entry that needs
// several of these must add them together, since the parts refer to each other by id, action name
// or caption.
void JsonParameters::addContextMenu(QJsonObject& controls, QJsonArray& actions, QJsonObject& translation,
                                    const _AppletContextMenu& menu, bool gyro)
{
    QJsonObject contextMenu;
    contextMenu.insert(QStringLiteral("id"), QStringLiteral("menu"));
    contextMenu.insert(QStringLiteral("style"), text(kMenuStyle));
    QJsonArray items;
    QString onShow = QStringLiteral("function(){ ");
    // Two separators never follow each other, also across a skipped
    // gyroscope entry; any other skipped entry counts as an item.
    bool afterSeparator = false;
    for (const _contextMenuEntry& entry : menu.entries) {
        switch (entry.type) {
        case cmSeparator:
            // Separator, gyroscope entry with gyro off, separator gives a single line: the first
            // sets afterSeparator, the gyroscope entry leaves it set, and the second is dropped.
            if (!afterSeparator) items.append(QJsonObject{{QStringLiteral("caption"), QStringLiteral("-")}});
            afterSeparator = true;
            continue;
        case cmGyroscope:
            // This continue belongs to the loop, so it jumps past the reset of afterSeparator at
            // the end.
            if (!gyro) continue;
            items.append(item("gyroItem", kGyroClick, kGyroInit));
            onShow += text(kGyroShow);
            translation.insert(QStringLiteral("Gyroscope Control"), QStringLiteral("Gyroskop-Steuerung"));
            break;
        case cmFullscreen:
            items.append(item("fullscreenItem", kFullscreenClick, kFullscreenInit));
            translation.insert(QStringLiteral("Fullscreen"), QStringLiteral("Vollbild"));
            break;
        case cmNormalView:
            items.append(item("normalView", kNormalClick, kNormalInit));
            actions.append(namedFunction("leaveLittlePlanet", kLeaveLittlePlanet));
            onShow += text(kNormalShow);
            translation.insert(QStringLiteral("Normal View"), QStringLiteral("Normale Ansicht"));
            break;
        case cmLittlePlanetView:
            items.append(item("littlePlanetView", kPlanetClick, kPlanetInit));
            actions.append(namedFunction("enterLittlePlanet", kEnterLittlePlanet));
            onShow += text(kPlanetShow);
            translation.insert(QStringLiteral("LittlePlanet View"), QStringLiteral("LittlePlanet-Ansicht"));
            break;
        case cmAbout:
            // The viewer's own about box: an export links to no site.
            items.append(item(nullptr, kAboutClick, kAboutInit));
            translation.insert(QStringLiteral("About Zentrel..."), QStringLiteral("&Uuml;ber Zentrel..."));
            break;
        case cmCustom: {
            QJsonObject custom;
            custom.insert(QStringLiteral("id"), QStringLiteral("customMenuItem"));
            custom.insert(QStringLiteral("caption"), QString::fromStdWString(entry.caption));
            // The entry's action becomes the body of a function as it stands: "run();" is written
            // as "function(){ run();}".
            custom.insert(QStringLiteral("onclick"), QStringLiteral("function(){ ") +
                                                         QString::fromStdWString(entry.action) + QStringLiteral("}"));
            items.append(custom);
            break;
        }
        default: // 6 and unknown types write nothing
            break;
        }
        afterSeparator = false;
    }
    contextMenu.insert(QStringLiteral("items"), items);
    // The update comes last so that it follows the visibility changes of the fragments. With no
    // fragments the handler still updates the menu.
    contextMenu.insert(QStringLiteral("onshow"), onShow + QStringLiteral(" this.update(); }"));
    controls.insert(QStringLiteral("contextmenu"), contextMenu);
}

} // namespace kvl
