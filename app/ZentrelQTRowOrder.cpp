// What the stitch commands do with a row whose photos do not run left to
// right: the stitch stopped before warping them, and the user is told. A row
// given right to left is offered the program's own "Reihenfolge umkehren";
// a row with photos out of place names each photo that steps back. Either
// may still be stitched as given.
#include "widgets/Translate.h"
#include "app/ZentrelQT.h"
#include "core/PanoImage.h"
#include "docview/MDIChildWin.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

using kvl::singlerow::PanoramaSingleRow;
using kvl::singlerow::RowOrder;

namespace {

// At most this many steps back are named; the box must fit on the screen.
constexpr int kMaxNamedSteps = 12;

QString photoName(const PanoramaSingleRow& row, int index)
{
    if (index < 0 || size_t(index) >= row.images.size() || !row.images[size_t(index)]) return QString();
    const kvl::InputImage& in = *row.images[size_t(index)];
    const kvl::PanoImage* p = in.image ? in.image : in.workImage;
    return p ? QFileInfo(QString::fromStdWString(p->_fileInfo.path)).fileName() : QString::number(index + 1);
}

} // namespace

ZentrelQT::RowOrderChoice ZentrelQT::askAboutRowOrder(PanoramaSingleRow& row)
{
    const RowOrder& order = row.rowOrder;
    QMessageBox box(QMessageBox::Warning, qo("Hinweis"), QString(), QMessageBox::NoButton, this);
    // The steps name photos by their file names, which are not markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* reverse = nullptr;
    if (order.kind == RowOrder::rightToLeft) {
        box.setText(qo("Die Bilder liegen in umgekehrter Reihenfolge vor: jedes Bild liegt links von seinem "
                       "Vorgänger.\nSo ausgerichtet entsteht kein richtiges Panorama.\n\nReihenfolge umkehren "
                       "(Strg+T) und ausrichten?"));
        reverse = box.addButton(qo("Reihenfolge umkehren"), QMessageBox::AcceptRole);
    } else {
        QStringList steps;
        for (int i : order.stepsBack) {
            if (steps.size() == kMaxNamedSteps) {
                steps << QStringLiteral("\u2026");
                break;
            }
            steps << qo("%1 liegt links von %2").arg(photoName(row, i + 1), photoName(row, i));
        }
        box.setText(qo("Die Reihenfolge der Bilder passt nicht zu ihren Überlappungen:\n%1\n\nOrdnen Sie die Bilder "
                       "von links nach rechts an und richten Sie sie dann aus.")
                        .arg(steps.join(QLatin1Char('\n'))));
    }
    QPushButton* asGiven = box.addButton(qo("Wie angegeben ausrichten"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(qo("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(reverse ? reverse : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (reverse && box.clickedButton() == reverse) return RowOrderChoice::reverse;
    if (box.clickedButton() == asGiven) return RowOrderChoice::asGiven;
    return RowOrderChoice::stop;
}

bool ZentrelQT::followRowOrder(PanoramaSingleRow& row)
{
    if (!row.rowOrderStopped()) return false;
    switch (askAboutRowOrder(row)) {
    case RowOrderChoice::reverse:
        // The whole row turns round, whatever photos were selected.
        for (kvl::InputImage* in : row.images)
            if (in) in->selected = false;
        on_actionReverseOrder_triggered();
        return true;
    case RowOrderChoice::asGiven:
        row.rowOrderAccepted = true;
        return true;
    case RowOrderChoice::stop:
        break;
    }
    return false;
}
