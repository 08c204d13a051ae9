// Asks where and in which file type an image is saved: a small form with
// the file name (chosen through the platform's save panel), the file type,
// an options button for the type's module, Save and Cancel. It keeps the
// chosen type between runs, gives the name the type's extension and asks
// before an existing file is replaced. Two process-wide instances: SaveDialog
// (its type list filled by the format registry for the image's size) and
// SaveLayerDialog (layered export: the caller fixes the format). GUI thread
// only; Cancel leaves the file name as it was and answers false.
#pragma once

#include "imageio/ImageFormats.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class QAbstractButton;
class QDialog;
class QWidget;
namespace Ui {
class SaveBoxDialog;
}

class ISaveDialog : public QObject, public IFormatFilterList {
    Q_OBJECT

public:
    // Scales a widget tree for the display's resolution; installed by the
    // application shell, which owns the display scaling. Without one the
    // form keeps its designed geometry.
    static void (*scaleForDisplay)(QWidget* widget, bool scaleFonts);

    explicit ISaveDialog(bool layerExport);
    ~ISaveDialog() override;

    bool layerExport;
    int layerFormatId = 0;
    QString folder;
    QString title;
    QStringList filterList;
    QString fileName;
    QString currentPath;
    QString selectedType;
    QWidget* parent;
    bool overwriteConfirmed = false;

    bool Execute();
    std::wstring GetFileName() const;
    // Position of selectedType in filterList counted from 1; 0 when absent.
    int GetFilterIndex() const;
    void SetFilterIndex(int n);
    void SetFilter(const std::wstring& text) override;
    std::wstring GetFilter() const override;
    // The platform's save panel over the given parent.
    bool NativeExecute(QWidget* panelParent);

    // The format id of the type shown: the caller's for layered export,
    // otherwise the registry's id of that list position for the image size
    // the registry was prepared for; -1 without a registry.
    int formatId() const;

    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void onOptions_clicked();
    void onButtonBox_clicked(QAbstractButton* button);
    void onSaveFileButton_clicked();
    void onTypeBox_currentIndexChanged(int index);

private:
    // Brings the file type and the chosen name's extension into agreement.
    void matchTypeToName();

    std::unique_ptr<Ui::SaveBoxDialog> ui_;
    QDialog* form_ = nullptr;
};
