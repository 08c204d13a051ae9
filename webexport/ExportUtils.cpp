/*
 * Carries text and files between the library's wide strings and Qt or the C runtime: paths are cut
 * as plain text, converted with toQ() or wstringToUtf8() and handed to the file calls. The typed
 * INI functions all go through iniRead() or iniWrite(), which share one file name and key scheme
 * and keep nothing open between calls. The two formatting functions share the process-wide locale,
 * switched for the length of one call. tPolygon is the one type here that holds data: it owns the
 * vertices linked into it and deletes them at its end.
 */
#include "webexport/ExportUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <locale>
#include <string>
#include <sys/statvfs.h>

namespace kvl {

// An extension is at most this many characters after its dot; a longer tail
// belongs to the name.
constexpr size_t kMaxExtensionChars = 5;

void addSeparator(std::wstring& path)
{
    if (!path.empty() && path.back() != L'/') path += L'/';
}

// Partner of getPath(): "/home/a.jpg" gives "a.jpg" here and "/home" there. For "/a.jpg" this
// returns the whole text and getPath() nothing, so no part is lost between the two.
std::wstring removePath(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos || slash == 0) return path;
    return path.substr(slash + 1);
}

std::wstring getPath(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos || slash == 0) return std::wstring();
    return path.substr(0, slash);
}

std::wstring changeFileType(const std::wstring& path, const std::wstring& extension)
{
    std::wstring result = path;
    size_t dot = result.rfind(L'.');
    // The subtraction cannot wrap, because a found dot lies before the end. "pano.jpeg" has a tail
    // of 4 and becomes "pano"; "v1.panorama" has a tail of 8 and stays whole before the new
    // extension is added.
    if (dot != std::wstring::npos && result.size() - dot - 1 <= kMaxExtensionChars) result.resize(dot);
    return result + extension;
}

bool tCopyFileW(const std::wstring& source, const std::wstring& target)
{
    // Without this test the removal below would delete the source itself.
    if (source == target) return true;
    // A source that cannot be read must not cost the target.
    QFileInfo from(toQ(source));
    if (!from.isFile() || !from.isReadable()) return false;
    QString to = toQ(target);
    // QFile::copy() refuses to overwrite, so the old target has to go first. exists() follows
    // links and is false for a link whose destination is gone, hence the second test.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) QFile::remove(to);
    if (!QFile::copy(toQ(source), to)) return false;
    // The copy takes over the source's permissions, so a read-only source would otherwise leave a
    // file that cannot be rewritten later.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return true;
}

bool tDeleteFileW(const std::wstring& path)
{
    return QFile::remove(toQ(path));
}

bool tDeleteFile(const char* path)
{
    if (!path) return false;
    return QFile::remove(QString::fromUtf8(path));
}

uint64_t freeSpaceOnDrive(const std::wstring& path)
{
    struct statvfs info {};
    // A path that does not exist fails here too, so 0 can mean either a full volume or an
    // unanswered question.
    if (statvfs(wstringToUtf8(path).c_str(), &info) != 0) return 0;
    // Only what the user may write: not the blocks kept for the system.
    return uint64_t(info.f_frsize) * uint64_t(info.f_bavail);
}

namespace {

// Switches the global locale to the environment's for one formatting call.
class EnvironmentLocale {
public:
    EnvironmentLocale()
    {
        try {
            // Setting a named C++ locale globally also sets the C locale, which is what vsprintf
            // and vswprintf read for the decimal separator. The call returns the former locale for
            // the destructor to put back.
            previous_ = std::locale::global(std::locale(""));
            switched_ = true;
        } catch (const std::runtime_error&) {
            // An environment naming an unknown locale formats in the current one.
        }
    }
    ~EnvironmentLocale()
    {
        if (switched_) std::locale::global(previous_);
    }

private:
    std::locale previous_;
    bool switched_ = false;
};

} // namespace

int locale_sprintf(char* buffer, const char* format, ...)
{
    EnvironmentLocale scope;
    va_list args;
    va_start(args, format);
    int written = std::vsprintf(buffer, format, args);
    va_end(args);
    return written;
}

int locale_swprintf(wchar_t* buffer, size_t size, const wchar_t* format, ...)
{
    // Declared first so that the switch covers the formatting and is undone on return. A result
    // that does not fit into size characters comes back as a negative number.
    EnvironmentLocale scope;
    va_list args;
    va_start(args, format);
    int written = std::vswprintf(buffer, size, format, args);
    va_end(args);
    return written;
}

// Makes new vertices with the same coordinates, so both lists can be deleted independently. A null
// source gives an empty list.
tPolygon::tPolygon(const tPolygon* other)
{
    if (!other) return;
    for (tVertex* v = other->head; v; v = v->next) append(new tVertex(v->x, v->y));
}

tPolygon::~tPolygon()
{
    while (head) {
        tVertex* next = head->next;
        delete head;
        head = next;
    }
}

// Positions count from 1; anything outside 1 to count gives null.
tVertex* tPolygon::nth(int n) const
{
    if (n < 1 || n > count) return nullptr;
    tVertex* v = head;
    for (int i = 1; i < n; ++i) v = v->next;
    return v;
}

// Takes ownership of the vertex. Its next pointer must already be null, as in a new vertex or one
// returned by remove(), because walks through the list stop there.
bool tPolygon::append(tVertex* v)
{
    ++count;
    if (last) last->next = v;
    else head = v;
    last = v;
    return true;
}

// Places the vertex after position n, with 0 meaning the front: inserting at 1 into A, B, C gives
// A, v, B, C. When the position is refused, the vertex still belongs to the caller.
bool tPolygon::insert(tVertex* v, int n)
{
    if (n < 0 || n > count) return false;
    ++count;
    if (n == 0) {
        v->next = head;
        head = v;
        if (!last) last = v;
        return true;
    }
    tVertex* before = nth(n);
    v->next = before->next;
    before->next = v;
    if (before == last) last = v;
    return true;
}

// Unlinks without deleting, so the caller owns the result. Clearing next lets it be appended
// again.
tVertex* tPolygon::remove(int n)
{
    if (n < 1 || n > count) return nullptr;
    tVertex* previous = n > 1 ? nth(n - 1) : nullptr;
    tVertex* v = previous ? previous->next : head;
    if (previous) previous->next = v->next;
    else head = v->next;
    if (v == last) last = previous;
    v->next = nullptr;
    --count;
    return v;
}

bool tPolygon::remove(tVertex* v)
{
    int position = 1;
    for (tVertex* w = head; w; w = w->next, ++position)
        if (w == v) return remove(position) != nullptr;
    return false;
}

} // namespace kvl

std::wstring ExtractFileName(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Repeated separators shrink to one: "/x//a.jpg" gives "/x/", and "/a.jpg" gives "/".
std::wstring ExtractFilePath(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) return std::wstring();
    std::wstring folder = path.substr(0, slash);
    while (!folder.empty() && folder.back() == L'/') folder.pop_back();
    return folder + L'/';
}

std::string wstringToUtf8(const std::wstring& text)
{
    // Going through c_str() ends the text at its first null character, so padding from a
    // fixed-size buffer is dropped.
    return QString::fromStdWString(std::wstring(text.c_str())).toStdString();
}

std::wstring utf8ToWstring(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size())).toStdWString();
}

std::wstring StringToWStringAscii(const std::string& text)
{
    std::wstring result;
    for (char c : text) {
        if (c == 0) break;
        // Each byte becomes the character of the same number. Without the unsigned step, byte 0xE4
        // would be sign-extended where char is signed.
        result += wchar_t(static_cast<unsigned char>(c));
    }
    return result;
}

std::string WStringToStringAscii(const std::wstring& text)
{
    std::string result;
    for (wchar_t c : text) {
        if (c == 0) break;
        result += (uint32_t(c) < 256) ? char(c) : '?';
    }
    return result;
}

void skipextension(std::wstring& name)
{
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == L'/') return;
        if (name[i] == L'.') {
            name.resize(i);
            return;
        }
    }
}

int noextension(const std::wstring& text, const std::wstring& suffix)
{
    // Also keeps the subtraction below from wrapping. An empty suffix matches every text.
    if (text.size() < suffix.size()) return 1;
    return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0 ? 0 : 1;
}

int stricmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        // toupper() is defined only for unsigned char values and EOF, hence the casts above. When
        // one text ends first, its terminator differs from the other's character and ends the loop
        // here.
        if (std::toupper(ca) != std::toupper(cb)) return int(static_cast<signed char>(ca)) - int(static_cast<signed char>(cb));
        if (ca == 0) return 0;
    }
}

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so the "&" of a new "&amp;" is not replaced
    // again. The searched text must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Turns markup into a brace notation: "<b>{x}" first becomes "<b>\{x\}" and then "{b}\{x\}".
// Literal braces therefore have to be escaped before angle brackets turn into braces. The
// ampersand goes first, or it would alter the entities added later, and "\r\n" goes before "\n" so
// that no "\r" is left behind.
std::string htmlEncode(const std::string& text, bool lineBreaks)
{
    if (text.empty()) return text;
    std::string s = text;
    replaceAll(s, "&", "&amp;");
    if (lineBreaks) {
        replaceAll(s, "\r\n", "<br>");
        replaceAll(s, "\n", "<br>");
    }
    replaceAll(s, "\"", "&quot;");
    std::string braces;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool escape = (c == '{' || c == '}') && (i == 0 || s[i - 1] != '\\');
        if (escape) braces += '\\';
        braces += c;
    }
    s = braces;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((s[i] == '<' || s[i] == '>') && (i == 0 || s[i - 1] != '\\')) s[i] = s[i] == '<' ? '{' : '}';
    }
    replaceAll(s, "\\<", "&amp;lt;");
    replaceAll(s, "\\>", "&amp;gt;");
    return s;
}

namespace {

QString iniKey(const std::wstring& section, const std::wstring& key)
{
    return toQ(section) + QLatin1Char('/') + toQ(key);
}

QString iniFile(const std::wstring& file)
{
    return toQ(file) + QLatin1Char('q');
}

bool iniWrite(const std::wstring& section, const std::wstring& key, const QVariant& value, const std::wstring& file)
{
    QSettings settings(iniFile(file), QSettings::IniFormat);
    settings.setValue(iniKey(section, key), value);
    // Forces the write now, so that status() tells about the file and not just about the value
    // held in memory.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QVariant iniRead(const std::wstring& section, const std::wstring& key, const std::wstring& file)
{
    QSettings settings(iniFile(file), QSettings::IniFormat);
    // A missing key gives an invalid QVariant, which the typed readers turn into their fallback. A
    // key that exists but does not convert does not use it: "abc" read as an integer gives 0.
    return settings.value(iniKey(section, key));
}

} // namespace

bool iniReadBool(const std::wstring& section, const std::wstring& key, bool fallback, const std::wstring& file)
{
    QVariant value = iniRead(section, key, file);
    return value.isValid() ? value.toBool() : fallback;
}

int iniReadInteger(const std::wstring& section, const std::wstring& key, int fallback, const std::wstring& file)
{
    QVariant value = iniRead(section, key, file);
    return value.isValid() ? value.toInt() : fallback;
}

double iniReadFloat(const std::wstring& section, const std::wstring& key, double fallback, const std::wstring& file)
{
    QVariant value = iniRead(section, key, file);
    return value.isValid() ? value.toDouble() : fallback;
}

std::wstring iniReadString(const std::wstring& section, const std::wstring& key, const std::wstring& fallback,
                           const std::wstring& file)
{
    QVariant value = iniRead(section, key, file);
    return value.isValid() ? fromQ(value.toString()) : fallback;
}

bool iniWriteBool(const std::wstring& section, const std::wstring& key, bool value, const std::wstring& file)
{
    return iniWrite(section, key, value, file);
}

bool iniWriteInteger(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file)
{
    return iniWrite(section, key, value, file);
}

bool iniWriteFloat(const std::wstring& section, const std::wstring& key, double value, const std::wstring& file)
{
    return iniWrite(section, key, value, file);
}

bool iniWriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file)
{
    return iniWrite(section, key, toQ(value), file);
}
