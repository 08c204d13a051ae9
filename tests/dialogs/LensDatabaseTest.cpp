// The lens database: the line format of "lensdb.dat" (C numbers under a
// German locale too), lenient reading of foreign and damaged files, the
// atomic rewrite, the case-blind order, and the dialog's saving, asking
// before overwriting, deleting, loading and summary.
#include "dialogs/LensDatabaseDialog.h"

#include "core/Config.h"
#include "dialogs/LensDatabaseFile.h"
#include "support/TempDir.h"

#include "DialogDriver.h"
#include "Screenshot.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QLocale>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

// Builds an entry from the three values the tests vary; the remaining fields keep the defaults of
// lensDBEntry, which print as 0 in the first test's expected line.
lensDBEntry entry(const wchar_t* name, double focal = 24, double a = 0)
{
    lensDBEntry e;
    e.name = name;
    e.focalLengthMm = focal;
    e.a = a;
    return e;
}

std::string fileText(const QString& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened also gives "",
    // so a caller that must tell empty from missing has to check for existence separately.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const QString& path, const std::string& text)
{
    // Opening replaces earlier content, and the stream's destructor flushes and closes, so the
    // text is on file once the function returns.
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

// Reduces a list to its names in order, so a single comparison checks count, order and spelling
// together.
std::vector<std::wstring> names(const std::vector<lensDBEntry>& entries)
{
    std::vector<std::wstring> n;
    for (const lensDBEntry& e : entries) n.push_back(e.name);
    return n;
}

TEST(LensDatabaseFile, LineHoldsFourteenFieldsInCNumbersUnderAGermanLocale)
{
    // A default-constructed QLocale takes the default in force now, which is put back below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // If the locale is not installed, setlocale returns null and changes nothing; the Qt default
    // set above is then the only German setting under test.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // where the machine has it
    const QString line = lensDatabaseLine(entry(L"Test24", 24, 0.01));
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    // After the quoted name come lensType, focal length, reserved1, a to d, reserved2, v1 to v3,
    // xShift and yShift. Whole numbers are printed bare, the others with a point and twelve
    // decimals.
    EXPECT_EQ(line, QStringLiteral("\"Test24\"\t0\t24.000000000000\t0\t0.010000000000\t0.000000000000\t0.000000000000\t"
                                   "0.000000000000\t0\t0.000000000000\t0.000000000000\t0.000000000000\t"
                                   "0.000000000000\t0.000000000000\n"));
}

TEST(LensDatabaseFile, ReadsEveryLineEndAndSkipsWhatItCannotUse)
{
    // The thirteen fields that follow a name, making fourteen with it. The values all differ, so a
    // reader that mixed up two columns would show in the field checks below.
    const std::string tail = "\t1\t17.5\t3\t0.1\t0.2\t0.3\t0.4\t5\t-0.1\t-0.2\t-0.3\t0.01\t-0.02";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::wstring> expected;
    };
    // A line counts only with exactly fourteen fields and a name that is not empty once its quotes
    // are removed. So "A" with 12 numbers (13 fields) and "B" with one extra (15) drop out while
    // "C" stays, and "Mi"tte"" reads as Mitte. A bad line does not stop the reading of later ones.
    const Case cases[] = {
        {"LF", "\"A\"" + tail + "\n\"B\"" + tail + "\n", {L"A", L"B"}},
        {"CR LF", "\"A\"" + tail + "\r\n\"B\"" + tail + "\r\n", {L"A", L"B"}},
        {"CR", "\"A\"" + tail + "\r\"B\"" + tail, {L"A", L"B"}},
        {"empty lines", "\n\n\"A\"" + tail + "\r\n\r\n\n\"B\"" + tail + "\n\n", {L"A", L"B"}},
        {"13 and 15 fields", "\"A\"\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\n\"B\"" + tail + "\t1\n\"C\"" + tail,
         {L"C"}},
        {"quotes anywhere, none at all", "Ohne" + tail + "\n\"Mi\"tte\"\"" + tail, {L"Ohne", L"Mitte"}},
        {"empty names", "\"\"" + tail + "\n" + tail + "\n\"\"\"\"" + tail, {}},
        {"file order kept", "\"z\"" + tail + "\n\"A\"" + tail, {L"z", L"A"}},
        {"UTF-8 names", "\"Weitwinkel \xc3\xa4\"" + tail, {L"Weitwinkel \u00e4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(parseLensDatabase(QString::fromStdString(c.text))), c.expected) << c.what;

    // A single line without a line end must still be read.
    const std::vector<lensDBEntry> read = parseLensDatabase(QString::fromStdString("\"A\"" + tail));
    // ASSERT rather than EXPECT, because read[0] below would be out of range on an empty list.
    ASSERT_EQ(read.size(), 1u);
    const lensDBEntry& e = read[0];
    EXPECT_EQ(e.lensType, 1);
    EXPECT_DOUBLE_EQ(e.focalLengthMm, 17.5);
    EXPECT_EQ(e.reserved1, 3);
    // d is the eighth field and v3 the twelfth, on either side of reserved2, so a column shifted
    // by one would be caught here.
    EXPECT_DOUBLE_EQ(e.d, 0.4);
    EXPECT_EQ(e.reserved2, 5);
    EXPECT_DOUBLE_EQ(e.v3, -0.3);
    EXPECT_DOUBLE_EQ(e.xShift, 0.01);
    EXPECT_DOUBLE_EQ(e.yShift, -0.02);
}

// Each field from its leading number; anything else, and values no lens can
// have, read as 0.
TEST(LensDatabaseFile, NumbersComeFromTheirLeadingDigits)
{
    // The same text is put into a real field and an integer field; real and integer are the values
    // expected from each.
    struct Case {
        const char* field;
        double real;
        int integer;
    };
    // The two kinds of field stop at different places: "1e2" is 100 as a real but 1 as an integer,
    // which ends at the e. "1e999" is too large for a double and gives 0, yet its integer part is
    // still 1. "99999999999" fits a double but not a 32-bit int, so the integer is 0. In "24,5"
    // the comma ends the number under both readings.
    const Case cases[] = {{"24.5mm", 24.5, 24},  {" +3", 3, 3},     {"-0.25", -0.25, 0}, {"abc", 0, 0},
                          {"", 0, 0},            {"1e2", 100, 1},   {"nan", 0, 0},       {"inf", 0, 0},
                          {"1e999", 0, 1},       {"99999999999", 99999999999.0, 0}, {"24,5", 24, 24}};
    for (const Case& c : cases) {
        const std::string f = c.field;
        // The name, the field twice and eleven zeros make the fourteen fields the parser insists
        // on.
        const std::string line = "\"X\"\t" + f + "\t" + f + "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0";
        const std::vector<lensDBEntry> e = parseLensDatabase(QString::fromStdString(line));
        // An unreadable number costs its own value, not the whole line.
        ASSERT_EQ(e.size(), 1u) << c.field;
        EXPECT_DOUBLE_EQ(e[0].focalLengthMm, c.real) << c.field;
        EXPECT_EQ(e[0].lensType, c.field == std::string("-0.25") ? 0 : c.integer) << c.field;
    }
}

TEST(LensDatabaseFile, WritesWholeAndReadsBack)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("lensdb.dat"));
    // Twelve decimals is exactly what the format stores, and the fractions below are short enough
    // to fit as well, so nothing is lost to rounding on the way through the file.
    lensDBEntry full = entry(L"Fisch", 10.5, -0.123456789012);
    full.lensType = 2;
    full.reserved1 = 4;
    full.reserved2 = -1;
    full.b = 0.25, full.c = -0.5, full.d = 0.125, full.xShift = 0.015625, full.yShift = -0.03125;
    full.v1 = 1.5, full.v2 = -1.25, full.v3 = 0.0625;
    ASSERT_TRUE(writeLensDatabase(path, {entry(L"Erstes"), full}));
    const std::vector<lensDBEntry> back = readLensDatabase(path);
    ASSERT_EQ(back.size(), 2u);
    // Writing back what was read, over the existing file, shows that a second round trip neither
    // changes values nor appends to the old text.
    ASSERT_TRUE(writeLensDatabase(path, back));
    const std::vector<lensDBEntry> again = readLensDatabase(path);
    // Comparing the formatted lines covers all fourteen fields at once.
    EXPECT_EQ(lensDatabaseLine(again[1]), lensDatabaseLine(full));
    EXPECT_EQ(again[1].reserved2, -1);

    ASSERT_TRUE(writeLensDatabase(path, {}));
    EXPECT_EQ(fileText(path), "") << "an empty list leaves an empty file";
    // A file that does not exist reads as an empty list, the same result as an empty file.
    EXPECT_TRUE(readLensDatabase(QString::fromStdString(dir.file("missing.dat"))).empty());
}

// The rewrite goes through a temporary file: when the disk refuses the new
// text the old file stays whole. A file-size limit stands in for a full disk
// (it holds for the super-user too).
TEST(LensDatabaseFile, AFailedWriteKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("lensdb.dat"));
    ASSERT_TRUE(writeLensDatabase(path, {entry(L"Alt"), entry(L"Bleibt")}));
    const std::string before = fileText(path);
    // One such line is 163 bytes: 5 for the quoted name, 13 tabs, 3 whole numbers, 141 for the ten
    // reals and the line end. Even the first of the twenty goes past the 64-byte limit set below.
    std::vector<lensDBEntry> many(20, entry(L"Neu"));

    // The default action of SIGXFSZ ends the process; with the signal ignored, a write past the
    // limit fails with an error that writeLensDatabase can report.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    rlimit small = limit;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before any expectation prints or reads files.
    const bool written = writeLensDatabase(path, many);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(path), before);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{QStringLiteral("lensdb.dat")})
        << "no temporary file left behind";
    // The parent folder is missing here: the write reports failure.
    EXPECT_FALSE(writeLensDatabase(QString::fromStdString(dir.file("fehlt/lensdb.dat")), {entry(L"X")}));
}

TEST(LensDatabaseFile, OrderIgnoresCaseAndPutsPrefixesFirst)
{
    std::vector<lensDBEntry> list = {entry(L"zeiss"), entry(L"Canon 50"), entry(L"canon"), entry(L"Alpha"),
                                     entry(L"\u00c4rger"), entry(L"b")};
    // The umlaut lands after "zeiss" rather than beside "Alpha", so the order does not follow
    // German collation. "canon" comes before "Canon 50" because it is a prefix of it once case is
    // ignored.
    std::stable_sort(list.begin(), list.end(), _lensDB_cmp);
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"Alpha", L"b", L"canon", L"Canon 50", L"zeiss", L"\u00c4rger"}));
    // Names that differ only in case must compare as not less in both directions, as a strict weak
    // ordering requires of equivalents. A stable sort then keeps them in the order they had.
    EXPECT_FALSE(_lensDB_cmp(entry(L"ABC"), entry(L"abc")));
    EXPECT_FALSE(_lensDB_cmp(entry(L"abc"), entry(L"ABC")));
}

TEST(LensDatabaseFile, StorableNamesHoldNoLineBreakTabOrQuote)
{
    // Each tab, carriage return and line feed becomes one space, so "\r\n" leaves two. Quotes are
    // dropped and blanks at the ends are trimmed, which can leave an empty name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Tokina\t11-16"), QStringLiteral("Tokina 11-16")},
        {QStringLiteral("Zeile\r\nzwei"), QStringLiteral("Zeile  zwei")},
        {QStringLiteral("\"Zitat\""), QStringLiteral("Zitat")},
        {QStringLiteral("  Rand \n"), QStringLiteral("Rand")},
        {QStringLiteral("\t\n"), QString()},
        {QStringLiteral("Samyang 8mm \u00e4"), QStringLiteral("Samyang 8mm \u00e4")},
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(storableLensName(raw), clean) << raw.toStdString();
}

// ---------------------------------------------------------------------------
// The dialog over a private data folder.

class LensDatabaseDialogTest : public ::testing::Test {
protected:
    // Runs before each test. The application comes first because Qt needs one before any widget is
    // created, and the data folder must be switched before a dialog looks for its file.
    void SetUp() override
    {
        dialogtest::application();
        saved = kvl::AppDataDir;
        kvl::AppDataDir = dir.wpath();
        current = entry(L"", 24, 0.01);
        current.lensType = 2;
    }
    // Puts back the globals a test may have changed. It runs before the fixture's members are
    // destroyed, so the temporary folder still exists when AppDataDir stops pointing to it.
    void TearDown() override
    {
        kvl::AppDataDir = saved;
        kvl::globalConfig.darkTheme = false;
    }
    std::string file() const { return fileText(lensDatabasePath()); }
    // Types the name into whatever the field already holds, so callers clear the field first when
    // it is not empty. click() does nothing on a disabled button, so this also relies on the
    // typing having enabled Save.
    void save(LensDatabaseDialog& d, const QString& name)
    {
        d.settingName->setFocus();
        QTest::keyClicks(d.settingName, name);
        d.saveButton->click();
    }
    // Answers the next question box with button; records its text.
    std::unique_ptr<dialogtest::ModalDriver> answer(QMessageBox::StandardButton button, QString* text = nullptr)
    {
        // A modal box blocks the click that opens it, so the driver must exist before that click
        // and stay alive through it. The string behind text must outlive the driver.
        return std::make_unique<dialogtest::ModalDriver>([button, text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // In a lambda, ASSERT leaves only the lambda; it guards the uses of box below if some
            // other window turns up.
            ASSERT_NE(box, nullptr);
            if (text) *text = box->text();
            box->button(button)->click();
        });
    }

    testsupport::TempDir dir;
    // The AppDataDir found at SetUp, for TearDown to restore.
    std::wstring saved;
    // The values handed to the dialog as the present lens settings; saving stores them under the
    // typed name.
    lensDBEntry current;
};

TEST_F(LensDatabaseDialogTest, NewEntrySummaryShowsTheCurrentValues)
{
    LensDatabaseDialog d(nullptr, current);
    d.show();
    // With no file in the fresh folder and no name typed, there is nothing to save, load or
    // delete.
    EXPECT_FALSE(d.saveButton->isEnabled());
    EXPECT_FALSE(d.loadButton->isEnabled());
    EXPECT_FALSE(d.deleteButton->isEnabled());
    const QString html = d.parametersLabel->text();
    // The label shows HTML, so the placeholder's angle brackets must arrive escaped, or they would
    // be taken for a tag.
    EXPECT_TRUE(html.contains(QStringLiteral("Neuer Eintrag: &lt;unbenannt&gt;"))) << html.toStdString();
    // The type comes from lensType 2 set in SetUp, the focal length with three decimals and the
    // coefficients below with four.
    EXPECT_TRUE(html.contains(QStringLiteral("24.000 mm</b>,  (Rundbild-Fischauge)"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("0.0100, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000")));
    EXPECT_TRUE(html.contains(QStringLiteral("#303030")));
    // A typed name that is itself markup checks the escaping of user text, and that the summary
    // follows the typing.
    QTest::keyClicks(d.settingName, QStringLiteral("<b>"));
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("Neuer Eintrag: &lt;b&gt;")));
    EXPECT_TRUE(d.saveButton->isEnabled());

    kvl::globalConfig.darkTheme = true;
    // Changing the global does not redraw the open dialog, so the summary is rebuilt by hand
    // before its colours are checked.
    d.formUpdate(false);
    EXPECT_FALSE(d.parametersLabel->text().contains(QStringLiteral("#303030")));
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("#d0d0d0")));
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("#bbbbbb")));
}

// Saving a new name adds it in case-blind order, selects and shows it as a
// stored entry, rewrites the file, and keeps Save off until the field is
// edited again.
TEST_F(LensDatabaseDialogTest, SavingANewNameSortsAndSelectsIt)
{
    // Stored out of order on purpose, so that the sort made by the save can be seen.
    writeText(lensDatabasePath(), lensDatabaseLine(entry(L"zoom")).toStdString() +
                                      lensDatabaseLine(entry(L"Alpha")).toStdString());
    LensDatabaseDialog d(nullptr, current);
    d.show();
    EXPECT_EQ(d.settingsList->item(0)->text(), QStringLiteral("zoom")) << "the file's order until a save";
    save(d, QStringLiteral("Test24"));
    ASSERT_EQ(d.settingsList->count(), 3);
    EXPECT_EQ(d.settingsList->item(0)->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(d.settingsList->item(1)->text(), QStringLiteral("Test24"));
    EXPECT_EQ(d.settingsList->item(2)->text(), QStringLiteral("zoom"));
    // The index has to follow the entry to its place after the sort, between "Alpha" and "zoom".
    EXPECT_EQ(d.selectedIndex, 1);
    EXPECT_EQ(d.settingsList->currentRow(), 1);
    EXPECT_FALSE(d.saveButton->isEnabled());
    EXPECT_TRUE(d.loadButton->isEnabled());
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("Datenbank-Eintrag: Test24")));
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("24.000")));
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("0.0100")));
    // Type 2 and 0.01 come from current; only the name comes from the field.
    EXPECT_NE(file().find("\"Test24\"\t2\t24.000000000000\t0\t0.010000000000\t"), std::string::npos) << file();
    EXPECT_EQ(names(readLensDatabase(lensDatabasePath())), (std::vector<std::wstring>{L"Alpha", L"Test24", L"zoom"}));
    // The extra letter makes the text differ from the stored name, so the selection is dropped and
    // Save is available for a new entry.
    QTest::keyClick(d.settingName, Qt::Key_X);
    EXPECT_EQ(d.selectedIndex, -1);
    EXPECT_TRUE(d.saveButton->isEnabled());
}

// A name with a tab or a line break would split its line; the saved name
// has neither and survives the next reading.
TEST_F(LensDatabaseDialogTest, SavedNamesSurviveTheNextReading)
{
    LensDatabaseDialog d(nullptr, current);
    d.show();
    d.settingName->insert(QStringLiteral("Tab\there\r\nund \"so\"")); // as pasted
    d.saveButton->click();
    // The field shows the cleaned name too: the tab gives one space, the line break two, and the
    // quotes are gone.
    EXPECT_EQ(d.settingName->text(), QStringLiteral("Tab here  und so"));
    EXPECT_EQ(names(readLensDatabase(lensDatabasePath())), (std::vector<std::wstring>{L"Tab here  und so"}));
    d.settingName->clear();
    d.settingName->insert(QStringLiteral("\t\r\n"));
    d.saveButton->click();
    EXPECT_EQ(readLensDatabase(lensDatabasePath()).size(), 1u) << "nothing left of the name: nothing saved";
}

// Saving an existing name asks: No leaves list and file, Yes replaces the
// values in place without a new sort. Names differing in case are separate.
TEST_F(LensDatabaseDialogTest, AnExistingNameIsOverwrittenOnlyAfterYes)
{
    // "zoom" stands before "Test24" so that a replacement in place can be told from one that
    // sorts.
    writeText(lensDatabasePath(), lensDatabaseLine(entry(L"zoom", 50)).toStdString() +
                                      lensDatabaseLine(entry(L"Test24", 12)).toStdString());
    const std::string before = file();
    LensDatabaseDialog d(nullptr, current);
    d.show();
    QString question;
    {
        // The inner block ends this driver before the next one is set up for the same kind of box.
        auto no = answer(QMessageBox::No, &question);
        save(d, QStringLiteral("Test24"));
        EXPECT_TRUE(no->fired());
    }
    EXPECT_EQ(question, QStringLiteral("Ein gleichnamiger Eintrag ist bereits vorhanden. Überschreiben?"));
    EXPECT_EQ(file(), before);
    // The entry in memory must keep its old 12 as well, not just the file.
    EXPECT_EQ(d.entries[1].focalLengthMm, 12);
    {
        auto yes = answer(QMessageBox::Yes);
        // After No the name is still in the field and Save still enabled, so a second click is
        // enough to ask again.
        d.saveButton->click();
        EXPECT_TRUE(yes->fired());
    }
    EXPECT_EQ(names(d.entries), (std::vector<std::wstring>{L"zoom", L"Test24"})) << "in place, no sort";
    EXPECT_DOUBLE_EQ(readLensDatabase(lensDatabasePath())[1].focalLengthMm, 24);
    EXPECT_EQ(d.selectedIndex, 1);

    d.settingName->clear();
    save(d, QStringLiteral("TEST24"));
    // No driver is waiting here, so a question box would block: a name differing in case must be
    // added without asking. This addition sorts the list, and "TEST24" follows its equivalent
    // "Test24".
    EXPECT_EQ(names(d.entries), (std::vector<std::wstring>{L"Test24", L"TEST24", L"zoom"}));
}

TEST_F(LensDatabaseDialogTest, DeletingAsksAndRewritesTheFile)
{
    writeText(lensDatabasePath(), lensDatabaseLine(entry(L"Einzig")).toStdString());
    LensDatabaseDialog d(nullptr, current);
    d.show();
    // click() on a disabled button has no effect, so no question box opens that nobody would
    // answer.
    d.deleteButton->click(); // disabled without a selection
    d.selectedIndex = -1;
    EXPECT_EQ(d.entries.size(), 1u);
    d.settingsList->setFocus(); // as a click would, before the row
    QCoreApplication::processEvents();
    d.settingsList->setCurrentRow(0);
    EXPECT_TRUE(d.deleteButton->isEnabled());
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("Datenbank-Eintrag: Einzig")));
    QString question;
    {
        auto no = answer(QMessageBox::No, &question);
        d.deleteButton->click();
        EXPECT_TRUE(no->fired());
    }
    EXPECT_EQ(question, QStringLiteral("Möchten Sie diesen Eintrag wirklich löschen?"));
    EXPECT_EQ(d.entries.size(), 1u);
    {
        auto yes = answer(QMessageBox::Yes);
        d.deleteButton->click();
        EXPECT_TRUE(yes->fired());
    }
    EXPECT_TRUE(d.entries.empty());
    EXPECT_EQ(d.selectedIndex, -1);
    EXPECT_EQ(d.settingsList->count(), 0);
    // Checked separately because file() returns "" for a missing file as well; deleting the last
    // entry must leave an empty file in place.
    EXPECT_TRUE(QFile::exists(lensDatabasePath()));
    EXPECT_EQ(file(), "");
}

// Load with a row selected and a double click hand the entry back; Close,
// and Load without a selection, hand nothing back.
TEST_F(LensDatabaseDialogTest, RunHandsBackTheLoadedEntry)
{
    // The two focal lengths differ, so the value handed back tells which row was taken.
    writeText(lensDatabasePath(), lensDatabaseLine(entry(L"Erstes", 14)).toStdString() +
                                      lensDatabaseLine(entry(L"Zweites", 85)).toStdString());
    struct Case {
        const char* what;
        // Runs on the dialog that run() opens. As run() keeps that dialog to itself, the actions
        // find its widgets by object name.
        std::function<void(QWidget*)> act;
        bool handed;
        double focal;
    };
    const Case cases[] = {
        {"load", [](QWidget* w) {
             auto* list = dialogtest::child<QListWidget>(w, "settingsList");
             list->setFocus(); // as a click would, before the row
             QCoreApplication::processEvents();
             list->setCurrentRow(1);
             dialogtest::child<QPushButton>(w, "loadButton")->click();
         }, true, 85},
        {"double click", [](QWidget* w) {
             auto* list = dialogtest::child<QListWidget>(w, "settingsList");
             list->setFocus();
             QCoreApplication::processEvents();
             // The signal is emitted directly, which avoids working out mouse positions; the item
             // it carries is the first row, hence 14.
             emit list->itemDoubleClicked(list->item(0));
         }, true, 14},
        {"close", [](QWidget* w) {
             // A row is selected on purpose: Close must hand back nothing even then.
             dialogtest::child<QListWidget>(w, "settingsList")->setCurrentRow(1);
             dialogtest::child<QPushButton>(w, "closeButton")->click();
         }, false, 0},
        {"load without selection", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case, so a value left from an earlier one cannot pass the check.
        lensDBEntry chosen;
        // Set up before run(), which does not return until the action has closed the dialog.
        dialogtest::ModalDriver driver(c.act);
        EXPECT_EQ(LensDatabaseDialog::run(nullptr, current, chosen), c.handed) << c.what;
        EXPECT_TRUE(driver.fired()) << c.what;
        if (c.handed) EXPECT_DOUBLE_EQ(chosen.focalLengthMm, c.focal) << c.what;
    }
}

TEST_F(LensDatabaseDialogTest, Screenshot)
{
    lensDBEntry fisheye = entry(L"Samyang 8mm Fisheye", 8, -0.0213);
    fisheye.lensType = 1;
    fisheye.v1 = -0.31;
    writeText(lensDatabasePath(), lensDatabaseLine(entry(L"Canon EF 17-40 bei 17mm", 17, 0.0041)).toStdString() +
                                      lensDatabaseLine(fisheye).toStdString() +
                                      lensDatabaseLine(entry(L"Zeiss Batis 25", 25, 0.0012)).toStdString());
    LensDatabaseDialog d(nullptr, current);
    d.show();
    d.settingsList->setFocus();
    QCoreApplication::processEvents();
    d.settingsList->setCurrentRow(1);
    // The stored entry has type 1 and current has type 2, so this text shows that the summary
    // describes the selected row before the picture is taken.
    EXPECT_TRUE(d.parametersLabel->text().contains(QStringLiteral("Vollbild-Fischauge")));
    dialogtest::screenshot(&d, "lens-database");
}

} // namespace
