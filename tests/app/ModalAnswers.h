// Answers the program's modal windows while a command runs, from inside
// their own event loops: each visible one (the progress dialog aside) goes
// to `act` once.
#pragma once

#include "dialogs/ProgressDialog.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace apptest {

class ModalAnswers {
public:
    explicit ModalAnswers(std::function<void(QWidget*)> act) : act(std::move(act))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start(10);
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // No further window is answered: the next command has answers of its own.
    void stop() { timer.stop(); }

private:
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        // Marked, not remembered by address: the next window may be made
        // where the last one was.
        if (!w || !w->isVisible() || w->property("answered").toBool() || qobject_cast<ProgressDialog*>(w)) return;
        w->setProperty("answered", true);
        act(w);
    }

    std::function<void(QWidget*)> act;
    QTimer timer;
};

} // namespace apptest
