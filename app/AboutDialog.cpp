/*
 * Builds two modal windows by hand: a compact about box and, behind its link, a browser page
 * listing libraries whose licence texts fold open. The about constructor places its labels at
 * unscaled coordinates, scales the window, then measures the scaled labels and stacks them again
 * from top to bottom, so its later steps depend on the earlier ones. Clicks reach their slots
 * through connectSlotsByName, which ties the slot names to the widgets' object names. The licences
 * page is regenerated as HTML on a click, with one table supplying rows, link targets and resource
 * names, and the index of the open library as its only state.
 */
#include "app/AboutDialog.h"

#include "core/ProgramVersion.h"

#include "widgets/DpiScale.h"
#include "widgets/Translate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

const char* const kLicencesLinkTarget = "#zentrel-licences";

namespace {

// The German source text is itself the lookup key, so rewording a string here also loses its
// existing translations; without a translation the German text is shown.
QString about(const char* text) { return QCoreApplication::translate("AboutDialog", text); }

// The name and version the splash shows too.
QString programTitle()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kvl::kProductName), QLatin1String(kvl::kVersionShort));
}

// The weight uses Qt 5's scale of 0 to 99, on which the 75 passed for the title is bold.
QFont namedFont(const char* family, int points, int weight = QFont::Normal)
{
    QFont font(QLatin1String(family), points, weight);
    return font;
}

// A click is matched against target, while marker names both the place in the page where the text
// opens and the resource file. The row shown as LibRaw therefore has the target LibRaw but reads
// libraw.txt. Both must stay unique within the table.
struct Library {
    const char* target;
    const char* shownName;
    const char* marker;
};

// Display order of the licences window.
const Library kLibraries[] = {
    {"libjpg", "libjpg", "libjpg"},       {"libjpg-turbo", "libjpg-turbo", "libjpg-turbo"},
    {"libpng", "libpng", "libpng"},       {"libtiff", "libtiff", "libtiff"},
    {"LibRaw", "LibRaw", "libraw"},       {"x3ftools", "X3F tools", "x3ftools"},
    {"dcraw", "dcraw", "dcraw"},          {"qt", "Qt5 library", "qt"},
    {"lcms", "LCMS", "lcms"},             {"webp", "WebP", "webp"},
};
// kNone is the table's length as well as the "nothing open" index, so adding a library means
// raising it in the header too.
static_assert(sizeof(kLibraries) / sizeof(kLibraries[0]) == LicensesDialog::kNone, "ten libraries");

// The licence texts, embedded at build from the libraries' distributions.
QString licenceText(int library)
{
    // A text that cannot be opened comes back empty, and its row then unfolds to an empty cell.
    // Escaping has to happen here, before pageWith adds its own line break tags, or those would be
    // escaped as well.
    QFile file(QStringLiteral(":/licences/%1.txt").arg(QLatin1String(kLibraries[library].marker)));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).toHtmlEscaped();
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowModality(Qt::ApplicationModal);
    resize(350, 350);
    // Equal minimum and maximum pin the size for now; the last line of the constructor replaces
    // the height once the texts have been measured.
    setMinimumSize(350, 350);
    setMaximumSize(350, 350);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(about("Über"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(6, 6, 6, 6);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    // A plain frame does not paint its own background, so without this the Base colour set below
    // would not show.
    frame->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, QApplication::palette().color(QPalette::Base));
    frame->setPalette(palette);
    layout->addWidget(frame);

    // The labels are children of the frame and in no layout, so their coordinates count from the
    // frame's corner and nothing moves them except the code below.
    auto label = [&](const char* name, const QRect& geometry, const QFont& font) {
        auto* l = new QLabel(frame);
        if (name) l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        l->setFont(font);
        return l;
    };
    titleLabel = label("titleLabel", QRect(12, 8, 321, 25), namedFont("Arial Black", 18, 75));
    imgLabel = label("imgLabel", QRect(8, 36, 109, 141), font());
    versionLabel = label("versionLabel", QRect(140, 42, 157, 16), namedFont("Arial Black", 9));
    QFont small = font();
    small.setPointSize(9);
    descriptionLabel = label("descriptionLabel", QRect(148, 92, 171, 40), small);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setText(about("Setzt Reihen überlappender Fotos zu Panoramen zusammen."));
    noticeLabel = label("noticeLabel", QRect(16, 140, 311, 32), small);
    noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noticeLabel->setWordWrap(true);
    noticeLabel->setText(librariesText());
    // The object name must stay "comments": on_comments_linkActivated is found through it.
    comments = label("comments", QRect(16, 270, 311, 21), small);
    comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    comments->setWordWrap(true);
    comments->setText(QStringLiteral("<p><a href=\"%1\"><span style=\"text-decoration: underline;\">%2</span></a></p>")
                          .arg(QLatin1String(kLicencesLinkTarget), about("Lizenzinformationen der verwendeten Bibliotheken...")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must come after the labels are created and named, since it only searches children that exist
    // at the time of the call.
    QMetaObject::connectSlotsByName(this);

    versionLabel->setText(QStringLiteral("Version %1 (64bit)").arg(QLatin1String(kvl::kVersionFull)));
    dpiScale(this);
    const QPixmap logo(QStringLiteral(":/logos/about.png"));
    imgLabel->setPixmap(logo);
    // The two limits together force the label to the logo's size at once; the placement below
    // reads that width and height.
    imgLabel->setMinimumSize(logo.size());
    imgLabel->setMaximumSize(logo.size());
    titleLabel->setText(programTitle());

    // The scaled title may be taller than its box: the logo starts below it.
    titleLabel->adjustSize();
    // bottom() is the last row inside the rectangle, so adding 2 leaves one free row. A title at y
    // 8 that is 40 high has its bottom at 47, and a logo at 36 moves to 49.
    if (imgLabel->y() < titleLabel->geometry().bottom() + 2)
        imgLabel->move(imgLabel->x(), titleLabel->geometry().bottom() + 2);
    // Text beside and below the logo, wherever scaling put it.
    const int right = int(imgLabel->x() + imgLabel->width() + 7.2);
    // A logo at x 8 that is 109 wide gives int(124.2), so the text starts at 124.
    versionLabel->move(right, versionLabel->y());
    versionLabel->adjustSize();
    // The wrapped texts keep their width and take the height their lines need.
    // The frame fills the window inside the layout's margins; the texts keep
    // the left label's distance from its right edge.
    const QMargins margins = layout->contentsMargins();
    // Worked out from the window because a layout normally sizes the frame only when the window is
    // shown. With a width of 350, margins of 6 and the notice at x 16, the right edge is 350 - 12
    // - 16 = 322.
    const int frameRight = width() - margins.left() - margins.right() - noticeLabel->x();
    descriptionLabel->setGeometry(right, versionLabel->geometry().bottom() + 12, frameRight - right,
                                  descriptionLabel->heightForWidth(frameRight - right));
    const int below = imgLabel->y() + imgLabel->height() + 12;
    // This local hides QWidget::width() for the rest of the constructor, which is why the final
    // call writes this->width().
    const int width = frameRight - noticeLabel->x();
    noticeLabel->setGeometry(noticeLabel->x(), below, width, noticeLabel->heightForWidth(width));
    // Relies on the notice already having its new height.
    comments->move(comments->x(), noticeLabel->geometry().bottom() + 12);
    comments->resize(comments->width(), comments->heightForWidth(comments->width()));

    // The window ends below the last text, with the same room under it as
    // between the texts: no empty band above the button.
    const int frameHeight = comments->geometry().bottom() + 1 + 12 + 2 * frame->frameWidth();
    // Adds up the layout's two rows, frame and button box, with the gap between them and the outer
    // margins; another row in the layout would need its own term here.
    const int windowHeight = margins.top() + frameHeight + layout->spacing() + buttons->sizeHint().height() +
                             margins.bottom();
    setFixedSize(this->width(), windowHeight);
}

// exec() blocks until the window closes, so the position has to be set before it. Centring works
// because the constructor has already fixed the final size.
void AboutDialog::run(QWidget* parent)
{
    auto* dialog = new AboutDialog(parent);
    dialog->centreOver(parent);
    dialog->exec();
    delete dialog;
}

void AboutDialog::centreOver(QWidget* parent)
{
    // The scaling has placed the window itself, so the toolkit no longer
    // centres it: it goes over the middle of its parent, or of the screen.
    QRect area;
    // A hidden parent still decides which screen is used; the primary screen serves only when
    // there is no parent.
    if (parent && parent->isVisible())
        area = parent->window()->frameGeometry();
    else if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no screen either, the area stays empty and the window keeps its position.
    if (area.isEmpty()) return;
    // An area of 1920 by 1040 at the origin has its centre at (959, 519), so a window of 350 by
    // 400 goes to (784, 319).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

QString AboutDialog::librariesText()
{
    return about("Verwendet Qt %1, libjpeg-turbo, libpng, libtiff, LibRaw, Little CMS und Imath.")
        .arg(QLatin1String(qVersion()));
}

// The licences window does not scale itself as the about window does, so scaling is done here
// before it runs.
void AboutDialog::on_comments_linkActivated(const QString& link)
{
    if (link != QLatin1String(kLicencesLinkTarget)) return;
    auto* dialog = new LicensesDialog(this);
    dpiScale(dialog);
    dialog->exec();
    delete dialog;
}

// The event is not passed on, so QDialog's own handling on show, including its default placement,
// does not run.
void AboutDialog::showEvent(QShowEvent*) {}

// ---------------------------------------------------------------- licences

LicensesDialog::LicensesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LicensesDialog"));
    setWindowModality(Qt::ApplicationModal);
    resize(640, 350);
    setMinimumSize(640, 350);
    setSizeGripEnabled(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowTitle(QCoreApplication::translate("LicensesDialog", "Lizenzinformationen der verwendeten Bibliotheken"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    licenseBrowser = new QTextBrowser(this);
    licenseBrowser->setObjectName(QStringLiteral("licenseBrowser"));
    licenseBrowser->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Keeps the browser from loading a clicked target as a new document, which would replace the
    // page; anchorClicked is still emitted.
    licenseBrowser->setOpenLinks(false);
    layout->addWidget(licenseBrowser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
    licenseBrowser->setHtml(QString());
    licenseBrowser->setHtml(page());
    shown = kNone;
}

QString LicensesDialog::page()
{
    const QString style = QStringLiteral(
        "<style>.header { font-family: 'Arial Black'; font-size: 14pt; }"
        " .section { font-family: 'Arial Black'; font-size: 14pt; text-decoration: underline; color: #000000;"
        " background-color: #cccccc; }"
        " .text { font-family: '.SF NS Text', 'Helvetica Neue', 'Lucida Grande'; color: #222222;"
        " background-color: #eeeeee; font-size: 10.5pt; font-weight: 400; }</style>");
    QString rows;
    // Each row is followed by an empty named anchor, invisible to the reader, which pageWith swaps
    // for the licence row. Both functions must spell it identically, or the text never appears.
    for (const Library& library : kLibraries)
        rows += QStringLiteral("<tr><td bgcolor=\"#cccccc\"><a class=\"section\" href=\"%1\">%2</a></td></tr>%3")
                    .arg(QLatin1String(library.target), QLatin1String(library.shownName),
                         QStringLiteral("<a name=\"%1\"></a>").arg(QLatin1String(library.marker)));
    return QStringLiteral("<html><head>%1</head><body class=\"text\"><p class=\"header\" align=\"center\">"
                          "Licenses<br/>and Acknowledgements</p>"
                          "<table border=\"0\" cellspacing=\"2\" cellpadding=\"4\" width=\"100%\">%2</table>"
                          "</body></html>")
        .arg(style, rows);
}

// The index must be from 0 to kNone - 1; it is used on the table unchecked.
QString LicensesDialog::pageWith(int library)
{
    QString text = licenceText(library);
    // Pairs go first so that a Windows line end becomes one break and leaves no stray carriage
    // return.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    const QString marker = QStringLiteral("<a name=\"%1\"></a>").arg(QLatin1String(kLibraries[library].marker));
    QString html = page();
    // The marker includes the closing quote, so opening libjpg does not also match the anchor of
    // libjpg-turbo.
    html.replace(marker, QStringLiteral("<tr><td bgcolor=\"#eeeeee\"><p style=\"margin:4px;\">") + text +
                             QStringLiteral("</p></td></tr>"));
    return html;
}

void LicensesDialog::on_licenseBrowser_anchorClicked(const QUrl& url)
{
    const QString target = url.toString();
    for (int i = 0; i < kNone; ++i) {
        if (target != QLatin1String(kLibraries[i].target)) continue;
        // Clicking the open library closes it, and another one takes its place: with 2 open, a
        // click on 2 gives kNone and the plain page, a click on 3 shows only 3.
        shown = shown == i ? kNone : i;
        licenseBrowser->setHtml(shown == kNone ? page() : pageWith(shown));
        return;
    }
}

void LicensesDialog::showEvent(QShowEvent*) {}
