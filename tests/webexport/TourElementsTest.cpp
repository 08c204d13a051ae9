// The two tour elements of the controls file: the gallery strip and the map
// panel. Their members per setting and toolbar design; their handler texts
// run in a JavaScript engine against a small stand-in of the viewer, so that
// what they do (open, close, sizes, which other element they hide) is
// checked, not only how they read; and the two marker pictures, written
// through a resource exporter that loads and saves with the toolkit's image
// reader and writer, read back as PNG images.
#include "RecordFixture.h"
#include "support/TempDir.h"
#include "webexport/JsonParameters.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJSEngine>
#include <QJsonDocument>
#include <QSet>

using namespace kvl;

// Googletest finds this overload by argument-dependent lookup when it prints a QString in a failed
// comparison. QString is a global type, so the function has to stand in the global namespace;
// moved into the unnamed one below, googletest would no longer find it.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// An entry without an "id" yields an empty string and is not skipped, so the list keeps the length
// and order of the actions and a nameless entry shows up in a comparison.
QStringList ids(const QJsonArray& actions)
{
    QStringList list;
    for (const QJsonValue& v : actions) list << v.toObject().value("id").toString();
    return list;
}

// A viewer with a gallery strip and a map whose transitions end at once; it
// logs what the handlers ask of it. Named functions run with `host` as
// `this`, as the viewer runs them.
const char* const kViewerStandIn = R"JS(
var log = [];
var viewerHeight = 1000;
var galleryList = [];
var actions = {};
var elements = {};
var viewer = {
  get: function(id){ return elements[id]; },
  action: function(name){ log.push('action ' + name); var f = actions[name];
    if (f) f.apply(host, Array.prototype.slice.call(arguments, 1)); },
  height: function(){ return viewerHeight; },
  gallery: function(){ return galleryList; }
};
var host = { viewer: viewer, get: viewer.get };
function element(id, props){
  var e = { id: id, viewer: viewer, visible: false, collapsing: false, height: 0, style: '',
    setVisible: function(v){ this.visible = v; },
    updateStyles: function(){}, updateSize: function(){},
    center: function(){ log.push('center ' + this.id); },
    tween: function(o){
      log.push('tween ' + this.id + ' ' + this.height + '->' + o.height + ' in ' + o.time +
               (o.delay !== undefined ? ' after ' + o.delay : ''));
      this.height = o.height; o.onUpdate(this); o.onComplete(this); } };
  for (var k in props) e[k] = props[k];
  elements[id] = e;
  return e;
}
)JS";

// Runs handler texts in one engine. The script's variables are globals of that engine, so
// elements, heights and the log carry over from one run() to the next; tests reset what they need
// by calling element() again or clearLog().
class Viewer {
public:
    // Compiles each action's "func" text and stores it under its "id", where viewer.action(name)
    // looks it up. A name that was not passed in is still logged but runs nothing, so a test can
    // see a call to hideMap without having the map's handlers.
    explicit Viewer(const QJsonArray& named)
    {
        // Has to come first: it creates the global "actions" object that the loop below fills.
        check(engine.evaluate(kViewerStandIn));
        for (const QJsonValue& v : named) {
            QJsonObject a = v.toObject();
            QJSValue f = function(a["func"].toString());
            engine.globalObject().property("actions").setProperty(a["id"].toString(), f);
        }
    }
    // A handler text as a function value; fails the test on a syntax error.
    QJSValue function(const QString& text)
    {
        // The parentheses turn the text into an expression. A bare "function(){...}" at the start
        // of a script is read as a declaration, which needs a name, and would be a syntax error.
        QJSValue f = engine.evaluate("(" + text + ")");
        check(f);
        EXPECT_TRUE(f.isCallable()) << text.toStdString();
        return f;
    }
    // Evaluates in the global scope and returns the value of the last expression. A thrown error
    // fails the test through check(), but the test goes on, since the check is an EXPECT.
    QJSValue run(const QString& script)
    {
        QJSValue v = engine.evaluate(script);
        check(v);
        return v;
    }
    // Joins the entries in the order they were made, so comparing one string checks which calls
    // happened, in what order, and that there were no others.
    QString log() { return run("log.join('; ')").toString(); }
    // Assigns a new array to the global; the script's functions look "log" up when they run, so
    // they write to the new one.
    void clearLog() { run("log = []"); }
    QJSEngine engine;

private:
    // evaluate() reports an exception by returning an Error object, whose "lineNumber" property
    // gives the place in the evaluated text.
    static void check(const QJSValue& v)
    {
        EXPECT_FALSE(v.isError()) << v.toString().toStdString() << " at line "
                                  << v.property("lineNumber").toInt();
    }
};

// ---------------------------------------------------------------- gallery strip

TEST(GalleryElement, MembersByDesignOpeningAndPosition)
{
    // What one design should produce: whether the three optional style members are present, then
    // the thumbnail's size and padding in pixels.
    struct Look {
        int design;
        bool thumb, hover, selection;
        int size, padding;
    };
    // Designs 1 to 6 have styles of their own; -1, 0, 7, 8 and 100 cover the values around and far
    // outside that range, which fall back to the plain strip. Design 1 has smaller thumbnails with
    // more padding, 90 + 2 x 11, and reaches the same 112 as 96 + 2 x 8.
    const Look looks[] = {
        {-1, false, false, false, 96, 8}, {0, false, false, false, 96, 8}, {1, true, true, false, 90, 11},
        {2, true, true, true, 96, 8},     {3, true, true, true, 96, 8},    {4, true, true, true, 96, 8},
        {5, true, true, true, 96, 8},     {6, true, false, false, 96, 8},  {7, false, false, false, 96, 8},
        {8, false, false, false, 96, 8},  {100, false, false, false, 96, 8},
    };
    for (const Look& l : looks) {
        for (bool open : {false, true}) {
            for (int position : {0, 1, -1}) {
                SCOPED_TRACE(testing::Message() << "design " << l.design << " open " << open << " position "
                                                << position);
                // The settings are static and shared by the tests, so each round starts again from
                // the defaults; otherwise values of the round before would leak in.
                Settings::initConfig();
                Settings::aconfig.GalleryThumbnailVisible = open;
                Settings::aconfig.GalleryPosition = position;
                QJsonObject built;
                // An entry that is already there shows that the element's functions are appended
                // and the list is not replaced.
                QJsonArray actions{QJsonObject{{"id", "before"}}};
                JsonParameters::addGalleryElement(built, actions, l.design);
                // Read through a const copy: operator[] on a non-const QJsonObject inserts a null
                // member for a missing key, which would make the later contains() checks true.
                const QJsonObject e = built;

                EXPECT_EQ(e["id"].toString(), "thumbnailGallery");
                // Compared as a QJsonValue and not with toBool(), because a missing member would
                // also read as false.
                EXPECT_EQ(e.value("visible"), QJsonValue(false));
                EXPECT_EQ(e["style"].toString(), open ? "opacity: 1; transition: opacity 0.5s"
                                                      : "opacity: 0; transition: opacity 0.5s");
                EXPECT_EQ(e["height"].toString(), open ? "112px" : "0px");
                EXPECT_EQ(e.contains("oninit"), open);
                // Position 0 is the upper edge; the other two values tried, 1 and -1, both give
                // the lower one.
                EXPECT_EQ(e["align"].toString(), position == 0 ? "lefttop" : "leftbottom");
                EXPECT_EQ(e["edgeEffect"].toString(), "tilt");
                EXPECT_EQ(e.value("thumbnailHeight"), QJsonValue(l.size));
                EXPECT_EQ(e.value("thumbnailWidth"), QJsonValue(l.size));
                EXPECT_EQ(e.value("thumbnailPadding"), QJsonValue(l.padding));
                // The open height is one thumbnail and its padding twice.
                EXPECT_EQ(l.size + 2 * l.padding, 112);
                EXPECT_TRUE(e["contentstyle"].toString().startsWith("position: absolute; left: 4px;"));
                EXPECT_EQ(e.contains("thumbstyle"), l.thumb);
                EXPECT_EQ(e.contains("thumbstylehover"), l.hover);
                EXPECT_EQ(e.contains("selectionstyle"), l.selection);
                EXPECT_EQ(ids(actions), (QStringList{"before", "toggleGallery", "hideGallery"}));
            }
        }
    }
}

TEST(GalleryElement, DesignLooksThatDifferOnlyByText)
{
    // One list is shared by the nine calls of this test, so that the count at the end covers them
    // together.
    QJsonArray actions;
    QJsonObject four, one, six;
    JsonParameters::addGalleryElement(four, actions, 4);
    JsonParameters::addGalleryElement(one, actions, 1);
    JsonParameters::addGalleryElement(six, actions, 6);
    EXPECT_EQ(four["thumbstylehover"].toString(), four["thumbstyle"].toString());
    EXPECT_EQ(four["thumbstyle"].toString(), "border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;");
    EXPECT_EQ(one["thumbstyle"].toString(), "box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;");
    EXPECT_EQ(six["thumbstyle"].toString(), "box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 2px 0.5px;");
    // Every design with a look of its own has another one.
    QSet<QString> styles;
    // Equal texts collapse in the set, so a size of 6 means six different looks. Design 0 is left
    // out because it has no "thumbstyle".
    for (int design = 1; design <= 6; ++design) {
        QJsonObject e;
        JsonParameters::addGalleryElement(e, actions, design);
        styles.insert(e["thumbstyle"].toString());
    }
    EXPECT_EQ(styles.size(), 6);
    // Three calls above and six in the loop append two functions each: 18. Repeated calls do not
    // merge entries with the same id.
    EXPECT_EQ(actions.size(), 2 * 9);
}

TEST(GalleryElement, StripOpensOnlyForATourAndTogglesInTheViewer)
{
    Settings::initConfig();
    // Needed for "oninit", which is written only for a strip that is open at start.
    Settings::aconfig.GalleryThumbnailVisible = true;
    QJsonObject e;
    QJsonArray actions;
    JsonParameters::addGalleryElement(e, actions, 0);
    Viewer v(actions);

    // Opening at start: only a gallery of more than this export shows.
    QJSValue oninit = v.function(e["oninit"].toString());
    for (int count : {0, 1, 2, 5}) {
        // new Array(5) has length 5 without any contents, which is enough for a handler that asks
        // for the length. Calling element() again makes a fresh, invisible strip, so a count that
        // showed it does not influence the next one.
        v.run(QString("galleryList = new Array(%1); element('thumbnailGallery', {})").arg(count));
        // The handler reads the element from "this", so it is called with the strip as its
        // instance.
        oninit.callWithInstance(v.run("elements.thumbnailGallery"));
        EXPECT_EQ(v.run("elements.thumbnailGallery.visible").toBool(), count > 1) << count;
    }

    // Toggle: hides the map first, grows to thumbnail + 2 x padding, back to 0.
    v.run("element('thumbnailGallery', {thumbnailHeight: 96, thumbnailPadding: 8, align: 'lefttop'})");
    v.clearLog();
    v.run("viewer.action('toggleGallery')");
    // The height is 96 + 2 x 8 = 112. hideMap appears in the log although no map function is
    // registered here, and it comes before the tween: the map is asked to close before the strip
    // grows.
    EXPECT_EQ(v.log(), "action toggleGallery; action hideMap; tween thumbnailGallery 0->112 in 0.3");
    EXPECT_TRUE(v.run("elements.thumbnailGallery.visible").toBool());
    EXPECT_EQ(v.run("elements.thumbnailGallery.style").toString(), "opacity: 1.0;");
    v.clearLog();
    v.run("viewer.action('toggleGallery')");
    // Closing does not involve the map, so there is no hideMap this time.
    EXPECT_EQ(v.log(), "action toggleGallery; tween thumbnailGallery 112->0 in 0.3");
    EXPECT_FALSE(v.run("elements.thumbnailGallery.visible").toBool());

    // A map on the same edge hands over its height; on the other edge not.
    for (const char* align : {"lefttop", "leftbottom"}) {
        // The strip keeps the 'lefttop' it was created with while the map moves between the edges.
        // Its height is set back to 0 so that a start at 40 can come only from the map.
        v.run(QString("element('map', {align: '%1', height: 40}); elements.thumbnailGallery.height = 0").arg(align));
        v.clearLog();
        v.run("viewer.action('toggleGallery'); viewer.action('hideGallery')");
        const int from = align == QString("lefttop") ? 40 : 0;
        EXPECT_TRUE(v.log().contains(QString("tween thumbnailGallery %1->112").arg(from))) << v.log().toStdString();
        EXPECT_FALSE(v.run("elements.thumbnailGallery.visible").toBool());
    }

    // Requests during a transition and closing a closed strip do nothing.
    v.run("elements.thumbnailGallery.collapsing = true");
    v.clearLog();
    // The flag is cleared before hideGallery, so the two cases are separate: the toggle is ignored
    // because a transition is running, the hide because the strip is already closed. No tween in
    // the log proves both.
    v.run("viewer.action('toggleGallery'); elements.thumbnailGallery.collapsing = false; "
          "viewer.action('hideGallery')");
    EXPECT_EQ(v.log(), "action toggleGallery; action hideGallery");
}

// ---------------------------------------------------------------- map panel

class MapElement : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::initConfig();
        // Ten characters, the shortest length the element accepts; the nine-character keys of the
        // next test are refused.
        Settings::aconfig.GmAPIKey = L"0123456789";
        folder = out.wpath();
        fixture.record.exportResourceHotspotCb = exportWithImageIO;
    }
    // Besides returning the element, each call writes the marker pictures into the current folder.
    // Tests change "folder" or the record's callback first and then build again.
    QJsonObject build(int design = 0, QJsonArray* actionsOut = nullptr)
    {
        QJsonObject e;
        QJsonArray actions;
        JsonParameters::addMapElement(e, actions, design, &fixture.record, folder.c_str());
        if (actionsOut) *actionsOut = actions;
        return e;
    }
    // The name is appended as it is, so folder must bring its own trailing separator.
    QString markerPath(const char* name) { return QString::fromStdWString(folder) + name; }

    // Loads the built-in picture and saves it in the format the target's
    // extension names, as the application's exporter does.
    static int exportWithImageIO(const wchar_t* source, wchar_t* target)
    {
        QImage picture = QImageReader(QString::fromWCharArray(source)).read();
        // A failed read returns a null image of size 0 x 0. Returning 0 here reports the failure
        // before a target file is touched.
        if (picture.width() < 1 || picture.height() < 1) return 0;
        return QImageWriter(QString::fromWCharArray(target)).write(picture) ? 1 : 0;
    }

    testsupport::TempDir out;
    std::wstring folder;
    RecordFixture fixture;
};

TEST_F(MapElement, AShortApiKeyLeavesEverythingOutForEveryMapType)
{
    // Characters, not bytes: nine umlauts are nine characters.
    for (const wchar_t* key : {L"", L"012345678", L"äöüäöüäöü"}) {
        for (int type = 0; type <= 4; ++type) {
            SCOPED_TRACE(testing::Message() << type);
            Settings::aconfig.GmAPIKey = key;
            Settings::aconfig.MapType = type;
            QJsonArray actions{QJsonObject{{"id", "before"}}};
            QJsonObject e;
            JsonParameters::addMapElement(e, actions, 1, &fixture.record, folder.c_str());
            EXPECT_TRUE(e.isEmpty());
            EXPECT_EQ(ids(actions), QStringList{"before"});
            // No file may appear either: without a usable key the markers are not exported.
            EXPECT_TRUE(QDir(QString::fromStdWString(folder)).entryList(QDir::Files).isEmpty());
        }
    }
    // The same umlauts with one more character make ten, and the key is accepted and stored
    // unchanged.
    Settings::aconfig.GmAPIKey = L"äöüäöüäöüß";
    EXPECT_EQ(build()["apikey"].toString(), QString::fromWCharArray(L"äöüäöüäöüß"));
}

TEST_F(MapElement, MembersFollowTheSettings)
{
    struct Case {
        int type;
        const char* kind; // nullptr: no "gmapstype"
        bool open, hideOnMarker, radar;
        int position;
    };
    // Types 0 to 3 have a map kind; 4 and -1 stand for values without one. The switches vary from
    // row to row so that a member taken from the wrong setting shows up in at least one of them.
    const Case cases[] = {
        {0, "hybrid", false, false, false, 0}, {1, "satellite", true, true, true, 1},
        {2, "roadmap", false, true, false, -1}, {3, "osm", true, false, true, 0},
        {4, nullptr, false, false, true, 2},    {-1, nullptr, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        _ViewerSettings& s = Settings::aconfig;
        s.MapType = c.type;
        s.MapVisible = c.open;
        s.MapHideOnMarker = c.hideOnMarker;
        s.MapRadar = c.radar;
        s.MapPosition = c.position;
        // Gives a different zoom for each type, for example 12 for type -1 and 16 for type 3, so a
        // fixed number cannot pass.
        s.MapZoom = 13 + c.type;
        s.MapZoomControls = c.open;
        // The opposite of the zoom controls, so that swapping the two members would be noticed.
        s.MapTypeControls = !c.open;
        QJsonArray actions{QJsonObject{{"id", "before"}}};
        QJsonObject built;
        JsonParameters::addMapElement(built, actions, 0, &fixture.record, folder.c_str());
        const QJsonObject e = built;

        EXPECT_EQ(e["id"].toString(), "map");
        EXPECT_EQ(e["type"].toString(), "gmap");
        EXPECT_EQ(e["apikey"].toString(), "0123456789");
        EXPECT_EQ(e.value("zoom"), QJsonValue(13 + c.type));
        EXPECT_EQ(e["align"].toString(), c.position == 0 ? "lefttop" : "leftbottom");
        EXPECT_EQ(e.contains("gmapstype"), c.kind != nullptr);
        if (c.kind) EXPECT_EQ(e["gmapstype"].toString(), c.kind);
        EXPECT_EQ(e.value("visible"), QJsonValue(c.open));
        EXPECT_EQ(e["style"].toString(), c.open ? "opacity: 1; transition: opacity 0.5s"
                                                : "opacity: 0; transition: opacity 0.5s");
        EXPECT_EQ(e.contains("oninit"), c.open);
        // An open panel has no fixed height in the file, because its "oninit" works the height out
        // from the viewer; a closed one starts at 0px.
        EXPECT_EQ(e.contains("height"), !c.open);
        if (!c.open) EXPECT_EQ(e["height"].toString(), "0px");
        EXPECT_EQ(e.value("zoomcontrols"), QJsonValue(c.open));
        EXPECT_EQ(e.value("typecontrols"), QJsonValue(!c.open));
        EXPECT_EQ(e.contains("onmarkerclick"), c.hideOnMarker);
        EXPECT_EQ(e.contains("radar"), c.radar);
        if (c.radar) {
            QJsonObject radar = e["radar"].toObject();
            // keys() returns the names sorted, so the expected list is alphabetical and not in
            // order of insertion.
            EXPECT_EQ(radar.keys(), (QStringList{"radarcontext", "radius", "width"}));
            EXPECT_EQ(radar["radius"].toDouble(), 0.99);
            EXPECT_EQ(radar.value("width"), QJsonValue(256));
        }
        EXPECT_EQ(ids(actions), (QStringList{"before", "toggleMap", "hideMap", "resizeMap"}));
    }
}

TEST_F(MapElement, ContentStyleByDesign)
{
    const QString plain =
        "position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden;";
    // Collects the styles of designs 1 to 7; seven entries at the end mean that no two of them
    // share a frame.
    QSet<QString> framed;
    for (int design : {-5, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 42}) {
        QString style = build(design)["contentstyle"].toString();
        SCOPED_TRACE(design);
        if (design < 1 || design > 7) {
            EXPECT_EQ(style, plain);
        } else {
            EXPECT_NE(style, plain);
            EXPECT_TRUE(style.startsWith("position: absolute; left: "));
            framed.insert(style);
        }
    }
    EXPECT_EQ(framed.size(), 7);
    EXPECT_TRUE(build(7)["contentstyle"].toString().endsWith("overflow: hidden; border-radius: 2px;"));
}

TEST_F(MapElement, HandlersOpenCloseAndSizeThePanelInTheViewer)
{
    // These three switches bring "oninit", "onmarkerclick" and "radar" into the element; the test
    // runs each of those texts further down.
    Settings::aconfig.MapVisible = true;
    Settings::aconfig.MapHideOnMarker = true;
    Settings::aconfig.MapRadar = true;
    QJsonArray actions;
    QJsonObject e = build(3, &actions);
    // The strip's actions too: opening the map closes the strip.
    Settings::aconfig.GalleryThumbnailVisible = false;
    QJsonObject strip;
    JsonParameters::addGalleryElement(strip, actions, 3);
    Viewer v(actions);

    // 60 % of the viewer, at least 96 pixels, leaving 96.
    struct Size {
        int viewer, panel;
    };
    // 60 % of 1000 and 500 is 600 and 300. For 200 it would be 120, which leaves only 80 for the
    // rest, so the panel is cut to 200 - 96 = 104.
    for (const Size& s : {Size{1000, 600}, Size{500, 300}, Size{200, 104}}) {
        // Both elements are created anew each round: the map closed at height 0, the strip open at
        // 112, so that opening the map has something to close.
        v.run(QString("viewerHeight = %1; element('map', {align: 'lefttop'}); "
                      "element('thumbnailGallery', {align: 'leftbottom', visible: true, height: 112})")
                  .arg(s.viewer));
        v.clearLog();
        v.run("viewer.action('toggleMap')");
        EXPECT_EQ(v.log(), QString("action toggleMap; action hideGallery; tween thumbnailGallery 112->0 in 0.3; "
                                   "tween map 0->%1 in 0.3; center map")
                               .arg(s.panel));
        EXPECT_TRUE(v.run("elements.map.visible").toBool());
        EXPECT_FALSE(v.run("elements.thumbnailGallery.visible").toBool());
    }
    // Resizing follows the viewer while the panel is open.
    v.run("viewerHeight = 500; viewer.action('resizeMap')");
    // The panel was left open at 104 by the last round; with a viewer height of 500 it becomes
    // 300.
    EXPECT_EQ(v.run("elements.map.height").toInt(), 300);

    // A marker click closes it after 0.3 s; closing a closed panel does nothing.
    v.clearLog();
    // This handler is called with "host" as its instance, not with the map element; it reaches the
    // panel through the viewer's hideMap action.
    v.function(e["onmarkerclick"].toString()).callWithInstance(v.run("host"));
    EXPECT_EQ(v.log(), "action hideMap; tween map 300->0 in 0.5 after 0.3");
    EXPECT_FALSE(v.run("elements.map.visible").toBool());
    v.clearLog();
    // The new viewer height of 800 would give 480, so a height that stays 0 shows that resizing
    // leaves a closed panel alone.
    v.run("viewer.action('hideMap'); viewerHeight = 800; viewer.action('resizeMap')");
    EXPECT_EQ(v.log(), "action hideMap; action resizeMap");
    EXPECT_EQ(v.run("elements.map.height").toInt(), 0);

    // Open at start: the panel sizes itself.
    v.run("element('map', {visible: true})");
    v.clearLog();
    v.function(e["oninit"].toString()).callWithInstance(v.run("elements.map"));
    EXPECT_EQ(v.log(), "action resizeMap");
    // The viewer is still 800 high from the step before: 60 % is 480. The height is set directly,
    // as no tween is logged.
    EXPECT_EQ(v.run("elements.map.height").toInt(), 480);
    EXPECT_EQ(v.run("elements.map.style").toString(), "opacity: 1.0;");

    // The radar's drawing set-up and the marker icons.
    v.run("var gradients = 0; var c = { canvas: { width: 256 }, createRadialGradient: function(){ gradients++; "
          "return { stops: [], addColorStop: function(o, s){ this.stops.push(o + ' ' + s); } }; } }");
    QJSValue radar = v.function(e["radar"].toObject()["radarcontext"].toString());
    v.engine.globalObject().setProperty("radarcontext", radar);
    // The same object r is "this" in both calls. The gradients are stored on it, so the second
    // call finds them and the counter stays at one for the fill and one for the stroke.
    v.run("var r = {}; radarcontext.call(r, c); radarcontext.call(r, c)");
    EXPECT_EQ(v.run("c.lineWidth").toInt(), 1);
    EXPECT_EQ(v.run("gradients").toInt(), 2); // made once each, then kept
    EXPECT_EQ(v.run("c.fillStyle.stops.join()").toString(), "0 rgba(255,255,255,0.5),1 rgba(255,255,255,0.1)");
    EXPECT_EQ(v.run("c.strokeStyle.stops.join()").toString(), "0 #ccc,1 rgba(192,192,192,0.7)");

    v.run("var google = { maps: { Size: function(w, h){ this.w = w; this.h = h; }, "
          "Point: function(x, y){ this.x = x; this.y = y; } } }");
    for (const char* key : {"gmarker", "gmarkeractive"}) {
        // The icon is a JavaScript expression, not JSON, as it creates objects from google.maps;
        // the names above must exist before it is evaluated. The parentheses keep the braces from
        // being read as a block.
        v.engine.globalObject().setProperty("icon", v.run("(" + e[key].toString() + ")"));
        EXPECT_EQ(v.run("[icon.url, icon.scaledSize.w, icon.scaledSize.h, icon.anchor.x, icon.anchor.y].join()")
                      .toString(),
                  QString(key) == "gmarker" ? "dud_marker_redorange.png,30,48,15,42"
                                            : "dud_marker_lima.png,30,48,15,42");
    }
}

// ---------------------------------------------------------------- markers

TEST_F(MapElement, MarkersAreWrittenAsPngReplacingOlderOnes)
{
    // Creates an empty file; the temporary QFile closes it at the end of the statement. Together
    // with the text file below, both targets exist before the export.
    ASSERT_TRUE(QFile(markerPath("dud_marker_lima.png")).open(QIODevice::WriteOnly));
    {
        // The inner block closes the file before build() runs, so the text is on disk and the file
        // is no longer held open when it is replaced.
        QFile old(markerPath("dud_marker_redorange.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
    }
    build();
    struct Pin {
        const char* file;
        bool redder;
    };
    for (const Pin& pin : {Pin{"dud_marker_redorange.png", true}, Pin{"dud_marker_lima.png", false}}) {
        SCOPED_TRACE(pin.file);
        QImageReader reader(markerPath(pin.file));
        // Leftover text of the older file would not be recognised as a PNG picture.
        EXPECT_EQ(reader.format(), "png");
        QImage image = reader.read();
        // Twice the size the viewer shows it at (30 x 48, anchored at 15, 42).
        ASSERT_EQ(image.size(), QSize(61, 96));
        // The size check above stops the test on a mismatch, so the fixed coordinates below, up to
        // column 60 and row 95, lie inside the picture.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The head's colour, its white eye, clear corners.
        QColor head = image.pixelColor(30, 12);
        EXPECT_EQ(head.alpha(), 255);
        EXPECT_EQ(head.red() > head.green(), pin.redder);
        // Rules out a grey head: with three equal channels v, the left side is 2v and the right
        // side 3v.
        EXPECT_GT(head.red() + head.green(), 3 * head.blue());
        EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(60, 0)), 0);
        // The tip ends at the anchor, 84: the pin is solid just above, and
        // below it there is only the faint shadow.
        EXPECT_EQ(qAlpha(image.pixel(29, 80)), 255);
        EXPECT_EQ(qAlpha(image.pixel(30, 80)), 255);
        // Looks at the whole width of the last ten rows. An alpha below 100 of 255 leaves room for
        // the shadow but not for a solid part of the pin.
        for (int y = 86; y < 96; ++y)
            for (int x = 0; x < 61; ++x) EXPECT_LT(qAlpha(image.pixel(x, y)), 100) << x << "," << y;
    }
}

TEST_F(MapElement, MarkersThatCannotBeWrittenLeaveTheElementWhole)
{
    // The element from a successful export is the reference that the failing exports below have to
    // match in full.
    const QJsonObject whole = build();
    ASSERT_TRUE(whole.contains("gmarker") && whole.contains("gmarkeractive"));

    // The folder does not exist, so the writer fails; the element must be the same, and the folder
    // must not be created on the way.
    folder = out.wpath() + L"missing/";
    EXPECT_EQ(build(), whole);
    EXPECT_FALSE(QDir(QString::fromStdWString(folder)).exists());

    fixture.record.exportResourceHotspotCb = nullptr;
    EXPECT_EQ(build(), whole);
    QJsonObject e;
    QJsonArray actions;
    // Null for the record and the folder is allowed as well: the element and its three functions
    // are still complete.
    JsonParameters::addMapElement(e, actions, 0, nullptr, nullptr);
    EXPECT_EQ(e, whole);
    EXPECT_EQ(actions.size(), 3);
}

} // namespace

// The application object comes first because QJSEngine needs one to exist. It also takes Qt's own
// options out of argv before googletest reads the rest.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
