// The map panel of an export: the viewer element that shows the panorama's
// position on a map (the position itself is the parameter file's
// "location"), its look per toolbar design, the two marker pictures it
// names, and the three named functions that open, close and size it. The
// texts are read by the viewer script as they stand, blanks included.
#include "webexport/JsonParameters.h"

#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerSettings.h"

#include <string>

// The library's pictures, registered on first use (InteractiveSettingsWidget.cpp).
void initWebExportResources();

namespace kvl {

namespace {

// The map provider answers nothing to a shorter key, so without one the
// panel would stay blank: it is left out altogether.
constexpr size_t kMinApiKeyChars = 10;

// The open panel takes 60 % of the viewer's height, at least 96 pixels and
// leaving 96; opening hides the gallery strip and starts from its height
// when both sit on one edge; "collapsing" turns requests away while a
// transition runs.
const char* const kToggleMap =
    "function(a){ var d = this.viewer.get('map'); if (d&&!d.collapsing){ d.collapsing = !0;  if (!d.visible){   "
    "d.viewer.action('hideGallery'); d.setVisible(true); d.style = 'opacity: 1.0;'; d.updateStyles();   var o = "
    "d.viewer.get('thumbnailGallery');   if (!!o&&o.align == d.align){ d.height = o.height; d.updateSize(); }   "
    "var dh = Math.min(Math.max(this.viewer.height()*0.6, 96), this.viewer.height() - 96);   d.tween({ 'time': "
    "0.3, 'transition' : 'easeInOutSine', 'height' : dh, 'onUpdate' : function(a){ a.updateSize(); }, "
    "'onComplete' : function(a){ a.collapsing = !1; a.height = dh; a.updateSize(); a.center(); } }); } else { "
    "d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({ 'time': 0.3, 'transition' : 'easeInOutSine', "
    "'height' : 0, 'onUpdate' : function(a){ a.updateSize(); }, 'onComplete' : function(a){ a.collapsing = !1; "
    "a.height = 0; a.updateSize(); a.setVisible(false); } }); }}}";
const char* const kHideMap =
    "function(delay){ var d=this.viewer.get('map'); if (d&&d.visible&&!d.collapsing){  d.collapsing = !0; "
    "d.updateStyles();  d.tween({'time': 0.5, 'delay': delay, 'transition': 'easeInOutSine', 'height': 0, "
    "'onUpdate': function(a){ a.updateSize();  },'onComplete': function(a){ a.collapsing = !1; a.height = 0; "
    "a.updateSize(); a.setVisible(false); }});}}";
const char* const kResizeMap =
    "function(){ var map = this.get('map'); if (map && map.visible){  var h = "
    "Math.min(Math.max(this.viewer.height()*0.6, 96),this.viewer.height()-96);  map.height = h; "
    "map.updateSize();}}";

const char* const kOpenAtStart =
    "function(){ if (this.visible){ this.style = 'opacity: 1.0;'; this.updateStyles(); "
    "this.viewer.action('resizeMap'); } }";
const char* const kHideOnMarker = "function(){ this.viewer.action('hideMap',0.3); }";

const char* const kRadarContext =
    "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; "
    "this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.5)');"
    "this.fillStyle.addColorStop(1,'rgba(255,255,255,0.1)');} c.fillStyle = this.fillStyle; if "
    "(!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); "
    "this.strokeStyle.addColorStop(0,'#ccc');this.strokeStyle.addColorStop(1,'rgba(192,192,192,0.7)');} "
    "c.strokeStyle = this.strokeStyle;  }";
constexpr double kRadarRadius = 0.99;
constexpr int kRadarWidth = 256;

// The map kinds by "MapType"; any other number names none.
const char* const kMapKinds[] = {"hybrid", "satellite", "roadmap", "osm"};

// The panel's frame per toolbar design; 0 and stray numbers get the plain one.
const char* const kContentStyles[] = {
    "position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden;",
    "position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden; "
    "box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;",
    "position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden; "
    "border-radius: 3px; box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;",
    "position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; "
    "border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 1px 1px 3px 2px;",
    "position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden; "
    "border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;",
    "position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; "
    "border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 3px 2px;",
    "position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; "
    "box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 2px 0.5px;",
    "position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; "
    "border-radius: 2px;",
};
constexpr int kDesignCount = int(sizeof(kContentStyles) / sizeof(kContentStyles[0]));

// The two pins: the built-in picture, the name it gets in the export folder
// and how the map draws it (30 x 48 with the tip at 15, 42).
struct Marker {
    const wchar_t* source;
    const wchar_t* file;
    const char* key;
    const char* icon;
};
const Marker kMarkers[] = {
    {L":/marker/BMPS/hotspots/marker/marker_redorange.png", L"dud_marker_redorange.png", "gmarker",
     "{ url: 'dud_marker_redorange.png', scaledSize: new google.maps.Size(30,48), anchor: new "
     "google.maps.Point(15, 42) }"},
    {L":/marker/BMPS/hotspots/marker/marker_lima.png", L"dud_marker_lima.png", "gmarkeractive",
     "{ url: 'dud_marker_lima.png', scaledSize: new google.maps.Size(30,48), anchor: new google.maps.Point(15, "
     "42) }"},
};

void insertText(QJsonObject& element, const char* key, const char* text)
{
    element.insert(QLatin1String(key), QString::fromLatin1(text));
}


} // namespace

void JsonParameters::addMapElement(QJsonObject& element, QJsonArray& actions, int design, _PAQTVRRecord* record,
                                   const wchar_t* folder)
{
    const _ViewerSettings& c = Settings::aconfig;
    if (c.GmAPIKey.size() < kMinApiKeyChars) return;
    const bool open = c.MapVisible;

    element.insert(QStringLiteral("align"),
                   c.MapPosition == 0 ? QStringLiteral("lefttop") : QStringLiteral("leftbottom"));
    element.insert(QStringLiteral("apikey"), QString::fromStdWString(c.GmAPIKey));
    element.insert(QStringLiteral("id"), QStringLiteral("map"));
    element.insert(QStringLiteral("zoom"), c.MapZoom);
    element.insert(QStringLiteral("type"), QStringLiteral("gmap"));
    element.insert(QStringLiteral("style"), open ? QStringLiteral("opacity: 1; transition: opacity 0.5s")
                                                 : QStringLiteral("opacity: 0; transition: opacity 0.5s"));
    element.insert(QStringLiteral("visible"), open);
    if (open)
        insertText(element, "oninit", kOpenAtStart);
    else
        element.insert(QStringLiteral("height"), QStringLiteral("0px"));
    if (c.MapType >= 0 && c.MapType < int(sizeof(kMapKinds) / sizeof(kMapKinds[0])))
        insertText(element, "gmapstype", kMapKinds[c.MapType]);
    element.insert(QStringLiteral("zoomcontrols"), c.MapZoomControls);
    element.insert(QStringLiteral("typecontrols"), c.MapTypeControls);
    insertText(element, "contentstyle", kContentStyles[design > 0 && design < kDesignCount ? design : 0]);
    if (c.MapHideOnMarker) insertText(element, "onmarkerclick", kHideOnMarker);

    // The application loads each built-in pin and saves it as PNG, replacing
    // an older file. A pin that cannot be written only leaves its reference
    // pointing at nothing: the panel still shows the map.
    initWebExportResources();
    const tExportResourceHotspotCb exportResource = record ? record->exportResourceHotspotCb : nullptr;
    if (!exportResource) qWarning("web export: no resource exporter; the map markers are not written");
    for (const Marker& marker : kMarkers) {
        std::wstring target = std::wstring(folder ? folder : L"") + marker.file;
        if (exportResource) exportResource(marker.source, &target[0]);
        insertText(element, marker.key, marker.icon);
    }

    if (c.MapRadar) {
        QJsonObject radar;
        insertText(radar, "radarcontext", kRadarContext);
        radar.insert(QStringLiteral("radius"), kRadarRadius);
        radar.insert(QStringLiteral("width"), kRadarWidth);
        element.insert(QStringLiteral("radar"), radar);
    }

    actions.append(namedFunction("toggleMap", kToggleMap));
    actions.append(namedFunction("hideMap", kHideMap));
    actions.append(namedFunction("resizeMap", kResizeMap));
}

} // namespace kvl
