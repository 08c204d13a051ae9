// Texts set in code are translated in the "QObject" context, a few in the
// "QMainWindow" context; these two helpers name the context once.
#pragma once

#include <QCoreApplication>
#include <QString>

inline QString qo(const char* text) { return QCoreApplication::translate("QObject", text); }
inline QString qmw(const char* text) { return QCoreApplication::translate("QMainWindow", text); }
