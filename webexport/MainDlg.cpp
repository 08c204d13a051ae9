#include "webexport/MainDlg.h"

#include "webexport/ExportFiles.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/InteractiveSettingsWidget.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"
#include "widgets/PlainMessageBox.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace kvl {

namespace {

QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Category rows the presentation type moves away from.
constexpr int kRowCommon = 0;
constexpr int kRowFov = 2;
constexpr int kRowGallery = 9;
constexpr int kRowCompass = 10;
constexpr int kRowMap = 11;
constexpr int kRowVr = 13;
// A map key shorter than this is no key.
constexpr int kMinMapKey = 10;
// Lines the outside-files notice may take beside the buttons.
constexpr int kNoticeLines = 3;
// Room beside the longest category name, in pixels.
constexpr int kCategoryPadding = 8;

} // namespace

MainDlg::MainDlg(QWidget* parent, const std::wstring& initialName, ViewerProperties& properties)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      properties(properties)
{
    initWebExportResources();
    ui.setupUi(this);
    settingsWidget = new InteractiveSettingsWidget(this, this, properties);
    ui.settingsFrameLayout->addWidget(settingsWidget);

    QString name = toQ(initialName);
    if (!name.endsWith(QLatin1String(".html"))) name += QLatin1String(".html");
    ui.filenameEdit->setText(name);

    Ui_interactivesettingswidget& panel = settingsWidget->form;
    if (parcd && parcd->imageKind != 0) panel.previewButton->hide();
    bool document = parcd && parcd->isDocument != 0;
    panel.fovPage->setEnabled(!document && properties.viewType == 0);
    if (!document) ui.typeBox->addItem(qtr("Interaktives 3D-Panorama"));
    ui.typeBox->addItem(qtr("Flaches 2D-Zoom-Bild"));
    ui.typeBox->setCurrentIndex(0);

    ui.filenameEdit->installEventFilter(this);
    nameFromFileDialog = false;
    if (parcd && parcd->applyDpiScaleCb) parcd->applyDpiScaleCb(this, false);
    fitCategoryColumn();
    heightWithoutNotice = height();
    connect(panel.logoImage, &QLineEdit::textChanged, this, &MainDlg::updateOutsideFilesNotice);
    connect(panel.soundFile, &QLineEdit::textChanged, this, &MainDlg::updateOutsideFilesNotice);
    // A custom menu action, from the project, a preset or typed here, runs
    // in the published page: the notice names it as it changes.
    connect(panel.contextMenuBox, &QGroupBox::toggled, this, &MainDlg::updateOutsideFilesNotice);
    connect(panel.miCustomItemBox, &QGroupBox::toggled, this, &MainDlg::updateOutsideFilesNotice);
    connect(panel.miCaptionEdit, &QLineEdit::textChanged, this, &MainDlg::updateOutsideFilesNotice);
    connect(panel.miActionEdit, &QPlainTextEdit::textChanged, this, &MainDlg::updateOutsideFilesNotice);
    updateOutsideFilesNotice();
}

void MainDlg::fitCategoryColumn()
{
    // The category names stay whole in whatever font this machine puts in
    // place of the form's: the column widens to the longest name.
    QListWidget* list = settingsWidget->form.catList;
    const int needed = list->sizeHintForColumn(0) + 2 * list->frameWidth() + kCategoryPadding;
    if (list->minimumWidth() >= needed) return;
    QWidget* column = list->parentWidget();
    const int extra = column->maximumWidth() - list->width();
    list->setMinimumWidth(needed);
    if (column->maximumWidth() < needed + std::max(extra, 0)) column->setMaximumWidth(needed + std::max(extra, 0));
}

void MainDlg::updateOutsideFilesNotice()
{
    const Ui_interactivesettingswidget& panel = settingsWidget->form;
    std::vector<CustomAction> actions;
    if (panel.contextMenuBox->isChecked() && panel.miCustomItemBox->isChecked())
        actions.push_back({fromQ(panel.miCaptionEdit->text()), fromQ(panel.miActionEdit->toPlainText())});
    const QString notice = outsideFilesNotice(outsideFiles(fromQ(panel.logoImage->text()),
                                                           fromQ(panel.soundFile->text()),
                                                           parcd ? parcd->hotspots : nullptr),
                                              actions);
    QLabel* label = ui.outsideFilesLabel;
    label->setText(notice);
    label->setToolTip(notice);
    label->setVisible(!notice.isEmpty());
    // The dialog grows by the notice's lines, so that the settings panel
    // keeps its room; many hotspot pictures give at most a few lines, and
    // the tool tip holds the whole list.
    int extra = 0;
    if (!notice.isEmpty()) {
        const QMargins margins = layout()->contentsMargins();
        const int lines = kNoticeLines * label->fontMetrics().lineSpacing();
        const int needed = std::min(label->heightForWidth(width() - margins.left() - margins.right()), lines);
        label->setFixedHeight(needed);
        extra = needed + std::max(layout()->spacing(), 0);
    }
    setMinimumHeight(heightWithoutNotice + extra);
    setMaximumHeight(heightWithoutNotice + extra);
    resize(width(), heightWithoutNotice + extra);
}

MainDlg::~MainDlg()
{
    delete settingsWidget;
}

void MainDlg::on_typeBox_currentIndexChanged(int index)
{
    if (!settingsWidget) return; // items are only added after the panel exists
    bool document = parcd && parcd->isDocument != 0;
    properties.viewType = (index == 1 && !document) ? 1 : 0;
    bool zoom = index == 1 || document;
    Ui_interactivesettingswidget& panel = settingsWidget->form;
    QListWidget* list = panel.catList;
    if (zoom && list->currentRow() == kRowFov) list->setCurrentRow(kRowCommon);
    panel.fovPage->setEnabled(!zoom);
    settingsWidget->enableCatListItem(kRowFov, !zoom);
    if (zoom) {
        if (list->currentRow() == kRowCompass) list->setCurrentRow(kRowGallery);
        panel.compassPage->setEnabled(false);
        settingsWidget->enableCatListItem(kRowCompass, false);
        if (list->currentRow() == kRowVr) list->setCurrentRow(kRowMap);
    } else {
        panel.compassPage->setEnabled(true);
        settingsWidget->enableCatListItem(kRowCompass, true);
    }
    panel.vrPage->setEnabled(!zoom);
    settingsWidget->enableCatListItem(kRowVr, !zoom);
    settingsWidget->updateButtonsForZoomImage(zoom);
    settingsWidget->updateAutoplayForZoomImage(zoom);
    if (index == 1) {
        // Dragging is how a flat image is moved. Set on the panel, so that
        // the values read back on Save keep it.
        panel.mouseModeBox->setCurrentIndex(1);
        panel.touchModeBox->setCurrentIndex(1);
    }
}

bool MainDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.filenameEdit && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        on_saveFileButton_clicked();
    return false;
}

void MainDlg::on_saveFileButton_clicked()
{
    QString chosen = QFileDialog::getSaveFileName(this, qtr("Interaktives Panorama/Zoom-Bild speichern..."),
                                                  ui.filenameEdit->text(),
                                                  qtr("Webseite mit interaktivem Panorama/Zoom-Bild (*.html)"));
    if (chosen.isEmpty()) return;
    ui.filenameEdit->setText(chosen);
    nameFromFileDialog = true;
}

void MainDlg::on_buttonBox_clicked(QAbstractButton* button)
{
    QDialogButtonBox::StandardButton which = ui.buttonBox->standardButton(button);
    Ui_interactivesettingswidget& panel = settingsWidget->form;
    if (which == QDialogButtonBox::Save) {
        QWidget* shown = panel.tabWidget->currentWidget();
        if (shown && shown->objectName() == QLatin1String("mapPage")) settingsWidget->apiKeyWarning();
        QString key = panel.gmApiKeyBox->currentText();
        // Without a data folder there is no settings file to keep the key in.
        if (key.size() >= kMinMapKey && parcd && parcd->appDataFolder)
            iniWriteString(L"Maps", L"GAPIKey", fromQ(key), std::wstring(parcd->appDataFolder) + L"Zentrel.INI");
        settingsWidget->getValues(&Settings::aconfig, &Settings::fovconfig, parcd);
        QString name = ui.filenameEdit->text();
        if (!nameFromFileDialog && InteractiveSettingsWidget::FileExists(name)) {
            QString question = qtr("%ls besteht bereits.\nMöchten Sie sie ersetzen?");
            question.replace(QLatin1String("%ls"), name);
            if (PlainMessageBox::warning(this, qtr("Hinweis"), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) != QMessageBox::Yes)
                return;
        }
        // A page that cannot be written is found out here, while the user
        // can still choose another place: the dialog stays open.
        if (!isWritable(fromQ(name), this)) return;
        fileName = fromQ(name);
        accept();
    } else if (which == QDialogButtonBox::Reset) {
        if (parcd) {
            parcd->jpegQuality = 80;
            parcd->pageWidthPx = 1024;
            parcd->pageHeightPx = 540;
            parcd->pageWidthPct = 80;
            parcd->pageHeightPct = 80;
            parcd->pageInPercent = 0;
            parcd->pageFullWindow = 1;
        }
        Settings::initConfig();
        Settings::initFov();
        settingsWidget->init();
    }
}

void MainDlg::showEvent(QShowEvent* event)
{
    // QDialog centres the dialog over its parent, the main window.
    QDialog::showEvent(event);
}

// The library's export dialog: command 0 runs it modally.
class MainDlgRunner : public ExportDialog {
public:
    bool run(QWidget* parent, const std::wstring& initialName, ViewerProperties& props,
             std::wstring& chosen) override
    {
        MainDlg dialog(parent, initialName, props);
        if (dialog.exec() != QDialog::Accepted) return false;
        chosen = dialog.fileName;
        return true;
    }
};

ExportDialog* mainDialogRunner()
{
    static MainDlgRunner runner;
    return &runner;
}

} // namespace kvl
