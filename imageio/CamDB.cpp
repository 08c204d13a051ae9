#include "imageio/CamDB.h"

#include "core/CLocale.h"
#include "imageio/FileRemoval.h"
#include "core/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

CamDB* Digicams = nullptr;

namespace {

// A field of the file holds at most this many bytes; the rest is dropped.
constexpr size_t kMaxFieldBytes = 1023;
// Far more cameras than were ever built; stops a runaway file from eating
// memory.
constexpr size_t kMaxCameras = 100000;
// Bytes of one file that are read: a full database of kMaxCameras rows of
// usual length (80 bytes) is half of this; more would only delay start-up.
constexpr size_t kMaxFileBytes = 16u << 20;
// The working buffers of the model reduction hold this many bytes with their
// terminating zero; longer texts are compared as they are.
constexpr size_t kReduceBuffer = 128;
constexpr int kFieldsPerRow = 10;
constexpr int kMinFieldsPerRow = 8;

unsigned char upper(char c) { return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c))); }

bool startsWithIC(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upper(text[i]) != upper(prefix[i]))
            return false;
    return true;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Unsigned byte order, a text before a longer one it begins.
int compareBytes(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int parseMode(const std::string& field)
{
    long v = std::strtol(field.c_str(), nullptr, 10);
    return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// A tab or line feed inside a text would shift every later field of the
// row when the file is read back.
std::string fieldText(const std::string& text)
{
    std::string out = text;
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return out;
}

// The camera a row stands for: its EXIF make and its EXIF model reduced by
// that make, both upper-cased. Two rows of one identity are the same camera
// whichever was read first, so the duplicate test does not depend on the
// order of the rows, and a file written from the sorted rows reads back
// whole. The make's length comes first, as any byte may be part of a name.
std::string identity(const _digicam& row)
{
    const std::string model = removeMakeFromModel(row.exifModel, row.exifMake);
    std::string key = std::to_string(row.exifMake.size());
    key.push_back(':');
    for (char c : row.exifMake)
        key.push_back(char(upper(c)));
    for (char c : model)
        key.push_back(char(upper(c)));
    return key;
}

// Two decimals, as the file has always held them, unless that would read
// back as another value (a focal length under 0.005 mm reads as 0 and
// would lose its row); then as many digits as the value needs.
std::string number(double v)
{
    std::string text = formatC("%.2f", v);
    const double back = parseDoubleC(text.c_str());
    if (back == v || (std::isnan(back) && std::isnan(v)))
        return text;
    return formatC("%.17g", v);
}

// 0: the row gives no result; 1: it gave one; 2: a row asking for the EXIF
// value, which ends the search whatever that value is.
enum RowResult { rowNone, rowResult, rowExif };

RowResult evaluate(const _digicam& row, double* focal, double* focal35, double exifFocal35, bool* result)
{
    if (row.conversionMode == camExifFocal35) {
        *focal35 = exifFocal35;
        *result = exifFocal35 != 0.0;
        return rowExif;
    }
    if (row.conversionMode != camFocalEquivalent && row.conversionMode != camExtensionFactor)
        return rowNone;
    if (*focal != 0.0) {
        double factor;
        if (row.conversionMode == camExtensionFactor && row.cropFactor != 0.0)
            factor = row.cropFactor;
        else if (row.focalMin != 0.0)
            factor = row.focal35Min / row.focalMin;
        else
            return rowNone; // no factor to apply
        *focal35 = *focal * factor;
        *result = true;
        return rowResult;
    }
    if (row.conversionMode == camFocalEquivalent && row.focal35Min == row.focal35Max && row.focalMin != 0.0) {
        *focal35 = row.focal35Min;
        *focal = row.focalMin;
        *result = true;
        return rowResult;
    }
    return rowNone;
}

} // namespace

bool operator<(const _digicam& a, const _digicam& b)
{
    if (a.makeName.empty() != b.makeName.empty())
        return b.makeName.empty();
    const int make = compareBytes(a.makeName, b.makeName);
    if (make != 0)
        return make < 0;
    if (a.modelName.empty() != b.modelName.empty())
        return b.modelName.empty();
    return compareBytes(a.modelName, b.modelName) < 0;
}

bool compareStringIC(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

bool containsStringIC(const std::string& text, const std::string& part)
{
    if (part.size() > text.size() || text.empty())
        return false;
    for (size_t start = 0; start + part.size() <= text.size(); ++start) {
        size_t i = 0;
        while (i < part.size() && upper(text[start + i]) == upper(part[i]))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

std::string removeMakeFromModel(const std::string& model, const std::string& make)
{
    if (make.size() >= kReduceBuffer || model.size() >= kReduceBuffer)
        return model;
    std::string text = model;
    if (!make.empty() && startsWithIC(text, make) && text.size() > make.size() && text[make.size()] == ' ')
        text.erase(0, make.size() + 1);
    if (startsWith(text, "FinePix "))
        text.erase(0, 8);
    if (startsWith(text, "Digital Camera "))
        text.erase(0, 15);
    if (startsWithIC(make, "Canon") && model.find("DIGITAL") != std::string::npos &&
        model.find("EOS") != std::string::npos && text.size() >= 8)
        text.erase(text.size() - 8);
    return text;
}

bool CamDB::matches(const _digicam& row, const std::string& make, const std::string& model)
{
    if (make.empty() || model.empty())
        return false;
    return containsStringIC(row.exifMake, make) &&
           compareStringIC(removeMakeFromModel(row.exifModel, make), removeMakeFromModel(model, make));
}

int CamDB::getDigicam(const std::string& make, const std::string& model) const
{
    if (make.empty() || model.empty())
        return -1;
    for (size_t i = 0; i < cameras.size(); ++i)
        if (matches(cameras[i], make, model))
            return int(i);
    return -1;
}

bool CamDB::get35mmFL(const std::string& make, const std::string& model, double* focal, double* focal35,
                      double exifFocal35)
{
    if (make.empty() || model.empty() || !focal || !focal35)
        return false;
    bool result = false;
    if (lastMatchValid && matches(lastMatch, make, model)) {
        const _digicam row = lastMatch;
        if (evaluate(row, focal, focal35, exifFocal35, &result) != rowNone && result)
            return true;
    }
    for (const _digicam& row : cameras) {
        if (!matches(row, make, model))
            continue;
        const RowResult r = evaluate(row, focal, focal35, exifFocal35, &result);
        if (r == rowExif)
            return result;
        if (r == rowResult) {
            lastMatch = row;
            lastMatchValid = true;
            return true;
        }
    }
    return false;
}

void CamDB::readDB(const std::wstring& path)
{
    std::FILE* f = std::fopen(WStringToUtf8(path).c_str(), "rb");
    if (!f)
        return;

    // A row takes some 80 bytes; room for the rows the file may hold saves
    // moving them as the list grows.
    struct stat info;
    if (::fstat(fileno(f), &info) == 0 && info.st_size > 0)
        cameras.reserve(cameras.size() + std::min(kMaxCameras, size_t(info.st_size) / 64));
    // Rows already held, by identity: each new row is looked up once.
    std::unordered_set<std::string> known;
    known.reserve(cameras.capacity());
    for (const _digicam& held : cameras)
        known.insert(identity(held));

    _digicam row;
    int field = 0; // fields of this row stored so far
    std::string text;
    char buffer[4096];
    size_t got;
    size_t total = 0;
    while (total < kMaxFileBytes &&
           (got = std::fread(buffer, 1, std::min(sizeof buffer, kMaxFileBytes - total), f)) > 0) {
        total += got;
        for (size_t k = 0; k < got; ++k) {
            const char c = buffer[k];
            if (c == '\t') {
                ++field;
                switch (field) {
                case 1: row.makeName.swap(text); break;
                case 2: row.modelName.swap(text); break;
                case 3: row.exifMake.swap(text); break;
                case 4: row.exifModel.swap(text); break;
                case 5: row.focalMin = parseDoubleC(text.c_str()); break;
                case 6: row.focalMax = parseDoubleC(text.c_str()); break;
                case 7: row.focal35Min = parseDoubleC(text.c_str()); break;
                case 8: row.focal35Max = parseDoubleC(text.c_str()); break;
                case 9:
                    row.cropFactor = parseDoubleC(text.c_str());
                    if (row.cropFactor == 0.0)
                        row.cropFactor = 1.0;
                    break;
                case kFieldsPerRow: row.conversionMode = parseMode(text); break;
                default: field = std::min(field, kFieldsPerRow + 1); break; // extra fields are ignored
                }
                text.clear();
            } else if (c == '\n') {
                bool accept = field >= kMinFieldsPerRow && !row.makeName.empty() && !row.exifMake.empty() &&
                              !row.exifModel.empty() && cameras.size() < kMaxCameras;
                if (row.conversionMode == camFocalEquivalent)
                    accept = accept && row.focalMin != 0.0 && row.focal35Min != 0.0;
                else if (row.conversionMode == camExtensionFactor)
                    accept = accept && row.cropFactor != 0.0;
                if (accept && known.insert(identity(row)).second)
                    cameras.push_back(std::move(row));
                // Every row starts from the defaults, so a short row never
                // inherits the factor or mode of the row before it.
                row = _digicam();
                field = 0;
                text.clear();
            } else if (text.size() < kMaxFieldBytes) {
                text.push_back(c);
            }
        }
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (!failed) {
        std::stable_sort(cameras.begin(), cameras.end());
        lastMatchValid = false;
    }
}

bool CamDB::saveDB(const std::wstring& path)
{
    lastMatchValid = false;
    const std::string target = WStringToUtf8(path);
    const std::string temp = target + "2";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = true;
    for (const _digicam& row : cameras) {
        // The texts go in byte for byte: a NUL is part of a name, not its end.
        std::string line;
        for (const std::string* text : {&row.makeName, &row.modelName, &row.exifMake, &row.exifModel})
            line += fieldText(*text) + '\t';
        for (double v : {row.focalMin, row.focalMax, row.focal35Min, row.focal35Max, row.cropFactor})
            line += number(v) + '\t';
        line += std::to_string(row.conversionMode) + "\t\t\n";
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) {
            ok = false;
            break;
        }
    }
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0 && !std::ferror(f);
    ok = (std::fclose(f) == 0) && ok;
    // rename replaces the old file in one step, so there is never a moment
    // without a complete database on disk.
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    tDeleteFileW(Utf8ToWString(temp).c_str());
    return false;
}

} // namespace kvl
