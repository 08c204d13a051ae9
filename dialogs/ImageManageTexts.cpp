// The image list's cell texts: the information lists of one image and of one
// lens group (values formatted as display texts, "-" when unknown,
// "variabel" when the members of a group differ), and the HTML of image and
// group rows built from them. Every inserted value is HTML-escaped, so a
// file name or an EXIF text can neither break its row nor inject markup
// (an <img src> would load local files into the tool tip).
#include "dialogs/ImageManageWidget.h"

#include "core/CLocale.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "imageio/ExifInfo.h"
#include "imageio/PanoramaMetadata.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale>
#include <locale.h>
#include <sstream>

using namespace kvl;

namespace {

// EXIF tags of the image information.
constexpr int kExifExposureTime = 33434;
constexpr int kExifFNumber = 33437;
constexpr int kExifIso = 34855;
// Longest formatted value, bytes.
constexpr size_t kMaxValueChars = 256;

// Translates in the widget's context, so these cell texts share their catalogue section with the
// texts of the slots.
QString tt(const char* text) { return QCoreApplication::translate("ImageManageWidget", text); }
std::string ttUtf8(const char* text) { return tt(text).toStdString(); }

// printf formatting with the decimal point of the "C" locale.
std::string plainFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // QString's own formatter ignores the C locale, so sizes and exposure times keep a decimal
    // point whatever the environment says.
    const QString s = QString::vasprintf(format, args);
    va_end(args);
    return s.toStdString();
}

// printf formatting with the numbers of the user's environment (the locale
// of the empty name), or of the language chosen in the preferences, for this
// call only.
std::string localeFormat(const char* format, ...)
{
    // vsnprintf cuts longer output at 255 characters plus the terminator. It then returns the full
    // length, which is positive, so a cut text is still used.
    char buffer[kMaxValueChars];
    // A language chosen in the preferences brings its own numbers.
    const bool chosen = QLocale() != QLocale::system();
    // With a language chosen in the preferences the number is printed in "C" first and its
    // decimals are replaced afterwards; otherwise the empty name picks the environment's numbers.
    // newlocale returns null when that locale is not installed.
    locale_t environment = newlocale(LC_NUMERIC_MASK, chosen ? "C" : "", locale_t(nullptr));
    // uselocale switches the calling thread only, so other threads keep their number format
    // meanwhile.
    locale_t previous = environment ? uselocale(environment) : locale_t(nullptr);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (environment) {
        // The previous locale has to be back in place before the new one is freed; freeing a
        // locale still in use by the thread is undefined.
        uselocale(previous);
        freelocale(environment);
    }
    // A formatting error gives an empty text, which fillDashes later shows as "-".
    if (n < 0) return std::string();
    // An environment whose locale the C library lacks (often French or
    // English on a German system) printed in "C": its decimal separator
    // then comes from the toolkit, which knows every language's numbers.
    return chosen || !environment ? kvl::withLocaleDecimals(QString::fromUtf8(buffer)).toStdString() : std::string(buffer);
}

// The aperture value: two significant digits in the environment's numbers.
std::string apertureText(double value)
{
    std::ostringstream out;
    try {
        // std::locale throws when the environment names a locale that is not installed; the
        // classic one then serves with a decimal point.
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        out.imbue(std::locale::classic());
    }
    // Without a fixed format, precision counts significant digits and drops trailing zeros: 2.8
    // gives "2.8", 11 gives "11" and 4.0 gives "4". The leading "f" of the result is relied on by
    // updateImageItemText, which swaps it for an italic one.
    out.precision(2);
    out << value;
    return "f / " + out.str();
}

// Takes the time as the fraction n/d seconds. Both must be non-zero, which getImageInformation
// checks before calling, since the code divides by either one.
std::string exposureTimeText(uint32_t n, uint32_t d)
{
    // True for times longer than a tenth of a second, which need more precision. The product is
    // formed in 64 bits because ten times a 32-bit numerator can overflow.
    if (uint64_t(d) < 10 * uint64_t(n)) {
        if (n < d) {
            const uint32_t q = d / n;
            const float f = float(d) / float(n);
            // A whole reciprocal is printed without decimals: 1/4 gives "1/4 s", while 2/5 has q =
            // 2 but f = 2.5 and gives "1/2.5 s". Times of a second or more take the line below, so
            // 5/2 becomes "2.50 s".
            if (float(q) == f) return plainFormat("1/%d s", int(q));
            return plainFormat("1/%.1f s", double(f));
        }
        return plainFormat("%.2f s", double(float(n) / float(d)));
    }
    // Short times round to the nearest whole reciprocal: 10/1250 gives "1/125 s" and 3/1000 gives
    // 333.3, so "1/333 s".
    return plainFormat("1/%d s", int(float(d) / float(n) + 0.5f));
}

std::string focalText(ExifInfo* exif)
{
    double focal = 0, focal35 = 0;
    PanoramaMetadata::getExifFocalLength(focal, focal35, exif);
    if (focal > 0 && focal35 > 0) return localeFormat("%.2fmm\n(%.2fmm)", focal35, focal);
    if (focal35 > 0) return localeFormat("%.2fmm\n", focal35);
    if (focal > 0) return localeFormat("??\n(%.2fmm)", focal);
    return std::string();
}

int bitsPerChannel(const PanoImage* image)
{
    // Six bytes per pixel in three channels give 6 * 8 / 3 = 16 bits. An image without channels
    // yields 0 instead of a division by zero.
    return image->channels > 0 ? image->bytesPerPixel * 8 / image->channels : 0;
}

void fillDashes(std::vector<std::string>& info)
{
    // Has to run after all slots are filled, because emptiness is the only sign of an unknown
    // value and is lost here.
    for (std::string& s : info)
        if (s.empty()) s = "-";
}

// The exposure correction of one image in EV, as the stitcher applies it.
std::string exposureCorrectionText(const PanoramaBase* pano, const InputImage* input)
{
    const _panoconfig& c = pano->options->config;
    // Blends between no correction and the automatic factor by a percentage: an amount of 50 with
    // a factor of 1.5 gives 1 - 0.5 + 0.75 = 1.25.
    const double m = c.expCorr ? 1.0 - c.expCorrAmount / 100.0 + c.autoExposureFactor * (c.expCorrAmount / 100.0)
                               : 1.0;
    // 80 steps of overallEV make one stop, that is a factor of 2.
    const double e = std::pow(2.0, c.overallEV / 80.0);
    const ZTRegistration::ExposureCorrection* ec = input->projection.exposure;
    const double x = ec ? ec->gain2 : 1.0;
    // Matching is blended in by the fraction v: with v = 0.5 and s = 2 the last factor is 1 - 0.5
    // + 1 = 1.5. With matching off v is 0 and s has no effect.
    const double v = c.expMatch ? pano->options->expMatchAmount : 0.0;
    const double s = ec && input->workImage->srState.expMatched ? ec->exposure : 1.0;
    // The logarithm's sign is turned round for display. With overallEV at 80 and all else neutral
    // the product is 0.5 and l is -1, so the text is "+1.00 EV"; the plus must be written
    // explicitly because printf adds only a minus.
    const double l = std::log2(m * (1.0 / e) * x * (1.0 - v + s * v));
    return localeFormat(l < 0 ? "+%.2f EV" : "%.2f EV", -l);
}

// A value as HTML text; '%' too is written as a character reference, so
// that filling the tool tip's width placeholder never reaches into a value.
QString escaped(QString s) { return s.toHtmlEscaped().replace(QLatin1Char('%'), QStringLiteral("&#37;")); }
QString esc(const std::string& utf8) { return escaped(QString::fromStdString(utf8)); }

// The first line break of a focal text becomes a blank.
QString oneLine(const std::string& utf8)
{
    QString s = QString::fromStdString(utf8);
    // The break is replaced before escaping, on the raw text. Only the first one matters, as
    // focalText writes at most one.
    const int i = s.indexOf(QLatin1Char('\n'));
    if (i >= 0) s[i] = QLatin1Char(' ');
    return escaped(s);
}

// LA styles label cells and VA value cells. The colour is a token between vertical tabs, not a CSS
// colour, so it must be replaced before the HTML is rendered. The leading blank lets the string
// follow "<td" directly.
const QString LA = QStringLiteral(" style=\"color: \vlc\v\"");
const QString VA = QStringLiteral(" style=\"color: \vrc\v\"");
// A zero-width coloured cell that draws the dividing line between two blocks of a group row.
const QString SEP = QStringLiteral("<td bgcolor=\"#686868\" width=\"0\"></td>");
// A row of hard blanks in a fixed-width font; it gives both columns of the alignment table a
// minimum width, so short numbers do not pull them together.
const QString SR2 = QStringLiteral("<tr><td><tt>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</tt></td>"
                                   "<td><tt>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</tt></td></tr>");

// One labelled row: label right-aligned, value beside it.
QString labelRow(const QString& label, const QString& value)
{
    // Label and value go in as raw HTML: labels contain entities such as &nbsp;, so callers must
    // escape a value themselves before passing it.
    return QStringLiteral("<tr><td align=\"right\"") + LA + QStringLiteral(">") + label + QStringLiteral("</td><td") +
           VA + QStringLiteral(">") + value + QStringLiteral("</td></tr>");
}

} // namespace

// --- information lists -----------------------------------------------------

void ImageManageWidget::getImageInformation(PanoramaBase* pano, int image, unsigned int, std::vector<std::string>& info,
                                            ImgItemInfo& record)
{
    // Sized before the checks, so a caller can index each slot even after an early return. The
    // slots are then empty, not "-", and existing contents are not cleared, so the vector should
    // arrive empty.
    info.resize(kImageInfoSlots);
    if (!pano || image < 0 || image >= int(pano->images.size())) return;
    InputImage* input = pano->images[size_t(image)];
    if (!input || !input->image || !input->workImage || !pano->options) return;
    // The record is filled only after all checks have passed. connected therefore tells
    // updateImageItemText that the values in info belong to a usable image.
    record.workImage = input->workImage;
    record.imageIndex = image;
    record.connected = true;
    record.viewpointSelected = record.alignmentSelected = record.exposureSelected = record.viewpointUnset = false;

    info[1] = plainFormat("%d x %d", input->image->width, input->image->height);
    info[2] = plainFormat("%d", bitsPerChannel(input->image));
    ExifInfo* exif = input->metadata.exif;
    info[3] = focalText(exif);
    if (exif) {
        // Exposure time and aperture are stored as fractions; a zero in either part counts as
        // unknown and keeps the divisions defined.
        if (const _exif_tag_info* t = exif->findTag(kExifExposureTime); t && t->numbers[0] && t->numbers[1])
            info[17] = exposureTimeText(t->numbers[0], t->numbers[1]);
        if (const _exif_tag_info* t = exif->findTag(kExifFNumber); t && t->numbers[0] && t->numbers[1])
            info[18] = apertureText(double(t->numbers[0]) / double(t->numbers[1]));
        if (const _exif_tag_info* t = exif->findTag(kExifIso); t && t->numbers[0])
            info[19] = plainFormat("%d", int(t->numbers[0]));
        std::string created;
        exif->getCreationDate(created);
        // EXIF separates the date with colons too. A blank or zeroed date does not parse, the slot
        // stays empty and the row shows "-".
        const QDateTime date =
            QDateTime::fromString(QString::fromStdString(created), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (date.isValid()) info[20] = date.toString(Qt::SystemLocaleShortDate).toStdString();
    }
    // Slots 22 and 23 are the two numbers of the alignment column, where they become the yaw and
    // pitch links.
    info[22] = plainFormat("%d", input->workImage->srState.overlapX);
    info[23] = plainFormat("%d", input->workImage->srState.overlapY);
    info[21] = exposureCorrectionText(pano, input);
    fillDashes(info);
}

int ImageManageWidget::getGroupInformation(PanoramaBase* pano, int group, std::vector<std::string>& info)
{
    // pano is used without a null check, so the caller must have a project; updateGroupItemText
    // returns early when there is none. assign also wipes values left from an earlier call.
    info.assign(kGroupInfoSlots, std::string());
    const std::string variable = ttUtf8("variabel");
    int members = 0;
    const PanoramaOptions* options = pano->options;
    const int stageNow = pano->state ? pano->state->stage : 0;
    for (InputImage* input : pano->images) {
        // Images not fully loaded or of another lens group are neither merged nor counted. Without
        // project options each image is skipped and the count is 0.
        if (!input || !input->image || !input->workImage || input->lensGroup != group || !options) continue;
        // A fresh list per image: a value this image lacks stays empty and is passed over in the
        // merge, instead of counting as a difference.
        std::vector<std::string> s(kGroupInfoSlots);
        s[1] = plainFormat("%d x %d", input->image->width, input->image->height);
        s[2] = plainFormat("%d", bitsPerChannel(input->image));
        s[3] = focalText(input->metadata.exif);
        const double focal = options->config.focalLength;
        const int lensType = lensModeToStored(options->lensMode);
        const bool fisheye = lensType == 3 || lensType == 4;
        // Calculated focal length and field of view exist only from stage 3 on; before that both
        // slots end up as "-".
        if (stageNow >= 3 && focal > 0) {
            s[4] = localeFormat("%.2fmm", focal);
            const double w = input->workImage->width, h = input->workImage->height;
            // The lower limit of 1 avoids a division by zero when no film size is set.
            const double film = std::max(1.0, std::sqrt(options->config.filmWidth * options->config.filmWidth +
                                                         options->config.filmHeight * options->config.filmHeight));
            // Converts the focal length to pixels through the diagonals. For 6000 x 4000 pixels on
            // 36 x 24 film at 50 mm, 7211.1 / 43.27 * 50 gives about 8333.
            double fp = std::sqrt(w * w + h * h) / film * focal;
            if (fp == 0) fp = 1;
            // A regular lens follows the tangent: 2 * atan(6000 / 16667) is 39.60°. A fisheye maps
            // the angle linearly, so the same numbers give 6000 / 8333 = 0.72 rad, or 41.25°.
            const double angle = fisheye ? w / fp : 2 * std::atan(w / (2 * fp));
            s[5] = localeFormat("%.2f°", angle * 180 / 3.141592653589793);
        }
        // QT_TRANSLATE_NOOP only marks the texts for extraction; the lookup happens in ttUtf8. The
        // stored lens types 3 and 4 are the two fisheyes, and any other type is named a regular
        // lens.
        s[6] = ttUtf8(lensType == 3   ? QT_TRANSLATE_NOOP("ImageManageWidget", "Vollbild-Fischauge (fullframe)")
                      : lensType == 4 ? QT_TRANSLATE_NOOP("ImageManageWidget", "Rundbild-Fischauge (circular)")
                                      : QT_TRANSLATE_NOOP("ImageManageWidget", "reguläres Objektiv"));
        // Without distortion data slots 7 to 12 stay empty for this image.
        if (const ZTRegistration::ImageDistortion* lens = input->projection.distortion) {
            s[7] = localeFormat("%.4f", lens->a);
            s[8] = localeFormat("%.4f", lens->b);
            s[9] = localeFormat("%.4f", lens->c);
            s[10] = localeFormat("%.4f", lens->d);
            // The lens shift depends on how the camera was held. The comparison is strict, so a
            // square image uses the portrait pair.
            const double* shift =
                input->workImage->width > input->workImage->height ? lens->shiftLandscape : lens->shiftPortrait;
            s[11] = localeFormat("%.4f", shift[0]);
            s[12] = localeFormat("%.4f", shift[1]);
        }
        if (const ZTRegistration::ExposureCorrection* ec = input->projection.exposure; ec && ec->vignetting) {
            s[13] = localeFormat("%.3f", ec->vig1);
            s[14] = localeFormat("%.3f", ec->vig2);
            s[15] = localeFormat("%.3f", ec->vig3);
        }
        ++members;
        // The formatted texts are compared, not the numbers, so values that differ only beyond the
        // shown digits count as equal: 0.12341 and 0.12344 both read "0.1234". A first value is
        // taken over and a later different one turns the slot to "variabel", where it stays.
        for (int k = 1; k < kGroupInfoSlots; ++k) {
            if (s[size_t(k)].empty()) continue;
            if (info[size_t(k)].empty())
                info[size_t(k)] = s[size_t(k)];
            else if (info[size_t(k)] != s[size_t(k)])
                info[size_t(k)] = variable;
        }
    }
    // Units are added after the merge, so that the word for differing values is not followed by
    // "Pixel" or "Bit".
    if (info[1] != variable) info[1] += ttUtf8(" Pixel");
    if (info[2] != variable) info[2] += ttUtf8(" Bit");
    fillDashes(info);
    return members;
}

// --- row texts -------------------------------------------------------------

void ImageManageWidget::updateImageItemText(int image, IMTreeItem* item)
{
    if (image < 0 || !project || !item || image >= int(project->images.size())) return;
    const InputImage* input = project->images[size_t(image)];
    QString fileName;
    // Only the name without its folder is shown.
    if (input->image) fileName = QFileInfo(QString::fromStdWString(input->image->_fileInfo.path)).fileName();

    std::vector<std::string> info;
    ImgItemInfo record;
    getImageInformation(project, image, 0, info, record);
    info.resize(kImageInfoSlots);
    // The file name is not among the values getImageInformation collects, so it is put in its slot
    // afterwards and takes the same escaping route as the rest.
    info[16] = fileName.toStdString();

    const QString focal = oneLine(info[3]);
    const QString name = esc(info[16]);
    const QString time = esc(info[17]);
    const QString aperture = esc(info[18]);
    const QString iso = esc(info[19]);
    const QString date = esc(info[20]);
    // Replaces the leading "f" of "f / 2.8" by an italic one. A lone "-" has one character and is
    // left as it is. This works on the already escaped text, so the added tag survives.
    const QString italicAperture =
        aperture.size() >= 2 ? QStringLiteral("<i>f</i>") + aperture.mid(1) : aperture;
    auto exposureLine = [&](const QString& ap) {
        // A length below 2 means unknown, covering both "" and "-". With both values the line
        // reads "1/125 s bei f / 2.8", with one of them just that one, and with neither the
        // aperture's "-".
        if (time.size() < 2) return ap;
        if (ap.size() >= 2) return time + tt(" bei ") + ap;
        return time;
    };
    const QString el = exposureLine(aperture);
    const QString eli = exposureLine(italicAperture);

    // The width placeholder %1 and the token between vertical tabs are left open for later
    // filling. The opening <nobr> is part of each translated label while the closing tag is added
    // here, so translations must keep it.
    const QString toolTip =
        QStringLiteral("<table cellspacing=\"6\"><tr><td width=\"%1\" valign=\"middle\">\vth\v</td><td valign=\"top\">") +
        tt("<nobr>Name: ") + name + QStringLiteral("</nobr><br/>") + tt("<nobr>Brennweite: ") + focal +
        QStringLiteral("</nobr><br/>") + tt("<nobr>Belichtung: ") + el + QStringLiteral("</nobr><br/>") +
        tt("<nobr>ISO: ") + iso + QStringLiteral("</nobr><br/>") + tt("<nobr>Abmessungen: ") + esc(info[1]) +
        tt(" Pixel ") + QStringLiteral("(") + esc(info[2]) + tt(" Bit)") + QStringLiteral("</nobr><br/>") +
        tt("<nobr>Aufnahmedatum: ") + date + QStringLiteral("</nobr>") + QStringLiteral("</td></tr></table>");

    // Uses the exposure line with the italic f; the tool tip takes the plain one.
    const QString properties = QStringLiteral("<table>") + labelRow(tt("Belichtung &nbsp;"), eli) +
                               labelRow(tt("ISO &nbsp;"), iso) + QStringLiteral("</table>");
    const QString file = QStringLiteral("<table>") + labelRow(tt("Name &nbsp;"), name) +
                         labelRow(tt("Aufnahmedatum &nbsp;"), date) + QStringLiteral("</table>");

    QString alignment;
    // In an aligned project each image but the first gets its two numbers as links, whose anchors
    // yaw and pitch are dispatched by onItemLinkActivated. The first image and unaligned projects
    // show the same numbers as plain text.
    if (aligned && image != 0)
        alignment = QStringLiteral("<table><tr><td ") + VA +
                    QStringLiteral("><a class=\"yaw\" name=\"yaw\" href=\"yaw\">") + esc(info[22]) +
                    QStringLiteral("</a></td><td") + VA +
                    QStringLiteral("><a class=\"pitch\" name=\"pitch\" href=\"pitch\">") + esc(info[23]) +
                    QStringLiteral("</a></td></tr>") + SR2 + QStringLiteral("</table>");
    else
        alignment = QStringLiteral("<table><tr><td ") + VA + QStringLiteral(">") + esc(info[22]) +
                    QStringLiteral("</td><td") + VA + QStringLiteral(">") + esc(info[23]) +
                    QStringLiteral("</td></tr>") + SR2 + QStringLiteral("</table>");

    item->setData(kColumnViewpoint, Qt::CheckStateRole, record.viewpointSelected ? 2 : 0);
    // The cell has no text of its own; two blank lines give it the height of a two-line cell
    // beside its check box.
    const QString viewpoint = QStringLiteral("<table><tr><td ") + LA + QStringLiteral(">&nbsp;</td></tr><tr><td ") +
                              LA + QStringLiteral(">&nbsp;</td></tr></table>");

    QString exposure;
    // The correction is shown, and can be clicked, only for a usable image of an aligned project;
    // otherwise a blank holds the cell open.
    if (record.connected && aligned) {
        exposure = QStringLiteral("<table><tr><td align=\"right\"") + LA + QStringLiteral(">") + tt("Belichtung") +
                   QStringLiteral("&nbsp;</td><td ") + VA +
                   QStringLiteral("><a  class=\"exposure\" name=\"exposure\" href=\"exposure\">") + esc(info[21]) +
                   QStringLiteral("</a></td></tr>");
        if (!info[32].empty() && !info[33].empty())
            exposure += QStringLiteral("<tr><td align=\"right\"") + LA + QStringLiteral(">") +
                        tt("Weißabgleich (R/B)") + QStringLiteral("&nbsp;</td><td") + VA +
                        QStringLiteral("><a  class=\"wbred\" name=\"wbred\" href=\"wbred\">") + esc(info[32]) +
                        QStringLiteral("</a> &nbsp;<a  class=\"wbblue\" name=\"wbblue\" href=\"wbblue\">") +
                        esc(info[33]) + QStringLiteral("</a></td></tr>");
        exposure += QStringLiteral("</table>");
    } else {
        exposure = QStringLiteral("<table><tr><td") + VA + QStringLiteral(">&nbsp;</td></tr></table>");
    }

    const int flags = project->state ? project->state->selectiveFlags : 0;
    // An invalid QVariant removes the check box altogether, while 0 shows an empty one. Alignment
    // and exposure boxes thus appear only when their option is on in the preferences menu; the
    // viewpoint box above does not depend on it.
    item->setData(kColumnAlignment, Qt::CheckStateRole,
                  flags & kSelectiveAlignment ? QVariant(record.alignmentSelected ? 2 : 0) : QVariant());
    item->setData(kColumnExposure, Qt::CheckStateRole,
                  flags & kSelectiveExposure ? QVariant(record.exposureSelected ? 2 : 0) : QVariant());
    item->setData(kColumnFile, Qt::DisplayRole, file);
    item->setData(kColumnProperties, Qt::DisplayRole, properties);
    item->setData(kColumnAlignment, Qt::DisplayRole, alignment);
    item->setData(kColumnViewpoint, Qt::DisplayRole, viewpoint);
    item->setData(kColumnExposure, Qt::DisplayRole, exposure);
    // The same tool tip is set on the image and file columns.
    item->setData(kColumnImage, Qt::ToolTipRole, toolTip);
    item->setData(kColumnFile, Qt::ToolTipRole, toolTip);
}

void ImageManageWidget::updateGroupItemText(int group, IMTreeItem* item)
{
    if (!project || !item) return;
    std::vector<std::string> info;
    const int count = getGroupInformation(project, group, info);
    // Takes the same category set that on_columnsBox_currentIndexChanged writes for this phase:
    // from stage 3 on the aligned one, before that the preview one.
    const int categories = stage() >= 3 ? alignedCategories : previewCategories;
    const bool document = project->type == panoDocument;
    const QString focal = oneLine(info[3]);

    const bool showP = categories & kCategoryProperties;
    const bool showA = (categories & kCategoryAlignment) && !document;
    // One block serves the lens and the vignetting link, so either category opens it; the two
    // cells are then decided separately. Documents and unaligned projects never show it.
    const bool showL = !document && aligned && (categories & (kCategoryExposure | kCategoryAlignment));
    // Keeps the row from being empty. With only the exposure category chosen before alignment, for
    // example, none of the other blocks applies and the number of images is shown.
    const bool showN = !showP && !showA && !showL;

    QStringList blocks;
    if (showP) {
        QString focalRow;
        // A document project has no focal length link; a blank row takes its place so that the
        // block keeps its two lines.
        if (document)
            focalRow = QStringLiteral("<tr><td align=\"right\"") + LA + QStringLiteral(">&nbsp;</td><td") + VA +
                       QStringLiteral(">&nbsp;</td></tr>");
        else
            focalRow = QStringLiteral("<tr><td align=\"right\"") + LA + QStringLiteral("><b>") +
                       tt("Brennweite &nbsp;") + QStringLiteral("</b></td><td") + VA +
                       QStringLiteral("><a class=\"focal1\" name=\"focal1\" href=\"focal1\"><b>") + focal +
                       QStringLiteral("</b>, ") + esc(info[6]) + QStringLiteral("</a></td></tr>");
        blocks << QStringLiteral("<td><table>") + focalRow +
                      labelRow(tt("Abmessungen &nbsp;"), esc(info[1]) + QStringLiteral(" (") + esc(info[2]) + tt(")")) +
                      QStringLiteral("</table></td>");
    }
    if (showA) {
        // Slots 4 and 5 are calculated values and read "-" until stage 3, or "variabel" when the
        // members differ.
        blocks << QStringLiteral("<td><table><tr><td align=\"right\"") + LA + QStringLiteral("><b>") +
                      tt("Brennweite (berechnet) &nbsp;") + QStringLiteral("</b></td><td") + VA +
                      QStringLiteral("><a class=\"focal2\" name=\"focal2\" href=\"focal2\"><b>") + esc(info[4]) +
                      QStringLiteral("</b></a></td></tr>") + labelRow(tt("HFoV &nbsp;"), esc(info[5])) +
                      QStringLiteral("</table></td>");
    }
    if (showL) {
        // Only the href depends on multiRow(); class and name stay the same. tm_dataChanged
        // compares the hovered anchor with both spellings, so a new one would have to be added
        // there as well.
        const QString lensHref = multiRow() ? QStringLiteral("lens") : QStringLiteral("lens_sr");
        const QString vignHref = multiRow() ? QStringLiteral("vign") : QStringLiteral("vign_sr");
        QString lensCell;
        if (categories & kCategoryAlignment) {
            // Under the mouse the label gives way to the six current values from slots 7 to 12.
            // tm_dataChanged sets the flag and calls this method again, both on entering and on
            // leaving the link.
            if (item->lensHovered)
                lensCell = QStringLiteral("<td") + VA + QStringLiteral("><a class=\"lens\" name=\"lens\" href=\"") +
                           lensHref + QStringLiteral("\">...[") + esc(info[7]) + QStringLiteral(", ") + esc(info[8]) +
                           QStringLiteral(", ") + esc(info[9]) + QStringLiteral(", ") + esc(info[10]) +
                           QStringLiteral(", ") + esc(info[11]) + QStringLiteral(", ") + esc(info[12]) +
                           QStringLiteral("]&nbsp;</a></td>");
            else
                lensCell = QStringLiteral("<td align=\"left\"") + LA +
                           QStringLiteral("><a class=\"lens\" name=\"lens\" href=\"") + lensHref +
                           QStringLiteral("\">") + tt("Objektiv-Parameter [a,b,c,d,x,y]...&nbsp;") +
                           QStringLiteral("</a></td>");
        } else {
            // A blank cell keeps the vignetting link in the second line when the lens link is not
            // shown.
            lensCell = QStringLiteral("<td>&nbsp;</td>");
        }
        QString vignCell;
        if (categories & kCategoryExposure) {
            // Works like the lens cell, with the three vignetting values from slots 13 to 15.
            if (item->vignHovered)
                vignCell = QStringLiteral("<td") + VA + QStringLiteral("><a class=\"vign\" name=\"vign\" href=\"") +
                           vignHref + QStringLiteral("\">...[") + esc(info[13]) + QStringLiteral(", ") +
                           esc(info[14]) + QStringLiteral(", ") + esc(info[15]) + QStringLiteral("]&nbsp;</a></td>");
            else
                vignCell = QStringLiteral("<td align=\"left\"") + LA +
                           QStringLiteral("><a class=\"vign\" name=\"vign\" href=\"") + vignHref +
                           QStringLiteral("\">") + tt("Vignettierung [v1,v2,v3]...&nbsp;") +
                           QStringLiteral("</a></td>");
        }
        blocks << QStringLiteral("<td><table><tr>") + lensCell + QStringLiteral("</tr><tr>") + vignCell +
                      QStringLiteral("</tr></table></td>");
    }
    if (showN) {
        // The singular has a text of its own; any other count, 0 included, goes through the
        // format, so a translation must keep its %d.
        const QString countText = count == 1 ? tt("1 Bild") : QString::asprintf(tt("%d Bilder").toLatin1().constData(), count);
        blocks << QStringLiteral("<td><table><tr><td align=\"right\"") + LA + QStringLiteral(">") + countText +
                      QStringLiteral("</td><td") + VA + QStringLiteral(">&nbsp;</td></tr><tr><td align=\"right\"") +
                      LA + QStringLiteral(">&nbsp;</td><td") + VA + QStringLiteral(">&nbsp;</td></tr></table></td>");
    }
    // The separator goes only between blocks, so a row with a single block has no dividing line.
    const QString text = QStringLiteral("<table border=\"0\" style=\"margin-top:0px; margin-bottom:0px; "
                                        "margin-left:5px; margin-right:5px;\" cellspacing=\"2\" cellpadding=\"0\"><tr>") +
                         blocks.join(SEP) + QStringLiteral("</tr></table>");
    item->setData(kColumnImage, Qt::DisplayRole, text);
    // Clears the tool tip, as a group has no single file to describe.
    item->setData(kColumnImage, Qt::ToolTipRole, QString());
}
