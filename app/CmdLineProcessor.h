// The program's command line: the words are read once at start-up, after the
// main window is shown. A project file is opened and, when it holds a rendered
// panorama, saved as a web panorama (-oi) and/or a JPEG image (-o); otherwise
// the words name images for a new project. "-x" makes a batch run that quits
// without the event loop; its exit code is 0 only when every asked output was
// written, and a failure says why in one line on standard error.
// The word scan (parseCommandLine, parameterFileWords) is pure; process runs
// on the GUI thread. Failures are returned, never thrown.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class ZentrelQT;

namespace kvl {
class PanoramaProject;
}

// What the command line needs of the project windows: a project file opened
// in a new window, and a new window for an image list. The document window
// offers it and sets it on the main window; until then project files are
// loaded by the engine alone, which is all a batch run needs.
class ProjectWindowOpener {
public:
    virtual ~ProjectWindowOpener() = default;
    // Loads path through kvl::ProjectFile into a new project window; the
    // window's project, or null when the load failed (why says why).
    virtual kvl::PanoramaProject* openProject(const std::wstring& path, std::wstring& why) = 0;
    // A new empty project window, made active; its project, or null.
    virtual kvl::PanoramaProject* newProject() = 0;
    // The active window's view after its images were loaded: zoom, edit mode
    // 1, scroll bars, title and controls.
    virtual void showLoadedImages() = 0;
};

// What the words ask for.
struct CommandLine {
    enum class Mode { Usage, Project, Images };
    Mode mode = Mode::Images;
    QString program;        // the program's path (the first word)
    QString project;        // project mode: the project file
    QString jpegPath;       // "-o"
    QString webPath;        // "-oi"
    QString initialFolder;  // "-i": where relative image names are looked for
    int documentMode = 0;   // 0 single-row panorama, 1 document
    QStringList images;
    bool quit = false;      // "-x"
};

// Reads a "-P" parameter file; false when it cannot be opened.
using ParameterFileReader = std::function<bool(const QString& path, QByteArray& bytes)>;
// Tells a project file from other files.
using ProjectFileTest = std::function<bool(const QString& path)>;

// The words of a parameter file: separated by blanks outside double quotes,
// trimmed, an enclosing pair of quotes dropped, empty words left out.
QStringList parameterFileWords(const QByteArray& bytes);

// Scans the words (the program's path first). A "-P" file's words replace
// the list once; a "-P" among them is skipped with its argument, so a file
// that names itself cannot loop.
CommandLine parseCommandLine(const QStringList& arguments, const ParameterFileReader& readFile,
                             const ProjectFileTest& isProject);

// The usage text, with the program's path in it.
QString usageText(const QString& program);

class CmdLineProcessor {
public:
    // opener may be null: no project windows yet.
    CmdLineProcessor(ZentrelQT* main, ProjectWindowOpener* opener);

    // Runs the words; true when the program is to quit without the event
    // loop, with exitCode set (0 only when everything asked was done).
    bool process(const QStringList& arguments, int& exitCode);

    // Formats a text of at most 10,000 characters and writes it to stdout
    // (or stderr with toError).
    static void consoleLog(bool toError, const wchar_t* format, ...);

private:
    bool runProject(const CommandLine& line, int& exitCode);
    bool runImages(const CommandLine& line, int& exitCode);

    ZentrelQT* main;
    ProjectWindowOpener* opener;
};

// Loads a project file with the engine alone, and writes what the words ask
// of its rendered panorama: the web panorama, then the JPEG (with neither
// asked, only the load is checked). Nothing is put in place unless every
// output was written. Empty on success, else the one line saying why.
std::wstring saveRenderedOutputs(const std::wstring& projectPath, const QString& webPath, const QString& jpegPath);
// The same for a project already open.
std::wstring saveRenderedOutputs(kvl::PanoramaProject& project, const QString& webPath, const QString& jpegPath);

// Whether the words ask for a run that quits by itself ("-x", also inside a
// "-P" file, and the usage): such a run must never wait for a person.
bool isBatchLine(const QStringList& arguments);

// The command-line hook of the start-up.
bool processCommandLine(ZentrelQT& main, const QStringList& arguments, int& exitCode);
