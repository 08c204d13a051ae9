#!/usr/bin/env python3
"""The pictures of the user's guide and of the viewer documentation, taken
from the real program in each language of the guide: a real Zentrel under a
bare X server, driven as the road drives it, makes the sample project (in
German), then opens it once per language and photographs the windows the
guide explains. Each picture is cut to its window and made small, and lands
in docs/manual/pictures/<language>/ of SOURCE_DIR; the finished panorama and
the web page in the browser (through the batch line and headless chromium)
land in docs/manual/pictures/ and docs/viewer/pictures/.

Run it again after a window of the guide changed, look at the pictures and
commit them with the guide: the build lays the guide out from them and
needs no display.

Usage: xvfb-run -a -s "-screen 0 1920x1080x24" guide_pictures.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import RoadError, run  # noqa: E402
from language_shots import LanguageShots, translations  # noqa: E402

# locale of the settings, language of the guide, the "Yes" of a message box,
# the browser's language for the web page.
LANGUAGES = (("de-DE", "de", "&Ja", "de-DE"), ("en-US", "en", "&Yes", "en-US"), ("fr-FR", "fr", "&Oui", "fr-FR"))

# Widest side of a picture in the guide: the PDF draws it 170 mm wide at
# most, so this is about 120 dpi on paper, and the pictures of one language
# stay within a few hundred kilobytes.
MAX_WIDTH = 800
# A JPEG of this quality keeps the texts of a window legible at a third of
# the size of a PNG of few colours (whose dithering the photos defeat).
QUALITY = "55"


def shrink(shot, box, target):
    """Cuts a screenshot to box (x, y, w, h) and writes it small."""
    x, y, w, h = box
    run("convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-resize", "%dx>" % MAX_WIDTH,
        "-strip", "-quality", QUALITY, target, timeout=60)
    print("picture", target, os.path.getsize(target), "bytes", flush=True)


class GuidePictures(LanguageShots):
    def __init__(self, exe, source, work):
        super().__init__(exe, source, work)
        self.missing = []

    def rect(self, entry):
        return entry["x"], entry["y"], entry["w"], entry["h"]

    def picture(self, name, entry, settle=0.8):
        shot = self.screen.shot("%s-%s" % (self.lang, name), settle=settle)
        shrink(shot, self.rect(entry), os.path.join(self.folder, name + ".jpg"))

    def discard_question(self, yes):
        """An editing step of a rendered panorama first asks whether the
        rendered picture may be discarded: yes, for the picture."""
        time.sleep(1.5)
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer(yes)

    def optional(self, what, step):
        """A picture the walk may fail to reach: said, not fatal, and the
        program brought back to its main window."""
        try:
            step()
        except RoadError as error:
            self.missing.append("%s (%s): %s" % (what, self.lang, error))
            self.screen.shot("%s-missing-%s" % (self.lang, what), settle=0.2)
            for _ in range(3):
                if not self.app.pick(self.app.entries(), modal=True):
                    break
                self.app.key("Escape")
                time.sleep(0.8)

    def walk(self, locale, lang, yes):
        self.lang = lang
        self.folder = os.path.join(self.source, "docs", "manual", "pictures", lang)
        os.makedirs(self.folder, exist_ok=True)
        tr = translations(self.source, lang) if lang != "de" else None

        def say(context, text):
            return tr[(context, text)] if tr else text

        self.set_language(locale)
        self.start("zentrel-%s.log" % lang, first=False)
        self.picture("start", self.app.find(name="ProjectTypeDialog", window=True))
        self.app.click(self.app.find(name="projectButton"))
        self.file_dialog(os.path.dirname(self.project_path), os.path.basename(self.project_path),
                         "%s-open" % lang)
        self.wait_idle("opening the project", 120)
        main = self.main_window()
        self.picture("main", main)

        # The finishing step over the panorama, with its crop band.
        self.press("F5", lambda es: self.app.pick(es, **{"class": "QMessageBox"}) or self.app.pick(es, name="pixelYEdit"))
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer(yes)
        self.app.find(name="pixelYEdit", timeout=30)
        self.picture("finish", main, settle=1.5)
        self.picture("finish-box", self.app.find(name="ToolboxDialog", window=True))
        self.render_ok("%s-rendered" % lang)

        self.press("F6", lambda es: self.app.pick(es, name="SizeDialog"))
        self.picture("scale", self.app.find(name="SizeDialog", window=True))
        self.close_dialog("SizeDialog")

        # The preferences: the general page, the stitch parameters and the
        # colour management.
        self.open_menu_entry(0, action="actionPreferences")
        dialog = self.app.find(name="PrefsDialog", window=True, timeout=20)
        pages = [e for e in self.app.entries() if e.get("top") == dialog["top"] and e.get("class") == "QListWidget"]
        for page, name in enumerate(("prefs-general", "prefs-import", "prefs-stitch", "prefs-cameras",
                                     "prefs-colour")):
            if page == 0:
                self.app.click(pages[0], dy=8)
            else:
                self.app.key("Down")
            if name in ("prefs-general", "prefs-stitch", "prefs-colour"):
                self.picture(name, dialog)
        self.close_dialog("PrefsDialog")

        # The web export: the dialog on its first page, then the list of its
        # pages walked down to the controls.
        def web_export():
            self.open_menu_entry(0, action="actionSaveAsFlash")
            box = self.app.find(name="MainDlg", window=True, timeout=60)
            self.picture("web-export", box, settle=1.5)
            lists = [e for e in self.app.entries() if e.get("top") == box["top"] and e.get("class") == "QListWidget"]
            if lists:
                self.app.click(lists[0], dy=8)
                for _ in range(3):
                    self.app.key("Down")
                self.picture("web-export-controls", box)
            self.close_dialog("MainDlg")

        self.optional("web-export", web_export)

        # The flat views: a planar view and the little planet.
        def projection():
            self.open_menu_entry(3, action="actionPerspectiveProjection")
            box = self.app.find(name="RectilinearDialog", window=True, timeout=60)
            self.picture("projection", box, settle=2.5)
            tabs = [e for e in self.app.entries() if e.get("top") == box["top"] and e.get("name") == "projectionWidget"]
            if tabs:
                # The second tab of the projection's tab bar: the little planet.
                self.app.click(tabs[0], dx=tabs[0]["w"] // 4 + 90, dy=12)
                self.picture("little-planet", box, settle=2.5)
            self.close_dialog("RectilinearDialog")

        self.optional("projection", projection)

        # Two of the filters of the "Optimieren" menu.
        optimise = say("ZentrelQTClass", "Optimieren")
        for name, text in (("filter-tone-curve", "Tonkurve"), ("filter-colour-balance", "Farbausgleich")):
            def open_filter(name=name, text=text):
                self.open_menu_entry(3, optimise, say("QObject", text))
                self.picture(name, self.app.find(window=True, modal=True, timeout=30), settle=2.0)
                self.app.key("Escape")
                time.sleep(1.0)

            self.optional(name, open_filter)

        # The lens step, where the horizon is set.
        def lens_step():
            self.app.focus(self.main_window())
            self.open_menu_entry(3, say("ZentrelQTClass", "Bearbeiten"), action="actionEditFocal")
            self.discard_question(yes)
            self.app.find(name="ToolboxDialog", window=True, timeout=60)
            self.app.find(name="horizonEdit", timeout=30)
            self.picture("lens-step", self.main_window(), settle=1.5)
            self.app.click(self.app.find(name="CancelButton", enabled=True))
            self.app.wait("tool box closed", lambda es: not self.app.pick(es, name="ToolboxDialog", window=True), 30)

        self.optional("lens-step", lens_step)

        self.app.stop()

    def outputs(self):
        """The finished panorama through the batch line, and its web page in
        the browser in each language."""
        out = os.path.join(self.work, "out")
        jpeg = os.path.join(out, "guide-pano.jpg")
        result = self.batch(["-o", jpeg, self.project_path])
        if result.returncode != 0:
            raise RoadError("the batch line wrote no panorama: %s" % result.stderr.strip())
        info = run("identify", "-format", "%w %h", jpeg).stdout.split()
        w, h = int(info[0]), int(info[1])
        shrink(jpeg, (0, 0, w, h), os.path.join(self.source, "docs", "manual", "pictures", "panorama.jpg"))
        web = os.path.join(out, "guide-web")
        shutil.rmtree(web, ignore_errors=True)
        os.makedirs(web)
        page = os.path.join(web, "mond.html")
        result = self.batch(["-oi", page, self.project_path])
        if result.returncode != 0:
            raise RoadError("the batch line wrote no web page: %s" % result.stderr.strip())
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        node = shutil.which("node")
        if not (node and chromium):
            self.missing.append("the web page: node or chromium is missing")
            return
        here = os.path.dirname(os.path.abspath(__file__))
        for _, lang, _, browser in LANGUAGES:
            shot = os.path.join(self.work, "web-%s.png" % lang)
            result = run(node, os.path.join(here, "open_web.js"), page, shot, check=False, timeout=120,
                         env=dict(os.environ, CHROMIUM=chromium, BROWSER_LANG=browser))
            if result.returncode != 0:
                self.missing.append("the web page (%s): %s" % (lang, result.stderr.strip()))
                continue
            folder = os.path.join(self.source, "docs", "viewer", "pictures", lang)
            os.makedirs(folder, exist_ok=True)
            info = run("identify", "-format", "%w %h", shot).stdout.split()
            shrink(shot, (0, 0, int(info[0]), int(info[1])), os.path.join(folder, "page.jpg"))


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    pictures = GuidePictures(*sys.argv[1:])
    only = os.environ.get("GUIDE_LANGUAGES", "de,en,fr").split(",")
    try:
        if not os.path.isfile(pictures.project_path):
            pictures.make_sample_project()
        for locale, lang, yes, _ in LANGUAGES:
            if lang in only:
                pictures.walk(locale, lang, yes)
        pictures.outputs()
    except (RoadError, AssertionError) as error:
        pictures.screen.shot("error", settle=0.2)
        print("guide pictures failed: %s (screenshots in %s)" % (error, pictures.screen.folder), file=sys.stderr)
        return 1
    finally:
        if pictures.app:
            pictures.app.stop()
    for what in pictures.missing:
        print("not taken:", what)
    return 1 if pictures.missing else 0


if __name__ == "__main__":
    sys.exit(main())
