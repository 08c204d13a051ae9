/*
 * Turns a path into encoded file URIs and tries the launcher's two calls in turn, the bus request
 * first and xdg-open only when that request fails.
 */
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kvl {

namespace {

// A file manager that does not answer within this time counts as absent;
// the command must not hang the window on a stuck bus.
constexpr int kBusTimeoutMs = 3000;

class SystemDesktopLauncher : public DesktopLauncher {
public:
    bool showItems(const QStringList& uris, const QString& startupId) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << startupId;
        // Blocks the calling thread until the answer or the timeout; an error, a timeout included,
        // arrives as a message of another type and so counts as false.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

} // namespace

DesktopLauncher& systemDesktopLauncher()
{
    static SystemDesktopLauncher launcher;
    return launcher;
}

bool showInFileManager(const std::wstring& path, DesktopLauncher& launcher)
{
    if (path.empty()) return false;
    const QString file = QString::fromStdWString(path);
    const QFileInfo info(file);
    const QString absolute = info.absoluteFilePath();
    if (launcher.showItems({QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)}, QString())) return true;
    // True here only means that xdg-open started, not that a folder appeared.
    return launcher.startDetached(QStringLiteral("xdg-open"),
                                  {QUrl::fromLocalFile(info.absolutePath()).toString(QUrl::FullyEncoded)});
}

} // namespace kvl
