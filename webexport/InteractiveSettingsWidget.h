// The viewer settings panel of the export dialog: fourteen category pages of
// every option of one web export (Settings::aconfig), its initial view
// (Settings::fovconfig) and the record's page size and JPEG quality, plus the
// presets row over the preset store. init fills the widgets, getValues hands
// them back; the panel writes no file except presets. GUI thread only; no
// error path of its own.
#pragma once

#include "ui_interactivesettingswidget.h"

#include <QPalette>
#include <QWidget>

#include <string>

class QDialog;
class QPushButton;

// Registers the library's pictures (forms, icons, previews); idempotent.
void initWebExportResources();

namespace kvl {

struct _PAQTVRRecord;
struct _ViewerSettings;
struct _FovSettings;
struct PresetValues;
struct ViewerProperties;

class InteractiveSettingsWidget : public QWidget {
    Q_OBJECT

public:
    InteractiveSettingsWidget(QDialog* dialog, QWidget* parent, ViewerProperties& properties);
    ~InteractiveSettingsWidget() override;

    void init();
    void getValues(_ViewerSettings* config, _FovSettings* fov, _PAQTVRRecord* record);
    void setScale(int percent);
    int getScale() const;
    void setJpegQuality(int quality);
    int getJpegQuality() const;
    void enableCatListItem(int row, bool enabled);
    void updateButtonsForZoomImage(bool zoom);
    void updateAutoplayForZoomImage(bool zoom);
    void updateOrientationTab();
    void updateMapTab();
    static void UpdateColorButton(QPushButton* button, const QColor& colour);
    void updateScaleLabels(int, int);
    void updateStyle();
    void apiKeyWarning();

    // Presets row.
    void initPresets();
    bool loadSetting(const std::wstring& name);
    bool saveSetting(const std::wstring& name);
    static bool FileExists(const QString& path);

    Ui_interactivesettingswidget form;

public slots:
    void on_tabWidget_currentChanged(int);

    void on_catList_currentRowChanged(int row);
    void on_titleEdit_textChanged(const QString&);
    void on_advancedBox_toggled(bool);
    void on_miCustomItemBox_toggled(bool);
    void on_txtClrButton_clicked();
    void on_shadowClrButton_clicked();
    void on_bgClrButton_clicked();
    void on_logoImageButton_clicked();
    void on_soundFileButton_clicked();
    void on_soundFile_textChanged(const QString&);
    void on_addTBBox_toggled(bool);
    void on_hideToolbarBox_stateChanged(int);
    void on_addGyro_stateChanged(int);
    void on_editLocationButton_clicked();
    void on_editLocationButton_2_clicked();
    void on_orientationBox_currentIndexChanged(int);
    void on_addMapBox_toggled(bool);
    void on_gmApiKeyInfoButton_clicked();
    void on_contextMenuBox_toggled(bool);
    void on_galleryThumbsVisible_stateChanged(int);
    void on_mapVisibleBox_stateChanged(int);
    void on_mapTypeBox_currentIndexChanged(int);
    void on_scaleBox_currentIndexChanged(int);
    void on_pageSizeBox_stateChanged(int);
    void on_pageSizeUnit_currentIndexChanged(int);
    void on_pageWidthEdit_valueChanged(int);
    void on_pageHeightEdit_valueChanged(int);
    void on_previewButton_clicked();

    void on_settingsBox_currentIndexChanged(int);
    void on_saveSettingButton_clicked();
    void on_deleteSettingButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool isZoomImage() const;
    bool isFullSphere() const;
    void location(bool& hasPosition, bool& hasHeading) const;
    void applyCollapsedHeights();
    void pickColour(int& member, QPushButton* button);
    QString pickFile(const QString& caption, const QString& filter);
    void editLocation();
    void showPageSizePair();
    PresetValues presetValues() const;
    void showPresetValues(const PresetValues& values, bool viewApplied);
    std::wstring presetFile(const std::wstring& name) const;

    QDialog* dialog;
    ViewerProperties& properties;
    int textColor = 0xFFFFFF;
    int shadowColor = 0;
    int backgroundColor = 0;
    int pageSize[4] = {1024, 540, 80, 80};
    bool updating = false;
    QPalette noDataPalette;
    QPalette plainPalette;
};

} // namespace kvl
