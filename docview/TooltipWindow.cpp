/*
 * Builds a help box in an image of its own and mixes it into the top right corner of the view.
 * copy2QImage is the way in: it stores the project, has renderContent draw the box when the size
 * changed or nothing is rendered yet, and otherwise copies the finished picture. The texts follow
 * from the document type, the stage, the view mode and the edit mode. The height methods measure
 * these same texts against boxWidth, so the width must be set first. The top byte of each box
 * pixel tells the copy whether to mix or to cover.
 */
#include "docview/TooltipWindow.h"

#include "widgets/Translate.h"
#include "core/Config.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "view3d/PanoramaMultiRow.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace kvl {

namespace {

// The box's background: dark grey, marked to mix half and half with the view.
constexpr uint32_t kBoxBackground = 0x80202020u;
// Stages of the workflow the texts distinguish.
constexpr int kFirstEditingStage = 2;
// Stages below 2 count as importing, 2 to 11 as editing, and 12 and above as finished.
constexpr int kFinishedStage = 12;
// Side of the picture a multi-row project's open box shows under its
// headline, and the gap above it.
constexpr int kPictureSide = 64;
constexpr int kPictureGap = 8;

// The theme's icon comes first and the built-in resource is the fallback. A result of another
// width is scaled to 16, and the format is fixed because drawIcon reads whole words with the alpha
// on top. If neither source delivers, the image stays null with height 0 and drawIcon draws
// nothing.
QImage arrowIcon(const char* themeName, const char* resource)
{
    QImage icon;
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName));
    if (!themed.isNull()) icon = themed.pixmap(16, 16).toImage();
    if (icon.isNull()) icon = QImage(QString::fromLatin1(resource));
    if (!icon.isNull() && icon.width() != 16) icon = icon.scaledToWidth(16, Qt::SmoothTransformation);
    return icon.convertToFormat(QImage::Format_ARGB32);
}

// Whole words are written so that the top byte survives in an image whose format has no alpha:
// copy2QImage later reads the 0x80 of the background there.
void fillRaw(QImage& image, uint32_t value)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::fill(row, row + image.width(), value);
    }
}

// Copies at most length - 1 characters and then ends the text with a null, so a buffer of 5
// receives "Pano" from "Panorama". A null buffer or a length of 0 is left alone.
void copyText(const QString& text, wchar_t* buffer, size_t length)
{
    if (!buffer || length == 0) return;
    const std::wstring w = text.toStdWString();
    const size_t n = std::min(w.size(), length - 1);
    std::copy(w.begin(), w.begin() + long(n), buffer);
    buffer[n] = 0;
}

// Without a project or an editor the mode counts as scrolling, which leads to the general texts.
int editModeOf(const PanoramaProject* project)
{
    return project && project->editor ? project->editor->editMode : kEditScroll;
}

// The picture of a multi-row project's open box: two rows of photos on a
// globe, 64 x 64 words with the alpha in the top byte and red and blue
// exchanged; the box swaps them back as it copies the picture.
const std::vector<uint32_t>& multiRowPicture()
{
    // The picture is drawn once, at the first call, and shared by all later ones. The ground stays
    // transparent so that renderContent can leave out what lies outside the globe.
    static const std::vector<uint32_t> pixels = [] {
        QImage image(kPictureSide, kPictureSide, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), 1.5));
        painter.setBrush(QColor(0x3a, 0x5f, 0x8a));
        painter.drawEllipse(QRectF(4.5, 4.5, 55, 55));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0xa8, 0xc4, 0xe0), 1.0));
        painter.drawEllipse(QRectF(18.5, 4.5, 27, 55));
        painter.drawLine(QPointF(4.5, 32), QPointF(59.5, 32));
        // The rows of photos: three above the horizon, four on it.
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.0));
        painter.setBrush(QColor(0xf0, 0xc0, 0x60));
        for (int k = 0; k < 3; ++k) painter.drawRect(QRectF(14.5 + 12 * k, 15.5, 10, 8));
        painter.setBrush(QColor(0xf8, 0xe8, 0xb0));
        for (int k = 0; k < 4; ++k) painter.drawRect(QRectF(8.5 + 12 * k, 28.5, 10, 8));
        // The painter is closed before the pixels are read, so that the drawing is complete in the
        // image.
        painter.end();
        std::vector<uint32_t> out(size_t(kPictureSide) * kPictureSide);
        for (int y = 0; y < kPictureSide; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < kPictureSide; ++x) {
                const uint32_t v = row[x];
                // Alpha and green stay in place while red and blue change sides: the globe's
                // 0xff3a5f8a is stored as 0xff8a5f3a.
                out[size_t(y) * kPictureSide + x] =
                    (v & 0xff00ff00u) | ((v & 0x00ff0000u) >> 16) | ((v & 0x000000ffu) << 16);
            }
        }
        return out;
    }();
    return pixels;
}

} // namespace

TooltipWindow::TooltipWindow(QAbstractScrollArea* area)
    : scrollArea(area), sizeImage(10, 10, QImage::Format_RGB32), boxImage(10, 10, QImage::Format_RGB32)
{
    // Whether the box starts open or folded up comes from the settings. The two 10 x 10 images
    // made above are replaced by copy2QImage as soon as the full size differs from them.
    closed = !globalConfig.overlayTooltip;
    infoFont = QFont(QStringLiteral("Tahoma"));
    infoFont.setPixelSize(S(11));
    infoFont.setStyleStrategy(QFont::NoAntialias);
    headlineFont = infoFont;
    headlineFont.setBold(true);
    remarkFont = QFont(QStringLiteral("Tahoma"));
    remarkFont.setPixelSize(S(9));
    remarkFont.setStyleStrategy(QFont::NoAntialias);
    openedIcon = arrowIcon("right_up", ":/icons/icons/ZentrelIcons/png/right_up.png");
    closedIcon = arrowIcon("left_down", ":/icons/icons/ZentrelIcons/png/left_down.png");
}

QString TooltipWindow::headline() const
{
    const PanoramaBase* p = project ? project->document : nullptr;
    if (!p) return {};
    const int stage = project->state.stage;
    const bool imported = const_cast<PanoramaBase*>(p)->importedPano();
    // Stage 1 gives phase 0, stage 5 gives phase 1 and stage 12 gives phase 2. The phase is also
    // the index into the text tables below, so their order must stay import, edit, finish.
    const int phase = stage < kFirstEditingStage ? 0 : stage < kFinishedStage ? 1 : 2;
    if (p->type == panoDocument) {
        static const char* const texts[] = {
            QT_TRANSLATE_NOOP("QObject", "Dokument zusammenfügen - Einzelbilder importieren"),
            QT_TRANSLATE_NOOP("QObject", "Dokument zusammenfügen - Bearbeiten und fertigstellen"),
            QT_TRANSLATE_NOOP("QObject", "Dokument zusammenfügen - Nachbearbeiten und ausgeben")};
        return qo(texts[phase]);
    }
    if (p->type == panoMultiRow) {
        if (phase == 0) return qo("Mehrreihiges Panorama - Einzelbilder importieren");
        // The edit mode is looked at after the import phase but before the other two, so a
        // finished panorama whose alignment is being edited still gets the alignment headline.
        switch (editModeOf(project)) {
        case kEditAlign: return qo("Mehrreihiges Panorama - Bildausrichtung bearbeiten");
        case kEditBrightness: return qo("Mehrreihiges Panorama - Helligkeitskorrektur ändern");
        case kEditStraighten: return qo("Mehrreihiges Panorama - Horizont begradigen");
        case kEditGraphics: return qo("Mehrreihiges Panorama - Grafiken einfügen");
        default: break;
        }
        return phase == 1 ? qo("Mehrreihiges Panorama - Bearbeiten und fertigstellen")
                          : qo("Mehrreihiges Panorama - Nachbearbeiten und ausgeben");
    }
    if (p->type != panoSingleRow) return {};
    // An imported panorama has its own headlines for phases 1 and 2; in phase 0 it falls through
    // to the table like the others.
    if (imported && phase == 1) return qo("Panorama bearbeiten und fertigstellen");
    if (imported && phase == 2) return qo("Panorama nachbearbeiten und ausgeben");
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "Einreihiges Panorama - Einzelbilder importieren"),
        QT_TRANSLATE_NOOP("QObject", "Einreihiges Panorama - Bearbeiten und fertigstellen"),
        QT_TRANSLATE_NOOP("QObject", "Einreihiges Panorama - Nachbearbeiten und ausgeben")};
    return qo(texts[phase]);
}

QString TooltipWindow::multiRowImportText() const
{
    return qo("Mit 'Importieren...' können die Einzelbilder für das Panorama geladen werden.\n\nDie Bilder können "
              "in beliebiger Reihenfolge und Lage vorliegen.\n\nFahren Sie dann mit dem Einstellen der 'Vorgaben' "
              "oder 'Ausrichten' zum Panorama fort.");
}

// What the 3D view (tab 1) and the flat view (tab 2) of a multi-row project
// let the mouse do in the current edit mode; an overview of the photos on
// the image tab.
QString TooltipWindow::multiRowEditingText() const
{
    // The project is used without a test from here on. infoText calls this after it has found a
    // document, and another caller would have to do the same.
    const int mode = editModeOf(project);
    switch (project->state.viewMode) {
    case mrViewArrangement:
        return qo("Übersicht über die Einzelbilder.\n\nSie können Korrekturen am Panorama mit den Funktionen unter "
                  "'Bearbeiten' vornehmen oder das Panorama mittels 'Berechnen/Zuschneiden' fertigstellen.");
    case mrView3D:
        switch (mode) {
        case kEditAlign:
            return qo("Steuerung der 3D-Ansicht:\n\n-(A) Linke Maustaste:\nBild greifen und verschieben oder an "
                      "der Ecke eines Bildes greifen und drehen\n-(B) Rechte Maustaste: Kamera bewegen\n- Mausrad: "
                      "einzoomen/auszoomen");
        case kEditBrightness:
            return qo("Steuerung der 3D-Ansicht:\n\n-(A) Linke Maustaste: Einzelbild auswählen\n-(B) Rechte "
                      "Maustaste: Kamera bewegen\n- Mausrad: einzoomen/auszoomen");
        case kEditGraphics:
            return qo("Steuerung der 3D-Ansicht:\n\n-(A) Linke Maustaste:\nGrafik greifen und verschieben, an "
                      "einer Ecke greifen und drehen oder an einer Kante greifen und die Größe ändern\n-(B) Rechte "
                      "Maustaste: Kamera bewegen\n- Mausrad: einzoomen/auszoomen");
        // Straightening has no case of its own in the 3D view and gets this general text, whereas
        // the flat view below describes it separately.
        default:
            return qo("Steuerung der 3D-Ansicht:\n\n-(A) Linke Maustaste: Kamera bewegen\n-(B) Rechte "
                      "Maustaste: Kamera bewegen\n- Mausrad: einzoomen/auszoomen\n\nDie Darstellung zeigt eine "
                      "Vorschau des Panoramas.\n\nSie können Korrekturen am Panorama mit den Funktionen unter "
                      "'Bearbeiten' vornehmen oder das Panorama mittels 'Berechnen/Zuschneiden' fertigstellen.");
        }
    case mrViewFlat:
        switch (mode) {
        case kEditAlign:
            return qo("Steuerung der 2D-Ansicht:\n\n-(A) Linke Maustaste:\nBild greifen und verschieben oder an "
                      "der Ecke eines Bildes greifen und drehen\n-(B) Rechte Maustaste: Ansicht scrollen");
        case kEditBrightness:
            return qo("Steuerung der 2D-Ansicht:\n\n-(A) Linke Maustaste: Einzelbild auswählen\n-(B) Rechte "
                      "Maustaste: Ansicht scrollen");
        case kEditStraighten:
            return qo("Steuerung der 2D-Ansicht:\n\n-(A) Linke Maustaste: Panorama greifen und verschieben oder "
                      "drehen\n-(B) Rechte Maustaste: Ansicht scrollen");
        case kEditGraphics:
            return qo("Steuerung der 2D-Ansicht:\n\n-(A) Linke Maustaste:\nGrafik greifen und verschieben, an "
                      "einer Ecke greifen und drehen oder an einer Kante greifen und die Größe ändern\n-(B) Rechte "
                      "Maustaste: Ansicht scrollen");
        default:
            return qo("Steuerung der 2D-Ansicht:\n\n-(A) Linke Maustaste: Ansicht scrollen\n-(B) Rechte "
                      "Maustaste: Ansicht scrollen\n\nDie Darstellung zeigt eine Vorschau des Panoramas.\n\nSie "
                      "können Korrekturen am Panorama mit den Funktionen unter 'Bearbeiten' vornehmen oder das "
                      "Panorama mittels 'Berechnen/Zuschneiden' fertigstellen.");
        }
    // An unknown view mode gives an empty text; the box then keeps just the margin for it.
    default:
        return {};
    }
}

// The stage is read only when there is a document, because the project may be null. renderContent
// uses the answer twice, for the height of the box and for drawing, and both must agree or the
// text below would overlap the picture.
bool TooltipWindow::showsPicture() const
{
    const PanoramaBase* p = project ? project->document : nullptr;
    const int stage = p ? project->state.stage : 0;
    return p && p->type == panoMultiRow && stage >= kFirstEditingStage && stage < kFinishedStage &&
           project->state.viewMode != mrViewArrangement;
}

QString TooltipWindow::infoText() const
{
    const PanoramaBase* p = project ? project->document : nullptr;
    if (!p) return {};
    const int stage = project->state.stage;
    // The finished stage is handled before the document type, as its text is the same for all of
    // them. An unknown type therefore gets an empty text only in the earlier stages.
    if (stage >= kFinishedStage)
        return qo("Das Panorama kann nun mit 'Speichern' in verschiedenen Formaten ausgegeben oder ausgedruckt "
                  "werden.\n\nSie können das Panoramabild noch mit 'Optimieren' und 'Skalieren' nachbearbeiten "
                  "oder es mittels 'Hotspots' zum Teil einer virtuellen Tour machen.\n\nEbenso können Sie mit "
                  "'Bearbeiten' oder 'Berechnen/Zuschneiden' nochmal zurückgehen und Korrekturen am Panorama "
                  "vornehmen");
    const bool importing = stage < kFirstEditingStage;
    if (p->type == panoDocument)
        return importing
                   ? qo("Mit 'Importieren...' können die Teilbilder des Dokuments geladen werden.\n\nOrdnen Sie die "
                        "Bilder dann zunächst in der korrekten Reihenfolge an und drehen Sie die Bilder ggf. in die "
                        "passende Lage.\n\nFahren Sie dann mit dem 'Ausrichten' der Bilder fort.")
                   : qo("Die Darstellung zeigt nun eine Vorschau des Dokuments.\n\nSie können Korrekturen mit den "
                        "Funktionen unter 'Bearbeiten' vornehmen oder das Zusammenfügen mittels "
                        "'Berechnen/Zuschneiden' abschließen.");
    if (p->type == panoMultiRow) return importing ? multiRowImportText() : multiRowEditingText();
    if (p->type != panoSingleRow) return {};
    return importing
               ? qo("Mit 'Importieren...' können die Einzelbilder für das Panorama geladen werden.\n\nOrdnen Sie die "
                    "Bilder dann zunächst in der korrekten Reihenfolge an und drehen Sie die Bilder ggf. in die "
                    "passende Lage.\n\nFahren Sie dann mit dem Einstellen der 'Vorgaben' oder 'Ausrichten' zum "
                    "Panorama fort.")
               : qo("Die Darstellung zeigt nun eine Vorschau des Panoramas.\n\nSie können Korrekturen am Panorama "
                    "mit den Funktionen unter 'Bearbeiten' vornehmen oder das Panorama mittels "
                    "'Berechnen/Zuschneiden' fertigstellen.");
}

QString TooltipWindow::remark() const
{
    PanoramaBase* p = project ? project->document : nullptr;
    if (!p) return {};
    const int stage = project->state.stage;
    // The hint about reduced quality belongs to previews in the editing stages. An imported
    // panorama does not get it, and neither does any project while importing or when finished.
    if ((p->type == panoSingleRow || p->type == panoDocument) && stage >= kFirstEditingStage &&
        stage < kFinishedStage && !p->importedPano())
        return qo("Die Darstellung zeigt eine verkleinerte Vorschau und noch nicht die endgültige Qualität des "
                  "Panoramas. Diese wird erst mit 'Berechnen/Zuschneiden' erreicht.");
    const int mode = editModeOf(project);
    // A multi-row project gets the hint only outside the four special edit modes and outside the
    // arrangement view. An empty result also makes getRemarkHeight return 0 and leaves out the
    // dividing lines in renderContent.
    if (p->type == panoMultiRow && stage >= kFirstEditingStage && stage < kFinishedStage && mode != kEditAlign &&
        mode != kEditBrightness && mode != kEditStraighten && mode != kEditGraphics && !p->importedPano() &&
        project->state.viewMode != mrViewArrangement)
        return qo("Die Darstellung zeigt die ausgerichteten Bilder in reduzierter Auflösung, noch nicht die "
                  "endgültige Qualität des Panoramas. Diese wird erst mit 'Berechnen/Zuschneiden' erreicht.");
    return {};
}

void TooltipWindow::getHeadlineText(wchar_t* buffer, size_t length) { copyText(headline(), buffer, length); }
void TooltipWindow::getInfoText(wchar_t* buffer, size_t length) { copyText(infoText(), buffer, length); }
void TooltipWindow::getRemark(wchar_t* buffer, size_t length) { copyText(remark(), buffer, length); }

int TooltipWindow::getHeadlineHeight()
{
    // The left and right edges must match the rectangle renderContent draws in, or the text would
    // wrap differently from what was measured. Long headlines are capped at S(64) before the
    // margin is added.
    const QRect area(QPoint(S(4), 0), QPoint(boxWidth - S(4), S(200)));
    const int h = QFontMetrics(headlineFont).boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, headline()).height();
    return std::min(h, S(64)) + S(6);
}

int TooltipWindow::getInfoTextHeight()
{
    const QRect area(QPoint(S(6), 0), QPoint(boxWidth - S(6), S(200)));
    // The bounding rectangle may grow beyond the S(200) passed in, so the limit is the S(320)
    // below: if S changed nothing, a text 350 high would count as 320 + 12 = 332.
    const int h = QFontMetrics(infoFont).boundingRect(area, Qt::AlignLeft | Qt::TextWordWrap, infoText()).height();
    return std::min(h, S(320)) + S(12);
}

int TooltipWindow::getRemarkHeight()
{
    const QString text = remark();
    if (text.isEmpty()) return 0;
    // The right edge lies S(10) further in than the one used for drawing. The text wraps in less
    // width here, so the measured height does not fall short of the drawn lines unless the cap
    // applies.
    const QRect area(QPoint(S(10), 0), QPoint(boxWidth - 2 * S(10), S(200)));
    const int h = QFontMetrics(remarkFont).boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, text).height();
    return std::min(h, S(96)) + S(8);
}

void TooltipWindow::drawIcon(const QImage& icon)
{
    // The icon sits in the bottom left corner, so boxHeight must be set before the call. Rows and
    // columns outside the box image are skipped.
    const int top = boxHeight - S(3) - icon.height(), left = S(3);
    for (int j = 0; j < icon.height(); ++j) {
        const int y = top + j;
        if (y < 0 || y >= boxImage.height()) continue;
        const auto* s = reinterpret_cast<const uint32_t*>(icon.constScanLine(j));
        auto* d = reinterpret_cast<uint32_t*>(boxImage.scanLine(y));
        for (int c = 0; c < icon.width(); ++c) {
            const int x = left + c;
            if (x < 0 || x >= boxImage.width() || (s[c] >> 24) == 0) continue;
            // The word is copied with its alpha, which becomes the mark for copy2QImage: partly
            // transparent icon pixels are mixed half and half with the view, just like the
            // background.
            d[x] = s[c];
        }
    }
}

void TooltipWindow::renderContent()
{
    // While the box is hidden nothing is drawn and rendered keeps its value, so a box that was not
    // rendered before is drawn by the first copy after it is shown.
    if (!shown) return;
    rendered = true;
    fillRaw(boxImage, kBoxBackground);
    // Folded up, the box is a small square with nothing but the arrow; texts are neither chosen
    // nor measured.
    if (closed) {
        boxWidth = boxHeight = S(22);
        drawIcon(closedIcon);
        return;
    }
    // The width has to be set before the next line, because the three height methods wrap their
    // texts to it.
    boxWidth = S(148);
    const int headlineHeight = getHeadlineHeight(), infoHeight = getInfoTextHeight(), remarkHeight = getRemarkHeight();
    const int m = showsPicture() ? kPictureSide : 0;
    // The sum follows the layout from top to bottom, and the last S(22) leaves room for the arrow.
    // The box cannot get higher than fullHeight, the height of its image; whatever goes beyond is
    // cut off.
    boxHeight = std::min(fullHeight, headlineHeight + S(4) + m + S(16) + infoHeight + remarkHeight + S(22));
    drawIcon(openedIcon);

    QPainter painter(&boxImage);
    painter.setPen(QColor(Qt::white));
    painter.setFont(headlineFont);
    painter.drawText(QRect(QPoint(S(4), S(4)), QPoint(boxWidth - S(4), S(4) + headlineHeight)),
                     Qt::AlignHCenter | Qt::TextWordWrap, headline());
    const int hb = S(4) + headlineHeight;
    // Draws a one-pixel line straight into the image, x0 pixels further right, and drops what
    // falls outside. Its values carry 0xff on top, so the line covers the view instead of mixing
    // with it.
    const auto rule = [this](int y, int x0, uint32_t value) {
        if (y < 0 || y >= boxImage.height()) return;
        auto* row = reinterpret_cast<uint32_t*>(boxImage.scanLine(y));
        for (int x = S(6); x < boxWidth - S(6); ++x)
            if (x + x0 >= 0 && x + x0 < boxImage.width()) row[x + x0] = value;
    };
    // The painter is closed before the lines and the picture are written into the image's memory,
    // so that the two do not work on it at the same time.
    painter.end();
    rule(hb - S(2), 0, 0xffffffffu);
    rule(hb - S(1), 1, 0xff000000u);
    if (m > 0) {
        const std::vector<uint32_t>& picture = multiRowPicture();
        const int left = (boxWidth - kPictureSide) / 2, top = hb + kPictureGap;
        for (int j = 0; j < kPictureSide && top + j < boxImage.height(); ++j) {
            auto* row = reinterpret_cast<uint32_t*>(boxImage.scanLine(top + j));
            for (int c = 0; c < kPictureSide && left + c < boxImage.width(); ++c) {
                const uint32_t v = picture[size_t(j) * kPictureSide + c];
                if ((v >> 24) == 0) continue;
                // Red and blue change back, so 0xff8a5f3a becomes 0xff3a5f8a again. The top byte
                // is set to 0xff, which makes the smoothed edge pixels of the globe opaque as
                // well.
                row[left + c] = 0xff000000u | (v & 0x0000ff00u) | ((v & 0x00ff0000u) >> 16) | ((v & 0xffu) << 16);
            }
        }
    }
    painter.begin(&boxImage);
    // A painter that begins again has lost its earlier settings, so pen, hint and font are set
    // anew here and once more for the remark.
    painter.setPen(QColor(Qt::white));
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(infoFont);
    // With a picture and an S that changes nothing, the picture covers hb + 8 to hb + 72 and the
    // text starts at hb + 80, leaving the same gap of 8 on both sides.
    const int infoTop = hb + m + S(16);
    const int ib = infoTop + infoHeight;
    painter.drawText(QRect(QPoint(S(6), infoTop), QPoint(boxWidth - S(6), ib)), Qt::AlignLeft | Qt::TextWordWrap,
                     infoText());
    const QString text = remark();
    if (!text.isEmpty()) {
        painter.end();
        rule(ib, 0, 0xffffffffu);
        rule(ib + 1, 0, 0xff000000u);
        painter.begin(&boxImage);
        painter.setPen(QColor(Qt::white));
        painter.setFont(remarkFont);
        painter.drawText(QRect(QPoint(S(10), ib + S(6)), QPoint(boxWidth - S(10), ib + S(6) + remarkHeight)),
                         Qt::AlignLeft | Qt::TextWordWrap, text);
    }
}

void TooltipWindow::copy2QImage(PanoramaProject* record, QImage* canvas, QRect rect)
{
    // The project is stored first because renderContent and all the text methods read it.
    project = record;
    // New images start with undefined pixels, so the box has to be drawn again at once, which
    // renderContent does while the box is shown.
    if (sizeImage.width() != fullWidth || sizeImage.height() != fullHeight) {
        sizeImage = QImage(fullWidth, fullHeight, QImage::Format_RGB32);
        boxImage = QImage(fullWidth, fullHeight, QImage::Format_RGB32);
        renderContent();
    }
    if (!rendered) renderContent();
    if (!shown || !canvas) return;
    const int W = canvas->width(), left = W - boxWidth;
    // The box touches the canvas's right and top edges, and nothing is copied when the rectangle
    // to repaint lies wholly beside or below it.
    if (boxHeight < 1 || rect.bottom() < 0 || rect.right() < left || rect.left() > W || rect.top() > boxHeight) return;
    const int r = S(5);
    for (int i = 0; i < boxHeight && i < canvas->height() && i < boxImage.height(); ++i) {
        const auto* s = reinterpret_cast<const uint32_t*>(boxImage.constScanLine(i));
        auto* d = reinterpret_cast<uint32_t*>(canvas->scanLine(i));
        // On a canvas narrower than the box the left part is cut off: 100 pixels for a box of 148
        // give left = -48, and the copy starts at column 48.
        for (int k = std::max(0, -left); k < boxWidth && k < boxImage.width(); ++k) {
            const int below = boxHeight - i;
            // Rounds off the bottom left corner, the only one inside the view. With r = 5 the last
            // row has below = 1 and skips columns 0 to 2, as 16 + 9 reaches 25 at column 2; the
            // row above skips columns 0 and 1.
            if (k < r && below < r && (r - below) * (r - below) + (r - k) * (r - k) >= r * r) continue;
            uint32_t v = s[k];
            const uint32_t mark = v >> 24;
            // Clearing each channel's lowest bit keeps the halved sum from spilling into its
            // neighbour: box 0x202020 over view 0xe0e0e0 gives 0x808080. The canvas must hold the
            // freshly drawn view, since copying over an earlier copy would mix the box in twice.
            if (mark >= 0x01 && mark <= 0xfd) v = ((v & 0xfefefeu) + (d[left + k] & 0xfefefeu)) >> 1;
            d[left + k] = v & 0xffffffu;
        }
    }
}

} // namespace kvl
