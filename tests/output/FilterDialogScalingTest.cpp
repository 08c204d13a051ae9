// The filter plug-in's dialogs scale themselves through the host record's
// ApplyDpiScaleFx once they are built; the bridge must scale them as the
// program's own dialogs are scaled (the whole widget tree by the interface
// factor), not leave them at their drawn size. Kept apart from the bridge's
// other tests, which must run without an application object.
#include "core/ImageData.h"
#include "core/Pixel.h"
#include "output/PFilters.h"
#include "tests/dialogs/DialogDriver.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

TEST(FilterDialogScaling, TheRecordScalesADialogWithItsChildren)
{
    dialogtest::application();
    PFilters bridge;
    kvl::tbaseImageData image(7, 5, kvl::pxBGRA8);
    bridge.dialogFill(nullptr, &image);
    const kvl::_EffectRecord& r = bridge.record;
    ASSERT_NE(r.getDpiScaleFn, nullptr);
    EXPECT_EQ(r.getDpiScaleFn(), 1.2);
    ASSERT_NE(r.applyDpiScaleFn, nullptr);

    QWidget dialog;
    dialog.resize(400, 300);
    auto* label = new QLabel(QStringLiteral("Radius:"), &dialog);
    label->setFixedWidth(100);
    label->setGeometry(50, 40, 100, 20);
    r.applyDpiScaleFn(&dialog, false);
    EXPECT_EQ(dialog.size(), QSize(480, 360));
    EXPECT_EQ(label->minimumWidth(), 120);
    EXPECT_EQ(label->maximumWidth(), 120);
    EXPECT_EQ(label->geometry(), QRect(60, 48, 120, 24));
}
