// The camera side of the lens page: the two lines naming the camera of the
// first photo and its focal lengths, taking the EXIF focal length, and
// whether every photo carries drone gimbal angles in its XMP packet.
#include "toolbox/ToolboxFocal.h"

#include "widgets/Translate.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "docview/MDIChildWin.h"
#include "imageio/ImageFormats.h"
#include "imageio/PanoramaMetadata.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxGridAlign.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QSignalBlocker>

#include <functional>
#include <initializer_list>
#include <variant>

using namespace kvl;

namespace {

// A camera line is at most this many characters, as its 512-byte buffer was.
constexpr int kLineLimit = 511;
// The widest a camera make or model may be shown, in pixels.
constexpr int kNameWidth = 140;

using LineArg = std::variant<QString, double>;

// Fills a translated line's %s and %.Nf conversions in order from the
// arguments. The pattern comes from a translation file, so it is walked
// here instead of being handed to printf: a conversion without an argument
// stays empty and any other conversion is left as it stands.
QString fillLine(const QString& pattern, std::initializer_list<LineArg> args)
{
    QString out;
    auto next = args.begin();
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (ch != QLatin1Char('%') || i + 1 >= pattern.size()) {
            out += ch;
            continue;
        }
        if (pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1, precision = 6;
        if (pattern[j] == QLatin1Char('.')) {
            precision = 0;
            for (++j; j < pattern.size() && pattern[j].isDigit() && precision < 10; ++j)
                precision = precision * 10 + pattern[j].digitValue();
        }
        const QChar conversion = j < pattern.size() ? pattern[j] : QChar();
        if (conversion != QLatin1Char('s') && conversion != QLatin1Char('f')) {
            out += ch;
            continue;
        }
        if (next != args.end()) {
            if (const QString* s = std::get_if<QString>(&*next))
                out += *s;
            else
                out += QString::number(std::get<double>(*next), 'f', precision); // C locale: a point
            ++next;
        }
        i = j;
    }
    return out.left(kLineLimit);
}

QString latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

const std::wstring& pathOf(const InputImage* image)
{
    static const std::wstring none;
    if (image && image->workImage && !image->workImage->_fileInfo.path.empty()) return image->workImage->_fileInfo.path;
    if (image && image->image) return image->image->_fileInfo.path;
    return none;
}

bool hasTag(const std::string& xmp, const char* name)
{
    const std::string element = std::string("<drone-dji:") + name + ">";
    if (xmp.find(element) != std::string::npos) return true;
    const size_t at = xmp.find(std::string("drone-dji:") + name);
    return at != std::string::npos && xmp.find('"', at) != std::string::npos;
}

} // namespace

bool xmpHasGimbalAngles(const std::string& xmp)
{
    if (xmp.empty()) return false;
    for (const char* name : {"GimbalRollDegree", "GimbalPitchDegree", "GimbalYawDegree"})
        if (!hasTag(xmp, name)) return false;
    return true;
}

bool allPhotosHaveGimbalAngles(PanoramaBase& document)
{
    std::wstring joined;
    for (const InputImage* image : document.images) joined += pathOf(image);
    const auto key = int32_t(uint32_t(std::hash<std::wstring>{}(joined)));
    if (key == document.focalPanelKey) return document.focalPanelKeyChanged;
    document.focalPanelKey = key;
    document.focalPanelKeyChanged = true;
    for (const InputImage* image : document.images) {
        std::string xmp = image ? image->metadata.text : std::string();
        if (xmp.empty() && Formats) xmp = Formats->readXMPData(pathOf(image).c_str());
        if (!xmpHasGimbalAngles(xmp)) {
            document.focalPanelKeyChanged = false;
            break;
        }
    }
    return document.focalPanelKeyChanged;
}

QString ToolboxFocal::shortenString(QWidget* widget, QString text, int)
{
    const QFontMetrics metrics(widget->font());
    for (;;) {
        if (metrics.horizontalAdvance(text) <= kNameWidth || text.size() <= 4) return text;
        text.chop(1);
        if (text.size() >= 3) {
            text[text.size() - 1] = QLatin1Char('.');
            text[text.size() - 2] = QLatin1Char('.');
        }
    }
}

void ToolboxFocal::updateCamBox()
{
    MDIChildWin* w = window();
    if (!w) return;
    // The camera's make and model are the photo's text, not markup.
    ui.camLabel1->setTextFormat(Qt::PlainText);
    PanoramaMetadata& meta = *w->project->document->metadata;
    _panoconfig& c = w->project->options.config;
    if (meta.focalLength35 != 0 && !meta.cameraModel.empty()) {
        if (c.cameraType == 1) c.cameraType = 0;
        ui.camLabel1->setText(fillLine(qo("Kamera: %s %s"), {latin1(meta.cameraMake), latin1(meta.cameraModel)}));
        ui.camLabel2->setText(
            fillLine(qo("Brennweite: %.2fmm ( = %.2fmm im KB-Format)"), {meta.focalLength, meta.focalLength35}));
    } else if (!meta.exifModel.empty() || !meta.exifMake.empty()) {
        if (c.cameraType == 1) c.cameraType = 0;
        if (meta.focalLength == 0) {
            ui.camLabel2->setText(qo("Exif-Daten nicht ausreichend!"));
            c.useExif = false;
        } else if (meta.focalLength35 != 0) {
            ui.camLabel2->setText(
                fillLine(qo("Brennweite: %.2fmm ( = %.2fmm im 35mm-Format)"), {meta.focalLength, meta.focalLength35}));
            // Offered, unless the project's presets were confirmed without
            // it: a focal length typed in is what the page shows again.
            const PanoramaOptions& options = w->project->options;
            c.useExif = !options.presetsAsked || options.useExifFocalLength;
        } else {
            ui.camLabel2->setText(fillLine(qo("Brennweite: %.2fmm ( = ?? im 35mm-Format)"), {meta.focalLength}));
            c.useExif = false;
        }
        const QString make = shortenString(ui.camLabel1, latin1(meta.exifMake));
        const QString model = shortenString(ui.camLabel1, latin1(meta.exifModel));
        ui.camLabel1->setText(fillLine(qo("Unbekannte Kamera: %s; %s"), {make, model}));
    } else {
        ui.camLabel1->setText(qo("Keine EXIF-Information"));
        ui.camLabel2->clear();
        c.useExif = false;
    }
    ui.exifButton->setChecked(c.cameraType == 0 && c.useExif);
    exifButtonClicked();
}

void ToolboxFocal::takeExifFocalLength(PanoramaBase& document)
{
    PanoramaOptions& options = *document.options;
    _panoconfig& c = options.config;
    double f = document.metadata->focalLength35;
    if (c.useConverter && c.converterFactor != 0) f *= c.converterFactor / 1000.0;
    c.focalLength = f;
    options.focalLengthSetting = f;
}

void ToolboxFocal::exifButtonClicked()
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaBase& document = *w->project->document;
    _panoconfig& c = w->project->options.config;
    const bool multiRow = document.type == panoMultiRow;
    if (document.metadata->focalLength35 == 0) {
        c.useExif = false;
        parentFormUpdate();
        return;
    }
    c.useExif = ui.exifButton->isChecked();
    if (c.useExif) {
        focLenEsRadioClicked();
        // The refresh fills the page only while the tool box shows it; the
        // stitch commands press the button with the page hidden, where the
        // combo still shows the mode of its last showing and would take the
        // estimate back to the automatic search.
        {
            const QSignalBlocker quiet(ui.focalLengthMode);
            ui.focalLengthMode->setCurrentIndex(c.focalSearch);
        }
        focalLengthModeIndexChanged(ui.focalLengthMode->currentIndex());
        c.focalRange = multiRow ? 20 : 10;
        takeExifFocalLength(document);
        // The shorter the lens, the less its nominal value says.
        const double f = c.focalLength;
        c.focalRange = f < 13 ? (multiRow ? 50 : 20) : f < 20 ? (multiRow ? 30 : 15) : 15;
    }
    parentFormUpdate();
    if (ui.exifButton->isChecked() && !globalConfig.useExifFocalLength && !globalConfig.askForExifFocalLength) {
        globalConfig.askForExifFocalLength = true;
        if (QMessageBox::question(page, qo("Frage"), qo("Soll diese Auswahl künftig immer voreingestellt sein?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
            globalConfig.useExifFocalLength = true;
    }
    if (document.alignment.enabled && gridPage) gridPage->updatePreview(w);
}
