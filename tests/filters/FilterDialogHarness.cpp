/*
 * Runs the filters through one bridge object and plays test actions inside their modal dialogs.
 * bridge() and photo() build their objects on the first call and keep them for the whole program,
 * so parameters set by one test are still there in the next unless reset. runDialog fills the
 * bridge's record, asks whether the filter is available, sets up a driver and then sends the
 * dialog command; inside the action, waitForPreview, afterPicture and press work on the open
 * dialog.
 */
#include "FilterDialogHarness.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QTest>

#include <cstring>

namespace filterdialogtest {

PFilters& bridge()
{
    static PFilters* fx = [] {
        dialogtest::application();
        auto* parent = new QWidget;
        auto* f = new PFilters;
        QString error;
        const QString path = QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(kvl::kFilterPluginFile);
        EXPECT_EQ(f->load(path, parent, &error), 6) << error.toStdString();
        FX = f;
        return f;
    }();
    return *fx;
}

kvl::tbaseImageData& photo()
{
    static kvl::tbaseImageData* image = [] {
        const QImage source =
            QImage(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/img01.jpg"))).convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(source.isNull());
        auto* im = new kvl::tbaseImageData(source.width(), source.height(), kvl::pxBGRA8);
        for (int y = 0; y < source.height(); ++y) {
            // On a little-endian machine ARGB32 lies in memory as B, G, R, A, so the rows can be
            // copied as they are. They go one by one because the two images may pad their rows
            // differently.
            std::memcpy(im->line(y), source.constScanLine(y), size_t(source.width()) * 4);
            for (int x = 0; x < source.width(); ++x)
                im->line(y)[4 * x + 3] = 0; // stored alpha is inverted: opaque
        }
        return im;
    }();
    return *image;
}

QImage photoPicture(const kvl::tbaseImageData& image)
{
    QImage out(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(y), image.line(y), size_t(image.width) * 4);
        auto* p = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x)
            p[x] |= 0xFF000000u;
    }
    return out;
}

intptr_t runDialog(int menuId, const std::function<void(QWidget*)>& action, kvl::tbaseImageData* image,
                   bool scaled)
{
    PFilters& fx = bridge();
    FXStruct* entry = fx.entryOf(menuId);
    EXPECT_NE(entry, nullptr);
    if (!entry)
        return -2;
    fx.dialogFill(nullptr, image ? image : &photo());
    // These tests put the mouse where the forms draw their controls; the
    // bridge's enlargement of the dialogs has a test of its own.
    if (!scaled)
        fx.record.applyDpiScaleFn = nullptr;
    intptr_t io = 0;
    entry->fn(kvl::fxAvailable, &fx.record, &io);
    EXPECT_EQ(io, 1);
    // The driver has to be in place before the dialog command, which comes back only when the
    // dialog is closed. Closing a dialog that is still visible keeps an action that ended early,
    // say at a failed ASSERT, from blocking the run.
    dialogtest::ModalDriver driver([action](QWidget* w) {
        action(w);
        if (w->isVisible())
            w->close();
    });
    // -3 remains if the command writes no answer, which sets it apart from 0 for Cancel, 1 for OK
    // and -2 for a missing entry.
    io = -3;
    entry->fn(kvl::fxDialog, &fx.record, &io);
    EXPECT_TRUE(driver.fired());
    return io;
}

std::vector<uint8_t> params(int menuId)
{
    kvl::RawFilterParams block{};
    EXPECT_TRUE(bridge().getParams(menuId, &block));
    const auto* p = static_cast<const uint8_t*>(static_cast<const void*>(block.bytes));
    return std::vector<uint8_t>(p, p + block.length);
}

void setParams(int menuId, const void* data, int32_t length)
{
    kvl::RawFilterParams block{};
    block.length = length;
    block.bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
    intptr_t io = reinterpret_cast<intptr_t>(&block);
    bridge().entryOf(menuId)->fn(kvl::fxSetParams, nullptr, &io);
}

void reset(int menuId)
{
    intptr_t io = 0;
    bridge().entryOf(menuId)->fn(kvl::fxReset, &bridge().record, &io);
}

bool waitForPreview(QWidget* dialog)
{
    // A pass is over when the wait icon is hidden and the picture stays the
    // same for a while.
    auto* wait = dialog->findChild<QAction*>(QStringLiteral("waitIconAction"));
    QElapsedTimer t;
    t.start();
    QImage last;
    int stable = 0;
    while (t.elapsed() < 8000) {
        QTest::qWait(25);
        const QImage now = afterPicture(dialog);
        // Any change of picture or a visible wait icon starts the count again. Four equal pictures
        // in a row, about 100 ms at 25 ms each, end the wait; without a wait icon in the dialog it
        // runs out after 8 seconds.
        stable = now == last && wait && !wait->isVisible() ? stable + 1 : 0;
        last = now;
        if (stable >= 4)
            return true;
    }
    return false;
}

QImage afterPicture(QWidget* dialog)
{
    QWidget* after = dialog->findChild<QWidget*>(QStringLiteral("after"));
    // RGB32 is also the format of photoPicture, so pixels of the two compare directly.
    return after ? after->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

void press(QWidget* dialog, int standardButton)
{
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QAbstractButton* b = box->button(QDialogButtonBox::StandardButton(standardButton));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace filterdialogtest
