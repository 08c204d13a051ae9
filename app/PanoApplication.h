// The program's application object. It turns the operating system's request
// to open a document (a file-open event) into an OpenProjectEvent for the
// main window; this platform sends none, but the handling stays so that a
// posted request behaves as on a system that does. GUI thread only.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>

#include <string>

class QWidget;

// Custom event types sent or posted to the main window.
constexpr int kUpdateOverviewEvent = 1711;
constexpr int kStartupEvent = 1713;
constexpr int kCommandLineStartEvent = 1714;
constexpr int kOpenProjectEvent = 1752;

// The path of a document the system asked to open.
class OpenProjectEvent : public QEvent {
public:
    explicit OpenProjectEvent(const std::wstring& path) : QEvent(QEvent::Type(kOpenProjectEvent)), path(path) {}
    std::wstring path;
};

// The splash dialog, a child of the main window; null until it is made.
extern QWidget* labDialog;

class PanoApplication : public QApplication {
public:
    PanoApplication(int& argc, char** argv);
    bool event(QEvent* event) override;
};
