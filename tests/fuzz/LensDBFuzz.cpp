// Feeds arbitrary bytes to the lens database reader as "lensdb.dat", read
// from the file as the lens dialogs read it. Lines are written with twelve
// decimals, so one save may round a value; from then on the text is fixed:
// the entries written and read again must give the same text, entry count
// and names.
#include "dialogs/LensDatabaseFile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

QString scratch(const char* name)
{
    const char* root = std::getenv("TMPDIR");
    return QString::fromStdString(std::string(root ? root : "/tmp") + "/zentrel-fuzz-" + std::to_string(getpid()) +
                                  "-" + name);
}

QString text(const std::vector<lensDBEntry>& entries)
{
    QString all;
    for (const lensDBEntry& e : entries)
        all += lensDatabaseLine(e);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString input = scratch("lensdb.dat"), saved = scratch("lensdb-saved.dat");
    std::FILE* f = std::fopen(input.toStdString().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    const std::vector<lensDBEntry> read = readLensDatabase(input);
    for (const lensDBEntry& e : read)
        if (e.name.empty())
            std::abort();
    if (!writeLensDatabase(saved, read))
        std::abort();
    const std::vector<lensDBEntry> once = readLensDatabase(saved);
    if (once.size() != read.size())
        std::abort();
    for (size_t i = 0; i < read.size(); ++i)
        if (once[i].name != read[i].name || once[i].lensType != read[i].lensType)
            std::abort();
    if (!writeLensDatabase(saved, once))
        std::abort();
    const std::vector<lensDBEntry> twice = readLensDatabase(saved);
    if (text(twice) != text(once))
        std::abort();
    std::remove(input.toStdString().c_str());
    std::remove(saved.toStdString().c_str());
    return 0;
}
