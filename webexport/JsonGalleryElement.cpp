// The thumbnail strip of a tour: the viewer element that shows the folder's
// gallery, its look per toolbar design, and the two named functions that
// open, close and hide it. The texts are read by the viewer script as they
// stand, blanks included.
#include "webexport/JsonParameters.h"

#include "webexport/ViewerSettings.h"

namespace kvl {

namespace {

// Opening hides the map first, starts from the map's height when both sit on
// one edge and grows to a thumbnail plus its padding; "collapsing" turns
// requests away while a transition runs.
const char* const kToggleGallery =
    "function(a){ var d=this.viewer.get('thumbnailGallery');if (d&&!d.collapsing){d.collapsing = !0;if "
    "(!d.visible){ d.viewer.action('hideMap'); var th = (d.thumbnailHeight+2*d.thumbnailPadding); "
    "d.setVisible(true); d.style = 'opacity: 1.0;'; d.updateStyles(); var o = d.viewer.get('map'); if "
    "(!!o&&o.align==d.align){ d.height = o.height; d.updateSize(); } d.tween({'time': 0.3, 'transition': "
    "'easeInOutSine', 'height': th, 'onUpdate': function(a){ a.updateSize(); },'onComplete': function(a){ "
    "a.collapsing = !1; a.height = th; a.updateSize(); } });} else { d.style = 'opacity: 0.0;'; "
    "d.updateStyles(); d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': "
    "function(a){ a.updateSize(); },'onComplete': function(a){ a.collapsing = !1; a.height = 0; "
    "a.updateSize(); a.setVisible(false); } });}}}";
const char* const kHideGallery =
    "function(a){ var d=this.viewer.get('thumbnailGallery');if (d&&d.visible&&!d.collapsing){ d.collapsing = "
    "!0; d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({'time': 0.3, 'transition': 'easeInOutSine', "
    "'height': 0, 'onUpdate': function(a){ a.updateSize();  },'onComplete': function(a){ a.collapsing = !1; "
    "a.height = 0; a.updateSize(); a.setVisible(false); }});}}";

// The strip opens by itself only when there is more than this export to show.
const char* const kOpenAtStart =
    "function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }";

const char* const kContentStyle =
    "position: absolute; left: 4px; right: 4px; bottom: 4px; color:#ffffff; font-family: Arial, Helvetica, "
    "sans-serif; font-size: 11px; text-shadow: 0px 0px 2px #000, 0px 0px 2px #000; font-weight: normal; "
    "text-align:center; display: inline; overflow: hidden;";

// The thumbnail frames of one toolbar design; a null text is not written.
struct ThumbnailLook {
    const char* thumb;
    const char* hover;
    const char* selection;
};

const ThumbnailLook kLooks[] = {
    {nullptr, nullptr, nullptr},
    {"box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;",
     "box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px, 0px 0px 5px 4px rgba(255,255,255,0.5);", nullptr},
    {"border-radius: 3px; box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;",
     "border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.8) 1px 1px 3px 1.2px;", "border-radius: 3px;"},
    {"border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 1px 1px 3px 2px;",
     "border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.3) 1px 1px 3px 1.2px;", "border-radius: 3px;"},
    {"border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;",
     "border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;",
     "border-radius: 2px; box-shadow: rgba(0, 0, 0, 0.8) 0px 0px 1px 1px;"},
    {"border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 3px 2px;",
     "border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 4px 1px;",
     "border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 0px 0px 1px 1px;"},
    {"box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 2px 0.5px;", nullptr, nullptr},
};
constexpr int kLookCount = int(sizeof(kLooks) / sizeof(kLooks[0]));

// Design 1 draws smaller thumbnails with more room around them; in every
// design a thumbnail and twice its padding make the open height, 112px.
constexpr int kThumbnailSize = 96;
constexpr int kThumbnailPadding = 8;
constexpr int kCompactThumbnailSize = 90;
constexpr int kCompactThumbnailPadding = 11;
const char* const kOpenHeight = "112px";

void insertText(QJsonObject& element, const char* key, const char* text)
{
    if (text) element.insert(QLatin1String(key), QString::fromLatin1(text));
}

} // namespace

void JsonParameters::addGalleryElement(QJsonObject& element, QJsonArray& actions, int design)
{
    const _ViewerSettings& c = Settings::aconfig;
    const bool open = c.GalleryThumbnailVisible;

    element.insert(QStringLiteral("id"), QStringLiteral("thumbnailGallery"));
    element.insert(QStringLiteral("style"), open ? QStringLiteral("opacity: 1; transition: opacity 0.5s")
                                                 : QStringLiteral("opacity: 0; transition: opacity 0.5s"));
    // Written hidden even when open at start: a gallery of this export alone
    // must show no strip, which only the viewer can tell.
    element.insert(QStringLiteral("visible"), false);
    if (open) insertText(element, "oninit", kOpenAtStart);
    element.insert(QStringLiteral("height"), open ? QString::fromLatin1(kOpenHeight) : QStringLiteral("0px"));
    element.insert(QStringLiteral("align"),
                   c.GalleryPosition == 0 ? QStringLiteral("lefttop") : QStringLiteral("leftbottom"));
    element.insert(QStringLiteral("edgeEffect"), QStringLiteral("tilt"));
    const bool compact = design == 1;
    const int size = compact ? kCompactThumbnailSize : kThumbnailSize;
    element.insert(QStringLiteral("thumbnailHeight"), size);
    element.insert(QStringLiteral("thumbnailWidth"), size);
    element.insert(QStringLiteral("thumbnailPadding"), compact ? kCompactThumbnailPadding : kThumbnailPadding);
    insertText(element, "contentstyle", kContentStyle);

    // Designs without a look of their own (0, 7 and any stray number) draw
    // plain thumbnails.
    const ThumbnailLook& look = design > 0 && design < kLookCount ? kLooks[design] : kLooks[0];
    insertText(element, "thumbstyle", look.thumb);
    insertText(element, "thumbstylehover", look.hover);
    insertText(element, "selectionstyle", look.selection);

    actions.append(namedFunction("toggleGallery", kToggleGallery));
    actions.append(namedFunction("hideGallery", kHideGallery));
}

} // namespace kvl
