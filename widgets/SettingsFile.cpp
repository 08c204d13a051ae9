// The settings functions over QSettings in its INI format. The file name
// the callers pass lacks its final "q"; storedPath adds it.
#include "widgets/SettingsFile.h"

#include "core/Config.h"
#include "core/PathUtils.h"

#include <QSettings>
#include <QString>
#include <QVariant>

using kvl::fromQString;
using kvl::toQString;

namespace {

QString storedPath(const std::wstring& file) { return toQString(file) + QLatin1Char('q'); }

QVariant readValue(const std::wstring& section, const std::wstring& key, const std::wstring& file)
{
    QSettings settings(storedPath(file), QSettings::IniFormat);
    settings.beginGroup(toQString(section));
    const QVariant value = settings.value(toQString(key));
    settings.endGroup();
    return value;
}

void writeValue(const std::wstring& section, const std::wstring& key, const QVariant& value,
                const std::wstring& file)
{
    QSettings settings(storedPath(file), QSettings::IniFormat);
    settings.beginGroup(toQString(section));
    settings.setValue(toQString(key), value);
    settings.endGroup();
}

} // namespace

// A value that is no number (a hand edit, a damaged file) reads as the
// default, as a missing one does, not as 0 pushed to a range's end.
int iniReadInteger(const std::wstring& section, const std::wstring& key, int def, const std::wstring& file)
{
    const QVariant v = readValue(section, key, file);
    bool ok = false;
    const int value = v.isValid() ? v.toInt(&ok) : def;
    return ok ? value : def;
}

bool iniReadBool(const std::wstring& section, const std::wstring& key, bool def, const std::wstring& file)
{
    const QVariant v = readValue(section, key, file);
    return v.isValid() ? v.toBool() : def;
}

double iniReadFloat(const std::wstring& section, const std::wstring& key, double def, const std::wstring& file)
{
    const QVariant v = readValue(section, key, file);
    bool ok = false;
    const double value = v.isValid() ? v.toDouble(&ok) : def;
    return ok ? value : def;
}

std::wstring iniReadString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def, const std::wstring& file)
{
    const QVariant v = readValue(section, key, file);
    return v.isValid() ? fromQString(v.toString()) : def;
}

void iniWriteInteger(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file)
{
    writeValue(section, key, QString::number(value), file);
}

void iniWriteBool(const std::wstring& section, const std::wstring& key, bool value, const std::wstring& file)
{
    writeValue(section, key, value, file);
}

void iniWriteFloat(const std::wstring& section, const std::wstring& key, double value, const std::wstring& file)
{
    writeValue(section, key, value, file);
}

void iniWriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file)
{
    writeValue(section, key, toQString(value), file);
}

std::wstring settingsFile() { return AppDataDir + L"Zentrel.INI"; }
