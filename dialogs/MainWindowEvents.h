// The custom event types that windows post to the main window, as plain
// QEvent objects without payload. The numbers are shared with the main
// window's event handler and must not change.
#pragma once

#include <QEvent>

namespace mainevents {

// The project-type dialog's four choices.
constexpr QEvent::Type SetSingleRowKindEvent = QEvent::Type(1704);
constexpr QEvent::Type SetDocumentKindEvent = QEvent::Type(1705);
constexpr QEvent::Type ImportPanoImageEvent = QEvent::Type(1707);
constexpr QEvent::Type OpenProjectDialogEvent = QEvent::Type(1708);

} // namespace mainevents
