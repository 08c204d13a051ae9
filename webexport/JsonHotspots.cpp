// The node's hotspot and lens-flare entries: positions in degrees (or
// normalised for a flat image), looks, links and info boxes, and the
// hotspot graphics copied into the export folder.
#include "webexport/JsonParameters.h"

#include "project/Hotspots.h"
#include "webexport/ExportFiles.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerSettings.h"

#include <cmath>
#include <vector>

namespace kvl {

namespace {

constexpr double kPi = 3.141592653589793;

const char* const kTooltipStyle = "color:#ffffff; font-family: Arial, Helvetica, sans-serif; font-size: 12px; "
                                  "font-weight: normal; text-align:center; display: inline;";

QString q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), int(utf8.size()));
}

// The graphics of one export: every source keeps one file name, and two
// sources of one name (door.png from two folders) get names of their own,
// so that neither entry shows the other's picture. The names are those of
// the export's copies, so no graphic takes the name of the page, the viewer
// script, a configuration file, the logo or the sound.
class GraphicNames {
public:
    GraphicNames() : copies(exportCopyNames())
    {
        copies.reserve(Settings::aconfig.LogoFile);
        copies.reserve(Settings::aconfig.SoundFile);
    }


    // The name the entry shows, or empty when the source is refused.
    std::wstring nameFor(const hotSpotv3& h, bool resource, bool* isNew, std::wstring* file)
    {
        for (const auto& used : names)
            if (used.source == h.bitmapPath) {
                *isNew = false;
                *file = used.file;
                return used.name;
            }
        Used entry{h.bitmapPath, std::wstring(), std::wstring()};
        if (resource) {
            // The program's own pictures keep their names, apart from what
            // the export already named.
            const std::wstring name = L"dud_" + ExtractFileName(h.bitmapPath);
            const size_t dot = name.rfind(L'.');
            entry.name = copies.claim(name, dot == std::wstring::npos ? L"png" : name.substr(dot + 1),
                                      OutsideFileKind::HotspotPicture);
        } else {
            const OutsideSource checked =
                checkOutsideFile(OutsideFileKind::HotspotPicture, h.bitmapPath, h.storedInProject);
            if (!checked.file.empty()) {
                entry.file = checked.file;
                entry.name = copies.claim(checked.file, checked.extension, OutsideFileKind::HotspotPicture);
            }
        }
        names.push_back(entry);
        *isNew = true;
        *file = entry.file;
        return entry.name;
    }

private:
    struct Used {
        std::wstring source;
        std::wstring name;
        std::wstring file; // what is copied; empty for the program's own
    };
    std::vector<Used> names;
    CopyNames copies; // the export's own and its other copies' names, and these
};

// Copies the graphic (or exports a built-in one) and gives the name that
// the entry shows. A failed transfer keeps the entry: the page still works
// without the picture. A refused picture leaves the entry without one.
QString transferGraphic(const hotSpotv3& h, const JsonParameters::HotspotContext& context, GraphicNames& names)
{
    bool resource = h.bitmapPath[0] == L':';
    bool isNew = false;
    std::wstring file;
    const std::wstring name = names.nameFor(h, resource, &isNew, &file);
    if (isNew && !name.empty()) {
        std::wstring target = context.resourceFolder + name;
        if (resource) {
            if (context.record && context.record->exportResourceHotspotCb)
                context.record->exportResourceHotspotCb(h.bitmapPath.c_str(), &target[0]);
        } else {
            tCopyFileW(file, target);
        }
    }
    return toQ(name);
}

void position(const hotSpotv3& h, const JsonParameters::HotspotContext& context, double& pan, double& tilt)
{
    tVertex vertex(h.x, h.y);
    JsonParameters::unitToDeg(&vertex, context.linear, &pan, &tilt, context.extent, context.upper, context.lower,
                              context.width, 0.0);
}

QString transition(int32_t effect)
{
    switch (effect & 3) {
    case 3: return QStringLiteral("zoomin,2;blend,2");
    case 1: return QStringLiteral("blend,2");
    case 2: return QStringLiteral("zoomin,2");
    default: return QString();
    }
}

QJsonObject animation(const hotSpotv3& h)
{
    QJsonObject a;
    a.insert(QStringLiteral("width"), h.frameWidth);
    a.insert(QStringLiteral("height"), h.frameHeight);
    a.insert(QStringLiteral("frames"), h.frameCount);
    a.insert(QStringLiteral("duration"), h.duration);
    if (h.mouseOver) {
        a.insert(QStringLiteral("mouseover"), true);
        if (h.startFrame > 0) a.insert(QStringLiteral("frameOffset"), h.startFrame);
    } else {
        if (h.delay > 0) a.insert(QStringLiteral("delay"), h.delay);
        if (h.cycleCount > 0) a.insert(QStringLiteral("iterations"), h.cycleCount);
    }
    return a;
}

QJsonObject hotspotEntry(const hotSpotv3& h, int number, const JsonParameters::HotspotContext& context,
                         GraphicNames& names)
{
    QJsonObject e;
    e.insert(QStringLiteral("bitmap"), transferGraphic(h, context, names));
    if (h.embedded != 0) {
        double width = double(h.embeddedWidth);
        e.insert(QStringLiteral("embeddedwidth"), context.flat ? width : width * context.extent);
        e.insert(QStringLiteral("rotate"), double(h.rotate));
    } else {
        e.insert(QStringLiteral("bitmapscale"), h.type == hsSprite ? QStringLiteral("1.0") : QStringLiteral("1.0;1.1"));
    }
    e.insert(QStringLiteral("opacity"),
             fixed((100 - h.opacity1) / 100.0, 2) + QLatin1Char(';') + fixed((100 - h.opacity2) / 100.0, 2));
    e.insert(QStringLiteral("bitmaptype"), h.embedded != 0 ? QStringLiteral("embedded") : QStringLiteral("floating"));
    double pan = h.x, tilt = h.y;
    if (!context.flat) position(h, context, pan, tilt);
    e.insert(QStringLiteral("position"), fixed(pan, 4) + QLatin1Char(',') + fixed(tilt, 4));
    e.insert(QStringLiteral("unit"), context.flat ? QStringLiteral("norm") : QStringLiteral("deg"));

    if (h.clickAction == 1) {
        e.insert(QStringLiteral("href"), QStringLiteral("javascript:"));
        if (!h.info.empty()) {
            e.insert(QStringLiteral("onclick"),
                     QStringLiteral("function(){ this.viewer.action('toggleMessage',this.hsinfo); }"));
            QJsonObject box;
            JsonParameters::createMessageBox(box, context.design, q(h.info),
                                              QStringLiteral("hsinfo") + QString::number(number));
            e.insert(QStringLiteral("hsinfo"), box);
        }
    } else if (h.clickAction == 0) {
        if (h.openEffect == 0 || (h.openEffect & 3) != 0)
            e.insert(QStringLiteral("transition"), transition(h.openEffect));
        e.insert(QStringLiteral("href"), q(h.href));
        e.insert(QStringLiteral("target"), q(h.target));
    }
    if (!h.text.empty()) {
        QJsonObject box;
        box.insert(QStringLiteral("text"), q(h.text));
        box.insert(QStringLiteral("align"), QStringLiteral("top"));
        box.insert(QStringLiteral("style"), QString::fromLatin1(kTooltipStyle));
        e.insert(QStringLiteral("textbox"), box);
    }
    if (h.type == hsSprite && h.frameCount >= 2) e.insert(QStringLiteral("animation"), animation(h));
    return e;
}

} // namespace

void JsonParameters::unitToDeg(const tVertex* vertex, bool linear, double* pan, double* tilt, double extent,
                               double upper, double lower, double width, double)
{
    *pan = vertex->x * extent;
    if (linear) {
        *tilt = upper + (lower - upper) * vertex->y;
        return;
    }
    double f = width / (extent * kPi / 180.0); // the cylinder's radius in pixels
    double top = f * std::tan(upper * kPi / 180.0);
    double y = (f * std::tan(lower * kPi / 180.0) - top) * vertex->y;
    if (y > -top)
        *tilt = std::atan((top + y) / f) * 180.0 / kPi;
    else
        *tilt = -std::atan((-top - y) / f) * 180.0 / kPi;
}

void JsonParameters::addHotspots(const HotspotContext& context, QJsonArray& hotspots, QJsonArray& lensFlares)
{
    const auto* list = context.record ? static_cast<const std::vector<hotSpotv3*>*>(context.record->hotspots)
                                      : nullptr;
    if (!list) return;
    GraphicNames names;
    int number = 0;
    for (const hotSpotv3* h : *list) {
        if (!h) continue;
        int n = number++;
        bool lensFlare = h->type >= hsLensFlareFirst && h->type <= hsLensFlareLast;
        if (lensFlare && !context.flat) {
            double pan = 0.0, tilt = 0.0;
            position(*h, context, pan, tilt);
            QJsonObject flare;
            flare.insert(QStringLiteral("pan"), pan);
            flare.insert(QStringLiteral("tilt"), tilt);
            flare.insert(QStringLiteral("type"), h->type - hsLensFlareFirst);
            flare.insert(QStringLiteral("brightening"), 1.0);
            flare.insert(QStringLiteral("scale"), 1.0);
            lensFlares.append(flare);
        }
        if (h->type >= hsLensFlareFirst && h->type != hsSprite) continue;
        // Outlines and shapes without a picture are drawn by the program only.
        if (h->outline || h->bitmapPath.empty()) continue;
        hotspots.append(hotspotEntry(*h, n, context, names));
    }
}

} // namespace kvl
