// The settings functions: one key of one section of a settings file, read
// with its default or written, for the program's own settings file and for
// the preset files of the dialogs and panels. Each file is read once per
// process and kept; it is read again only when another writer has changed
// it on disk since (its size or time differ), and a write merges with such
// a change instead of losing it. A write reaches the disk at once, or, while
// a SettingsWriteBatch exists, once when the last batch ends; the file is
// replaced whole (written beside it, then renamed over it), never left half
// written. A settings file larger than kMaxSettingsFileBytes is set aside
// unread and reads as missing; settingsSetAside() says which. A missing file
// or key reads as the default; a failed write is not reported (the next read
// gives the default). GUI thread only.
#pragma once

#include <QStringList>

#include <cstdint>
#include <string>

// The program writes a few hundred short keys (some kilobytes); a file of
// more than a mebibyte is not one it wrote (damaged or planted), and
// parsing it would stall every start for seconds.
constexpr int64_t kMaxSettingsFileBytes = int64_t(1) << 20;

int iniReadInteger(const std::wstring& section, const std::wstring& key, int def, const std::wstring& file);
bool iniReadBool(const std::wstring& section, const std::wstring& key, bool def, const std::wstring& file);
double iniReadFloat(const std::wstring& section, const std::wstring& key, double def, const std::wstring& file);
std::wstring iniReadString(const std::wstring& section, const std::wstring& key, const std::wstring& def,
                           const std::wstring& file);
void iniWriteInteger(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file);
void iniWriteBool(const std::wstring& section, const std::wstring& key, bool value, const std::wstring& file);
void iniWriteFloat(const std::wstring& section, const std::wstring& key, double value, const std::wstring& file);
void iniWriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file);
// The program's settings path (AppDataDir + "Zentrel.INI") without the
// final "q" that every file name above gets.
std::wstring settingsFile();

// Keeps writes in memory while it lives; the outermost one writes every
// changed file back once when it ends.
class SettingsWriteBatch {
public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;
};

// Writes every changed file back now (what the end of a batch does).
void flushSettingsFiles();
// Forgets every file read so far (their unwritten changes are written
// first): the next access reads from disk. For a new start in one process.
void closeSettingsFiles();

// Files set aside for their size since the last call, as pairs of the
// original path and where it went; the list is emptied by the call.
struct SetAsideSettings {
    QString path, movedTo;
    int64_t bytes = 0;
};
std::vector<SetAsideSettings> takeSettingsSetAside();
