/*
 * Closes a visible splash dialog and posts the path to the main window; without one, the request
 * is accepted and dropped.
 */
#include "app/PanoApplication.h"

#include "app/ZentrelQT.h"
#include "core/PathUtils.h"

#include <QFileOpenEvent>

QWidget* labDialog = nullptr;

PanoApplication::PanoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PanoApplication::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen) return QApplication::event(event);
    if (labDialog && labDialog->isVisible()) labDialog->close();
    if (ZentrelQT* main = ZentrelQT::current) {
        // Cleared first because runProgram posts its start-up event only while this is set.
        main->startupPending = false;
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        QCoreApplication::postEvent(main, new OpenProjectEvent(kvl::fromQString(file)));
    }
    event->accept();
    return true;
}
