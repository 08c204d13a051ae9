// The presets row of the settings panel: the presets box lists the preset
// files, choosing one loads it into the widgets, the save and delete
// buttons write and remove files through the preset store. Presets carry
// what the widgets show; the settings records are filled only when the
// export dialog is saved.
#include "webexport/InteractiveSettingsWidget.h"

#include "webexport/ExportFiles.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "widgets/PlainMessageBox.h"

#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kvl {

namespace {

// Looks the text up in the "QObject" context. If no translation is installed for it, translate
// returns the German source text unchanged, so every literal passed here also has to be fit for
// display.
QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

// The kvl:: qualifier is needed. Without it the name would resolve to this member again and the
// call would recurse without end.
bool InteractiveSettingsWidget::FileExists(const QString& path)
{
    return kvl::FileExists(path);
}

// Gives the path that the save and delete slots test for existence. The store is called with the
// bare name, so the letter added here has to agree with the file the store itself works on, or the
// overwrite question and the delete check would look at the wrong file.
std::wstring InteractiveSettingsWidget::presetFile(const std::wstring& name) const
{
    return PresetStore::fileName(name) + L"q";
}

// Has to run while updating is set, as the constructor does. Adding items to an empty box makes
// the first one current, and without the flag that change would load the first preset over the
// values just taken from the settings.
void InteractiveSettingsWidget::initPresets()
{
    form.settingsBox->addItems(PresetStore::list());
    form.settingsBox->setCurrentIndex(-1);
    // With an empty list the index is -1 already and setCurrentIndex signals nothing, so the
    // button is switched off here directly instead of relying on the slot.
    form.deleteSettingButton->setEnabled(false);
}

// Ignores the index it is given and asks the box, so the decision rests on the current selection.
void InteractiveSettingsWidget::on_settingsBox_currentIndexChanged(int)
{
    int index = form.settingsBox->currentIndex();
    // Set before the guard below, so the button also follows changes made by the code itself, such
    // as selecting a preset that has just been saved.
    form.deleteSettingButton->setEnabled(index >= 0);
    if (updating || index < 0) return;
    loadSetting(fromQ(form.settingsBox->currentText()));
}

// Takes a snapshot of the widgets for saving, and also the starting point for loading, where a key
// lacking in the file keeps the value found here. Ticks are taken as they stand even if the box is
// disabled. getValues differs in that it counts the three gyroscope ticks only while their boxes
// are enabled.
PresetValues InteractiveSettingsWidget::presetValues() const
{
    PresetValues v;
    v.Position = form.positionBox->currentIndex();
    v.TBDesign = form.designBox->currentIndex();
    v.PlayButton = form.playButtonBox->isChecked();
    v.ShowToolbarFullscreen = form.toolbarFullscreenBox->isChecked();
    v.ShowArrowButtons = form.arrowButtonBox->isChecked();
    v.ShowZoomButtons = form.zoomButtonBox->isChecked();
    v.AddGyro = form.addGyro->isChecked();
    v.GyroEnabled = form.gyroEnabled->isChecked();
    v.GyroButton = form.gyroButton->isChecked();
    v.ShowInfoBox = form.showInfoBox->isChecked();
    v.AddAudioButton = form.audioButtonBox->isChecked();
    v.HotspotsButton = form.hotspotsButton->isChecked();
    v.InfoHTML = fromQ(form.infoTextEdit->toPlainText());
    v.InfoGlobal = form.infoGlobalBox->isChecked();
    v.Title = fromQ(form.titleEdit->text());
    v.ShortDescription = fromQ(form.descriptionEdit->text());
    v.ShowHotspots = form.hotspotsBox->isChecked();
    v.ShowWebGLWarning = form.showWebGLWarning->isChecked();
    v.ExtensionJSON = form.extensionBox->currentIndex() == 1;
    v.MouseMode = form.mouseModeBox->currentIndex();
    v.TouchMode = form.touchModeBox->currentIndex();
    v.ZoomMode = form.zoomToBox->currentIndex();
    v.AddToolbar = form.addTBBox->isChecked();
    // The widget asks whether to hide the toolbar and the preset stores whether to show it, so the
    // value is inverted here and inverted back in showPresetValues.
    v.ShowToolbar = !form.hideToolbarBox->isChecked();
    v.AutoPlay = form.autoPlayBox->isChecked();
    v.Restart = form.restartEdit->value();
    v.PanRate = form.autoPanEdit->value();
    v.TiltRate = form.autoTiltEdit->value();
    v.ZoomRate = form.autoZoomEdit->value();
    v.LittlePlanetIntro = form.littlePlanetIntroBox->isChecked();
    v.LogoImage = fromQ(form.logoImage->text());
    v.LogoURL = fromQ(form.logoUrlEdit->text());
    v.Sound = fromQ(form.soundFile->text());
    v.AudioAutoplay = form.audioAutoPlay->isChecked();
    v.AudioLoop = form.audioLoop->isChecked();
    v.AudioGlobal = form.audioGlobalBox->isChecked();
    v.AddContextMenu = form.contextMenuBox->isChecked();
    v.ContextMenuFullscreen = form.miFullScreen->isChecked();
    v.ContextMenuViews = form.miViewItems->isChecked();
    v.ContextMenuGyro = form.miGyroControl->isChecked();
    v.ContextMenuAbout = form.miAbout->isChecked();
    v.ContextMenuCustom = form.miCustomItemBox->isChecked();
    v.ContextMenuCustomCaption = fromQ(form.miCaptionEdit->text());
    v.ContextMenuCustomAction = fromQ(form.miActionEdit->toPlainText());
    v.AddVrMode = form.vrModeBox->isChecked();
    v.VrGamepadEnabled = form.vrGamepadBox->isChecked();
    v.VrDisplayType = form.vrDisplayType->currentIndex();
    v.AddGallery = form.addGalleryBox->isChecked();
    v.GalleryThumbnailVisible = form.galleryThumbsVisible->isChecked();
    v.GalleryButtons = form.galleryNavBox->currentIndex();
    v.GalleryPosition = form.thumbnailPositionBox->currentIndex();
    v.AddOrientation = form.addOrientationBox->isChecked();
    v.OrientationElement = form.orientationBox->currentIndex();
    v.OrientationElementPosition = form.orientationPositionBox->currentIndex();
    v.PositionNorth = form.positionNorthBox->isChecked();
    v.AddMap = form.addMapBox->isChecked();
    v.MapPosition = form.mapPositionBox->currentIndex();
    v.MapType = form.mapTypeBox->currentIndex();
    v.GmAPIKey = fromQ(form.gmApiKeyBox->currentText());
    v.MapZoom = form.gmZoomBox->value();
    v.MapVisible = form.mapVisibleBox->isChecked();
    v.MapHideOnMarker = form.mapHideBox->isChecked();
    v.MapRadar = form.mapRadarBox->isChecked();
    v.MapZoomControls = form.mapZoomControlBox->isChecked();
    v.MapTypeControls = form.mapTypeControlBox->isChecked();
    // The colour buttons only carry a painted swatch, so the colours come from the members and not
    // from a widget.
    v.TextColor = textColor;
    v.ShadowColor = shadowColor;
    v.BackgroundColor = backgroundColor;
    // Stores the percentage and not the box index. With index 4 selected the preset gets 100 - 5 *
    // 4 = 80.
    v.outputScale = getScale();
    v.JpgQuality = getJpegQuality();
    // Slots 0 and 1 hold the size in pixels, slots 2 and 3 the size in percent. Both pairs are
    // stored whichever unit is selected, so neither is lost by saving.
    v.WinX = pageSize[0];
    v.WinY = pageSize[1];
    v.WinXPct = pageSize[2];
    v.WinYPct = pageSize[3];
    v.WinSizeUnit = form.pageSizeUnit->currentIndex();
    v.WinAdjust = form.pageSizeBox->isChecked();
    v.HFovMin = form.hfovMin->value();
    v.HFovMax = form.hfovMax->value();
    v.Pan = form.pan->value();
    v.Tilt = form.tilt->value();
    v.HFov = form.hfov->value();
    return v;
}

// Writes a full set of values into the widgets and is the counterpart of presetValues. A field
// added to one has to be added to the other, or it is lost on saving or loading. The caller sets
// updating first, because nearly every line here can fire a change signal.
void InteractiveSettingsWidget::showPresetValues(const PresetValues& v, bool viewApplied)
{
    form.designBox->setCurrentIndex(v.TBDesign);
    form.positionBox->setCurrentIndex(v.Position);
    form.playButtonBox->setChecked(v.PlayButton);
    form.toolbarFullscreenBox->setChecked(v.ShowToolbarFullscreen);
    form.arrowButtonBox->setChecked(v.ShowArrowButtons);
    form.zoomButtonBox->setChecked(v.ShowZoomButtons);
    form.addGyro->setChecked(v.AddGyro);
    form.gyroEnabled->setChecked(v.GyroEnabled);
    form.gyroButton->setChecked(v.GyroButton);
    form.showInfoBox->setChecked(v.ShowInfoBox);
    form.audioButtonBox->setChecked(v.AddAudioButton);
    form.hotspotsButton->setChecked(v.HotspotsButton);
    form.infoTextEdit->setPlainText(toQ(v.InfoHTML));
    form.infoGlobalBox->setChecked(v.InfoGlobal);
    form.titleEdit->setText(toQ(v.Title));
    form.descriptionEdit->setText(toQ(v.ShortDescription));
    form.hotspotsBox->setChecked(v.ShowHotspots);
    form.showWebGLWarning->setChecked(v.ShowWebGLWarning);
    form.extensionBox->setCurrentIndex(v.ExtensionJSON ? 1 : 0);
    form.mouseModeBox->setCurrentIndex(v.MouseMode);
    form.touchModeBox->setCurrentIndex(v.TouchMode);
    form.zoomToBox->setCurrentIndex(v.ZoomMode);
    form.addTBBox->setChecked(v.AddToolbar);
    form.hideToolbarBox->setChecked(!v.ShowToolbar);
    form.autoPlayBox->setChecked(v.AutoPlay);
    form.restartEdit->setValue(v.Restart);
    form.autoPanEdit->setValue(v.PanRate);
    form.autoTiltEdit->setValue(v.TiltRate);
    form.autoZoomEdit->setValue(v.ZoomRate);
    form.littlePlanetIntroBox->setChecked(v.LittlePlanetIntro);
    form.logoImage->setText(toQ(v.LogoImage));
    form.logoUrlEdit->setText(toQ(v.LogoURL));
    form.soundFile->setText(toQ(v.Sound));
    form.audioAutoPlay->setChecked(v.AudioAutoplay);
    form.audioLoop->setChecked(v.AudioLoop);
    form.audioGlobalBox->setChecked(v.AudioGlobal);
    form.contextMenuBox->setChecked(v.AddContextMenu);
    form.miFullScreen->setChecked(v.ContextMenuFullscreen);
    form.miViewItems->setChecked(v.ContextMenuViews);
    form.miGyroControl->setChecked(v.ContextMenuGyro);
    form.miAbout->setChecked(v.ContextMenuAbout);
    form.miCustomItemBox->setChecked(v.ContextMenuCustom);
    form.miCaptionEdit->setText(toQ(v.ContextMenuCustomCaption));
    form.miActionEdit->setPlainText(toQ(v.ContextMenuCustomAction));
    form.vrModeBox->setChecked(v.AddVrMode);
    form.vrGamepadBox->setChecked(v.VrGamepadEnabled);
    form.vrDisplayType->setCurrentIndex(v.VrDisplayType);
    form.addGalleryBox->setChecked(v.AddGallery);
    form.galleryThumbsVisible->setChecked(v.GalleryThumbnailVisible);
    form.galleryNavBox->setCurrentIndex(v.GalleryButtons);
    form.thumbnailPositionBox->setCurrentIndex(v.GalleryPosition);
    form.addOrientationBox->setChecked(v.AddOrientation);
    // Runs after the tick is set, because it takes the tick away again when the panorama has no
    // heading. A preset with AddOrientation set therefore ends up unticked for such a panorama.
    updateOrientationTab();
    form.orientationBox->setCurrentIndex(v.OrientationElement);
    form.orientationPositionBox->setCurrentIndex(v.OrientationElementPosition);
    form.positionNorthBox->setChecked(v.PositionNorth);
    form.addMapBox->setChecked(v.AddMap);
    // Does the same for the map tick when the panorama has no position.
    updateMapTab();
    form.mapPositionBox->setCurrentIndex(v.MapPosition);
    form.mapTypeBox->setCurrentIndex(v.MapType);
    form.gmApiKeyBox->setCurrentText(toQ(v.GmAPIKey));
    form.gmZoomBox->setValue(v.MapZoom);
    form.mapVisibleBox->setChecked(v.MapVisible);
    form.mapHideBox->setChecked(v.MapHideOnMarker);
    form.mapRadarBox->setChecked(v.MapRadar);
    form.mapZoomControlBox->setChecked(v.MapZoomControls);
    form.mapTypeControlBox->setChecked(v.MapTypeControls);
    textColor = v.TextColor;
    shadowColor = v.ShadowColor;
    backgroundColor = v.BackgroundColor;
    // UpdateColorButton only paints and stores nothing, so the members have to be set as well.
    // QColor::fromRgb ignores the alpha byte, which makes the swatch opaque whatever the preset
    // holds there.
    UpdateColorButton(form.txtClrButton, QColor::fromRgb(QRgb(textColor)));
    UpdateColorButton(form.shadowClrButton, QColor::fromRgb(QRgb(shadowColor)));
    UpdateColorButton(form.bgClrButton, QColor::fromRgb(QRgb(backgroundColor)));
    setScale(v.outputScale);
    // The quality is reduced to one of three levels. A preset holding 85 selects the middle one
    // and reads back as 80.
    setJpegQuality(v.JpgQuality);
    pageSize[0] = v.WinX;
    pageSize[1] = v.WinY;
    pageSize[2] = v.WinXPct;
    pageSize[3] = v.WinYPct;
    form.pageSizeUnit->setCurrentIndex(v.WinSizeUnit);
    // Takes no arguments, so the four sizes and the unit have to be in place before this call.
    showPageSizePair();
    form.pageSizeBox->setChecked(v.WinAdjust);
    // Without view values from the preset the five fields keep the field of view and direction
    // they show for the current panorama.
    if (viewApplied) {
        form.hfovMin->setValue(v.HFovMin);
        form.hfovMax->setValue(v.HFovMax);
        form.pan->setValue(v.Pan);
        form.tilt->setValue(v.Tilt);
        form.hfov->setValue(v.HFov);
    }
}

// Loads over the present widget values, so a partial preset changes only what it names. If the
// store fails, the result is false and the values are not written to the widgets.
bool InteractiveSettingsWidget::loadSetting(const std::wstring& name)
{
    // The old state is kept and put back at the end instead of simply clearing the flag, so a call
    // made inside another guarded section does not end that section's protection early.
    bool was = updating;
    updating = true;
    PresetValues values = presetValues();
    const PresetValues before = values;
    bool viewApplied = false;
    bool loaded = PresetStore::load(name, values, &viewApplied);
    if (loaded) {
        // A preset is the user's own file, chosen here: the logo and sound it
        // names are copied as they are (a key it lacks keeps the field's).
        if (values.LogoImage != before.LogoImage) rememberChosenFile(values.LogoImage);
        // A path equal to the one already in the field is skipped, whether the preset repeats it
        // or lacks the key.
        if (values.Sound != before.Sound) rememberChosenFile(values.Sound);
        showPresetValues(values, viewApplied);
    }
    // Recomputes which controls of the visible page are enabled from the values just shown. The
    // other pages get the same treatment when they are opened.
    on_tabWidget_currentChanged(form.tabWidget->currentIndex());
    updating = was;
    return loaded;
}

bool InteractiveSettingsWidget::saveSetting(const std::wstring& name)
{
    return PresetStore::save(name, presetValues());
}

// Asks for a name, cleans it, confirms an overwrite, writes the file and only then touches the
// list, so a failed save leaves no entry behind.
void InteractiveSettingsWidget::on_saveSettingButton_clicked()
{
    if (!parcd || !parcd->appDataFolder || !parcd->appDataFolder[0]) return;
    // The selected preset's name is proposed, so confirming the input unchanged leads to
    // overwriting that preset.
    QString proposal = form.settingsBox->currentIndex() >= 0 ? form.settingsBox->currentText() : QString();
    bool ok = false;
    QString typed = QInputDialog::getText(dialog, qtr("Einstellungen speichern"),
                                          qtr("Bezeichnung:") + QString(7, QLatin1Char('\t')), QLineEdit::Normal,
                                          proposal, &ok, Qt::WindowTitleHint);
    if (!ok || typed.isEmpty()) return;
    // The cleaned name is used from here on for the file test, the question, the file and the list
    // entry, so all four agree even when the typed text differs.
    std::wstring name = PresetStore::sanitizeName(fromQ(typed));
    // Has to be determined before saving, since afterwards the file exists in either case and a
    // new preset could not be told from an overwritten one.
    bool existed = FileExists(toQ(presetFile(name)));
    if (existed) {
        QString question = qtr("Die Einstellung '%ls' überschreiben?");
        // The placeholder is replaced as plain text, so a translation has to keep %ls exactly as
        // written for the name to appear.
        question.replace(QLatin1String("%ls"), toQ(name));
        if (PlainMessageBox::question(this, qtr("Hinweis"), question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes) != QMessageBox::Yes)
            return;
    }
    if (!saveSetting(name)) {
        QMessageBox::critical(this, qtr("Fehler"),
                              qtr("Einstellung konnte nicht gespeichert werden!\nDie Bezeichnung enthielt "
                                 "möglicherweise ein ungültiges Zeichen."),
                              QMessageBox::Ok);
        return;
    }
    // An overwritten preset is taken to be in the list already; adding it again would show it
    // twice.
    if (existed) return;
    bool was = updating;
    // Selecting the new entry would otherwise load the preset that was just written from these
    // same widgets.
    updating = true;
    form.settingsBox->addItem(toQ(name));
    form.settingsBox->setCurrentIndex(form.settingsBox->count() - 1);
    updating = was;
}

// Removes the file first and the list entry second. Nothing happens without a selection or when
// the preset's file is no longer there; in that case the entry stays in the list.
void InteractiveSettingsWidget::on_deleteSettingButton_clicked()
{
    int index = form.settingsBox->currentIndex();
    if (index < 0 || !parcd || !parcd->appDataFolder) return;
    std::wstring name = fromQ(form.settingsBox->currentText());
    if (!FileExists(toQ(presetFile(name)))) return;
    if (QMessageBox::question(this, qtr("Hinweis"), qtr("Diese Einstellung wirklich löschen?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    PresetStore::remove(name);
    // Removing the item moves the selection on; that must load nothing.
    bool was = updating;
    updating = true;
    form.settingsBox->removeItem(index);
    updating = was;
    // Needs no guard, because the slot returns on a negative index before it loads anything.
    form.settingsBox->setCurrentIndex(-1);
    form.deleteSettingButton->setEnabled(false);
}

} // namespace kvl
