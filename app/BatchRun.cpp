/*
 * Keeps one shared record of whether a batch run is on and has failed, and writes messages to
 * standard error. From begin() to end(), an application-wide event filter passes the text of modal
 * dialogs to report(), which sets the failure flag and leaves the writing to notice(). The flag
 * holds until end() resets the record; the two message builders touch no state.
 */
#include "app/BatchRun.h"

#include "widgets/Translate.h"
#include "core/PathUtils.h"
#include "dialogs/ProgressDialog.h"
#include "imageio/ImageFormats.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace batchrun {

namespace {

// Turns a modal dialog that opens during a batch run into its line and
// rejects it from inside its own event loop (rejected while it is being
// shown, the dialog would still start that loop and wait).
class ModalWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Progress dialogs pass untouched: they neither fail the run nor get rejected.
        if (!dialog || !dialog->isWindow() || !dialog->isModal() || qobject_cast<ProgressDialog*>(dialog))
            return false;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QString text = box ? box->text() : QString();
        if (text.isEmpty()) text = qo("Das Fenster „%1“ wartet auf eine Antwort.").arg(dialog->windowTitle());
        report(text);
        const QPointer<QDialog> guarded(dialog);
        // The zero timer fires only once control is back in an event loop, by then the dialog's
        // own; with the dialog as context, its destruction cancels the call.
        QTimer::singleShot(0, dialog, [guarded] {
            if (guarded) guarded->reject();
        });
        return false;
    }
};

struct State {
    bool active = false;
    bool failed = false;
    ModalWatch* watch = nullptr;
};

State& state()
{
    static State s;
    return s;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

void begin()
{
    State& s = state();
    s.active = true;
    // Without an application object only the flag is set; a later call can still install the
    // filter, and repeated calls never install a second one.
    if (!s.watch && qApp) {
        s.watch = new ModalWatch;
        qApp->installEventFilter(s.watch);
    }
}

void end()
{
    State& s = state();
    if (s.watch) {
        if (qApp) qApp->removeEventFilter(s.watch);
        delete s.watch;
    }
    // Also clears the deleted watch's pointer, so a later begin() creates a new one.
    s = State();
}

bool active() { return state().active; }

bool failed() { return state().failed; }

void report(const QString& text)
{
    state().failed = true;
    notice(text);
}

void notice(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // simplified() also trims and collapses runs of whitespace: "a\n\n b " becomes "a b" plus the
    // closing newline.
    const QByteArray bytes = line.simplified().toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString missingFormatsLine(const QString& moduleFolder)
{
    const QDir folder(moduleFolder);
    // The first absent module is named; the folder-wide line is reached only when both files
    // exist.
    for (const wchar_t* module : {ImageFormats::kBasicModule, ImageFormats::kSensorModule}) {
        const QString path = folder.filePath(kvl::toQString(module));
        if (!QFileInfo(path).isFile())
            return qo("Das Bildformat-Modul %1 fehlt; ohne es kann Zentrel keine Bilder lesen und schreiben.")
                .arg(native(path));
    }
    return qo("Die Bildformat-Module im Ordner %1 lassen sich nicht laden oder bieten nicht alle nötigen "
              "Bildformate an.")
        .arg(native(folder.path()));
}

QString missingFiltersLine(const QString& pluginPath)
{
    return qo("Das Filter-Modul %1 fehlt oder bietet keinen Filter an; Zentrel ist nicht vollständig installiert.")
        .arg(native(pluginPath));
}

} // namespace batchrun
