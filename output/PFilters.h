// PFilters: the application's side of the filter plug-in. One object, the
// global FX, carries the host record handed to every entry call, the loaded
// entries (menu id 1801 + index) and the map from each filter's parameter id
// to its menu id. It applies a filter to a whole in-memory image in strips of
// 16 rows, records it in the image's edit history, hands parameter blocks
// out and back for the edit-history replay (host slots 24 to 26 and the
// document's FilterBridge). GUI thread only: the record, the strip globals
// and the line-source images are process-wide and unlocked. Failures are
// answered as false; nothing throws.
#pragma once

#include "filters/EffectRecord.h"
#include "project/ImgHistory.h"

#include <QString>

#include <map>
#include <memory>

class QWidget;

namespace kvl {
class PanoramaBase;
class tbaseImageData;
struct tPanoInterface;
} // namespace kvl

// One loaded entry of the plug-in.
struct FXStruct {
    int type = 1; // every entry of the plug-in is of kind 1
    kvl::FilterEntry fn = nullptr;
    QString name; // the display name the entry reported
};

class PFilters {
public:
    kvl::_EffectRecord record{};
    int count = 0;
    std::map<int, std::unique_ptr<FXStruct>> entries; // index = menu id - 1801
    std::map<int, int> parameterIds;                  // parameter id -> menu id

    PFilters();
    PFilters(const PFilters&) = delete;
    PFilters& operator=(const PFilters&) = delete;

    // Opens the plug-in at path and resolves "FXEntry", "FXEntry2" ... until
    // a name is missing; for each entry: the load fill, command 5 (name),
    // command 3 (reset) and command 7 (descriptor, whose parameter id is
    // mapped to the entry's menu id). The library stays loaded for the
    // process. Returns the number of entries (0 when the file does not load
    // or has no "FXEntry"; error then says why).
    int load(const QString& path, QWidget* parent, QString* error = nullptr);

    // Filters the whole image in place with the entry of menuId, in strips of
    // 16 rows; project (may be null) gives the display colour correction,
    // history (may be null) receives the filter's parameters. False, with the
    // image untouched, for a menu id without an entry, an image that is
    // empty or not 8/16-bit BGRA, or when the strip buffers cannot be had.
    bool applyFilter(kvl::PanoramaBase* project, kvl::tbaseImageData* image, kvl::ImgHistory* history, int menuId);

    // The entry's current parameter block (the bytes stay the plug-in's,
    // valid until its next call). False for a menu id without an entry or
    // when the plug-in hands out no block.
    bool getParams(int menuId, kvl::RawFilterParams* out);

    // The menu id registered for a parameter id; 0 when none.
    int menuIdOf(int parameterId) const;

    // Hands a stored block back to the filter whose parameter id it carries
    // (command 33); nothing for an unknown id.
    void setParams(const kvl::RawFilterParams* params);

    // The record as the filter dialog needs it (before commands 2 and 1):
    // the image being previewed, the project for its colour management.
    void dialogFill(kvl::PanoramaBase* project, kvl::tbaseImageData* image);

    // The collaborator the document's edit-history replay applies filters
    // through: applyFilter without project and history.
    kvl::FilterBridge* historyBridge() { return &bridge_; }

    // The entry behind a menu id, or null.
    FXStruct* entryOf(int menuId) const;

private:
    class HistoryBridge : public kvl::FilterBridge {
    public:
        explicit HistoryBridge(PFilters* owner) : owner_(owner) {}
        void applyFilter(kvl::tbaseImageData* image, int menuId) override;

    private:
        PFilters* owner_;
    };

    void loadFill();
    void stripFill(kvl::PanoramaBase* project, int width, int height, int first, int last, uint8_t* buffer,
                   int rowBytes, bool is16);

    QWidget* parent_ = nullptr;
    HistoryBridge bridge_{this};
};

// The bridge, created by the main window at its first show.
extern PFilters* FX;

// Rows of one strip; strips more than kvl::kMaxFilterReach rows above the one
// being filtered are written back while later strips run.
constexpr int kFilterStripRows = 16;

// Host slots 24 to 26, on FX.
int filterGetParams(int menuId, kvl::RawFilterParams* params);
int filterGetID(int parameterId);
void filterSetParams(kvl::RawFilterParams* params);
// Puts the three slots into a host table.
void fillFilterSlots(kvl::tPanoInterface& table);

// The line sources the effects read and write through.
const void* filterimg_get_line(int y);
void* filter_get_line(int y);
const void* effectimg_get_line(int y);
extern kvl::tbaseImageData* effectimg_line_img;
