// The settings functions over QSettings in its INI format, one QSettings
// per file for the whole process. The file name the callers pass lacks its
// final "q"; storedPath adds it.
#include "widgets/SettingsFile.h"

#include "core/Config.h"
#include "core/PathUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

using kvl::fromQString;
using kvl::toQString;

namespace {

// What a file looked like on disk when it was last read or written here.
struct Stamp {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Stamp& o) const { return exists == o.exists && size == o.size && modified == o.modified; }
};

Stamp stampOf(const QString& path)
{
    const QFileInfo info(path);
    Stamp s;
    s.exists = info.exists();
    if (s.exists) {
        s.size = info.size();
        s.modified = info.lastModified();
    }
    return s;
}

struct OpenFile {
    std::unique_ptr<QSettings> settings;
    Stamp stamp;
    bool pending = false;
};

QHash<QString, OpenFile*>& openFiles()
{
    static QHash<QString, OpenFile*> files;
    return files;
}

std::vector<SetAsideSettings>& setAside()
{
    static std::vector<SetAsideSettings> list;
    return list;
}

int batchDepth = 0;

QString storedPath(const std::wstring& file) { return toQString(file) + QLatin1Char('q'); }

// Moves an oversized file out of the way under a name of its own, so that
// nothing of the user's is deleted and the program starts from defaults.
void setAsideIfOversized(const QString& path, const Stamp& stamp)
{
    if (!stamp.exists || stamp.size <= kMaxSettingsFileBytes) return;
    QString target = path + QStringLiteral(".too-large");
    for (int n = 2; QFileInfo::exists(target); ++n) target = path + QStringLiteral(".too-large-%1").arg(n);
    if (!QFile::rename(path, target)) {
        // It cannot be moved; it is still never parsed: an empty file takes
        // its place only when the rename works, so leave it and read nothing.
        target.clear();
    }
    setAside().push_back({path, target, stamp.size});
}

void writeBack(OpenFile& f, const QString& path)
{
    if (!f.pending) return;
    f.settings->sync();
    f.pending = false;
    f.stamp = stampOf(path);
}

QSettings& settingsOf(const QString& path)
{
    OpenFile*& f = openFiles()[path];
    Stamp now = stampOf(path);
    if (!f) {
        f = new OpenFile;
        setAsideIfOversized(path, now);
        now = stampOf(path);
        // A file too large that could not be moved is not read: the object
        // then holds nothing and writes nothing back (a read-only place).
        f->settings = std::make_unique<QSettings>(now.size > kMaxSettingsFileBytes ? QString() : path,
                                                  QSettings::IniFormat);
        f->stamp = now;
    } else if (!(now == f->stamp)) {
        // Another writer changed the file since it was read here: read it
        // again, keeping the changes not yet written, which are merged in.
        setAsideIfOversized(path, now);
        f->settings->sync();
        f->stamp = stampOf(path);
    }
    return *f->settings;
}

QVariant readValue(const std::wstring& section, const std::wstring& key, const std::wstring& file)
{
    return settingsOf(storedPath(file)).value(toQString(section) + QLatin1Char('/') + toQString(key));
}

void writeValue(const std::wstring& section, const std::wstring& key, const QVariant& value,
                const std::wstring& file)
{
    const QString path = storedPath(file);
    QSettings& settings = settingsOf(path);
    settings.setValue(toQString(section) + QLatin1Char('/') + toQString(key), value);
    OpenFile& f = *openFiles()[path];
    f.pending = true;
    if (batchDepth == 0) writeBack(f, path);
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

SettingsWriteBatch::SettingsWriteBatch() { ++batchDepth; }

SettingsWriteBatch::~SettingsWriteBatch()
{
    if (--batchDepth == 0) flushSettingsFiles();
}

void flushSettingsFiles()
{
    QHash<QString, OpenFile*>& files = openFiles();
    for (auto it = files.begin(); it != files.end(); ++it) writeBack(*it.value(), it.key());
}

void closeSettingsFiles()
{
    flushSettingsFiles();
    qDeleteAll(openFiles());
    openFiles().clear();
}

std::vector<SetAsideSettings> takeSettingsSetAside()
{
    std::vector<SetAsideSettings> list;
    list.swap(setAside());
    return list;
}
