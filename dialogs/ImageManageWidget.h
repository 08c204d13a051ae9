// ImageManageWidget: the image list dock "Einzelbilder verwalten" of one
// project window. It lists the project's photos as a tree of lens groups and
// images with one column per property category, thumbnails in three sizes,
// clickable property values (links to the alignment and exposure steps and
// the focal presets) and a selection kept equal to the document's selected
// images and selected image in both directions. The project window holds at
// most one; the main window's image-list action creates and removes it.
// Reaches the main window through its ImageListHost and its project window's
// DocumentHost. GUI thread only; nothing here fails (missing data shows
// "-").
#pragma once

#include "dialogs/ImageListHost.h"
#include "dialogs/IMTreeModel.h"

#include <QDockWidget>
#include <QSize>
#include <QLocale>
#include <QTimer>
#include <QVector>

#include <string>
#include <vector>

#include "ui_ImageManageWidget.h"

class MDIChildWin;
class QMainWindow;
class QMenu;

namespace kvl {
class PanoImage;
class PanoramaBase;
class PanoramaProject;
}

// What the image information gathers besides its texts.
struct ImgItemInfo {
    kvl::PanoImage* workImage = nullptr;
    int imageIndex = 0;
    bool connected = false;
    bool viewpointSelected = false;
    bool alignmentSelected = false;
    bool exposureSelected = false;
    bool viewpointUnset = false;
};

// Slots of the two information lists.
constexpr int kImageInfoSlots = 34;
constexpr int kGroupInfoSlots = 16;

// Column categories of "Zeige:": properties (columns 1, 2), alignment
// (column 3), exposure (column 5).
constexpr int kCategoryProperties = 1;
constexpr int kCategoryAlignment = 2;
constexpr int kCategoryExposure = 4;

class ImageManageWidget : public QDockWidget, public Ui::imageManageWidget {
    Q_OBJECT
public:
    // The smallest the user may make the dock and its content, once it has
    // opened at its remembered size (the form's own minimum is larger).
    static constexpr QSize kMinimumSize{156, 171};

    // Builds the dock for window's project (hidden until attached).
    ImageManageWidget(MDIChildWin* window, ImageListHost* host);
    ~ImageManageWidget() override;

    // Builds the dock, adds it to the window in the remembered area and
    // size, shows or hides it by the window's edit mode and keeps it as the
    // window's image list; once the layout has granted that size, the
    // window's resetMinDockSize lowers the minimum.
    static ImageManageWidget* open(MDIChildWin* window, ImageListHost* host);
    // Removes the window's dock (remembering its size) and destroys it.
    static void remove(MDIChildWin* window);

    // Shown with extended selection in the scroll and image-selection modes,
    // hidden in every editing mode; then refreshed.
    void showForEditMode(int mode);
    void updatePanoramaStatus(bool allTexts, bool groupTexts);
    // Widens a dock at the window's side until the columns shown fit, up to
    // half the project window; never narrows it.
    void fitColumns();
    void storeSize();
    void updateImageItem(int group, int position);
    void updateItems(bool selectedOnly);
    void rearrangeItems();
    using QWidget::setFocus;
    void setFocus(int image);
    void selectImages(const std::vector<int>& images);
    IMTreeItem* createGroupItem(int group);
    IMTreeItem* createImageItem(int image);
    void lensParametersTriggered();

    void updateImageItemText(int image, IMTreeItem* item);
    void updateGroupItemText(int group, IMTreeItem* item);
    static void getImageInformation(kvl::PanoramaBase* pano, int image, unsigned int unused,
                                    std::vector<std::string>& info, ImgItemInfo& record);
    static int getGroupInformation(kvl::PanoramaBase* pano, int group, std::vector<std::string>& info);

    // Icon edge of a thumbnail size (0 small, 1 medium, 2 large).
    static int thumbEdge(int size);
    // Categories of a "Zeige:" index, and the index of categories (-1 none).
    static int categoriesOfIndex(int index);
    static int indexOfCategories(int categories);
    // The image index of the j-th image of lens group g; -1 when none.
    int imageOfGroup(int group, int position) const;
    // The image index of a row (its image's place in the project); -1.
    int imageIndexOf(const IMTreeItem* item) const;

    kvl::PanoramaBase* project = nullptr;
    MDIChildWin* window = nullptr;
    ImageListHost* host = nullptr;
    int previewCategories = kCategoryProperties;
    int alignedCategories = kCategoryProperties | kCategoryAlignment | kCategoryExposure;
    bool aligned = false;
    QLocale numberLocale;
    int thumbSize = 0;
    QMainWindow* innerMain = nullptr;
    QMenu* contextMenu = nullptr;
    QMenu* thumbMenu = nullptr;
    QMenu* prefsMenu = nullptr;
    QMenu* optimizeMenu = nullptr;
    QAction* thumbActions[3] = {};
    QAction* prefsActions[3] = {}; // viewpoint, selective alignment, selective exposure
    int dockArea = Qt::RightDockWidgetArea;
    bool built = false;
    bool updating = false;

public slots:
    void on_imageTree_customContextMenuRequested(const QPoint& pos);
    void mDockLocationChanged(Qt::DockWidgetArea area);
    void on_imageTree_itemSelectionChanged();
    void on_imageTree_currentItemChanged(IMTreeItem* current, IMTreeItem* previous);
    void on_imageTree_collapsed(const QModelIndex& index);
    void on_imageTree_expanded(const QModelIndex& index);
    void on_columnsBox_currentIndexChanged(int index);
    void on_optimizeButton_clicked();
    void optimizeActionClicked();
    void optimizeMenu_aboutToShow();
    void tm_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void thumbSizeActionClicked();
    void thumbMenu_aboutToShow();
    void prefsMenuActionClicked();
    void prefsMenu_aboutToShow();
    void onItemLinkActivated(const QModelIndex& index, const QString& anchor);
    void onCheckStateChanged(IMTreeItem* item, int column);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTimer fitTimer;
    kvl::PanoramaProject* record() const;
    int stage() const;
    bool multiRow() const;
    // The number of images listed: a closed row's closing copy is left out.
    int shownImageCount() const;
    int groupCount() const;
    // True when this dock belongs to the active project window and shows.
    bool activeAndVisible() const;
    void fillTree();
    void setThumbSize(int size);
    void updateOptimizeFont();
    void alignmentLink(int image, int control);
    void exposureLink();
};
