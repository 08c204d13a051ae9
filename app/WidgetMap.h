// A locator for driving the program from outside with real input events:
// when the environment variable ZENTREL_WIDGET_MAP names a file, the screen
// rectangle, name, class, text and state of every visible widget, and the
// enabled state of the main window's actions, are written there (one JSON
// object per line, replaced whole) a few times a second. A driver reads it to
// aim the pointer and keys it sends through the display server; the program
// is never driven through the map itself. Without the variable nothing is
// installed. GUI thread; a file that cannot be written is left alone.
#pragma once

#include <QString>

class QObject;

namespace zentrel {

// Starts the periodic writing when the variable is set; the timer lives as
// a child of owner.
void installWidgetMap(QObject* owner);

// The map of the moment, as it is written.
QString widgetMapText();

} // namespace zentrel
