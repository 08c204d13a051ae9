// The two questions the main window's commands share: whether a rendered
// panorama may be thrown away (its text names what is lost with it), and
// whether photos taken at different focal lengths should be stitched.
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "docview/MDIChildWin.h"
#include "imageio/ExifInfo.h"
#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QMessageBox>

namespace {

// A photo whose focal length differs from the row's mean by more than this
// share makes the row suspect.
constexpr double kFocalTolerance = 0.1;

// Only an explicit Yes gives true; No, or closing the box, gives false. Yes is the default button,
// so pressing Enter agrees.
bool askYes(QWidget* parent, const QString& text)
{
    return QMessageBox::warning(parent, qo("Hinweis"), text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace

// The result is the reverse of the answer: true means the user declined and the caller must stop,
// as on_actionRender_triggered does. The question is put at every call, even for a null panorama,
// so callers check beforehand whether there is anything to lose.
bool ZentrelQT::DiscardWarning(kvl::PanoramaBase* panorama)
{
    // QT_TRANSLATE_NOOP only marks the literals for the translation tools; the text finally chosen
    // is translated once, by qo in the return statement.
    const char* text = QT_TRANSLATE_NOOP("QObject", "Das bereits erstellte Panoramabild wird bei einer Änderung "
                                                    "oder Neuberechnung verworfen!\nFortfahren?");
    if (panorama && panorama->state && panorama->state->stage >= kvl::singlerow::kStageRendered) {
        const bool hotspots = panorama->hotspots && !panorama->hotspots->list.empty();
        // Edit records count only while a result image exists.
        const bool edits = panorama->result && !panorama->resultHistory.records.empty();
        if (hotspots && edits)
            text =
                QT_TRANSLATE_NOOP("QObject", "Das bereits erstellte Panoramabild wird bei einer Änderung oder "
                                             "Neuberechnung verworfen!\n"
                                             "Eingefügte Hotspots und Nachbearbeitungen gehen verloren.\nFortfahren?");
        else if (hotspots)
            text = QT_TRANSLATE_NOOP("QObject", "Das bereits erstellte Panoramabild wird bei einer Änderung oder "
                                                "Neuberechnung verworfen!\n"
                                                "Eingefügte Hotspots gehen verloren.\nFortfahren?");
        else if (edits)
            text = QT_TRANSLATE_NOOP("QObject", "Das bereits erstellte Panoramabild wird bei einer Änderung oder "
                                                "Neuberechnung verworfen!\n"
                                                "Nachbearbeitungen gehen verloren.\nFortfahren?");
    }
    return !askYes(this, qo(text));
}

// Here true means go on, the opposite sense to DiscardWarning. Whatever prevents a comparison also
// gives true, so false comes only from a No.
bool ZentrelQT::EqualFocalLengthCheck(MDIChildWin* window)
{
    if (!window || !window->project || !window->project->document) return true;
    kvl::PanoramaProject* project = window->project;
    kvl::PanoramaBase* panorama = project->document;
    if (panorama->type == kvl::panoDocument || project->options.focalWarningDone) return true;
    const auto& images = panorama->images;
    if (images.empty()) return true;
    std::vector<double> focal;
    double sum = 0.0;
    for (kvl::InputImage* image : images) {
        double f = 0.0;
        // A photo that does not say leaves the question open: nothing to compare.
        if (!image || !image->metadata.exif || !image->metadata.exif->getFocalLength(&f)) return true;
        focal.push_back(f);
        sum += f;
    }
    // With all focal lengths at zero, the ratios below would be 0/0, fail both comparisons and
    // raise the question for no reason.
    if (sum < 0.001) return true;
    const double mean = sum / double(images.size());
    // Each photo is measured against the mean, not against its neighbour. 50 and 60 have mean 55
    // and ratios of about 0.91 and 1.09, so they pass; 50, 50 and 65 also have mean 55, but 65
    // gives 1.18 and asks.
    for (double f : focal) {
        const double ratio = f / mean;
        if (ratio >= 1.0 - kFocalTolerance && ratio <= 1.0 + kFocalTolerance) continue;
        if (!askYes(this, qo("Die Bilder wurden offenbar mit unterschiedlicher Brennweite aufgenommen.\nZentrel "
                             "erwartet, dass alle Bilder mit gleicher Brennweite aufgenommen wurden,\nansonsten "
                             "kann es zu Problemen beim Zusammenfügen kommen.\nFortfahren?")))
            return false;
        // Set only after a Yes, so the project is not asked again; after a No the next call asks
        // anew. The first outlier settles the matter, so one call shows at most one box.
        project->options.focalWarningDone = true;
        return true;
    }
    return true;
}
