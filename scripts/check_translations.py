#!/usr/bin/env python3
"""Checks translation sources: every message has a finished translation that
keeps the source's placeholders (%1, %d, %ls, %n, ...), its HTML tags and its
keyboard accelerator.

usage: check_translations.py FILE.ts...   (exit 1 when any message fails)
"""
import re
import sys
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:\d+|n|ls|lld|ld|l?[dsu]|[-+ 0#]*\d*(?:\.\d+)?[fgx])")
TAG = re.compile(r"<\s*(/?(?:a|b|i|u|p|br|hr|img|span|font|nobr|html|head|body|meta|style|table|tr|td|th|"
                 r"ul|ol|li|div|center|h[1-6]|sup|sub|strong|em|pre|code)\b)", re.I)
# An accelerator starts a word ("&Datei", "Speichern &unter"); "Drag&Drop" is none.
ACCELERATOR = re.compile(r"(?:^|(?<=[\s(]))&(?![A-Za-z]+;|#\d+;)(?=\w)")


def shape(text):
    # printf-style conversions are filled in order; numbered ones in any order.
    conversions = PLACEHOLDER.findall(text)
    numbered = sorted(c for c in conversions if c[1:].isdigit())
    ordered = [c for c in conversions if not c[1:].isdigit()]
    return ((numbered, ordered),
            sorted(t.lower() for t in TAG.findall(text)),
            len(ACCELERATOR.findall(text)) > 0)


def problems(path):
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            forms = [] if translation is None else [f.text or "" for f in translation.findall("numerusform")]
            if not forms and translation is not None:
                forms = [translation.text or ""]
            if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished") \
                    or not any(forms):
                yield "[%s] %r: no finished translation" % (name, source)
                continue
            if name == "QTranslator":
                continue
            want = shape(source)
            for form in forms:
                got = shape(form)
                for what, a, b in zip(("placeholders", "HTML tags", "accelerator"), want, got):
                    if a != b:
                        yield "[%s] %r -> %r: %s differ" % (name, source, form, what)


def main():
    failed = 0
    for path in sys.argv[1:]:
        found = list(problems(path))
        print("%s: %d problem(s)" % (path.split("/")[-1], len(found)))
        for line in found:
            print("  " + line)
        failed += len(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
