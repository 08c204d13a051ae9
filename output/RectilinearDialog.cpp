// The flat-view dialog's form, its settings record and life cycle, the size
// presets, the interpolation list, the last-used list and field-of-view mode.
#include "output/RectilinearDialog.h"

#include "core/PanoImage.h"
#include "dialogs/DialogShellServices.h"
#include "output/FlatViewGeometry.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "render/PanoramaTransform.h"

#include "widgets/Translate.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

kvl::PanoramaTransform* RectilinearDialog::previewRender = nullptr;
kvl::ProjectionSettings RectilinearDialog::projectionSettings;
bool RectilinearDialog::locked = false;
QRgb RectilinearDialog::shadowColor = 0;

namespace {

// Pause after typing before the edited values are taken over.
constexpr int kEditDelayMs = 500;
// About 30 steps a second.
constexpr int kRefreshMs = 33;
constexpr int kIconSide = 16;
constexpr double kDeg = M_PI / 180.0;

// The theme's icon if there is one, otherwise the PNG from the resources, such as
// ":/icons/icons/ZentrelIcons/png/zoomout.png".
QIcon namedIcon(const char* name)
{
    const QString n = QString::fromLatin1(name);
    return QIcon::fromTheme(n, QIcon(QStringLiteral(":/icons/icons/ZentrelIcons/png/") + n + QStringLiteral(".png")));
}

QString dialogText(const char* text) { return QCoreApplication::translate("RectilinearDialog", text); }

} // namespace

RectilinearDialog::RectilinearDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Both belong to field-of-view mode, and enterFovChooserMode shows them again.
    okCancelBox->hide();
    vertFOVLabel->hide();
    // The column is as wide as the form asks, or as its page titles and
    // labels need in the font in use.
    settingsColumn->setMinimumWidth(std::max(settingsColumn->minimumWidth(),
                                             std::max(projectionWidget->tabBar()->sizeHint().width(),
                                                      settingsColumn->sizeHint().width())));
    // Closing hides the dialog, and hideEvent then stores the settings.
    connect(closeBox, &QDialogButtonBox::clicked, this, &QDialog::close);
    rSizeButton->setIcon(namedIcon("zoom11"));
    zoomOutButton->setIcon(namedIcon("zoomout"));
    zoomInButton->setIcon(namedIcon("zoomin"));
    saveButton->setIcon(namedIcon("save_img"));
    printButton->setIcon(namedIcon("printer2"));
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(rSizeButton), static_cast<QAbstractButton*>(zoomOutButton),
                               static_cast<QAbstractButton*>(zoomInButton), static_cast<QAbstractButton*>(saveButton),
                               static_cast<QAbstractButton*>(printButton)})
        b->setIconSize(QSize(kIconSide, kIconSide));

    sizeMenu = new QMenu(this);
    for (int i = 0; i < flatview::kPresetCount; ++i) {
        const flatview::RenderSize& preset = flatview::renderPreset(i);
        renderSizes.push_back(preset);
        // The two places are replaced as one piece, so a translation has to keep "%dx%d" together;
        // 2400 and 1500 give "2400x1500 Pixel".
        const QString text = dialogText("%dx%d Pixel")
                                 .replace(QLatin1String("%dx%d"),
                                          QStringLiteral("%1x%2").arg(preset.width).arg(preset.height));
        QAction* action = sizeMenu->addAction(text);
        action->setToolTip(text);
        // sizeAction1Clicked uses this number as a position in renderSizes, so a preset's index
        // must match its place in the order of this loop.
        action->setData(preset.index);
        connect(action, &QAction::triggered, this, &RectilinearDialog::sizeAction1Clicked);
    }

    // The first item added makes row 0 current and emits the change; locked makes the handler
    // return before it tries to render without a panorama.
    locked = true;
    for (int i = 0; i < flatview::kInterpolationEntries; ++i)
        interpolationBox->addItem(dialogText(flatview::interpolationText(i)));
    QFont bold = interpolationBox->font();
    bold.setWeight(QFont::Bold);
    interpolationBox->setItemData(1, bold, Qt::FontRole);
    locked = false;

    // Both timers are only set up here, not started.
    editTimer = new QTimer(this);
    editTimer->setInterval(kEditDelayMs);
    connect(editTimer, &QTimer::timeout, this, &RectilinearDialog::editTimerTimer);
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(kRefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, &RectilinearDialog::refreshTimerTimer);

    // Tracking delivers mouse moves without a pressed button too. A scroll area's mouse events
    // arrive at its viewport, so the second filter is installed there and not on previewArea
    // itself.
    preview->setMouseTracking(true);
    preview->installEventFilter(this);
    previewArea->viewport()->installEventFilter(this);

    previewRender = nullptr;
    // Starting values. Pan is missing because it depends on the panorama's extent and is set in
    // setPano. Planet zoom and the size limits last until a project's stored view or a later
    // choice replaces them.
    projectionSettings.tilt = 0.0;
    projectionSettings.hfov = 120.0;
    projectionSettings.planetTilt = 90.0;
    projectionSettings.planetZoom = 10.0;
    projectionSettings.interpolation = kvl::globalConfig.projectionInterpolation;
    projectionSettings.maxWidth = 2400;
    projectionSettings.maxHeight = 1500;

    // Drops the alpha byte: 0xff767472 becomes 0x767472.
    shadowColor = palette().color(QPalette::Shadow).rgb() & 0xffffff;

    // removeTab takes the page out of the tabs without deleting it, so it can be put back once
    // there is a result.
    tabWidget->removeTab(tabWidget->indexOf(resultSheet));
    previewArea->host = this;
    shellDpiScale(this);
}

RectilinearDialog::~RectilinearDialog()
{
    delete sizeMenu;
    // The timers are children and live until the base class is destroyed, so they are stopped
    // before the objects below go.
    editTimer->stop();
    refreshTimer->stop();
    delete previewRender;
    // The pointer is static and outlives the dialog, so it must not keep the address of the
    // deleted transform.
    previewRender = nullptr;
    // The result belongs to the dialog; panorama and project stay with the caller and are not
    // deleted.
    delete resultImage;
}

void RectilinearDialog::setPano(kvl::PanoImage* pano, double extent, double topTilt, double bottomTilt,
                                bool spherical, bool closed, void* transform, kvl::PanoramaBase* owner)
{
    // The old transform was built on the previous panorama, so it goes before the members are
    // replaced.
    delete previewRender;
    previewRender = nullptr;
    panorama = pano;
    panoSection = kvl::_tFOVSection{0.0, extent, topTilt, bottomTilt};
    sphericalPano = spherical;
    closedPano = closed;
    displayTransform = transform;
    project = owner;

    kvl::ProjectionSettings& s = projectionSettings;
    // A view stored with the project is taken over whole. Otherwise the view starts in the middle
    // and at most 90 degrees wide: an extent of 360 gives pan 180 and width 90, an extent of 60
    // gives pan 30 and width 60.
    if (project && project->options && project->options->flatView.isSet) {
        s = project->options->flatView;
    } else {
        s.tilt = 0.0;
        s.planetTilt = 90.0;
        s.pan = extent / 2.0;
        s.hfov = std::min(extent, 90.0);
        s.isSet = false;
    }
    // Stands after both branches on purpose: the global interpolation overrides the one stored
    // with the project.
    s.interpolation = kvl::globalConfig.projectionInterpolation;

    // panoSection keeps degrees, while the transform gets radians: an extent of 360 is passed as 2
    // pi.
    const kvl::_tFOVSection radians{0.0, extent * kDeg, topTilt * kDeg, bottomTilt * kDeg};
    previewRender = new kvl::PanoramaTransform(panorama, kvl::PanoramaTransform::kKindPanoImage, radians,
                                               spherical ? kvl::kTransformSpherical : kvl::kTransformCylindrical,
                                               displayTransform, nullptr, nullptr);
    if (s.isSet) {
        previewRender->outputType = s.kind;
        // Keeps the interpolation handler from acting while the stored view is put into the
        // controls; the preview is rendered once, at the end.
        locked = true;
        interpolationBox->setCurrentIndex(flatview::interpolationIndex(s.interpolation));
        planarValidBox->setChecked(s.validAreaOnly);
        keystoningBox->setChecked(s.kind == flatview::kPlanarUpright);
        locked = false;
    } else {
        // Settings and transform must agree on the kind. The check boxes are left alone here,
        // since showEvent fills them from the global options while isSet is false.
        s.kind = flatview::kPlanar;
        previewRender->outputType = flatview::kPlanar;
    }
    previewRender->cropToPanorama = planarValidBox->isChecked();
    testConstraints();
    renderPreview();
}

void RectilinearDialog::enterFovChooserMode(int width, int height)
{
    // showEvent and hideEvent test this flag, so the hidden keystoning box neither takes its state
    // from the global option nor overwrites it.
    fovChooserMode = true;
    projectionSettings.maxWidth = width;
    projectionSettings.maxHeight = height;
    okCancelBox->show();
    vertFOVLabel->show();
    for (QWidget* w : {static_cast<QWidget*>(qualityLabel), static_cast<QWidget*>(destBox),
                       static_cast<QWidget*>(interpolationLabel), static_cast<QWidget*>(interpolationBox),
                       static_cast<QWidget*>(closeBox), static_cast<QWidget*>(renderButton),
                       static_cast<QWidget*>(planarValidBox), static_cast<QWidget*>(keystoningBox),
                       static_cast<QWidget*>(lastUsedGroup)})
        w->hide();
}

void RectilinearDialog::showEvent(QShowEvent* event)
{
    // A view restored by setPano has already set these boxes; only a fresh one takes the global
    // defaults.
    if (!projectionSettings.isSet) {
        interpolationBox->setCurrentIndex(flatview::interpolationIndex(kvl::globalConfig.projectionInterpolation));
        planarValidBox->setChecked(kvl::globalConfig.checkConstraints != 0);
        if (!fovChooserMode)
            keystoningBox->setChecked(kvl::globalConfig.convergingVerticals != 0);
    }
    // populateLastUsedBox stops at the first unset entry, and a row number serves as index into
    // this list, so the set entries have to stand at the front without gaps.
    flatview::compactLastUsed(kvl::globalConfig.projectionLastUsed);
    populateLastUsedBox();
    const int w = panorama ? panorama->width : 0, h = panorama ? panorama->height : 0;
    const QString size = qo("Ausgangsgröße: %d x %d Pixel")
                             .replace(QLatin1String("%d x %d"), QStringLiteral("%1 x %2").arg(w).arg(h));
    panoramaLabel->setText(size);
    panoramaLabel_2->setText(size);
    QDialog::showEvent(event);
}

void RectilinearDialog::hideEvent(QHideEvent* event)
{
    // Stored on every hide, even if nothing was rendered. isSet is raised only in the project's
    // copy, which makes the next setPano restore this view.
    if (project && project->options) {
        project->options->flatView = projectionSettings;
        project->options->flatView.isSet = true;
    }
    kvl::globalConfig.projectionInterpolation = flatview::interpolationMode(interpolationBox->currentIndex());
    kvl::globalConfig.checkConstraints = planarValidBox->isChecked() ? 1 : 0;
    if (!fovChooserMode)
        kvl::globalConfig.convergingVerticals = keystoningBox->isChecked() ? 1 : 0;
    QDialog::hideEvent(event);
}

void RectilinearDialog::populateLastUsedBox()
{
    // Clearing and filling move the current row, and locked stops
    // on_lastUsedBox_currentIndexChanged from applying an entry meanwhile.
    locked = true;
    lastUsedBox->clear();
    for (const kvl::ProjectionSettings& entry : kvl::globalConfig.projectionLastUsed) {
        if (!entry.isSet)
            break;
        lastUsedBox->addItem(flatview::lastUsedText(entry));
        lastUsedBox->setItemData(lastUsedBox->count() - 1, flatview::lastUsedToolTip(entry), Qt::ToolTipRole);
    }
    locked = false;
    // Leaves no row current, so picking the first entry counts as a change too. The handler turns
    // the -1 away by its range test, although locked is off again.
    lastUsedBox->setCurrentIndex(-1);
}

void RectilinearDialog::on_lastUsedBox_currentIndexChanged(int index)
{
    if (index < 0 || index >= flatview::kLastUsedCount || locked)
        return;
    const kvl::ProjectionSettings& entry = kvl::globalConfig.projectionLastUsed[index];
    if (!entry.isSet)
        return;
    // Takes the whole record, including size limits and interpolation; testConstraints then brings
    // the editors in line before the preview is drawn.
    projectionSettings = entry;
    testConstraints();
    renderPreview();
}

void RectilinearDialog::on_presetsButton_clicked()
{
    // Opens at the button's lower left corner in screen coordinates; popup returns at once and the
    // choice arrives in sizeAction1Clicked.
    sizeMenu->popup(presetsButton->mapToGlobal(QPoint(0, presetsButton->height())));
}

void RectilinearDialog::sizeAction1Clicked()
{
    // sender() is null when this is not called through a signal, and then preset 0 is taken.
    auto* action = qobject_cast<QAction*>(sender());
    const int index = action ? action->data().toInt() : 0;
    if (index < 0 || index >= int(renderSizes.size()))
        return;
    projectionSettings.maxWidth = renderSizes[size_t(index)].width;
    projectionSettings.maxHeight = renderSizes[size_t(index)].height;
    testConstraints();
    renderPreview();
}

void RectilinearDialog::on_interpolationBox_currentIndexChanged(int index)
{
    if (locked)
        return;
    const int mode = flatview::interpolationMode(index);
    // A row whose mode is already in force costs no new render.
    if (mode == projectionSettings.interpolation)
        return;
    projectionSettings.interpolation = mode;
    testConstraints();
    renderPreview();
}

void RectilinearDialog::hideLittlePlanetTab()
{
    const int index = projectionWidget->indexOf(littlePlanetTab);
    // indexOf gives -1 once the tab is gone, so a second call does nothing. The page itself is not
    // deleted.
    if (index >= 0)
        projectionWidget->removeTab(index);
}

// Compares the page and not its number, so it stays right when tabs are removed.
bool RectilinearDialog::onPlanetPage() const { return projectionWidget->currentWidget() == littlePlanetTab; }

int RectilinearDialog::planarType() const
{
    // The counterpart of setPano, which ticks the box when the stored kind is kPlanarUpright.
    return keystoningBox->isChecked() ? flatview::kPlanarUpright : flatview::kPlanar;
}
