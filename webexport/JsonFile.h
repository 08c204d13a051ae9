// One configuration file being written: UTF-8 text through a QTextStream,
// replacing any file of that name. finish() tells whether every byte reached
// the disk (stream, flush and close checked); a file that did not is removed
// so that nothing half-written is left to be listed or loaded.
#pragma once

#include <QFile>
#include <QTextStream>

namespace kvl {

class JsonFile {
public:
    explicit JsonFile(const QString& path);
    bool isOpen() const { return opened; }
    QTextStream& stream() { return text; }
    bool finish();

private:
    QFile file;
    QTextStream text;
    bool opened = false;
};

} // namespace kvl
