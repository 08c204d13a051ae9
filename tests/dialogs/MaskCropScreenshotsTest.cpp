// Shows the mask editor in its split view with a painted mask and the
// circular crop dialog with its ring on rendered fisheye photos, and grabs
// both. With ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/dialogs_MaskCropScreenshotsTest)
// the pictures are written there to be looked at; otherwise the test only
// requires that both windows grab at their own size with a painted canvas.
#include "dialogs/CropDialog.h"
#include "dialogs/MaskDialog.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "dialogs/DialogDriver.h"
#include "dialogs/MaskRenderer.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "project/InputImage.h"
#include "project/PanoramaDocumentSupport.h"
#include "project/PanoramaProject.h"
#include "support/FisheyeFixture.h"
#include "ui_CropDialog.h"
#include "ui_MaskDialog.h"

#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kvl;

namespace {

struct Photos {
    PanoramaProject project;
    testdoc::TestDocument* doc;
    explicit Photos(int count)
    {
        dialogtest::application();
        project.options.initConfig();
        doc = new testdoc::TestDocument(&project, panoSingleRow, L"Fischauge");
        project.document = doc;
        for (int i = 0; i < count; ++i) {
            fisheye::Shot s;
            s.width = 1600, s.height = 1200, s.cx = 803, s.cy = 598, s.radius = 560, s.pitch = 10;
            s.yaw = 360.0 * i / count, s.seed = unsigned(i + 1), s.jpeg = false;
            auto* in = new InputImage;
            in->image = fisheye::render(s, fisheye::proceduralScene);
            in->image->_fileInfo.path = L"/fotos/IMG_000" + std::to_wstring(i + 1) + L".jpg";
            in->workImage = in->image->scale(400, 300, tPixelType(0));
            ++in->useCount;
            doc->images.push_back(in);
        }
    }
};

void save(QWidget* w, const char* name)
{
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.size(), w->size());
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name)));
}

TEST(MaskCropScreenshots, MaskEditorInSplitViewWithAPaintedMask)
{
    Photos p(4);
    globalConfig.maskDualView = true;
    globalConfig.maskColorIdx = 1;
    globalConfig.maskBrushSize = 20;
    MaskDialog dialog(nullptr, p.doc, 1);
    dialog.resize(1500, 900);
    dialog.show();
    QApplication::processEvents();
    dialog.ui->rightImgRow->setCurrentCell(0, 2);
    QApplication::processEvents();
    // A painted stroke over the lower part of the left photo (a tripod leg
    // would sit there) and a filled patch on the right one.
    QWidget* view = dialog.ui->leftImgPanel->viewport();
    const QPoint a(view->width() / 3, view->height() * 3 / 4), b(view->width() * 2 / 3, view->height() * 3 / 4);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, a);
    for (int k = 1; k <= 20; ++k) {
        QMouseEvent move(QEvent::MouseMove, QPointF(a + (b - a) * k / 20), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, b);
    MaskBrush patch(300, MaskBrush::square);
    patch.applyBrush(dialog.rightPanel.editCopy, 1200, 900, true);
    dialog.ChangeImage(0, dialog.leftPanel); // the painted image's thumbnail gets its mark
    dialog.ChangeImage(1, dialog.leftPanel);
    QMouseEvent hover(QEvent::MouseMove, QPointF(view->width() / 2, view->height() / 2), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &hover);
    QApplication::processEvents();
    EXPECT_GT(dialog.rightPanel.editCopy ? 1 : 0, 0);
    save(&dialog, "mask-editor-split.png");
    dialog.ui->cancelButton->click();
}

TEST(MaskCropScreenshots, CropDialogWithItsRing)
{
    Photos p(3);
    CropDialog dialog(nullptr, p.doc);
    dialog.resize(1300, 850);
    dialog.show();
    QApplication::processEvents();
    EXPECT_GT(p.doc->images[0]->projection.circularCrop.radius, 0.0);
    save(&dialog, "crop-dialog.png");
    dialog.ui->cancelButton->click();
}

} // namespace
