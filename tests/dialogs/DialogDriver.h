// Drives modal dialogs in offscreen tests: one application object for the
// test program, and a driver that waits for the next modal window to appear
// and acts on it from inside that window's event loop. A window that never
// appears fails the test instead of hanging it; one left open is closed.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace dialogtest {

inline QApplication& application()
{
    // A test program with an application object of its own keeps it.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dialogtest";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static application object would be torn down after
    // the toolkit's own statics at exit and crash there.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Acts once on the next visible modal window other than `outer` (the window
// that opens it, when it is itself modal).
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> action, QWidget* outer = nullptr)
        : state_(std::make_shared<State>())
    {
        application();
        auto state = state_;
        state->timer.setInterval(5);
        state->started = std::chrono::steady_clock::now();
        QObject::connect(&state->timer, &QTimer::timeout, [state, action, outer]() {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w != outer && w->isVisible()) {
                state->timer.stop();
                state->fired = true;
                action(w);
                return;
            }
            if (std::chrono::steady_clock::now() - state->started > std::chrono::seconds(10)) {
                state->timer.stop();
                ADD_FAILURE() << "no modal window appeared";
                if (w)
                    w->close();
            }
        });
        state->timer.start();
    }
    ~ModalDriver() { state_->timer.stop(); }
    bool fired() const { return state_->fired; }

private:
    struct State {
        QTimer timer;
        bool fired = false;
        std::chrono::steady_clock::time_point started;
    };
    std::shared_ptr<State> state_;
};

template <class T>
T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace dialogtest
