/*
 * Converts between wide strings, UTF-8 and Qt strings and takes paths apart by sending each call
 * through QString, so Qt does the decoding and the path parsing and one pair of converters serves
 * both directions.
 */
#include "core/PathUtils.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace kvl {

QString toQString(const std::wstring& text)
{
    // The cast reads the wide characters as 32-bit code points, so it holds only where wchar_t is
    // four bytes wide.
    return QString::fromUcs4(reinterpret_cast<const uint*>(text.data()), int(text.size()));
}

std::wstring fromQString(const QString& text)
{
    QVector<uint> ucs4 = text.toUcs4();
    return std::wstring(reinterpret_cast<const wchar_t*>(ucs4.constData()), size_t(ucs4.size()));
}

std::wstring getFileExtension(const std::wstring& path)
{
    return fromQString(QFileInfo(toQString(path)).suffix());
}

std::string getFileExtensionLA(const std::wstring& path)
{
    return QFileInfo(toQString(path)).suffix().toLower().toUtf8().toStdString();
}

std::wstring extractFilePath(const std::wstring& path)
{
    QString folder = QDir::toNativeSeparators(QFileInfo(toQString(path)).path());
    // QFileInfo gives "." for a bare name, so "b.png" yields an empty folder while "a/b.png"
    // yields "a/".
    if (folder == QLatin1String(".")) folder.clear();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return fromQString(folder);
}

std::string WStringToUtf8(const std::wstring& text)
{
    // Up to the first zero character, as a C string would end.
    std::wstring head(text.c_str());
    return toQString(head).toUtf8().toStdString();
}

std::wstring Utf8ToWString(const std::string& text)
{
    return fromQString(QString::fromUtf8(text.c_str(), int(std::strlen(text.c_str()))));
}

} // namespace kvl
