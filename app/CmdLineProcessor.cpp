#include "app/CmdLineProcessor.h"
#include "app/SavedPanoramaMetadata.h"

#include "app/PanoApplication.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/FileReplacement.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/Progress.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "output/PanoExport.h"
#include "project/ImportScreening.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileSections.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTemporaryFile>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using kvl::fromQString;
using kvl::toQString;

namespace {

// consoleLog formats at most this many characters.
constexpr size_t kMaxConsoleChars = 10000;

const wchar_t* const kUsageLines[] = {
    L"\nZentrel command-line options:\n",
    L"------------------------------------\n",
    L"Usage: %ls [option] ... [file(s)] ...\n\n",
    L"options:\n",
    L"-ms           Start in single-row mode\n",
    L"-md           Start in document mode\n",
    L"-i <path>     Initial path for input files\n",
    L"-oi <file>    Save rendered panorama as interactive HTML5 panorama\n",
    L"-o <file>     Save rendered panorama as JPG image\n",
    L"-x            Quit automatically\n\n",
    L"-P <file>     Provide all parameters via text file\n\n",
    L"\nfile(s): one project file or a list of input images; configuration options are applied on input images "
    L"only.\n",
};

// Scans words with one mode's column of the option table. A "-P" file
// replaces the list once; inside it "-P" is skipped with its argument.
void scanWords(QStringList words, bool projectMode, const ParameterFileReader& readFile, CommandLine& line)
{
    bool replaced = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString word = words[i];
        if (word.isEmpty()) continue;
        if (!word.startsWith(QLatin1Char('-'))) {
            if (!projectMode) line.images.append(word);
            continue;
        }
        const bool hasArgument = i + 1 < words.size();
        if (word.size() >= 3 && word.startsWith(QLatin1String("-m"))) {
            if (projectMode) continue;
            if (word[2] == QLatin1Char('s')) line.documentMode = 0;
            if (word[2] == QLatin1Char('d')) line.documentMode = 1;
        } else if (word == QLatin1String("-i")) {
            if (!hasArgument) continue;
            ++i;
            if (!projectMode) line.initialFolder = words[i];
        } else if (word == QLatin1String("-oi")) {
            if (!hasArgument) continue;
            ++i;
            if (projectMode) line.webPath = words[i];
        } else if (word.startsWith(QLatin1String("-o"))) {
            if (!hasArgument) continue;
            ++i;
            if (projectMode) line.jpegPath = words[i];
        } else if (word == QLatin1String("-x")) {
            line.quit = true;
        } else if (word == QLatin1String("-P")) {
            if (projectMode || !hasArgument) continue;
            if (replaced) {
                ++i;
                continue;
            }
            QByteArray bytes;
            // A file that cannot be read is no option: its name is scanned next.
            if (!readFile || !readFile(words[i + 1], bytes)) continue;
            words = parameterFileWords(bytes);
            replaced = true;
            i = -1;
        }
    }
}

bool takesArgument(const QString& word)
{
    return word == QLatin1String("-i") || word == QLatin1String("-P") || word.startsWith(QLatin1String("-o"));
}

// The project named last: the last word, or, since "-x" and other options
// often follow it, the last word that is neither an option nor an option's
// argument. Empty when that is no project file.
QString trailingProject(const QStringList& words, const ProjectFileTest& isProject)
{
    for (int i = words.size() - 1; i >= 0; --i) {
        const QString& word = words[i];
        if (word.isEmpty() || word.startsWith(QLatin1Char('-'))) continue;
        if (i > 0 && takesArgument(words[i - 1])) continue;
        return isProject(word) ? word : QString();
    }
    return QString();
}

std::wstring oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fromQString(text.trimmed());
}

// The host's dialogs answered without a window while a batch job runs: an
// error is remembered for the job's one line, a question is answered No,
// and a moved photo is not looked for.
class QuietHost {
public:
    QuietHost() : saved(kvl::panoInterface)
    {
        lastError().clear();
        kvl::panoInterface.messageBoxError = &error;
        kvl::panoInterface.progMsgBoxError = &error;
        kvl::panoInterface.messageBoxQuestion = [](const wchar_t*, const wchar_t*) { return kvl::kAnswerNo; };
        kvl::panoInterface.panAlternativePath = [](const wchar_t*, wchar_t* buffer) {
            if (buffer) buffer[0] = 0;
        };
    }
    ~QuietHost() { kvl::panoInterface = saved; }
    QuietHost(const QuietHost&) = delete;
    QuietHost& operator=(const QuietHost&) = delete;

    static std::wstring& lastError()
    {
        static std::wstring text;
        return text;
    }

private:
    static int error(const wchar_t* text, const wchar_t*)
    {
        if (text && lastError().empty()) lastError() = text;
        return kvl::kAnswerOk;
    }
    kvl::tPanoInterface saved;
};

// The format registry for a job that runs before the main window made its
// own.
class FormatsForJob {
public:
    FormatsForJob()
    {
        if (Formats) return;
        own = std::make_unique<ImageFormats>(&openList, &saveList);
        if (own->setup(kvl::ExeDir + L"io/").ok()) Formats = own.get();
    }
    ~FormatsForJob()
    {
        if (Formats == own.get()) Formats = nullptr;
    }

private:
    FormatFilterList openList, saveList;
    std::unique_ptr<ImageFormats> own;
};

// The sentence, followed by a detail: its full stop gives way to the colon.
std::wstring withDetail(const std::wstring& text, const std::wstring& detail)
{
    if (detail.empty()) return text;
    std::wstring head = text;
    if (!head.empty() && head.back() == L'.') head.pop_back();
    return head + L": " + oneLine(toQString(detail));
}

// The sentence, followed by what the engine said when it failed.
std::wstring withReason(const std::wstring& text) { return withDetail(text, QuietHost::lastError()); }

// A batch line's text: one sentence of the user's language with the paths
// filled in.
std::wstring sentence(const char* text, const QString& a = QString(), const QString& b = QString())
{
    QString line = QCoreApplication::translate("QObject", text);
    if (line.contains(QLatin1String("%2")))
        line = line.arg(QDir::toNativeSeparators(a), b);
    else if (line.contains(QLatin1String("%1")))
        line = line.arg(QDir::toNativeSeparators(a));
    return oneLine(line);
}

std::wstring sentence(const char* text, const std::wstring& a) { return sentence(text, toQString(a)); }

// Why a project file did not load, by the reader's result; the message the
// reader left (a missing photo's path) is named where it says more.
std::wstring projectLoadFailureText(int result, const std::wstring& path, const wchar_t* message)
{
    switch (result) {
    case 1:
        return sentence(QT_TRANSLATE_NOOP("QObject", "Die Projektdatei %1 wurde nicht gefunden oder ist nicht lesbar."),
                        path);
    case 2:
        return sentence(QT_TRANSLATE_NOOP("QObject", "Die Datei %1 ist kein gültiges Panorama-Projekt."), path);
    case 3:
        if (message && message[0])
            return oneLine(QCoreApplication::translate("QObject", "Ein Bild des Projekts %1 wurde nicht gefunden: %2.")
                               .arg(QDir::toNativeSeparators(toQString(path)), toQString(message)));
        return sentence(QT_TRANSLATE_NOOP("QObject", "Ein Bild des Projekts %1 wurde nicht gefunden."), path);
    case 5:
        return sentence(QT_TRANSLATE_NOOP("QObject", "Das Panorama-Projekt %1 ist fehlerhaft."), path);
    case 6:
        return sentence(QT_TRANSLATE_NOOP("QObject", "Die Bilder des Projekts %1 konnten nicht geladen werden."),
                        path);
    case 9:
        return sentence(QT_TRANSLATE_NOOP("QObject", "Die Größe eines oder mehrerer Einzelbilder des Projekts %1 "
                                                     "stimmt nicht mehr mit der ursprünglichen Größe überein."),
                        path);
    default:
        return sentence(QT_TRANSLATE_NOOP("QObject", "Das Projekt %1 konnte nicht geladen werden."), path);
    }
}

std::wstring projectLoadFailure(int result, const std::wstring& path, const wchar_t* message)
{
    const std::wstring text = projectLoadFailureText(result, path, message);
    return result == 3 || !message ? text : withDetail(text, message);
}

std::wstring cannotWrite(const QString& path)
{
    return sentence(QT_TRANSLATE_NOOP("QObject", "Die Datei %1 kann nicht geschrieben werden."), path);
}

std::wstring modulesMissing()
{
    return sentence(QT_TRANSLATE_NOOP("QObject", "Im Ordner %1 wurden keine Bildformat-Module gefunden."),
                    kvl::ExeDir + L"io/");
}

} // namespace

QStringList parameterFileWords(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QStringList raw;
    bool inQuotes = false;
    int start = 0;
    for (int k = 0; k < text.size(); ++k) {
        if (text[k] == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (text[k] == QLatin1Char(' ') && !inQuotes && k != start) {
            raw.append(text.mid(start, k - start));
            start = k + 1;
        }
    }
    raw.append(text.mid(start));
    QStringList words;
    for (QString word : raw) {
        word = word.trimmed();
        if (word.startsWith(QLatin1Char('"'))) word = word.size() >= 2 ? word.mid(1, word.size() - 2) : QString();
        if (!word.isEmpty()) words.append(word);
    }
    return words;
}

CommandLine parseCommandLine(const QStringList& arguments, const ParameterFileReader& readFile,
                             const ProjectFileTest& isProject)
{
    CommandLine line;
    QStringList words = arguments;
    if (!words.isEmpty()) line.program = words.takeFirst();
    if (!words.isEmpty() && words.first().size() >= 2 && words.first().startsWith(QLatin1String("-h"))) {
        line.mode = CommandLine::Mode::Usage;
        line.quit = true;
        return line;
    }
    if (!words.isEmpty() && isProject) {
        if (isProject(words.first())) line.project = words.first();
        else line.project = trailingProject(words, isProject);
    }
    line.mode = line.project.isEmpty() ? CommandLine::Mode::Images : CommandLine::Mode::Project;
    scanWords(words, line.mode == CommandLine::Mode::Project, readFile, line);
    return line;
}

QString usageText(const QString& program)
{
    QString text;
    for (const wchar_t* part : kUsageLines) text += toQString(part);
    return text.replace(QStringLiteral("%ls"), program);
}

void CmdLineProcessor::consoleLog(bool toError, const wchar_t* format, ...)
{
    std::vector<wchar_t> buffer(kMaxConsoleChars + 1);
    va_list values;
    va_start(values, format);
    std::vswprintf(buffer.data(), buffer.size(), format, values);
    va_end(values);
    buffer.back() = 0;
    const QByteArray text = toQString(buffer.data()).toUtf8();
    FILE* stream = toError ? stderr : stdout;
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
}

// The command line as the program reads it: from the real files named on it.
static CommandLine parseProgramArguments(const QStringList& arguments)
{
    const auto readFile = [](const QString& path, QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        bytes = file.readAll();
        return true;
    };
    // A project's name is a project whether or not the file is there or
    // sound, so that the message says what is wrong with it rather than
    // calling it a photo that did not load.
    const auto isProject = [](const QString& path) {
        if (path.endsWith(QLatin1String(".dud"), Qt::CaseInsensitive)) return true;
        return kvl::ProjectFile::isProject(fromQString(path));
    };
    return parseCommandLine(arguments, readFile, isProject);
}

CmdLineProcessor::CmdLineProcessor(ZentrelQT* main, ProjectWindowOpener* opener) : main(main), opener(opener) {}

bool CmdLineProcessor::process(const QStringList& arguments, int& exitCode)
{
    const CommandLine line = parseProgramArguments(arguments);
    exitCode = 0;
    switch (line.mode) {
    case CommandLine::Mode::Usage: {
        if (main) main->hide();
        const std::wstring program = fromQString(line.program);
        for (const wchar_t* part : kUsageLines) consoleLog(false, part, program.c_str());
        return true;
    }
    case CommandLine::Mode::Project:
        return runProject(line, exitCode);
    case CommandLine::Mode::Images:
        break;
    }
    return runImages(line, exitCode);
}

// The folder of an output that is not there, checked before the project is
// loaded or rendered, so that a mistyped path costs no work.
static std::wstring missingOutputFolder(const CommandLine& line)
{
    for (const QString& output : {line.jpegPath, line.webPath}) {
        if (output.isEmpty()) continue;
        const QFileInfo target(output);
        if (!target.absoluteDir().exists())
            return sentence(QT_TRANSLATE_NOOP("QObject", "Der Ordner %1 wurde nicht gefunden."), target.absolutePath());
    }
    return std::wstring();
}

bool CmdLineProcessor::runProject(const CommandLine& line, int& exitCode)
{
    if (main) main->startupPending = false;
    const std::wstring path = fromQString(line.project);
    const bool outputs = !line.webPath.isEmpty() || !line.jpegPath.isEmpty();
    std::wstring why = missingOutputFolder(line);
    if (!why.empty()) {
        consoleLog(true, L"%ls\n", why.c_str());
        exitCode = 1;
        return line.quit;
    }
    // A batch run (quit after the outputs) needs no window: the engine loads
    // and writes alone, and nothing can stop at a message box.
    if (opener && !line.quit) {
        kvl::PanoramaProject* project = opener->openProject(path, why);
        if (!project && why.empty())
            why = sentence(QT_TRANSLATE_NOOP("QObject", "Das Projekt %1 konnte nicht geladen werden."), path);
        if (project && outputs) why = saveRenderedOutputs(*project, line.webPath, line.jpegPath);
    } else if (outputs || line.quit) {
        // A batch run without outputs still loads the project, so that a
        // file that cannot be read is reported rather than passed as done.
        why = saveRenderedOutputs(path, line.webPath, line.jpegPath);
    } else {
        why = sentence(QT_TRANSLATE_NOOP("QObject",
                                         "Ein Projekt in einem Fenster zu öffnen ist in dieser Version nicht möglich."));
    }
    if (!why.empty()) {
        consoleLog(true, L"%ls\n", why.c_str());
        exitCode = 1;
    }
    return line.quit;
}

bool CmdLineProcessor::runImages(const CommandLine& line, int& exitCode)
{
    // A batch run shows no window (nothing may wait for the user); its
    // images still load, so that it reports those that fail, and it quits
    // with 0 when all of them loaded.
    ProjectWindowOpener* const opener = line.quit ? nullptr : this->opener;
    kvl::PanoramaProject* project = opener ? opener->newProject() : nullptr;
    // Without a project window the images still load into a project of
    // their own, so that a batch run reports images that fail.
    std::unique_ptr<kvl::PanoramaProject> own;
    if (!project) {
        own = std::make_unique<kvl::PanoramaProject>(1);
        own->options.initConfig();
        own->document = new kvl::singlerow::PanoramaSingleRow(
            own.get(), line.documentMode == 1 ? kvl::panoDocument : kvl::panoSingleRow, L"");
        project = own.get();
    } else if (main) {
        // The splash and the update check, as a start without words has them.
        ProjectWindowView* window = main->activeProjectWindow();
        QChildEvent start(QEvent::Type(kCommandLineStartEvent), window ? window->subWindow() : nullptr);
        QCoreApplication::sendEvent(main, &start);
        main->startupPending = false;
    }

    const QString previous = QDir::currentPath();
    if (!line.initialFolder.isEmpty()) QDir::setCurrent(line.initialFolder);
    if (!line.images.isEmpty()) {
        std::wstring folder = fromQString(QFileInfo(line.images.first()).absolutePath());
        if (folder.empty() || folder.back() != L'/') folder += L'/';
        kvl::globalConfig.importDir = folder;
    }
    std::vector<std::wstring> paths;
    std::wstring missing;
    for (const QString& image : line.images) {
        // A relative name is kept whole: the photo must still be found once
        // the previous current folder is back.
        paths.push_back(fromQString(QFileInfo(image).absoluteFilePath()));
        if (missing.empty() && !QFileInfo::exists(image))
            missing = sentence(QT_TRANSLATE_NOOP("QObject", "Das Bild %1 wurde nicht gefunden."), image);
    }
    bool loaded = true;
    if (opener) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Progress::Show(0);
        if (main) main->modeIndexChanged(line.documentMode);
    }
    const size_t before = project->document->images.size();
    if (!paths.empty()) {
        FormatsForJob formats;
        loaded = Formats && project->document->loadImages(paths, kvl::globalConfig.exifAutoRotate, nullptr,
                                                          kvl::globalConfig.mpsr, true);
    }
    if (opener) Progress::Close();
    // With a window the user is asked about what the row should not take.
    kvl::screenImport(*project->document, before, !opener);
    QDir::setCurrent(previous);

    if (!loaded) {
        const std::wstring why =
            !missing.empty()
                ? missing
                : withReason(sentence(QT_TRANSLATE_NOOP("QObject", "Die Bilder konnten nicht geladen werden.")));
        consoleLog(true, L"%ls\n", why.c_str());
        exitCode = 1;
    } else if (!opener && !line.quit) {
        const std::wstring why = sentence(
            QT_TRANSLATE_NOOP("QObject", "Bilder in einem Projektfenster zu öffnen ist in dieser Version nicht möglich."));
        consoleLog(true, L"%ls\n", why.c_str());
        exitCode = 2;
    }
    if (opener) {
        opener->showLoadedImages();
        QApplication::restoreOverrideCursor();
    }
    return line.quit;
}

std::wstring saveRenderedOutputs(const std::wstring& projectPath, const QString& webPath, const QString& jpegPath)
{
    QuietHost quiet;
    FormatsForJob formats;
    if (!Formats) return modulesMissing();
    auto* in = new std::ifstream(QFile::encodeName(toQString(projectPath)).toStdString(), std::ios::binary);
    kvl::pano_header header;
    in->read(reinterpret_cast<char*>(&header), sizeof header);
    if (!in->good() || !kvl::headerIsReadable(header)) {
        delete in;
        return projectLoadFailure(QFileInfo::exists(toQString(projectPath)) ? 2 : 1, projectPath, nullptr);
    }
    kvl::PanoramaProject project(1);
    project.document = new kvl::singlerow::PanoramaSingleRow(&project, kvl::panoSingleRow,
                                                             fromQString(QFileInfo(toQString(projectPath)).baseName()));
    wchar_t message[1024] = {};
    int level = -1;
    // Photos stored by name alone sit beside the project: they are looked
    // for from its folder, wherever the run was started, as the window does.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QFileInfo(toQString(projectPath)).absolutePath());
    const int result = kvl::ProjectFile::loadSingleRow(in, header, &project, &level, message, nullptr);
    QDir::setCurrent(previous);
    if (result != 0) return withReason(projectLoadFailure(result, projectPath, message));
    // A photo damaged since the save loads grey where its data end, as the
    // window loads it after its notice. The run goes on, but the panorama
    // shows the damage, so the notice is not swallowed.
    if (!QuietHost::lastError().empty())
        CmdLineProcessor::consoleLog(true, L"%ls\n", oneLine(toQString(QuietHost::lastError())).c_str());
    return saveRenderedOutputs(project, webPath, jpegPath);
}

std::wstring saveRenderedOutputs(kvl::PanoramaProject& project, const QString& webPath, const QString& jpegPath)
{
    QuietHost quiet;
    FormatsForJob formats;
    // Nothing asked, nothing to write: the project loaded, which is all.
    if (webPath.isEmpty() && jpegPath.isEmpty()) return std::wstring();
    kvl::PanoramaBase* document = project.document;
    kvl::PanoImage* image = document ? document->result : nullptr;
    if (!image || !image->hasMemory())
        return sentence(
            QT_TRANSLATE_NOOP("QObject", "Das Projekt enthält kein berechnetes Panorama; es wurde nichts gespeichert."));
    if (!Formats || Formats->jpegId < 0) return modulesMissing();

    // Every output is written beside its target under a temporary name and
    // put in place only when all of them were written: the JPEG first, under
    // its temporary name; then the web export, which the library writes
    // beside its page and puts in place whole or not at all, into the page's
    // own folder, so that the folder's gallery counts the exports already
    // there; then the JPEG's rename. A failed web export leaves the folder
    // as it was and takes the JPEG's temporary file with it.
    std::unique_ptr<QTemporaryFile> jpegStage;
    if (!jpegPath.isEmpty()) {
        const QFileInfo target(jpegPath);
        if (!target.absoluteDir().exists())
            return sentence(QT_TRANSLATE_NOOP("QObject", "Der Ordner %1 wurde nicht gefunden."), target.absolutePath());
        jpegStage = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(QStringLiteral(".zentrel-XXXXXX.jpg")));
        if (!jpegStage->open()) return cannotWrite(jpegPath);
        jpegStage->close();
        // The same metadata as the window's save gives the panorama.
        const SavedPanoramaMetadata extra = savedPanoramaMetadata(project, *document);
        kvl::ImgMetadata resolutionOnly;
        resolutionOnly.dpi = project.metadata.resolution;
        if (!Formats->save(image, extra.metadata ? extra.metadata.get() : &resolutionOnly,
                           fromQString(jpegStage->fileName()).c_str(), Formats->jpegId, extra.xmp.c_str(),
                           extra.profile, extra.profileLength))
            return withReason(cannotWrite(jpegPath));
    }

    if (!webPath.isEmpty()) {
        const QFileInfo page(webPath);
        if (!page.absoluteDir().exists())
            return sentence(QT_TRANSLATE_NOOP("QObject", "Der Ordner %1 wurde nicht gefunden."), page.absolutePath());
        const wchar_t* chosen = PanoExport::exportAppletShowDialog(document, image->width, image->height, true,
                                                                   fromQString(page.absoluteFilePath()));
        if (!chosen || !chosen[0])
            return sentence(QT_TRANSLATE_NOOP("QObject", "Der Web-Export %1 konnte nicht vorbereitet werden."), webPath);
        const int written = PanoExport::exportAppletSaveImage(document, image, 0, true);
        if (written != 0)
            return sentence(QT_TRANSLATE_NOOP("QObject", "Der Web-Export %1 ist fehlgeschlagen: %2"), webPath,
                            PanoExport::errorMessage(written));
    }

    if (jpegStage) {
        const QByteArray staged = QFile::encodeName(jpegStage->fileName());
        ::chmod(staged.constData(), kvl::replacementMode(QFile::encodeName(jpegPath).toStdString()));
        QFile::remove(jpegPath);
        if (!QFile::rename(jpegStage->fileName(), jpegPath)) return cannotWrite(jpegPath);
        jpegStage->setAutoRemove(false);
    }
    return std::wstring();
}

bool isBatchLine(const QStringList& arguments)
{
    if (arguments.size() < 2) return false;
    return parseProgramArguments(arguments).quit;
}

bool processCommandLine(ZentrelQT& main, const QStringList& arguments, int& exitCode)
{
    CmdLineProcessor processor(&main, main.projectWindowOpener());
    return processor.process(arguments, exitCode);
}
