// The floors of the engine and of the windows above it, read from the
// README's block, checked against every #include of their folders (and every
// custom-widget header a form names, which its generated header includes):
// nothing includes a floor above its own (apart from the listed exceptions,
// whose headers must themselves stay low) or a folder outside the floors,
// and no engine file includes a QtWidgets header or a header that reaches
// the screen. Every finding names file and line.
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Stack {
    std::map<std::string, int> floorOf;                   // folder -> floor
    std::set<std::string> windows;                        // folders of the window floors
    std::set<std::pair<std::string, std::string>> allowed; // (folder, header)
    std::set<std::string> screen;                          // headers that reach the screen
    std::vector<std::string> problems;                    // of the block itself
};

// Reads "floor N: a b c", "window floor N: a b c" and "exception: folder ->
// header" lines from the fenced block that follows the "The floors" heading.
// The window floors sit above every engine floor.
Stack readStack(const fs::path& readme)
{
    Stack stack;
    std::ifstream in(readme);
    if (!in) {
        stack.problems.push_back(readme.string() + ": cannot be read");
        return stack;
    }
    std::string line;
    bool inSection = false, inBlock = false, done = false;
    const std::regex floorLine(R"(^(window )?floor (\d+):((?: [a-z0-9_]+)+)\s*$)");
    const std::regex exceptionLine(R"(^exception: ([a-z0-9_]+) -> ([A-Za-z0-9_./]+)\s*$)");
    const std::regex screenLine(R"(^screen:((?: [A-Za-z0-9_]+)+)\s*$)");
    while (!done && std::getline(in, line)) {
        if (!inSection) {
            inSection = line.rfind("### The floors", 0) == 0;
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            done = inBlock;
            inBlock = true;
            continue;
        }
        if (!inBlock)
            continue;
        std::smatch m;
        if (std::regex_match(line, m, floorLine)) {
            std::istringstream folders(m[3].str());
            std::string folder;
            while (folders >> folder) {
                stack.floorOf[folder] = std::stoi(m[2].str());
                if (m[1].matched)
                    stack.windows.insert(folder);
            }
        } else if (std::regex_match(line, m, exceptionLine)) {
            stack.allowed.insert({m[1].str(), m[2].str()});
        } else if (std::regex_match(line, m, screenLine)) {
            std::istringstream headers(m[1].str());
            std::string header;
            while (headers >> header)
                stack.screen.insert(header);
        } else if (!line.empty()) {
            stack.problems.push_back(readme.string() + ": unreadable line in the floors block: " + line);
        }
    }
    if (stack.floorOf.empty())
        stack.problems.push_back(readme.string() + ": no floors block found");
    int engineTop = -1;
    for (const auto& [folder, floor] : stack.floorOf)
        if (!stack.windows.count(folder))
            engineTop = std::max(engineTop, floor);
    for (const std::string& folder : stack.windows)
        if (stack.floorOf.at(folder) <= engineTop)
            stack.problems.push_back(readme.string() + ": window floor of " + folder + " is not above the engine");
    return stack;
}

struct Include {
    int line;
    std::string target; // as written between the quotes or brackets
};

// The includes of a source file; of a form, the headers of its custom
// widgets, which the form's generated header includes.
std::vector<Include> includesOf(const fs::path& file)
{
    std::vector<Include> result;
    std::ifstream in(file);
    std::string line;
    if (file.extension() == ".ui") {
        const std::regex header(R"(<header>([^<]+)</header>)");
        for (int number = 1; std::getline(in, line); ++number)
            for (std::sregex_iterator it(line.begin(), line.end(), header), end; it != end; ++it)
                result.push_back({number, (*it)[1].str()});
        return result;
    }
    const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    bool inComment = false;
    for (int number = 1; std::getline(in, line); ++number) {
        // Block comments may hold example includes; skip them.
        if (inComment) {
            const auto end = line.find("*/");
            if (end == std::string::npos)
                continue;
            inComment = false;
            line = line.substr(end + 2);
        }
        std::smatch m;
        if (std::regex_search(line, m, include))
            result.push_back({number, m[1].str()});
        const auto open = line.find("/*");
        if (open != std::string::npos && line.find("*/", open) == std::string::npos)
            inComment = true;
    }
    return result;
}

bool isSource(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inc" || ext == ".ui";
}

// The folders at the top of the tree: an include naming one that has no
// floor reaches outside the floors.
std::set<std::string> topFolders(const fs::path& root)
{
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory())
            result.insert(entry.path().filename().string());
    return result;
}

// Every finding as "file:line: what", file relative to root.
std::vector<std::string> checkTree(const fs::path& root, const Stack& stack, const std::set<std::string>& widgetHeaders)
{
    std::vector<std::string> findings = stack.problems;
    const std::set<std::string> tops = topFolders(root);
    auto floorOfTarget = [&](const std::string& target, std::string& folder) {
        const auto slash = target.find('/');
        folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
        const auto it = stack.floorOf.find(folder);
        return it == stack.floorOf.end() ? -1 : it->second;
    };
    auto isWidgets = [&](const std::string& target) {
        if (target.rfind("QtWidgets/", 0) == 0 || target == "QtWidgets")
            return true;
        return target.find('/') == std::string::npos && widgetHeaders.count(target) > 0;
    };

    std::vector<fs::path> files;
    for (const auto& [folder, floor] : stack.floorOf) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && isSource(entry.path()))
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        const std::string rel = fs::relative(file, root).generic_string();
        const std::string folder = rel.substr(0, rel.find('/'));
        const int floor = stack.floorOf.at(folder);
        const bool window = stack.windows.count(folder) > 0;
        for (const Include& inc : includesOf(file)) {
            const std::string where = rel + ":" + std::to_string(inc.line) + ": ";
            // The windows may use the toolkit's widgets and the screen.
            if (!window && isWidgets(inc.target)) {
                findings.push_back(where + "QtWidgets header <" + inc.target + "> in the engine");
                continue;
            }
            const std::string base = inc.target.substr(inc.target.rfind('/') + 1);
            if (!window && stack.screen.count(base)) {
                findings.push_back(where + "<" + inc.target + "> reaches the screen from the engine");
                continue;
            }
            std::string targetFolder;
            const int targetFloor = floorOfTarget(inc.target, targetFolder);
            if (targetFloor < 0) {
                if (!targetFolder.empty() && tops.count(targetFolder))
                    findings.push_back(where + "\"" + inc.target + "\" lies outside the " +
                                       (window ? "floors" : "engine"));
                continue;
            }
            if (targetFloor <= floor)
                continue;
            if (!stack.allowed.count({folder, inc.target})) {
                findings.push_back(where + "\"" + inc.target + "\" (" + targetFolder + ", floor " +
                                   std::to_string(targetFloor) + ") goes up from " + folder + " (floor " +
                                   std::to_string(floor) + ")");
                continue;
            }
            // An allowed header must not itself lead further up than its includer.
            for (const Include& inner : includesOf(root / inc.target)) {
                std::string innerFolder;
                const int innerFloor = floorOfTarget(inner.target, innerFolder);
                if (innerFloor > floor && innerFolder != targetFolder)
                    findings.push_back(inc.target + ":" + std::to_string(inner.line) + ": \"" + inner.target +
                                       "\" lifts the exception for " + folder + " above its floor");
            }
        }
    }
    return findings;
}

std::set<std::string> widgetHeaderNames()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ZENTREL_QTWIDGETS_DIR, error))
        names.insert(entry.path().filename().string());
    return names;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
}

// The folders the build gathers into the user-interface library, from the
// top CMakeLists.txt's UI_FOLDERS.
std::vector<std::string> uiFolders(const fs::path& cmakeLists)
{
    std::ifstream in(cmakeLists);
    std::string line;
    const std::regex uiLine(R"(^set\(UI_FOLDERS((?: [a-z0-9_]+)+)\)\s*$)");
    std::vector<std::string> folders;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, uiLine)) {
            std::istringstream names(m[1].str());
            for (std::string name; names >> name;)
                folders.push_back(name);
        }
    }
    return folders;
}

TEST(IncludeStack, EveryIncludeStaysOnItsFloor)
{
    const fs::path root = ZENTREL_SOURCE_DIR;
    const Stack stack = readStack(root / "README.md");
    for (const char* folder : {"platform", "core", "imageio", "project", "align", "resample", "render", "blend",
                               "singlerow"}) {
        EXPECT_TRUE(stack.floorOf.count(folder)) << folder << " has no floor in the README";
        EXPECT_FALSE(stack.windows.count(folder)) << folder << " is an engine folder";
    }
    // Every window folder has a window floor, those of the program's library
    // and the two other binaries' alike.
    std::vector<std::string> windows = uiFolders(root / "CMakeLists.txt");
    EXPECT_FALSE(windows.empty()) << "no UI_FOLDERS in the top CMakeLists.txt";
    windows.insert(windows.end(), {"webexport", "filters"});
    for (const std::string& folder : windows)
        EXPECT_TRUE(stack.windows.count(folder)) << folder << " has no window floor in the README";
    const std::set<std::string> widgets = widgetHeaderNames();
    ASSERT_TRUE(widgets.count("QWidget")) << "QtWidgets headers not found at " << ZENTREL_QTWIDGETS_DIR;
    const auto findings = checkTree(root, stack, widgets);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

// A small tree with one fault of every kind: the check names each by file
// and line, and passes the includes that are allowed.
TEST(IncludeStack, FindsEveryKindOfFaultWithFileAndLine)
{
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    write("README.md", "# x\n\n### The floors\n\n```\nfloor 0: low\nfloor 1: mid\nfloor 2: high\n"
                       "window floor 3: ui\nwindow floor 4: top\n"
                       "exception: low -> mid/Borrowed.h\nexception: low -> mid/Leaky.h\nexception: ui -> top/Offer.h\n"
                       "screen: QCursor\n```\n");
    write("low/A.cpp", "#include \"low/A.h\"\n#include \"mid/B.h\"\n#include <QDialog>\n"
                       "/* #include \"high/InComment.h\"\n*/\n#include \"mid/Borrowed.h\"\n"
                       "#include \"mid/Leaky.h\"\n#include \"app/Window.h\"\n#include <QImage>\n#include <QtGui/QCursor>\n");
    write("low/A.h", "#pragma once\n");
    write("mid/B.h", "#include \"low/A.h\"\n#include <QtWidgets/QLabel>\n");
    write("mid/Borrowed.h", "#include \"low/A.h\"\n");
    write("mid/Leaky.h", "#pragma once\n#include \"high/C.h\"\n");
    write("high/C.h", "#include \"mid/B.h\"\n#include \"low/A.h\"\n");
    write("app/Window.h", "#include <QWidget>\n");
    // A window may use widgets and the screen, its own floor and those below
    // and an excepted header; a form's custom widget counts as an include.
    write("ui/W.cpp", "#include <QDialog>\n#include \"top/T.h\"\n#include \"low/A.h\"\n#include \"app/Window.h\"\n"
                      "#include <QtGui/QCursor>\n#include \"top/Offer.h\"\n#include \"ui/W.h\"\n");
    write("ui/W.h", "#include <QWidget>\n");
    write("ui/W.ui", "<ui version=\"4.0\">\n <customwidgets>\n  <customwidget><class>S</class><header>ui/W.h</header>"
                     "</customwidget>\n  <customwidget>\n   <header>top/T.h</header>\n  </customwidget>\n </customwidgets>\n"
                     "</ui>\n");
    write("top/T.h", "#include \"ui/W.h\"\n#include <QLabel>\n");
    write("top/Offer.h", "#pragma once\n");

    const Stack stack = readStack(root / "README.md");
    ASSERT_TRUE(stack.problems.empty()) << joined(stack.problems);
    const std::vector<std::string> findings = checkTree(root, stack, {"QDialog", "QLabel", "QWidget"});
    const std::vector<std::string> expected = {
        "low/A.cpp:2: \"mid/B.h\" (mid, floor 1) goes up from low (floor 0)",
        "low/A.cpp:3: QtWidgets header <QDialog> in the engine",
        "mid/Leaky.h:2: \"high/C.h\" lifts the exception for low above its floor",
        "low/A.cpp:8: \"app/Window.h\" lies outside the engine",
        "low/A.cpp:10: <QtGui/QCursor> reaches the screen from the engine",
        "mid/B.h:2: QtWidgets header <QtWidgets/QLabel> in the engine",
        "mid/Leaky.h:2: \"high/C.h\" (high, floor 2) goes up from mid (floor 1)",
        "ui/W.cpp:2: \"top/T.h\" (top, floor 4) goes up from ui (floor 3)",
        "ui/W.cpp:4: \"app/Window.h\" lies outside the floors",
        "ui/W.ui:5: \"top/T.h\" (top, floor 4) goes up from ui (floor 3)",
    };
    EXPECT_EQ(findings, expected) << joined(findings);
}

TEST(IncludeStack, AMissingOrGarbledBlockIsAFinding)
{
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    std::ofstream(root / "README.md") << "# nothing here\n";
    EXPECT_FALSE(readStack(root / "README.md").problems.empty());
    std::ofstream(root / "README.md") << "### The floors\n```\nfloor 0: core\nfloors 1 imageio\n```\n";
    const Stack garbled = readStack(root / "README.md");
    ASSERT_EQ(garbled.problems.size(), 1u);
    EXPECT_NE(garbled.problems[0].find("floors 1 imageio"), std::string::npos);
    // A window floor must stand above the engine.
    std::ofstream(root / "README.md") << "### The floors\n```\nfloor 0: core\nfloor 1: imageio\nwindow floor 1: app\n```\n";
    const Stack sunk = readStack(root / "README.md");
    ASSERT_EQ(sunk.problems.size(), 1u);
    EXPECT_NE(sunk.problems[0].find("window floor of app is not above the engine"), std::string::npos);
}

} // namespace
