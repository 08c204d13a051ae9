// The skins of the toolbar buttons: one template per toolbar design, built
// from a few layers over one 64-pixel icon cell of the viewer's skin sheet
// "defaultSkin". Only the icon cell changes from button to button; a few
// buttons depart from the template in fixed ways (SkinVariant).
#include "webexport/JsonParameters.h"

namespace kvl {

namespace {

// The icon's copy command for a cell and a placement (cell size, target
// rectangle, optional tint).
QString copy(const QString& cell, const char* placement)
{
    return QStringLiteral("copy(defaultSkin,") + cell + QLatin1Char(',') + QLatin1String(placement) +
           QStringLiteral(");");
}

QString glow(const QString& cell, const char* placement)
{
    return QStringLiteral("shadow(3,0,0,rgba(0,0,0,1));") + copy(cell, placement);
}

QString drop(const QString& cell, const char* placement)
{
    return QStringLiteral("shadow(3,2,2,rgba(0,0,0,1));") + copy(cell, placement);
}

QString emboss(const QString& cell, const char* placement)
{
    return QStringLiteral("shadow(1,0,-1,rgba(255,255,255,0.3));") + copy(cell, placement);
}

// Design 7 draws its icons over a round backdrop from the sheet's cell 0,128,
// faint under the pointer and strong while pressed.
const char* const kHoverBackdrop =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);";
const char* const kPressBackdrop =
    "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);";

struct Skins {
    QString skin, hover, active;
};

Skins templateSkins(int design, const QString& cell)
{
    switch (design) {
    case 0:
        return {glow(cell, "64,64,0,0,28,28"), {}, {}};
    case 1:
        return {drop(cell, "64,64,0,0,28,28") + glow(cell, "64,64,0,0,28,28"), {}, glow(cell, "64,64,1,1,28,28")};
    case 2:
    case 3:
        return {emboss(cell, "64,64,5,2,24,24,#444"), {}, emboss(cell, "64,64,6,3,24,24,#333")};
    case 4:
        return {glow(cell, "64,64,5,5,24,24") + glow(cell, "64,64,5,5,24,24"), {}, glow(cell, "64,64,5,5,24,24")};
    case 5:
        return {emboss(cell, "64,64,5,2,24,24"), {}, emboss(cell, "64,64,6,3,24,24")};
    case 6:
        return {copy(cell, "64,64,5,5,24,24"), {}, {}};
    default: // 7
        return {glow(cell, "64,64,0,0,28,28"), QLatin1String(kHoverBackdrop) + glow(cell, "64,64,10,10,28,28"),
                QLatin1String(kPressBackdrop) + glow(cell, "64,64,10,10,28,28")};
    }
}

void dropLastSemicolon(QString& text)
{
    if (text.endsWith(QLatin1Char(';'))) text.chop(1);
}

} // namespace

void JsonParameters::setButtonSkins(QJsonObject& button, int design, const QString& cell, SkinVariant variant)
{
    if (design < 0 || design > 7) return;
    Skins s = templateSkins(design, cell);
    if (design == 4 && variant.singleLayer4) s.skin = s.active;
    const bool openEnd = variant.openEnd == SkinVariant::Always ||
                         (variant.openEnd == SkinVariant::InDesign7 && design == 7);
    if (openEnd) {
        dropLastSemicolon(s.skin);
        if (!variant.openEndSkinOnly) {
            dropLastSemicolon(s.hover);
            dropLastSemicolon(s.active);
        }
    }
    button.insert(QStringLiteral("skin"), s.skin);
    if (!s.hover.isEmpty()) button.insert(QStringLiteral("skinhover"), s.hover);
    if (!s.active.isEmpty()) button.insert(QStringLiteral("skinactive"), s.active);
}

void JsonParameters::setButtonSkins(QJsonObject& button, int design, const QString& cell)
{
    setButtonSkins(button, design, cell, SkinVariant());
}

} // namespace kvl
