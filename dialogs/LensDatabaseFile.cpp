#include "dialogs/LensDatabaseFile.h"

#include "core/Config.h"
#include "core/PathUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int kFieldCount = 14;

const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f')) ++p;
    return p;
}

// The leading number of a field in the C conventions; 0 without one. A
// value that is not finite is not a usable lens value either.
double leadingReal(const QString& field)
{
    const QByteArray bytes = field.toUtf8();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    p = skipBlanks(p, end);
    if (p < end && *p == '+') ++p;
    double value = 0;
    const auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

int32_t leadingInt(const QString& field)
{
    const QByteArray bytes = field.toUtf8();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    p = skipBlanks(p, end);
    if (p < end && *p == '+') ++p;
    int32_t value = 0;
    const auto result = std::from_chars(p, end, value);
    return result.ec == std::errc() ? value : 0;
}

} // namespace

QString lensDatabasePath() { return kvl::toQString(kvl::AppDataDir) + QStringLiteral("lensdb.dat"); }

std::vector<lensDBEntry> parseLensDatabase(const QString& text)
{
    std::vector<lensDBEntry> entries;
    static const QRegularExpression lineBreak(QStringLiteral("\n|\r\n|\r"));
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        if (f.size() != kFieldCount) continue;
        QString name = f[0];
        name.remove(QLatin1Char('"'));
        if (name.isEmpty()) continue;
        lensDBEntry e;
        e.name = kvl::fromQString(name);
        e.lensType = leadingInt(f[1]);
        e.focalLengthMm = leadingReal(f[2]);
        e.reserved1 = leadingInt(f[3]);
        e.a = leadingReal(f[4]);
        e.b = leadingReal(f[5]);
        e.c = leadingReal(f[6]);
        e.d = leadingReal(f[7]);
        e.reserved2 = leadingInt(f[8]);
        e.v1 = leadingReal(f[9]);
        e.v2 = leadingReal(f[10]);
        e.v3 = leadingReal(f[11]);
        e.xShift = leadingReal(f[12]);
        e.yShift = leadingReal(f[13]);
        entries.push_back(std::move(e));
    }
    return entries;
}

QString lensDatabaseLine(const lensDBEntry& e)
{
    // asprintf formats in the C conventions whatever the user's locale.
    return QLatin1Char('"') + kvl::toQString(e.name) + QStringLiteral("\"\t") +
           QString::asprintf("%d\t%.12f\t%d\t%.12f\t%.12f\t%.12f\t%.12f\t%d\t%.12f\t%.12f\t%.12f\t%.12f\t%.12f\n",
                             e.lensType, e.focalLengthMm, e.reserved1, e.a, e.b, e.c, e.d, e.reserved2, e.v1, e.v2,
                             e.v3, e.xShift, e.yShift);
}

std::vector<lensDBEntry> readLensDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLensDatabaseBytes) return {};
    // A buffer of the file's size, not of the bound: a short file costs
    // little. A file that grows meanwhile is read as far as it was measured.
    const QByteArray bytes = file.read(file.size());
    return parseLensDatabase(QString::fromUtf8(bytes));
}

bool writeLensDatabase(const QString& path, const std::vector<lensDBEntry>& entries)
{
    QString text;
    for (const lensDBEntry& e : entries) text += lensDatabaseLine(e);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    // commit() does not notice a short write of the buffered tail (a full
    // disk): flush first and give up on any shortfall, so that the old file
    // stays whole.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool _lensDB_cmp(const lensDBEntry& first, const lensDBEntry& second)
{
    const std::wstring& x = first.name;
    const std::wstring& y = second.name;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        // The C case mapping of the default locale: only A to Z change.
        const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
        const wchar_t cx = lower(x[i]), cy = lower(y[i]);
        if (cx != cy) return cx < cy;
    }
    return x.size() < y.size();
}

QString storableLensName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('"')) continue;
        clean += c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
    }
    return clean.trimmed();
}
