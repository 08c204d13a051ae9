// Feeds arbitrary bytes to the lens database reader as the text of
// "lensdb.dat", in memory: the file functions only add reading the bytes
// and decoding them as UTF-8 (readLensDatabase) and writing the lines'
// UTF-8 (writeLensDatabase), which is done here the same way. Lines are
// written with twelve decimals, so one save may round a value; from then on
// the text is fixed: the entries written and read again must give the same
// text, entry count and names.
#include "dialogs/LensDatabaseFile.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

namespace {

QByteArray saved(const std::vector<lensDBEntry>& entries)
{
    QString all;
    for (const lensDBEntry& e : entries)
        all += lensDatabaseLine(e);
    return all.toUtf8();
}

std::vector<lensDBEntry> read(const QByteArray& bytes) { return parseLensDatabase(QString::fromUtf8(bytes)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(kMaxLensDatabaseBytes))
        return 0; // the reader does not open such a file
    const std::vector<lensDBEntry> first = read(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    for (const lensDBEntry& e : first)
        if (e.name.empty())
            std::abort();
    const std::vector<lensDBEntry> once = read(saved(first));
    if (once.size() != first.size())
        std::abort();
    for (size_t i = 0; i < first.size(); ++i)
        if (once[i].name != first[i].name || once[i].lensType != first[i].lensType)
            std::abort();
    const QByteArray text = saved(once);
    if (saved(read(text)) != text)
        std::abort();
    return 0;
}
