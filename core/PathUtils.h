// Conversions between the engine's wide strings (32-bit characters), UTF-8
// and Qt strings, and the taking apart of file paths. Pure functions, safe on
// any thread. This is the one boundary where wide strings meet QString.
#pragma once

#include <QString>

#include <string>

namespace kvl {

std::wstring getFileExtension(const std::wstring& path);
std::string getFileExtensionLA(const std::wstring& path);
std::wstring extractFilePath(const std::wstring& path);
std::string WStringToUtf8(const std::wstring& text);
std::wstring Utf8ToWString(const std::string& text);

QString toQString(const std::wstring& text);
std::wstring fromQString(const QString& text);

} // namespace kvl
