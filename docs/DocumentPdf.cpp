// Build tool: lays out one Markdown document of the program's help (the
// manual or the viewer documentation, in one language) as an A4 PDF with the
// toolkit's own text layout and PDF writer, so the help needs no tool beyond
// Qt. Pictures (Markdown's ![text](file)) are read relative to the source
// and scaled to the text's width; one that would leave a hole at the foot of
// a page lets the text after it through first, or is drawn a little smaller. Usage: documentpdf <source.md> <output.pdf>
// <title>. Exits 1 with a message when the source or a picture cannot be read
// or the PDF cannot be written.
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <memory>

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
// 2 cm margins of each page: 170 mm. A picture is drawn at most
// this wide and at most kMaxPictureHeight high, and never larger than at
// kPicturePixelsPerUnit of its own pixels per unit (about 150 dpi on paper),
// so that a small dialog is not blown up into coarse blocks.
constexpr qreal kTextWidthUnits = 170.0 / 25.4 * 96.0;
constexpr qreal kMaxPictureHeight = 560;
constexpr qreal kPicturePixelsPerUnit = 1.5;

// A picture that does not fit the rest of a page moves to the next and
// leaves the rest empty. When the rest holds at least this share of the
// picture, the picture is drawn that much smaller instead; a smaller rest
// is filled with the text that follows the picture.
constexpr qreal kShrinkToFitShare = 0.7;
// A rest of a page smaller than this share of the page's text height is no
// hole worth mending.
constexpr qreal kHoleShare = 0.12;
// Room kept free under a picture made smaller to fit, as a share of the
// page's text height.
constexpr qreal kFitAllowance = 0.03;
// Each mend moves one picture by one paragraph or makes it smaller, so a
// document of ours is done long before this many.
constexpr int kMaxMends = 500;

// The margins of each page: 2 cm at the resolution the layout is written in (the screen's,
// 96 dpi without one), which the layout scales to the writer's pixels.
qreal layoutDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}
int printMargin() { return int((2 / 2.54) * layoutDpi()); }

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

bool isPicture(const QTextBlock& block)
{
    if (block.length() != 2) return false;
    const QTextBlock::iterator it = block.begin();
    return !it.atEnd() && it.fragment().charFormat().isImageFormat();
}

QTextTable* tableOf(const QTextBlock& block)
{
    return block.isValid() ? QTextCursor(block).currentTable() : nullptr;
}

// What may flow before a picture: text, a list entry, a table; not a
// heading (its section starts there) and not another picture.
bool mayFlowBefore(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().headingLevel() == 0 && !isPicture(block) &&
           (tableOf(block) || !block.text().trimmed().isEmpty());
}

// Moves the picture of block `picture` behind what follows it: a table as
// a whole, else one paragraph.
bool movePictureBehindNext(QTextDocument& document, const QTextBlock& picture)
{
    const QTextBlock previous = picture.previous(), next = picture.next();
    if (!previous.isValid() || !mayFlowBefore(next) || (tableOf(previous) && tableOf(next))) return false;
    const QTextBlockFormat pictureFormat = picture.blockFormat();
    const QTextImageFormat image = picture.begin().fragment().charFormat().toImageFormat();
    // The first block behind what moves: it keeps its place, the picture
    // goes before it.
    QTextTable* table = tableOf(next);
    const int behindNumber =
        table ? document.findBlock(table->lastPosition() + 1).blockNumber() : next.next().blockNumber();
    if (behindNumber < 0) return false;

    QTextCursor cut(&document);
    if (!tableOf(previous)) {
        // The picture and the break before it: the paragraph before keeps
        // its own format.
        cut.setPosition(picture.position() - 1);
        cut.setPosition(picture.position() + picture.length() - 1, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    } else {
        // A table ends right before the picture: the picture and its own
        // break go, and the block that takes its place gets back its format.
        const QTextBlockFormat nextFormat = next.blockFormat();
        cut.setPosition(picture.position());
        cut.setPosition(picture.position() + picture.length(), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        cut.setBlockFormat(nextFormat);
    }
    const QTextBlock behind = document.findBlockByNumber(behindNumber - 1);
    if (!behind.isValid()) return false;
    QTextCursor put(&document);
    put.setPosition(behind.position());
    put.insertBlock(behind.blockFormat(), behind.charFormat());
    put.movePosition(QTextCursor::PreviousBlock);
    put.setBlockFormat(pictureFormat);
    put.insertImage(image);
    return true;
}

void scalePicture(QTextDocument& document, const QTextBlock& picture, qreal factor)
{
    QTextImageFormat image = picture.begin().fragment().charFormat().toImageFormat();
    image.setWidth(image.width() * factor);
    image.setHeight(image.height() * factor);
    QTextCursor cursor(&document);
    cursor.setPosition(picture.position());
    cursor.setPosition(picture.position() + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(image);
}

// Lays the document out in pages of the writer, with 2 cm margins; answers
// the margin in the writer's pixels.
qreal pageOnWriter(QTextDocument& document, QPagedPaintDevice& writer)
{
    document.documentLayout()->setPaintDevice(&writer);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    // The layout scales the frame's margins from its own resolution to the
    // writer's.
    frame.setMargin(printMargin());
    document.rootFrame()->setFrameFormat(frame);
    document.setPageSize(QSizeF(writer.width(), writer.height()));
    return printMargin() * writer.logicalDpiY() / layoutDpi();
}

// Lays the document out as it is printed and mends the first picture that
// was pushed to the next page over a hole: smaller when the hole nearly
// holds it, else what follows it moves before it. Answers false when no
// picture is left to mend.
bool mendFirstHole(QTextDocument& document, QPagedPaintDevice& writer)
{
    std::unique_ptr<QTextDocument> pages(document.clone());
    const qreal margin = pageOnWriter(*pages, writer);
    const qreal pageHeight = writer.height();
    const qreal textHeight = pageHeight - 2 * margin;
    QAbstractTextDocumentLayout* layout = pages->documentLayout();
    // The layout works lazily; the page count needs the whole of it.
    pages->pageCount();

    qreal before = 0; // where the content before the block ends
    for (QTextBlock block = pages->begin(); block.isValid(); block = block.next()) {
        // Paging moves the lines of a block, not the block: where a block
        // really lies is where its first and its last line lie.
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0) continue;
        const qreal origin = layout->blockBoundingRect(block).top();
        const QTextLine first = lines->lineAt(0), last = lines->lineAt(lines->lineCount() - 1);
        const QRectF box(0, origin + first.y(), 1, last.y() + last.height() - first.y());
        if (!isPicture(block)) {
            before = qMax(before, box.bottom());
            continue;
        }
        const int page = int(std::floor(box.top() / pageHeight));
        const qreal pageEnd = page * pageHeight - margin;
        const qreal hole = pageEnd - before;
        const bool pushed = page > 0 && before < page * pageHeight && before > (page - 1) * pageHeight;
        if (!pushed || hole < kHoleShare * textHeight) {
            before = qMax(before, box.bottom());
            continue;
        }
        const QTextBlock original = document.findBlockByNumber(block.blockNumber());
        const QTextBlockFormat spacing = block.blockFormat();
        // A little short of the hole: the block's margins need room too.
        const qreal room = hole - 2 * (spacing.topMargin() + spacing.bottomMargin()) - kFitAllowance * textHeight;
        const qreal share = room / box.height();
        if (share >= kShrinkToFitShare && share < 1) {
            scalePicture(document, original, share);
            return true;
        }
        // Pictures that follow each other keep their order: the last of
        // them lets the text through first.
        QTextBlock mover = original;
        while (isPicture(mover.next())) mover = mover.next();
        if (movePictureBehindNext(document, mover)) return true;
        before = qMax(before, box.bottom());
    }
    return false;
}

// Where a block's first and last lines lie on the laid-out pages.
struct BlockLines {
    qreal top = 0, bottom = 0;
    bool laid = false;
};

BlockLines linesOf(QAbstractTextDocumentLayout& layout, const QTextBlock& block)
{
    const QTextLayout* lines = block.layout();
    if (!lines || lines->lineCount() == 0) return {};
    const qreal origin = layout.blockBoundingRect(block).top();
    const QTextLine first = lines->lineAt(0), last = lines->lineAt(lines->lineCount() - 1);
    return {origin + first.y(), origin + last.y() + last.height(), true};
}

// The next block after `block` that has lines of its own, inside a table
// or not.
QTextBlock nextLaidBlock(QTextBlock block)
{
    for (block = block.next(); block.isValid(); block = block.next())
        if (block.layout() && block.layout()->lineCount() > 0 && !block.text().trimmed().isEmpty()) break;
    return block;
}

// Lays the document out as it is printed and keeps the first heading, or
// the first table's header row, that ends a page with what it introduces:
// the heading or the table starts the next page. Answers false when every
// heading and header row shares its page with what follows it.
bool keepFirstOrphanWithNext(QTextDocument& document, QPagedPaintDevice& writer)
{
    std::unique_ptr<QTextDocument> pages(document.clone());
    pageOnWriter(*pages, writer);
    const qreal pageHeight = writer.height();
    QAbstractTextDocumentLayout* layout = pages->documentLayout();
    pages->pageCount();
    const auto pageOf = [pageHeight](qreal y) { return int(std::floor(y / pageHeight)); };

    for (QTextBlock block = pages->begin(); block.isValid(); block = block.next()) {
        QTextTable* table = tableOf(block);
        const bool heading = !table && block.blockFormat().headingLevel() > 0;
        // A table's header row: the last block of its first row's cells.
        bool header = false;
        if (table && table->rows() > 1) {
            const QTextTableCell cell = table->cellAt(block.position());
            header = cell.row() == 0 && cell.column() == table->columns() - 1 &&
                     block.position() + block.length() > cell.lastPosition();
        }
        if (!heading && !header) continue;
        const BlockLines here = linesOf(*layout, block);
        const QTextBlock next = nextLaidBlock(block);
        if (!here.laid || !next.isValid()) continue;
        const BlockLines after = linesOf(*layout, next);
        if (!after.laid || pageOf(after.top) <= pageOf(here.bottom)) continue;
        // One that already starts a page gains nothing by another break.
        if (heading) {
            const QTextBlock original = document.findBlockByNumber(block.blockNumber());
            QTextBlockFormat format = original.blockFormat();
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(original).setBlockFormat(format);
            return true;
        }
        QTextTable* originalTable = tableOf(document.findBlockByNumber(block.blockNumber()));
        if (!originalTable) continue;
        QTextTableFormat format = originalTable->format();
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        originalTable->setFormat(format);
        // A heading right before the table goes with it.
        const QTextBlock before = document.findBlock(originalTable->firstPosition() - 1);
        if (before.isValid() && !tableOf(before) && before.blockFormat().headingLevel() > 0) {
            QTextBlockFormat headingFormat = before.blockFormat();
            headingFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(before).setBlockFormat(headingFormat);
        }
        return true;
    }
    return false;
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
    for (int mends = 0; mends < kMaxMends && mendFirstHole(document, writer); ++mends) {
    }
    // Each break moves one heading or table to a later page, so the count
    // of them bounds the loop; the cap only guards against a layout that
    // does not follow a break.
    for (int keeps = 0; keeps < kMaxMends && keepFirstOrphanWithNext(document, writer); ++keeps) {
    }
    // The pages as they were mended, each with its number under the text at
    // the right.
    const qreal margin = pageOnWriter(document, writer);
    const QSizeF page = document.pageSize();
    QPainter painter(&writer);
    const QFontMetricsF metrics(document.defaultFont(), &writer);
    for (int index = 0; index < document.pageCount(); ++index) {
        if (index > 0) writer.newPage();
        painter.save();
        painter.translate(0, -index * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, index * page.height(), page.width(), page.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        const QString number = QString::number(index + 1);
        painter.setFont(document.defaultFont());
        painter.drawText(QPointF(page.width() - margin - metrics.horizontalAdvance(number),
                                 page.height() - margin + metrics.ascent() + 5 * writer.logicalDpiY() / 72.0),
                         number);
    }
    painter.end();
    if (!QFileInfo(outputPath).isFile() || QFileInfo(outputPath).size() == 0)
        return fail("cannot write", outputPath);
    return 0;
}
