#!/usr/bin/env python3
"""The copy made for lupdate lets it see every text handed to a translating
helper, whatever the helper is called: a file whose helper is named like
lupdate's own tr() once lost all its texts, and the translation check could
not notice, as they never reached the translation files. An apostrophe in a
comment of a helper's body once hid that helper in the same way.

usage: helpers_seen.py SOURCE_ROOT   (exit 77 where lupdate is missing)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FIXTURE = r'''
#include <QCoreApplication>
#include <string>
namespace {
std::wstring tr(const char* text) { return QCoreApplication::translate("QObject", text).toStdWString(); }
QString said(const char* text) { return QCoreApplication::translate("Fixture", text); }
QString filled(const char* format, ...)
{
    // The toolkit's printf: an apostrophe here is no character literal.
    return said(format);
}
void status(const std::wstring&) {}
} // namespace
void work()
{
    status(tr("Brennweite schätzen..."));
    said("Ein Satz");
    said("Zwei " "Teile");
    filled("%d Bit/Kanal", 8);
}
'''

EXPECTED = {("QObject", "Brennweite schätzen..."), ("Fixture", "Ein Satz"), ("Fixture", "Zwei Teile"),
            ("Fixture", "%d Bit/Kanal")}


def main():
    root = sys.argv[1]
    lupdate = shutil.which("lupdate-qt5") or shutil.which("lupdate") or "/usr/lib/qt5/bin/lupdate"
    if not os.access(lupdate, os.X_OK):
        return 77
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "src", "app")
        os.makedirs(source)
        with open(os.path.join(source, "Fixture.cpp"), "w", encoding="utf-8") as f:
            f.write(FIXTURE)
        copy = os.path.join(work, "copy")
        subprocess.run([sys.executable, os.path.join(root, "scripts", "translation_sources.py"),
                        os.path.join(work, "src"), copy], check=True)
        ts = os.path.join(work, "out.ts")
        subprocess.run([lupdate, "-silent", "-locations", "none", "-source-language", "de_DE", copy, "-ts", ts],
                       check=True, env=dict(os.environ, QT_SELECT="qt5"))
        found = {(c.findtext("name"), m.findtext("source")) for c in ET.parse(ts).getroot().iter("context")
                 for m in c.iter("message")}
    missing = EXPECTED - found
    for context, text in sorted(missing):
        print("not seen: [%s] %r" % (context, text))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
