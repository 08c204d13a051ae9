// Build tool: lays out one Markdown document of the program's help (the
// manual or the viewer documentation, in one language) as an A4 PDF with the
// toolkit's own text layout and PDF writer, so the help needs no tool beyond
// Qt. Pictures (Markdown's ![text](file)) are read relative to the source
// and scaled to the text's width. Usage: documentpdf <source.md> <output.pdf>
// <title>. Exits 1 with a message when the source or a picture cannot be read
// or the PDF cannot be written.
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cstdio>

namespace {

// A help source is a few pages of text; a larger file is not one of ours.
constexpr qint64 kMaxSourceBytes = 1024 * 1024;

// Print resolution of the page layout: fine enough for text, small files.
constexpr int kResolution = 300;

// Body text size in points and the sizes of the heading levels 1 to 3.
constexpr qreal kBodyPoints = 10.5;
constexpr qreal kHeadingPoints[] = {20, 14, 12};

// A picture of the help is a screenshot: a larger file or a side beyond
// this is not one of ours, and is refused before it is decoded.
constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
constexpr int kMaxPictureSide = 4000;

// Width of the text column in the layout's units (1/96 inch) on A4 with the
// 2 cm margins print() gives the page: 170 mm. A picture is drawn at most
// this wide and at most kMaxPictureHeight high, and never larger than at
// kPicturePixelsPerUnit of its own pixels per unit (about 150 dpi on paper),
// so that a small dialog is not blown up into coarse blocks.
constexpr qreal kTextWidthUnits = 170.0 / 25.4 * 96.0;
constexpr qreal kMaxPictureHeight = 560;
constexpr qreal kPicturePixelsPerUnit = 1.5;

int fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "documentpdf: %s: %s\n", what, qPrintable(path));
    return 1;
}

// The Markdown reader marks headings by level; give them sizes and space
// that read well on paper, and open up the body's lines a little.
void styleBlocks(QTextDocument& document)
{
    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level >= 1 && level <= 3) {
            QTextCharFormat chars;
            chars.setFontPointSize(kHeadingPoints[level - 1]);
            chars.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(chars);
            format.setTopMargin(level == 1 ? 0 : 14);
            format.setBottomMargin(6);
            if (level == 2) format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        } else if (cursor.currentTable()) {
            format.setTopMargin(0);
            format.setBottomMargin(0);
        } else {
            format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
            format.setBottomMargin(qMax(format.bottomMargin(), 4.0));
        }
        cursor.setBlockFormat(format);
        // Code (options, command lines) in the monospaced face of the body's
        // family: the reader marks it with the system's fixed font, which
        // without a screen is no monospaced face at all.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString family = fragment.charFormat().fontFamily();
            if (family.isEmpty() || family != fixedFamily) continue;
            QTextCursor code(&document);
            code.setPosition(fragment.position());
            code.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat mono;
            mono.setFontFamily(QStringLiteral("DejaVu Sans Mono"));
            mono.setFontPointSize(kBodyPoints - 1);
            code.mergeCharFormat(mono);
        }
    }
}

// Reads every picture the document names, relative to the source's folder,
// hands it to the document as a resource and gives it its size on paper. A
// paragraph that holds nothing but a picture is centred. Answers false, with
// the name of the first picture that cannot be read, when one cannot.
bool placePictures(QTextDocument& document, const QDir& folder, QString& unread)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        bool onlyPictures = true, anyPicture = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            if (!chars.isImageFormat()) {
                if (!fragment.text().trimmed().isEmpty()) onlyPictures = false;
                continue;
            }
            QTextImageFormat picture = chars.toImageFormat();
            const QString name = picture.name();
            // Only files beside the source: no address, no absolute path.
            const QUrl url(name);
            const QString path = folder.absoluteFilePath(name);
            QImageReader reader(path);
            const QSize side = reader.size();
            const bool readable = !name.isEmpty() && url.isRelative() && !QDir::isAbsolutePath(name) &&
                                  QFileInfo(path).size() <= kMaxPictureBytes && side.isValid() &&
                                  side.width() <= kMaxPictureSide && side.height() <= kMaxPictureSide;
            const QImage image = readable ? reader.read() : QImage();
            if (image.isNull()) {
                unread = name;
                return false;
            }
            document.addResource(QTextDocument::ImageResource, url, image);
            qreal width = qMin(kTextWidthUnits, image.width() / kPicturePixelsPerUnit);
            qreal height = width * image.height() / image.width();
            if (height > kMaxPictureHeight) {
                width *= kMaxPictureHeight / height;
                height = kMaxPictureHeight;
            }
            picture.setWidth(width);
            picture.setHeight(height);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture);
            anyPicture = true;
        }
        if (anyPicture && onlyPictures) {
            QTextBlockFormat format = block.blockFormat();
            format.setAlignment(Qt::AlignHCenter);
            format.setTopMargin(6);
            format.setBottomMargin(2);
            format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    return true;
}

// Tables get single thin rules and room around the text of each cell.
void styleTables(QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat format = table->format();
        format.setBorderCollapse(true);
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(0x88, 0x88, 0x88));
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // A table right after a code block starts with an empty
                // paragraph in its first cell: drop it.
                QTextCursor first = cell.firstCursorPosition();
                while (first.block().text().isEmpty() && first.position() < cell.lastPosition()) {
                    first.deleteChar();
                    cell = table->cellAt(row, column);
                }
                QTextCharFormat cellFormat = cell.format();
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignTop);
                if (row == 0) cellFormat.setBackground(QColor(0xe8, 0xe8, 0xe8));
                cell.setFormat(cellFormat);
                if (row == 0) {
                    QTextCursor text = cell.firstCursorPosition();
                    text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                    QTextCharFormat bold;
                    bold.setFontWeight(QFont::Bold);
                    text.mergeCharFormat(bold);
                }
            }
    }
}

} // namespace

// The toolkit's start-up remarks about a session the build does not have
// (no runtime folder, no screen) are no news in a build log.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::fprintf(stderr, "documentpdf: %s\n", qPrintable(message));
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietHandler);
    // Fonts and layout need a GUI application, but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: documentpdf <source.md> <output.pdf> <title>\n");
        return 2;
    }
    const QString sourcePath = args[1], outputPath = args[2], title = args[3];

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) return fail("cannot read", sourcePath);
    if (source.size() > kMaxSourceBytes) return fail("too large", sourcePath);
    const QString markdown = QString::fromUtf8(source.readAll());

    QTextDocument document;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(kBodyPoints);
    document.setDefaultFont(body);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    styleBlocks(document);
    styleTables(document);
    QString unread;
    if (!placePictures(document, QFileInfo(sourcePath).absoluteDir(), unread))
        return fail("cannot read the picture", unread);

    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    QPdfWriter writer(outputPath);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Zentrel"));
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // print() pages the document with its own 2 cm margins and numbers the pages.
    document.print(&writer);
    if (!QFileInfo(outputPath).isFile() || QFileInfo(outputPath).size() == 0)
        return fail("cannot write", outputPath);
    return 0;
}
