/*
 * Moves the program's settings between their global stores (globalConfig, the colour-management
 * flags, the overlap values, the language index) and the controls of the pages. FormInit loads
 * them when the dialog is shown, and on_buttonBox_accepted stores them, so edits wait in the
 * controls until then. Camera edits wait in cameras_, a copy of the global camera list that
 * applyCameras writes back. Loading blocks signals of several controls, so the labels and enabled
 * states that depend on them are refreshed by direct calls afterwards. Restoring the defaults
 * takes the other way: it writes the stores first and then reloads the controls.
 */
#include "dialogs/PrefsDialog.h"

#include "widgets/Translator.h"
#include "core/Config.h"
#include "dialogs/CamEditDialog.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/UpdateCheckDialog.h"
#include "imageio/CamDB.h"
#include "imageio/ColorManagement.h"
#include "platform/SystemInfo.h"
#include "widgets/OutsideText.h"
#include "singlerow/Overlap.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStandardItemModel>

#include <algorithm>
#include <cwchar>
#include <vector>

using kvl::globalConfig;

// Held as a replaceable function; adding and editing a camera do nothing while it is empty. It
// fills the camera passed in and returns false if the entry is to be dropped.
std::function<bool(QWidget*, kvl::_digicam&)> PrefsDialog::editCamera = &CamEditDialog::edit;
// While this is null, on_buttonBox_accepted reports an error and keeps the former temporary
// folder.
TempFolderSetup* PrefsDialog::tempFolder = nullptr;

namespace {

// Heights in pixels of the warnings group, closed and open.
constexpr int kCollapsed = 25;
constexpr int kExpanded = 154;
// Stored in adaptiveMr for "adaptive at any size". Loading treats this value and anything above it
// the same way; smaller positive values are a megapixel limit.
constexpr int kAlwaysAdaptive = 1000000;
// Index of the "unbeschränkt" entry, which follows the ten megapixel entries at 0 to 9. It has to
// move if the constructor adds more sizes.
constexpr int kUnlimitedItem = 10;

std::wstring withSlash(std::wstring folder)
{
    // "/tmp" becomes "/tmp/", "/tmp/" stays as it is, and an empty text becomes "/".
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::wstring homeFolder() { return withSlash(QDir::homePath().toStdWString()); }

// Wide printf-style formatting into at most 1,023 characters.
QString formatLine(const QString& format, const std::wstring& folder, long long megabytes, bool withSize)
{
    std::vector<wchar_t> buffer(1024, L'\0');
    const std::wstring f = format.toStdWString();
    // The format must hold %ls first and, with a size, %d second. Translations have to keep these
    // placeholders and their order, since the arguments are passed by position without a type
    // check; the cast to int is there to match %d.
    if (withSize)
        std::swprintf(buffer.data(), buffer.size(), f.c_str(), folder.c_str(), int(megabytes));
    else
        std::swprintf(buffer.data(), buffer.size(), f.c_str(), folder.c_str());
    return QString::fromWCharArray(buffer.data());
}

QStandardItem* latin1Item(const std::string& text)
{
    // Item texts share one value between the edit and the display role, so setting the edit role
    // is enough for the grid to show it.
    auto* item = new QStandardItem;
    item->setData(QString::fromLatin1(text.data(), int(text.size())), Qt::EditRole);
    return item;
}

} // namespace

PrefsDialog::PrefsDialog(QWidget* parent) : QDialog(parent)
{
    initDialogResources();
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    buildStitchPage();
    shellDpiScale(this);

    showDialogsBox->setStyleSheet(QStringLiteral(
        "QGroupBox::indicator { width: 16px; height: 16px; }\n"
        "QGroupBox::indicator:unchecked { image: url(:/treeBranch/BMPS/png/branchClosed.png); }\n"
        "QGroupBox::indicator:unchecked:hover { image: url(:/treeBranch/BMPS/png/branchClosedHover.png); }\n"
        "QGroupBox::indicator:checked { image: url(:/treeBranch/BMPS/png/branchOpen.png); }\n"
        "QGroupBox::indicator:checked:hover { image: url(:/treeBranch/BMPS/png/branchOpenHover.png); }"));
    // The slot's name lacks the on_object_signal form by which setupUi joins slots to widgets, so
    // it is connected by hand.
    connect(showDialogsBox, &QGroupBox::toggled, this, &PrefsDialog::showDialogsBox_toggled);
    showDialogsBox->setChecked(false);
    // toggled is sent on a change of state alone. If the form already has the box unchecked, the
    // line above sends nothing, and this call is what sets the collapsed height.
    showDialogsBox_toggled(false);
    viewpointNotice->hide();
    fisheyeNotice->hide();

    // The multi-row tab goes; its controls stay to load and store their
    // settings.
    stitchTab->removeTab(0);
    multiRowSheet->hide();
    // The order counts: loadStitchPage and storeStitchPage take index 0 as adaptive and index 1 as
    // static.
    blendingBox->addItems({QObject::tr("Adaptives Multiband-Blending (Anti-Ghost)"),
                           QObject::tr("Statisches Multiband-Blending (Standard)")});
    detectionBox->addItems({QObject::tr("Niedrig (schnell)"), QObject::tr("Normal"), QObject::tr("Hoch"),
                            QObject::tr("Höchste (langsam)")});
    // Entry i stands for i + 1 megapixels, a relation that loading and storing both rely on.
    for (int mp = 1; mp <= 10; ++mp)
        srPreviewSizeBox->addItem(QObject::tr("%1 Megapixel").arg(mp));
    srPreviewSizeBox->addItem(QObject::tr("unbeschränkt"));

    camModel_ = new QStandardItemModel(1, 2, this);
    camGrid->setModel(camModel_);
    // Mouse events of an item view arrive at its viewport, so the filter for the double click sits
    // there and not on the grid itself.
    camGrid->viewport()->installEventFilter(this);

    const QPalette pal = palette();
    // rgb() carries an opaque alpha in its top byte; the mask removes it and %06X keeps leading
    // zeros. Opaque blue, 0xFF0000FF, gives 0000FF, which fits the # of the style sheet.
    const QString highlight = QString::asprintf("%06X", pal.color(QPalette::Highlight).rgb() & 0xffffff);
    const QString highlightedText = QString::asprintf("%06X", pal.color(QPalette::HighlightedText).rgb() & 0xffffff);
    // One and a half times the line height, multiplied before the integer division: a height of 15
    // gives 45 / 2 = 22.
    const int fontPx = QFontMetrics(catList->font()).height() * 3 / 2;
    catList->setStyleSheet(
        QStringLiteral("QListWidget::item { background-color: transparent; font-size: %3px; }\n"
                       "QListWidget::item:selected, QListWidget::item:selected:!active { color: #%2; "
                       "background-color: #%1; }\n"
                       "QListWidget::item {selection-background-color: #%1; selection-color: #%2; }")
            .arg(highlight, highlightedText)
            .arg(fontPx));
    updateStyle();
    catList->setCurrentRow(0);
    tabWidget->setCurrentIndex(0);
    // Comes after the style sheet and the header's style are set, because it measures the names
    // and the header as they will be drawn.
    widenCategoryColumn(fontPx);

    {
        const QSignalBlocker block(langBox);
        langBox->clear();
        langBox->addItem(QObject::tr("automatisch"));
        // Starts at 1 because "automatisch" takes the place of entry 0. The index in the box is
        // thus the index in languageList, and currentIndex can be loaded and stored without
        // conversion.
        for (int i = 1; i < tTranslator::languageList.size(); ++i)
            langBox->addItem(tTranslator::languageList[i].name);
    }
    // The row of the warnings group spans the page and is wider than it;
    // the layout would otherwise squeeze the language box to its arrow.
    langBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    langBox->setSizePolicy(QSizePolicy::Fixed, langBox->sizePolicy().verticalPolicy());
}

PrefsDialog::~PrefsDialog()
{
    camGrid->viewport()->removeEventFilter(this);
    // The view is detached before its model is deleted.
    camGrid->setModel(nullptr);
    delete camModel_;
}

void PrefsDialog::buildStitchPage()
{
    const QString text = tr("Automatisch starke Linsenentzerrung bei sehr kurzen Brennweiten (< 16mm)");
    // The same sentence serves as label, tool tip and status tip, so it can be read in full even
    // where the label is cut.
    autoStrongDistortionLabel->setText(text);
    autoStrongDistortionLabel->setToolTip(text);
    autoStrongDistortionLabel->setStatusTip(text);
}

void PrefsDialog::updateStyle()
{
    headerLabel->setStyleSheet(globalConfig.darkTheme ? QStringLiteral("QLabel { color: #AAAAAA; } ")
                                                      : QStringLiteral("QLabel { color: #555555; } "));
}

void PrefsDialog::showEvent(QShowEvent* event)
{
    // Loads on showing and not in the constructor, so a dialog shown again starts from the stored
    // settings and a fresh camera copy, not from edits left behind.
    FormInit();
    QDialog::showEvent(event);
}

void PrefsDialog::changeEvent(QEvent* event)
{
    // Follows a change of theme while the dialog exists. updateStyle sets its sheet on the header
    // label and not on the dialog, so it does not bring this event back here.
    if (event->type() == QEvent::StyleChange)
        updateStyle();
    QDialog::changeEvent(event);
}

bool PrefsDialog::eventFilter(QObject* object, QEvent* event)
{
    if (object == camGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The press that precedes a double click has already made the row under the mouse current,
        // and that is the row the slot edits. Returning true keeps the event from the grid, which
        // could otherwise begin editing in the cell.
        on_editCamButton_clicked();
        return true;
    }
    return QDialog::eventFilter(object, event);
}

// ---- loading and storing ----

void PrefsDialog::FormInit()
{
    const auto& c = globalConfig;
    loadStitchPage();

    exifRotateBox->setChecked(c.exifAutoRotate);
    keepExifBox->setChecked(c.keepExif);
    exportAsImportDirBox->setChecked(c.useImportAsExportDir);
    saveImportNameBox->setChecked(c.suggestNameFromSrc);
    photosphereBox->setChecked(c.photoSphereXmp);
    projectDialogBox->setChecked(c.showProjectDialog);

    (c.useSystemTemp ? winTempRadio : userTempRadio)->setChecked(true);
    dirEdit->setText(QString::fromStdWString(c.tempDir));
    // Called directly, as clicked is not sent when a radio button is set from code.
    updateTempControls();

    {
        const QSignalBlocker block(langBox);
        langBox->setCurrentIndex(tTranslator::currentIndex);
    }

    polygonNotice->setChecked(c.showPolygonHotspotsNotice);
    imageSizeNotice->setChecked(c.formatsMessage != 0);
    viewpointNotice->setChecked(c.showViewpointNotice);
    fisheyeNotice->setChecked(c.fisheyeModeMessage);
    // Without an update service nothing is ever asked: the box promises
    // nothing and says why, and the stored choice waits for a build with one.
    const bool service = UpdateCheckDialog::serviceConfigured();
    updateNotice->setChecked(service && c.autoUpdateCheck);
    updateNotice->setEnabled(service);
    // A rich-text tool tip wraps at the toolkit's tip width instead of
    // running across the screen in one line.
    updateNotice->setToolTip(service ? QString()
                                     : QStringLiteral("<p>%1</p>")
                                           .arg(tr("Für diese Ausgabe ist kein Update-Dienst eingerichtet: es wird "
                                                   "nicht nach Updates gesucht.")
                                                    .toHtmlEscaped()));

    // Replaces any earlier copy, so camera edits not yet stored are dropped here, also after the
    // defaults were restored.
    makeCameraCopy();
    // Needs the radio buttons and the folder text, which were set above.
    UpdateMemLabel();

    {
        // Both boxes are set before updateCmsControls runs once at the end, so it does not work on
        // a half-loaded pair.
        const QSignalBlocker a(CMSBox);
        const QSignalBlocker b(monitorCMSBox);
        CMSBox->setChecked(kvl::ColorManagement::cmsEnabled);
        monitorCMSBox->setCurrentIndex(kvl::ColorManagement::displayTransformEnabled ? 1 : 0);
    }
    // Without a display profile the form's "keines (sRGB)" stays, in the
    // language chosen: the description set at start-up is the untranslated
    // one, taken before any translator was installed.
    if (kvl::ColorManagement::hMonitorProfile)
        showOutsideText(monitorProfileLabel_2, QString::fromStdWString(kvl::ColorManagement::monitorProfileDescription));
    updateCmsControls();
}

void PrefsDialog::loadStitchPage()
{
    const auto& c = globalConfig;
    const auto& vals = kvl::singlerow::Overlap::vals;
    {
        // With the signals blocked, the value labels are not updated by the sliders;
        // updateSliderLabels does it below.
        const QSignalBlocker b1(minOverlapBar), b2(maxOverlapBar), b3(vertOffsetBar), b4(minTileBar), b5(iterBar);
        minOverlapBar->setValue(c.minOverlap);
        maxOverlapBar->setValue(c.maxOverlap);
        vertOffsetBar->setValue(c.maxVertOffset);
        // vals holds the minimum tile value at 0 and the iteration value at 1, the order in which
        // storeStitchPage passes them to set().
        minTileBar->setValue(vals[0]);
        iterBar->setValue(vals[1]);
    }
    expMatchBox->setChecked(c.exposureAutoMatch != 0);
    expCorrectBox->setChecked(c.exposureAutoCorrect != 0);
    wbMatchBox->setChecked(c.whiteBalanceAutoCorrect != 0);
    blendingBox->setCurrentIndex(c.adaptive == 0 ? 1 : 0);

    {
        const QSignalBlocker b1(mrBlendStaticBox), b2(mrBlendAdaptiveBox), b3(mrBlendAdaptiveMPBox);
        // One number holds three choices: 0 is static, kAlwaysAdaptive or more is adaptive
        // throughout, and what lies between is adaptive with a limit. 100 therefore selects the
        // third button and shows 100. In the first two cases the edit field gets 100 as a starting
        // value for a user who switches to the limit.
        if (c.adaptiveMr == 0) {
            mrBlendStaticBox->setChecked(true);
            blendMPEdit->setValue(100);
        } else if (c.adaptiveMr >= kAlwaysAdaptive) {
            mrBlendAdaptiveBox->setChecked(true);
            blendMPEdit->setValue(100);
        } else {
            mrBlendAdaptiveMPBox->setChecked(true);
            blendMPEdit->setValue(c.adaptiveMr); // below 10 shows the minimum 10
        }
    }
    // The buttons were set with their signals blocked, so the edit field's enabled state is
    // brought up to date here.
    updateBlendEdit();

    // 3 selects index 2, "3 Megapixel"; a value outside 1 to 10, such as the -1 that storing
    // writes, selects the unlimited entry.
    srPreviewSizeBox->setCurrentIndex(c.mpsr >= 1 && c.mpsr <= 10 ? c.mpsr - 1 : kUnlimitedItem);
    detectionBox->setCurrentIndex(c.detection);
    autoOptimizeBox->setChecked(c.autoOptimize);
    autoStrongDistortionBox->setChecked(c.autoStrongDistortion);
    // A stored mode other than 1 is shown as the first entry and is written back as 0 on storing.
    optimizeBoxRegular->setCurrentIndex(c.optimizeModeR == 1 ? 1 : 0);
    optimizeBoxFisheye->setCurrentIndex(c.optimizeModeF == 1 ? 1 : 0);
    useExifBox->setChecked(c.useExifFocalLength);
    updateSliderLabels();
    // Visibility does not touch the check mark: a hidden box is still loaded and stored.
    wbMatchBox->setVisible(stitchTab->currentWidget() == multiRowSheet);
}

void PrefsDialog::storeStitchPage()
{
    auto& c = globalConfig;
    c.minOverlap = minOverlapBar->value();
    c.maxOverlap = maxOverlapBar->value();
    c.maxVertOffset = vertOffsetBar->value();
    c.exposureAutoMatch = expMatchBox->isChecked() ? 1 : 0;
    c.exposureAutoCorrect = expCorrectBox->isChecked() ? 1 : 0;
    c.whiteBalanceAutoCorrect = wbMatchBox->isChecked() ? 1 : 0;
    c.adaptive = blendingBox->currentIndex() == 0 ? 1 : 0;
    // The reverse of the mapping in loadStitchPage. The edit field counts for the limit alone;
    // with the other two buttons its number is not stored.
    if (mrBlendAdaptiveBox->isChecked())
        c.adaptiveMr = kAlwaysAdaptive;
    else if (mrBlendAdaptiveMPBox->isChecked())
        c.adaptiveMr = blendMPEdit->value();
    else
        c.adaptiveMr = 0;
    c.detection = detectionBox->currentIndex();
    c.autoOptimize = autoOptimizeBox->isChecked();
    c.autoStrongDistortion = autoStrongDistortionBox->isChecked();
    c.optimizeModeR = optimizeBoxRegular->currentIndex() == 1 ? 1 : 0;
    c.optimizeModeF = optimizeBoxFisheye->currentIndex() == 1 ? 1 : 0;
    // Index 2 is stored as 3, the unlimited entry as -1.
    c.mpsr = srPreviewSizeBox->currentIndex() == kUnlimitedItem ? -1 : srPreviewSizeBox->currentIndex() + 1;
    c.useExifFocalLength = useExifBox->isChecked();
    kvl::singlerow::Overlap::vals.set(minTileBar->value(), iterBar->value());
}

void PrefsDialog::resetSettings()
{
    // Writes the stores and leaves the controls alone, so FormInit has to follow for the dialog to
    // show the result. The folders in use (tempBaseDir, tempSubDir, tempPath) are not touched;
    // they are dealt with when the dialog is accepted. The camera list has no defaults here.
    auto& c = globalConfig;
    c.useSystemTemp = 1;
    c.tempDir = homeFolder();
    c.showProjectDialog = true;
    c.autoUpdateCheck = true;
    tTranslator::currentIndex = 0;
    c.showPolygonHotspotsNotice = true;
    c.formatsMessage = 1;
    c.showViewpointNotice = true;
    c.fisheyeModeMessage = true;
    c.exifAutoRotate = true;
    c.keepExif = true;
    c.useImportAsExportDir = false;
    c.suggestNameFromSrc = false;
    c.photoSphereXmp = true;
    kvl::ColorManagement::cmsEnabled = true;
    kvl::ColorManagement::displayTransformEnabled = true;

    // The stitch-parameter page.
    c.minOverlap = 10;
    c.maxOverlap = 70;
    c.maxVertOffset = 10;
    kvl::singlerow::Overlap::vals.set(16, 6);
    c.adaptive = 1;
    // In the form these appear as "3 Megapixel" and, for adaptiveMr = 100 below, as adaptive
    // blending with a limit of 100.
    c.mpsr = 3;
    c.exposureAutoCorrect = 1;
    c.exposureAutoMatch = 1;
    c.whiteBalanceAutoCorrect = 0;
    c.useExifFocalLength = true;
    c.detection = 1;
    c.autoOptimize = true;
    c.optimizeModeR = 0;
    c.optimizeModeF = 1;
    c.autoStrongDistortion = true;
    c.adaptiveMr = 100;
}

void PrefsDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    // clicked arrives for any button of the box, OK and Cancel included; storing is done by the
    // accepted slot.
    if (buttonBox->standardButton(button) != QDialogButtonBox::RestoreDefaults)
        return;
    if (QMessageBox::question(this, tr("Einstellungen zurücksetzen?"),
                              tr("Alle Einstellungen auf Werkseinstellungen zurücksetzen?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    resetSettings();
    FormInit();
}

void PrefsDialog::on_buttonBox_accepted()
{
    auto& c = globalConfig;
    // The old values are kept because the new choice is written to globalConfig before prepare()
    // runs, which is given no folder as an argument.
    const int oldUseSystemTemp = c.useSystemTemp;
    c.useSystemTemp = winTempRadio->isChecked() ? 1 : 0;
    const std::wstring oldTempDir = c.tempDir;
    const std::wstring oldBase = c.tempBaseDir, oldSub = c.tempSubDir, oldPath = c.tempPath;
    c.tempDir = dirEdit->text().toStdWString();
    int fell = 0;
    if (!tempFolder) qWarning("the preferences have no temporary-folder set-up; the change is refused");
    // The null test comes first, so prepare() is not called without a set-up. A nonzero fell
    // counts as a failure even if prepare() returns true. Either way just the folder choice is
    // undone; the remaining settings are stored below.
    if (!tempFolder || !tempFolder->prepare(&fell) || fell) {
        QMessageBox::critical(this, QObject::tr("Fehler"),
                              QObject::tr("Wechsel auf den eingestellten temporären Ordner fehlgeschlagen"),
                              QMessageBox::Ok);
        // The choice goes back with the folders, so that it names the
        // folder actually in use.
        c.tempBaseDir = oldBase;
        c.tempSubDir = oldSub;
        c.tempPath = oldPath;
        c.tempDir = oldTempDir;
        c.useSystemTemp = oldUseSystemTemp;
    }

    c.showPolygonHotspotsNotice = polygonNotice->isChecked();
    c.formatsMessage = imageSizeNotice->isChecked() ? 1 : 0;
    c.showViewpointNotice = viewpointNotice->isChecked();
    c.fisheyeModeMessage = fisheyeNotice->isChecked();
    if (updateNotice->isEnabled()) c.autoUpdateCheck = updateNotice->isChecked();

    storeStitchPage();

    c.exifAutoRotate = exifRotateBox->isChecked();
    c.keepExif = keepExifBox->isChecked();
    c.useImportAsExportDir = exportAsImportDirBox->isChecked();
    c.suggestNameFromSrc = saveImportNameBox->isChecked();
    c.showProjectDialog = projectDialogBox->isChecked();
    c.photoSphereXmp = photosphereBox->isChecked();

    // Uses up the camera copy; the camera buttons have no effect after this until FormInit makes a
    // new one.
    applyCameras();

    kvl::ColorManagement::cmsEnabled = CMSBox->isChecked();
    kvl::ColorManagement::displayTransformEnabled = monitorCMSBox->currentIndex() == 1;

    // The index is stored at once, but no texts are exchanged here, hence the message.
    if (langBox->currentIndex() != tTranslator::currentIndex) {
        tTranslator::currentIndex = langBox->currentIndex();
        QMessageBox::information(
            this, QObject::tr("Hinweis"),
            QObject::tr("Die geänderte Sprach-Einstellung wird erst beim nächsten Neustart der Anwendung angewandt."),
            QMessageBox::Ok);
    }
}

// ---- general page ----

void PrefsDialog::updateTempControls()
{
    const bool own = !winTempRadio->isChecked();
    dirEdit->setEnabled(own);
    dirButton->setEnabled(own);
}

void PrefsDialog::UpdateMemLabel()
{
    const std::wstring system = withSlash(QDir::toNativeSeparators(QDir::tempPath()).toStdWString());
    const std::wstring own = withSlash(dirEdit->text().toStdWString());
    const std::wstring folder = winTempRadio->isChecked() ? system : own;
    const QString path = QString::fromStdWString(folder);
    // A missing folder is created to learn whether it can be, so leaving the text field with a new
    // path may already make that folder, before the dialog is accepted.
    const bool usable = QDir(path).exists() || QDir().mkpath(path);
    // What the user can write there: the blocks the system keeps for itself
    // are not counted, as the check before a stitch does not count them.
    const int64_t available = usable ? kvl::freeDiskSpace(folder) : -1;
    if (available >= 0) {
        // Whole megabytes of 1024 * 1024 bytes, rounded down: 5,000,000 bytes show as 4 MB.
        const long long mb = (long long)(available / 1048576);
        memLabel->setText(formatLine(QObject::tr("Ordner: %ls\n%d MB auf zugehörigem Laufwerk verfügbar."), folder, mb,
                                     true));
    } else {
        memLabel->setText(formatLine(
            QObject::tr("Fehler!\nIm Ordner %ls\nkann kein temporäres Verzeichnis erzeugt werden!"), folder, 0, false));
    }
}

void PrefsDialog::on_winTempRadio_clicked()
{
    updateTempControls();
    UpdateMemLabel();
}

void PrefsDialog::on_userTempRadio_clicked()
{
    updateTempControls();
    UpdateMemLabel();
}

void PrefsDialog::on_dirButton_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QObject::tr("Ordner auswählen:"), dirEdit->text(),
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means the selection was cancelled; the old folder stays.
    if (folder.isEmpty())
        return;
    dirEdit->setText(QDir::toNativeSeparators(folder));
    // setText does not send editingFinished, so the label is refreshed here.
    UpdateMemLabel();
}

void PrefsDialog::on_dirEdit_editingFinished() { UpdateMemLabel(); }

// Choosing a language has no effect yet; on_buttonBox_accepted compares the box with the current
// index.
void PrefsDialog::on_langBox_currentIndexChanged(int) {}

void PrefsDialog::showDialogsBox_toggled(bool checked)
{
    const int h = checked ? kExpanded : kCollapsed;
    // Equal minimum and maximum fix the height, so the layout cannot stretch the closed group.
    showDialogsBox->setMinimumHeight(h);
    showDialogsBox->setMaximumHeight(h);
}

// The form sizes the category column for a narrow font; where the names or
// the header need more, the column and the fixed-width dialog grow by the
// same amount, so that no category name is cut.
void PrefsDialog::widenCategoryColumn(int)
{
    // The names are measured as the list draws them, its style sheet
    // applied.
    catList->ensurePolished();
    // The widest name is sought over all rows as well, so the result does not hang on which rows
    // the column hint looks at. Frame, scroll bar and a small margin are then added.
    int names = catList->sizeHintForColumn(0);
    for (int row = 0; row < catList->count(); ++row)
        names = std::max(names, catList->sizeHintForIndex(catList->model()->index(row, 0)).width());
    names += 2 * catList->frameWidth() + catList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    const int header = QFontMetrics(headerLabel->font()).horizontalAdvance(headerLabel->text()) + 4;
    const int need = std::max(names, header);
    // The column keeps that width; the pages beside it take what they need
    // too (a box that would otherwise shrink to its arrow), and the fixed
    // dialog grows by what both need more than the form gave them.
    const int drawn = widget_8->maximumWidth();
    // The column can grow but not shrink. If 180 is needed and the form gave 150, the column
    // becomes 180 and a dialog of 700 grows to 730, or to the layout's minimum if that is wider.
    // If 120 is needed, both keep their width. This presumes that the form limits both maximum
    // widths, since they are the starting point of the sum.
    const int column = std::max(need, drawn);
    widget_8->setFixedWidth(column);
    // Drops the cached sizes, so that totalMinimumSize below counts the new column width.
    layout()->invalidate();
    setFixedWidth(std::max(maximumWidth() + column - drawn, layout()->totalMinimumSize().width()));
}

void PrefsDialog::on_catList_currentRowChanged(int)
{
    const int row = catList->currentRow();
    // Categories and tabs must stand in the same order, as the row is used as the tab index.
    // Without a current row the first page is shown.
    tabWidget->setCurrentIndex(row < 0 ? 0 : row);
}

void PrefsDialog::on_tabWidget_currentChanged(int)
{
    if (tabWidget->currentWidget() == dbSheet)
        camGrid->setFocus(Qt::OtherFocusReason);
}

// ---- colour page ----

void PrefsDialog::updateCmsControls()
{
    const bool on = CMSBox->isChecked();
    monitorCMSBox->setEnabled(on);
    monitorCMSLabel->setEnabled(on);
    // Two steps: the display choice depends on colour management being on, the profile lines on
    // both that and the second entry of the display box.
    const bool profile = on && monitorCMSBox->currentIndex() == 1;
    monitorProfileLabel->setEnabled(profile);
    monitorProfileLabel_2->setEnabled(profile);
}

void PrefsDialog::on_CMSBox_stateChanged(int) { updateCmsControls(); }

void PrefsDialog::on_monitorCMSBox_currentIndexChanged(int) { updateCmsControls(); }

// ---- stitch-parameter page ----

void PrefsDialog::updateBlendEdit() { blendMPEdit->setEnabled(mrBlendAdaptiveMPBox->isChecked()); }

void PrefsDialog::on_mrBlendAdaptiveBox_toggled() { updateBlendEdit(); }
void PrefsDialog::on_mrBlendAdaptiveMPBox_toggled() { updateBlendEdit(); }
void PrefsDialog::on_mrBlendStaticBox_toggled() { updateBlendEdit(); }

void PrefsDialog::updateSliderLabels()
{
    // The slots take no value and read their slider, so they can be called directly to write the
    // labels.
    on_minOverlapBar_valueChanged();
    on_maxOverlapBar_valueChanged();
    on_vertOffsetBar_valueChanged();
    on_minTileBar_valueChanged();
    on_iterBar_valueChanged();
}

void PrefsDialog::on_minOverlapBar_valueChanged()
{
    minOverlapLabel->setText(QString::asprintf("%d%%", minOverlapBar->value()));
}
void PrefsDialog::on_maxOverlapBar_valueChanged()
{
    maxOverlapLabel->setText(QString::asprintf("%d%%", maxOverlapBar->value()));
}
void PrefsDialog::on_vertOffsetBar_valueChanged()
{
    vertOffsetLabel->setText(QString::asprintf("%d%%", vertOffsetBar->value()));
}
void PrefsDialog::on_minTileBar_valueChanged() { minTileLabel->setText(QString::asprintf("%d", minTileBar->value())); }
void PrefsDialog::on_iterBar_valueChanged() { iterLabel->setText(QString::asprintf("%d", iterBar->value())); }

void PrefsDialog::on_autoStrongDistortionLabel_clicked() { autoStrongDistortionBox->toggle(); }

void PrefsDialog::on_stitchTab_currentChanged(int)
{
    wbMatchBox->setVisible(stitchTab->currentWidget() == multiRowSheet);
}

// ---- camera page ----

void PrefsDialog::makeCameraCopy()
{
    // Edits go to this copy and reach the global list in applyCameras. Without a global list the
    // copy is empty.
    auto copy = std::make_unique<kvl::CamDB>();
    if (kvl::Digicams) {
        copy->programDbPath = kvl::Digicams->programDbPath;
        copy->userDbPath = kvl::Digicams->userDbPath;
        copy->cameras = kvl::Digicams->cameras;
    }
    cameras_ = std::move(copy);
    UpdateCamGrid(0);
}

void PrefsDialog::UpdateCamGrid(int row)
{
    camModel_->clear();
    // clear() also removes the columns, so the two are set again; an empty list then still has
    // both for the resizing below.
    camModel_->setColumnCount(2);
    if (cameras_) {
        // Rows are added in list order, so a row number is also the index in cameras_->cameras.
        // Editing and deleting depend on this; sorting the model would break it.
        for (const kvl::_digicam& cam : cameras_->cameras)
            camModel_->appendRow({latin1Item(cam.makeName), latin1Item(cam.modelName)});
    }
    // A row that does not exist gives an invalid index, so after the last camera is deleted no row
    // is current and editing and deleting return early.
    camGrid->setCurrentIndex(camModel_->index(row, 0));
    camGrid->resizeColumnToContents(0);
    camGrid->resizeColumnToContents(1);
}

void PrefsDialog::on_addCamButton_clicked()
{
    if (!cameras_ || !editCamera)
        return;
    kvl::_digicam camera; // texts empty, focal lengths 0, factor 1.0, mode 0
    if (!editCamera(this, camera))
        return;
    int found = -1;
    for (int i = 0; i < int(cameras_->cameras.size()); ++i) {
        const kvl::_digicam& other = cameras_->cameras[size_t(i)];
        // Both identifiers must match exactly. With matches at 2 and 7, entry 7 is the one offered
        // for replacement.
        if (other.exifMake == camera.exifMake && other.exifModel == camera.exifModel)
            found = i; // the last one counts
    }
    if (found >= 0) {
        if (QMessageBox::question(this, QObject::tr("Hinweis"),
                                  QObject::tr("Eine Kamera mit dieser EXIF-Kennung ist bereits eingetragen! Daten ersetzen?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
            return;
        cameras_->cameras[size_t(found)] = camera;
        UpdateCamGrid(found);
    } else {
        // Taken before the camera is appended, the count is the new camera's index: with 12
        // cameras the new one is row 12.
        const int row = camModel_->rowCount();
        cameras_->cameras.push_back(camera);
        UpdateCamGrid(row);
    }
    camGrid->setFocus();
}

void PrefsDialog::on_editCamButton_clicked()
{
    const int row = camGrid->currentIndex().row();
    // Without a current cell row() is -1. The upper bound keeps the index inside the list.
    if (row < 0 || !cameras_ || row >= int(cameras_->cameras.size()) || !editCamera)
        return;
    // The editor works on a copy, so a cancelled edit leaves the list as it was.
    kvl::_digicam camera = cameras_->cameras[size_t(row)];
    if (!editCamera(this, camera))
        return;
    cameras_->cameras[size_t(row)] = camera;
    UpdateCamGrid(row);
    camGrid->setFocus();
}

void PrefsDialog::on_deleteCamButton_clicked()
{
    const int row = camGrid->currentIndex().row();
    if (row < 0 || !cameras_ || row >= int(cameras_->cameras.size()))
        return;
    if (QMessageBox::question(this, QObject::tr("Hinweis"), QObject::tr("Kamera wirklich aus der Liste entfernen?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // Later cameras move up by one, so the grid is rebuilt and starts again at the first row.
    cameras_->cameras.erase(cameras_->cameras.begin() + row);
    UpdateCamGrid(0);
    camGrid->setFocus();
}

void PrefsDialog::applyCameras()
{
    if (!cameras_)
        return;
    if (kvl::Digicams) {
        // The whole list is replaced, so cameras deleted in the dialog disappear from the global
        // list too.
        kvl::Digicams->cameras = cameras_->cameras;
        kvl::Digicams->saveDB(kvl::Digicams->programDbPath);
        // The program folder's file is read-only once installed: the user
        // folder's copy is the one a restart reads, so its failure is said.
        if (!kvl::Digicams->saveDB(kvl::Digicams->userDbPath))
            QMessageBox::critical(this, QObject::tr("Fehler"),
                                  QObject::tr("Die Kameradatenbank konnte nicht gespeichert werden."),
                                  QMessageBox::Ok);
    }
    // The copy is used up whether or not saving worked; the edits are already in the global list
    // by then.
    cameras_.reset();
}
