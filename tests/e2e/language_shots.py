#!/usr/bin/env python3
"""Pictures of the main windows and dialogs in English and in French, for a
person to look at (no German left, no text cut off): the start dialog, the
main window with a stitched and rendered panorama, the finishing tool box,
the scale dialog, the preferences pages, the web-export dialog and a filter
dialog. Makes the sample project first (in German), then opens it once per
language. Run by hand after changing texts or translations; the pictures
land in WORK_DIR/shots.

Usage: xvfb-run -a -s "-screen 0 1920x1080x24" language_shots.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
"""

import os
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import RoadError  # noqa: E402
from road import Road  # noqa: E402

LANGUAGES = (("en-US", "en", "&Yes"), ("fr-FR", "fr", "&Oui"))


def translations(source, lang):
    """(context, German text) -> translation, from the translation source."""
    table = {}
    root = ET.parse(os.path.join(source, "resources", "translations", "zentrel_%s.ts" % lang)).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            table[(name, message.findtext("source"))] = message.findtext("translation")
    return table


class LanguageShots(Road):
    def set_language(self, locale):
        files = [os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(self.work, "home"))
                 for name in names if name == "Zentrel.INIq"]
        if not files:
            raise RoadError("no settings file under %s" % os.path.join(self.work, "home"))
        with open(files[0], encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if not line.startswith("LanguageLocale=")]
        out, placed = [], False
        for line in lines:
            out.append(line)
            if line.strip() == "[Form]":
                out.append("LanguageLocale=" + locale)
                placed = True
        if not placed:
            out += ["", "[Form]", "LanguageLocale=" + locale]
        with open(files[0], "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")

    def bar_item(self, index):
        main = self.main_window()
        items = sorted((e for e in self.app.entries() if "item" in e and e.get("top") == main["top"]
                        and e.get("y") == min(i["y"] for i in self.app.entries()
                                              if "item" in i and i.get("top") == main["top"])),
                       key=lambda e: e["x"])
        return items[index]

    def open_menu_entry(self, bar_index, *texts, action=None):
        self.app.focus(self.main_window())
        self.app.click(self.bar_item(bar_index))
        for text in texts:
            self.app.click(self.app.find(item=text, timeout=10))
        if action:
            self.app.click(self.app.wait("menu entry %s" % action,
                                         lambda es: next((e for e in es if e.get("action") == action and "item" in e),
                                                         None), 10))

    def close_dialog(self, name):
        self.app.key("Escape")
        self.app.wait("%s closed" % name, lambda es: not self.app.pick(es, name=name), 20)

    def walk(self, locale, lang, yes):
        tr = translations(self.source, lang)
        self.set_language(locale)
        self.start("zentrel-%s.log" % lang, first=False)
        self.screen.shot("%s-start" % lang)
        self.app.click(self.app.find(name="projectButton"))
        self.file_dialog(os.path.dirname(self.project_path), os.path.basename(self.project_path),
                         "%s-open" % lang)
        self.wait_idle("opening the project", 120)
        self.screen.shot("%s-main" % lang)

        self.press("F5", lambda es: self.app.pick(es, **{"class": "QMessageBox"}) or self.app.pick(es, name="pixelYEdit"))
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer(yes)
        self.app.find(name="pixelYEdit", timeout=30)
        self.screen.shot("%s-toolbox-render" % lang, settle=1.0)
        self.render_ok("%s-rendered" % lang)

        self.press("F6", lambda es: self.app.pick(es, name="SizeDialog"))
        self.screen.shot("%s-scale" % lang, settle=1.0)
        self.close_dialog("SizeDialog")

        self.open_menu_entry(0, action="actionPreferences")
        dialog = self.app.find(name="PrefsDialog", window=True, timeout=20)
        pages = [e for e in self.app.entries() if e.get("top") == dialog["top"]
                 and e.get("class") in ("QListWidget", "QTreeWidget", "QListView", "QTreeView")]
        for page in range(5):
            if page == 0 and pages:
                self.app.click(pages[0], dy=8)
            elif pages:
                self.app.key("Down")
            self.screen.shot("%s-prefs-%d" % (lang, page + 1), settle=0.8)
        self.close_dialog("PrefsDialog")

        self.open_menu_entry(0, action="actionSaveAsFlash")
        self.app.find(name="MainDlg", window=True, timeout=60)
        self.screen.shot("%s-web-export" % lang, settle=1.0)
        self.close_dialog("MainDlg")

        self.open_menu_entry(3, tr[("ZentrelQTClass", "Optimieren")], tr[("QObject", "Tonkurve")])
        self.app.find(window=True, modal=True, timeout=30)
        self.screen.shot("%s-filter-tone-curve" % lang, settle=1.5)
        self.app.key("Escape")
        time.sleep(1.0)
        self.open_menu_entry(3, tr[("ZentrelQTClass", "Optimieren")], tr[("QObject", "Farbausgleich")])
        self.app.find(window=True, modal=True, timeout=30)
        self.screen.shot("%s-filter-colour-balance" % lang, settle=1.5)
        self.app.key("Escape")
        time.sleep(1.0)
        self.app.stop()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    shots = LanguageShots(*sys.argv[1:])
    try:
        if not os.path.isfile(shots.project_path):
            shots.make_sample_project()
        for locale, lang, yes in LANGUAGES:
            shots.walk(locale, lang, yes)
    except (RoadError, AssertionError) as error:
        shots.screen.shot("error", settle=0.2)
        print("language shots failed: %s (screenshots in %s)" % (error, shots.screen.folder), file=sys.stderr)
        return 1
    finally:
        if shots.app:
            shots.app.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
