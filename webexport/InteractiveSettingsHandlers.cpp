// The settings panel's reactions to the user: category list, collapsible
// boxes, colour and file pickers, dependent check boxes, page size, the
// location dialog and the initial-view preview of the application.
#include "webexport/InteractiveSettingsWidget.h"

#include "widgets/TFileDialog.h"
#include "webexport/ExportFiles.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerProperties.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace kvl {

namespace {

// Looks texts up in the "QObject" translation context, not in one named after the widget class.
// The German source text is shown when no translation is found.
QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// These four are positions in the form's lists: the category list, the orientation designs (two
// entries) and the map types. Reordering those lists means changing the numbers here.
constexpr int kMapRow = 11;
constexpr int kToolbarCompass = 10;
constexpr int kToolbarRadar = 11;
constexpr int kOpenStreetMap = 3;
// Heights of the collapsible boxes, before the display's scale.
constexpr int kClosedHeight = 24;
constexpr int kAdvancedOpenHeight = 104;
constexpr int kCustomItemOpenHeight = 116;
// The preview of a page that fills the browser window or is sized in percent.
constexpr int kPreviewWidth = 1600;
constexpr int kPreviewHeight = 900;

// Without a record or a scale callback the heights stay unscaled.
double dpiScale()
{
    return parcd && parcd->getDpiScaleCb ? parcd->getDpiScaleCb() : 1.0;
}

// Equal minimum and maximum pin the box to one height. At a scale of 1.5 a closed box gets 36 and
// the open advanced box 156; fractions are cut off.
void fixHeight(QGroupBox* box, int open)
{
    int h = int(dpiScale() * (box->isChecked() ? open : kClosedHeight));
    box->setMinimumHeight(h);
    box->setMaximumHeight(h);
    box->adjustSize();
}

} // namespace

// Keeps the category list and the tab pages on the same index. A lost selection (-1) falls back to
// the first row.
void InteractiveSettingsWidget::on_catList_currentRowChanged(int row)
{
    int current = form.catList->currentRow();
    if (current == -1) {
        form.catList->setCurrentRow(0);
        current = 0;
    }
    QWidget* shown = form.tabWidget->currentWidget();
    // Has to run before the page changes, since it asks whether the map page is still the one on
    // display, that is, whether the user is leaving it.
    if (row != kMapRow && shown && shown->objectName() == QLatin1String("mapPage")) apiKeyWarning();
    // Setting the index a tab widget already has emits no signal, so in that case the page's
    // handler is called directly.
    if (form.tabWidget->currentIndex() == current)
        on_tabWidget_currentChanged(current);
    else
        form.tabWidget->setCurrentIndex(current);
}

void InteractiveSettingsWidget::on_titleEdit_textChanged(const QString&)
{
    // Only an edit by the user clears the selection in settingsBox; texts set while the panel
    // fills itself must leave it alone.
    if (updating) return;
    if (form.settingsBox->currentIndex() >= 0) form.settingsBox->setCurrentIndex(-1);
}

void InteractiveSettingsWidget::on_advancedBox_toggled(bool)
{
    fixHeight(form.advancedBox, kAdvancedOpenHeight);
}

void InteractiveSettingsWidget::on_miCustomItemBox_toggled(bool)
{
    fixHeight(form.miCustomItemBox, kCustomItemOpenHeight);
}

// The toggled signals come only when a box changes, so the heights for the states the boxes
// already have are set here, each time the panel is shown.
void InteractiveSettingsWidget::showEvent(QShowEvent* event)
{
    applyCollapsedHeights();
    QWidget::showEvent(event);
}

void InteractiveSettingsWidget::applyCollapsedHeights()
{
    fixHeight(form.advancedBox, kAdvancedOpenHeight);
    fixHeight(form.miCustomItemBox, kCustomItemOpenHeight);
}

// Edits the colour in place through the reference, as one number with red in the highest byte:
// 255, 128, 0 is stored as 16744448. A cancelled dialog returns an invalid colour, and both the
// member and the button stay as they were.
void InteractiveSettingsWidget::pickColour(int& member, QPushButton* button)
{
    QColor chosen = QColorDialog::getColor(QColor::fromRgb(QRgb(member)), this, qtr("Farbauswahl"),
                                           QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid()) return;
    member = chosen.red() * 65536 + chosen.green() * 256 + chosen.blue();
    UpdateColorButton(button, chosen);
}

void InteractiveSettingsWidget::on_txtClrButton_clicked()
{
    pickColour(textColor, form.txtClrButton);
}

void InteractiveSettingsWidget::on_shadowClrButton_clicked()
{
    pickColour(shadowColor, form.shadowClrButton);
}

void InteractiveSettingsWidget::on_bgClrButton_clicked()
{
    pickColour(backgroundColor, form.bgClrButton);
}

// Starts the dialog in the folder of the record's initial path, or with an empty start folder when
// there is none. Callers take an empty result as no choice and keep their present file.
QString InteractiveSettingsWidget::pickFile(const QString& caption, const QString& filter)
{
    QString start;
    if (parcd && parcd->initialPath) {
        // The length is counted up to kRecordPathChars, because a path that fills its buffer would
        // have no terminator to stop at.
        size_t n = 0;
        while (n < kRecordPathChars && parcd->initialPath[n]) ++n;
        start = QFileInfo(toQ(std::wstring(parcd->initialPath, n))).path();
    }
    QString selected;
    return TFileDialog::getOpenFileName(this, caption, start, filter, &selected);
}

void InteractiveSettingsWidget::on_logoImageButton_clicked()
{
    QString file = pickFile(qtr("Bilddatei einfügen"), qtr("Bilddateien (*.jpg *.gif *.png *.webp);;Alle Dateien (*)"));
    if (file.isEmpty()) return;
    rememberChosenFile(fromQ(file)); // the user's own choice is copied whatever it holds
    form.logoImage->setText(file);
}

void InteractiveSettingsWidget::on_soundFileButton_clicked()
{
    QString file = pickFile(qtr("Audiodatei einfügen"), qtr("Audiodateien (*.mp3);;Alle Dateien (*)"));
    if (file.isEmpty()) return;
    rememberChosenFile(fromQ(file));
    form.soundFile->setText(file);
}

void InteractiveSettingsWidget::on_soundFile_textChanged(const QString&)
{
    // During a programmatic fill the two audio boxes are left to the code that does the filling.
    if (updating) return;
    bool sound = !form.soundFile->text().isEmpty();
    form.audioAutoPlay->setEnabled(sound);
    form.audioLoop->setEnabled(sound);
}

// The page itself does not change here, so the tab widget would emit nothing; the handler is run
// again for the current page.
void InteractiveSettingsWidget::on_addTBBox_toggled(bool)
{
    on_tabWidget_currentChanged(form.tabWidget->currentIndex());
}

// With the toolbar hidden, neither the thumbnails nor the map may start visible. Showing it again
// does not bring back the earlier check marks.
void InteractiveSettingsWidget::on_hideToolbarBox_stateChanged(int)
{
    if (!form.hideToolbarBox->isChecked()) return;
    form.galleryThumbsVisible->setChecked(false);
    form.mapVisibleBox->setChecked(false);
}

// Only availability follows addGyro; the check mark in gyroEnabled is kept while it is disabled.
void InteractiveSettingsWidget::on_addGyro_stateChanged(int)
{
    form.gyroEnabled->setEnabled(form.addGyro->isChecked());
}

// Shared by both location buttons. The orientation and map tabs are refreshed after the callback
// returns, so they are filled again whether or not the user changed something.
void InteractiveSettingsWidget::editLocation()
{
    if (parcd && parcd->editLocationDataCb) parcd->editLocationDataCb(parcd->panoramaBase, this);
    updateOrientationTab();
    updateMapTab();
}

void InteractiveSettingsWidget::on_editLocationButton_clicked()
{
    editLocation();
}

void InteractiveSettingsWidget::on_editLocationButton_2_clicked()
{
    editLocation();
}

void InteractiveSettingsWidget::on_orientationBox_currentIndexChanged(int)
{
    int design = form.orientationBox->currentIndex();
    // The two toolbar designs take no position of their own, so the position box and its label are
    // hidden for them.
    bool positioned = design != kToolbarCompass && design != kToolbarRadar;
    form.orientationPositionBox->setVisible(positioned);
    form.orientationPositionLabel->setVisible(positioned);
}

void InteractiveSettingsWidget::on_addMapBox_toggled(bool)
{
    if (!form.addMapBox->isChecked()) return;
    form.gmApiKeyBox->setFocus();
    // Follows the rule of on_hideToolbarBox_stateChanged(): a map cannot be set visible while the
    // toolbar is hidden.
    form.mapVisibleBox->setEnabled(!form.hideToolbarBox->isChecked());
}

void InteractiveSettingsWidget::on_gmApiKeyInfoButton_clicked()
{
    const QString site = QStringLiteral("https://developers.google.com/maps/documentation/javascript/get-api-key");
    QMessageBox box(QMessageBox::Information, qtr("Google Maps API Key"),
                    qtr("<p>Um Google Maps im Viewer zu zeigen, ist eine Authentifizierung bei Google nötig. Dazu "
                       "benötigen Sie einen API-Schlüssel, den Sie kostenfrei bei Google erhalten können.</p><p>"
                       "Informationen und Schlüssel können Sie hier erhalten:<br>") +
                        QStringLiteral("<a href='%1'>%1</a></p>").arg(site),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void InteractiveSettingsWidget::on_contextMenuBox_toggled(bool)
{
    bool on = form.contextMenuBox->isChecked();
    // The casts give the braced list a single element type, which the loop needs for widgets of
    // different classes.
    for (QWidget* w : {static_cast<QWidget*>(form.contextMenuEntriesBox), static_cast<QWidget*>(form.miCustomItemBox),
                       static_cast<QWidget*>(form.miActionEdit), static_cast<QWidget*>(form.miCaptionEdit)})
        w->setEnabled(on);
}

// Forms a pair with on_mapVisibleBox_stateChanged(): at most one of the two stays checked. The
// calls do not go round in circles, because the box being cleared finds itself unchecked and does
// nothing.
void InteractiveSettingsWidget::on_galleryThumbsVisible_stateChanged(int)
{
    if (form.galleryThumbsVisible->isChecked()) form.mapVisibleBox->setChecked(false);
}

void InteractiveSettingsWidget::on_mapVisibleBox_stateChanged(int)
{
    if (form.mapVisibleBox->isChecked()) form.galleryThumbsVisible->setChecked(false);
}

void InteractiveSettingsWidget::on_mapTypeBox_currentIndexChanged(int)
{
    form.mapTypeControlBox->setVisible(form.mapTypeBox->currentIndex() != kOpenStreetMap);
}

void InteractiveSettingsWidget::on_scaleBox_currentIndexChanged(int)
{
    updateScaleLabels(0, 0);
}

void InteractiveSettingsWidget::on_pageSizeBox_stateChanged(int)
{
    // A checked pageSizeBox means the page fills the browser window, so its own width, height and
    // unit are disabled but keep their values.
    bool own = !form.pageSizeBox->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(form.pageWidthEdit), static_cast<QWidget*>(form.pageHeightEdit),
                       static_cast<QWidget*>(form.widthLabel), static_cast<QWidget*>(form.heightLabel),
                       static_cast<QWidget*>(form.pageSizeUnit)})
        w->setEnabled(own);
}

// pageSize holds two pairs: width and height at 0 and 1 for the first unit, and at 2 and 3 for
// percent. Each unit thus keeps its own numbers while the other is shown.
void InteractiveSettingsWidget::showPageSizePair()
{
    bool percent = form.pageSizeUnit->currentIndex() != 0;
    form.pageWidthEdit->setValue(pageSize[percent ? 2 : 0]);
    form.pageHeightEdit->setValue(pageSize[percent ? 3 : 1]);
}

// The new limits must be set before the values, or the old range would clamp them. The limits
// themselves also clamp: going from 1024 to percent forces the box to 100, and without the
// updating flag its handler would store that 100 over the saved percent width. The flag's former
// value is restored, so a surrounding update stays in force.
void InteractiveSettingsWidget::on_pageSizeUnit_currentIndexChanged(int)
{
    bool was = updating;
    updating = true;
    bool percent = form.pageSizeUnit->currentIndex() != 0;
    for (QSpinBox* box : {form.pageWidthEdit, form.pageHeightEdit}) {
        box->setMinimum(percent ? 10 : 50);
        box->setMaximum(percent ? 100 : 4096);
    }
    showPageSizePair();
    updating = was;
}

void InteractiveSettingsWidget::on_pageWidthEdit_valueChanged(int)
{
    if (updating) return;
    // Writes only into the pair of the unit on display, at the same index showPageSizePair() reads
    // from.
    pageSize[form.pageSizeUnit->currentIndex() != 0 ? 2 : 0] = form.pageWidthEdit->value();
}

void InteractiveSettingsWidget::on_pageHeightEdit_valueChanged(int)
{
    if (updating) return;
    pageSize[form.pageSizeUnit->currentIndex() != 0 ? 3 : 1] = form.pageHeightEdit->value();
}

// Lets the application show the initial view and adjust it. Pan, tilt and field of view go in by
// address and come back changed; the two field-of-view limits are passed by value.
void InteractiveSettingsWidget::on_previewButton_clicked()
{
    if (!parcd || !parcd->fovPreviewCb) return;
    double hfovMin = form.hfovMin->value(), hfovMax = form.hfovMax->value();
    double pan = form.pan->value(), tilt = form.tilt->value(), hfov = form.hfov->value();
    // Only a size in the first unit gives real dimensions. A page that fills the window or is
    // measured in percent is previewed at 1600 by 900.
    bool window = form.pageSizeBox->isChecked() || form.pageSizeUnit->currentIndex() != 0;
    int w = window ? kPreviewWidth : pageSize[0];
    int h = window ? kPreviewHeight : pageSize[1];
    // A result of 0 leaves the form as it was, even if the callback had already changed the local
    // values.
    if (parcd->fovPreviewCb(parcd, &pan, &tilt, &hfov, w, h, hfovMin, hfovMax, parcd->colorManagement) == 0) return;
    form.pan->setValue(pan);
    form.tilt->setValue(tilt);
    form.hfov->setValue(hfov);
}

} // namespace kvl
