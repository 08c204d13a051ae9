// The web-export library's small shared functions: path arithmetic on wide
// strings ("/" is the only separator), file copy and delete, locale-switching
// formatting, string conversions, the INI access of the presets and the main
// settings file, and the vertex list used for hotspot positions. Pure or
// file-local; GUI thread. File functions answer false on failure, readers
// give their default; nothing shows a message.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace kvl {

// Appends "/" when the path is not empty and does not end with one.
void addSeparator(std::wstring& path);
// The part after the last "/"; the whole path when it holds none or its only
// one is the first character; empty for a path ending in "/".
std::wstring removePath(const std::wstring& path);
// The part before the last "/"; empty when there is none or it is the first
// character.
std::wstring getPath(const std::wstring& path);
// The path without an extension of at most five characters after the last
// "." anywhere in it, followed by `extension` (may be empty).
std::wstring changeFileType(const std::wstring& path, const std::wstring& extension);

// True for identical texts (nothing done); otherwise replaces the target and
// gives the owner write permission on the copy.
bool tCopyFileW(const std::wstring& source, const std::wstring& target);
bool tDeleteFileW(const std::wstring& path);
bool tDeleteFile(const char* path);
// Free bytes of the volume holding the path (superuser blocks included); 0
// when the volume cannot be asked.
uint64_t freeSpaceOnDrive(const std::wstring& path);

// Formatting with the environment's locale, which is switched back after.
int locale_sprintf(char* buffer, const char* format, ...);
int locale_swprintf(wchar_t* buffer, size_t size, const wchar_t* format, ...);

// The vertex list of hotspot positions.
struct tVertex {
    tVertex(double x, double y) : x(x), y(y) {}
    double x = 0.0;
    double y = 0.0;
    tVertex* next = nullptr;
};

class tPolygon {
public:
    tPolygon() = default;
    explicit tPolygon(const tPolygon* other);
    ~tPolygon();
    tPolygon(const tPolygon&) = delete;
    tPolygon& operator=(const tPolygon&) = delete;

    int length() const { return count; }
    tVertex* nth(int n) const;
    bool append(tVertex* v);
    bool insert(tVertex* v, int n);
    tVertex* remove(int n);
    bool remove(tVertex* v);

    tVertex* head = nullptr;
    tVertex* last = nullptr;
    int count = 0;
};

} // namespace kvl

// The file-name part (empty for a path ending in "/").
std::wstring ExtractFileName(const std::wstring& path);
// The folder part with exactly one trailing "/"; empty for a bare name.
std::wstring ExtractFilePath(const std::wstring& path);

std::string wstringToUtf8(const std::wstring& text);
std::wstring utf8ToWstring(const std::string& text);
std::wstring StringToWStringAscii(const std::string& text);
std::string WStringToStringAscii(const std::wstring& text);
inline QString toQ(const std::wstring& text) { return QString::fromStdWString(text); }
inline std::wstring fromQ(const QString& text) { return text.toStdWString(); }

// Cuts the name at its last "." unless a "/" comes first (from the end).
void skipextension(std::wstring& name);
// 0 when text ends with suffix (case-sensitive), 1 otherwise.
int noextension(const std::wstring& text, const std::wstring& suffix);
int stricmp(const char* a, const char* b);
std::string htmlEncode(const std::string& text, bool lineBreaks);

// INI access: each call opens file + "q" anew as a Qt settings file in INI
// format. Writes report whether the file could be written.
bool iniReadBool(const std::wstring& section, const std::wstring& key, bool fallback, const std::wstring& file);
int iniReadInteger(const std::wstring& section, const std::wstring& key, int fallback, const std::wstring& file);
double iniReadFloat(const std::wstring& section, const std::wstring& key, double fallback, const std::wstring& file);
std::wstring iniReadString(const std::wstring& section, const std::wstring& key, const std::wstring& fallback,
                           const std::wstring& file);
bool iniWriteBool(const std::wstring& section, const std::wstring& key, bool value, const std::wstring& file);
bool iniWriteInteger(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file);
bool iniWriteFloat(const std::wstring& section, const std::wstring& key, double value, const std::wstring& file);
bool iniWriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file);
