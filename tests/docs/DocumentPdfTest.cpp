// The help's PDF tool on a document with many short sections and tables:
// no page may end with a heading or with a table's header row, cut off from
// the text or the rows they introduce.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// A sentence of words of uneven length, so that paragraphs end at varying
// points of their last line.
QString filler(int words)
{
    static const char* const kWords[] = {"Panorama", "und",   "Reihe", "Belichtung", "die",      "Fotos",
                                         "werden",   "genau", "zum",   "Rand",       "verbunden", "Ansicht"};
    QStringList text;
    for (int i = 0; i < words; ++i) text << QString::fromLatin1(kWords[(i * 7 + words) % 12]);
    return text.join(QLatin1Char(' ')) + QLatin1Char('.');
}

// Sections of one to five paragraphs, every second followed by a table: over
// a dozen pages the headings and header rows land at every height of a
// page, the foot among them.
QString sampleDocument()
{
    QString text = QStringLiteral("# Probe\n\n");
    for (int section = 1; section <= 60; ++section) {
        text += QStringLiteral("## Abschnitt %1\n\n").arg(section);
        for (int paragraph = 0; paragraph <= section % 5; ++paragraph)
            text += filler(12 + (section * 13 + paragraph * 29) % 70) + QStringLiteral("\n\n");
        if (section % 2 == 0) {
            text += QStringLiteral("| Kopf%1 | Inhalt |\n|---|---|\n").arg(section);
            for (int row = 0; row < 3 + section % 4; ++row)
                text += QStringLiteral("| Zeile %1 | %2 |\n").arg(row).arg(filler(4 + row));
            text += QStringLiteral("\n");
        }
    }
    return text;
}

// The last line of text of each page, the page number left out.
QStringList lastLines(const QString& pdf, int& pages)
{
    QStringList last;
    for (int page = 1;; ++page) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), QStringLiteral("-layout"), pdf,
                                                 QStringLiteral("-")});
        if (!text.waitForFinished(60000) || text.exitCode() != 0) break;
        QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
        QString found;
        for (int i = lines.size() - 1; i >= 0 && found.isEmpty(); --i) {
            const QString line = lines[i].trimmed();
            bool number = false;
            line.toInt(&number);
            if (!line.isEmpty() && !number) found = line;
        }
        if (found.isEmpty()) break;
        last << found;
    }
    pages = last.size();
    return last;
}

} // namespace

TEST(DocumentPdf, NoPageEndsWithAHeadingOrATablesHeaderRow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is missing (scripts/deps.sh installs poppler-utils)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("probe.md")), pdf = folder.filePath(QStringLiteral("probe.pdf"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sampleDocument().toUtf8());
    file.close();

    QProcess tool;
    tool.start(QString::fromUtf8(ZENTREL_BINARY_PATH("/docs/documentpdf")), {source, pdf, QStringLiteral("Probe")});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();

    int pages = 0;
    const QStringList last = lastLines(pdf, pages);
    ASSERT_GE(pages, 8) << "the sample must run over many pages";
    // Every page but the last ends in the middle of a section's text or a
    // table's rows.
    for (int page = 0; page + 1 < pages; ++page) {
        EXPECT_FALSE(last[page].startsWith(QLatin1String("Abschnitt "))) << "page " << page + 1 << " ends with "
                                                                       << last[page].toStdString();
        EXPECT_FALSE(last[page].startsWith(QLatin1String("Kopf"))) << "page " << page + 1 << " ends with "
                                                                   << last[page].toStdString();
    }
}
