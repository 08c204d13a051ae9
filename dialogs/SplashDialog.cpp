/*
 * Builds a frameless window the size of its logo and runs its timed closing. The constructor sets
 * up what stays the same, while showEvent fills in the name and description and centres the window
 * each time. The dialog filters its own events: a show posts kAutoCloseEvent, customEvent answers
 * it by starting closeTimer, and the timeout closes the window through the button's slot. Whatever
 * closes it, closeEvent stops the timer and empties the two texts.
 */
#include "dialogs/SplashDialog.h"

#include "core/ProgramVersion.h"
#include "dialogs/DialogShellServices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace {

const char* const kLogo = ":/splash/BMPS/splash.png";

} // namespace

SplashDialog::SplashDialog(QWidget* parent) : QDialog(parent), closeTimer(new QTimer(this))
{
    initDialogResources();
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    QFont own = font();
    own.setPixelSize(11);
    setFont(own);

    // Multiplied before dividing, as 120 / 100 alone is 1 in whole numbers: a height of 25 becomes
    // 30.
    Button1->resize(Button1->width(), Button1->height() * 120 / 100);
    QFont buttonFont = Button1->font();
    buttonFont.setPointSize(11);
    Button1->setFont(buttonFont);

    QFont nameFont(QStringLiteral("Helvetica"), 12);
    nameFont.setBold(true);
    Label1->setFont(nameFont);
    QFont plain(QStringLiteral("Helvetica"), 12, QFont::Normal);
    Label2->setFont(plain);
    QFont small(QStringLiteral("Helvetica"), 10, QFont::Normal);
    Label7->setFont(small);

    const QPixmap logo(QString::fromLatin1(kLogo));
    setMinimumSize(logo.size());
    setMaximumSize(logo.size());
    bgLabel->setMinimumSize(logo.size());
    bgLabel->setMaximumSize(logo.size());
    bgLabel->setPixmap(logo);

    bgLabel->installEventFilter(this);
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);
    Label7->installEventFilter(this);
    installEventFilter(this);

    Label7->setTextFormat(Qt::PlainText);
    // qVersion() names the Qt library loaded at run time, which can differ from the one compiled
    // against.
    Label7->setText(tr("Verwendet Qt %1, libjpeg-turbo, libpng, libtiff, LibRaw, Little CMS und Imath.\n"
                       "Die Lizenzen zeigt Hilfe › Über...")
                        .arg(QLatin1String(qVersion())));

    // One timer for every showing, so that a close of an earlier showing
    // cannot cut a later one short.
    closeTimer->setSingleShot(true);
    connect(closeTimer, &QTimer::timeout, this, &SplashDialog::on_Button1_clicked);
}

SplashDialog::~SplashDialog() = default;

void SplashDialog::showEvent(QShowEvent* event)
{
    Label1->setText(QStringLiteral("<font color='black'>%1 %2</font>")
                        .arg(QLatin1String(kvl::kProductName), QLatin1String(kvl::kVersionShort)));
    Label2->setText(tr("Setzt Reihen überlappender Fotos zu Panoramen zusammen."));

    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index outside the list falls back to the first screen; without screens the window is not
    // moved.
    int index = shellMainWindowScreen();
    if (index < 0 || index >= screens.size())
        index = 0;
    if (!screens.isEmpty()) {
        const QPoint centre = screens.at(index)->geometry().center();
        // QRect::center() rounds down, hence the - 1: on a 1920-pixel screen at 0 the centre is
        // 959, and a window 600 wide starts at 959 - 299 = 660, with 660 pixels free on either
        // side.
        move(centre.x() - (width() - 1) / 2, centre.y() - (height() - 1) / 2);
    }
    QDialog::showEvent(event);
}

bool SplashDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Posted, not sent, so the delay starts from the event loop after this show has been handled.
    if (watched == this && event->type() == QEvent::Show)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kAutoCloseEvent)));
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && (watched == bgLabel || watched == Label1 || watched == Label2 || watched == Label7 || watched == this))
        close();
    return QDialog::eventFilter(watched, event);
}

void SplashDialog::customEvent(QEvent* event)
{
    // The window may have been closed before the posted event arrives; then no timer is started.
    if (event->type() == QEvent::Type(kAutoCloseEvent) && isVisible())
        closeTimer->start(kAutoCloseDelayMs);
}

void SplashDialog::closeEvent(QCloseEvent* event)
{
    closeTimer->stop();
    Label1->setText(QString());
    Label2->setText(QString());
    QDialog::closeEvent(event);
}

// setupUi connects the button to this slot by its name, so the two names must stay matched.
void SplashDialog::on_Button1_clicked() { close(); }
