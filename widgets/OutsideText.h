// Texts that come from outside the program (a display profile's
// description, a photo's camera name, a project's title) shown in a label.
// Such a text is data: the label shows it as plain text, never as markup
// that could draw or load anything, on one line elided to the label's width,
// with the whole text in the tool tip; the label asks for no width of its
// own, so a long text cannot widen the window around it. GUI thread only.
#pragma once

#include <QString>

class QLabel;

// Shows text in label as above; later resizes elide it again.
void showOutsideText(QLabel* label, const QString& text);
// The whole text last given to showOutsideText (label->text() may be elided).
QString outsideTextOf(const QLabel* label);
