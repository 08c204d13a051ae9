#!/usr/bin/env python3
"""The pictures of the user's guide and of the viewer documentation, taken
from the real program in each language of the guide: a real Zentrel under a
bare X server, driven as the road drives it, makes the sample project (in
German), then opens it once per language and photographs the windows the
guide explains, the project window maximised. Each picture is cut to its
window and made small, and lands in docs/manual/pictures/<language>/ of
SOURCE_DIR. The finished panorama (through the batch line) lands in
docs/manual/pictures/; the web page of the viewer documentation is exported
through the dialog with a hotspot, the gallery and the map, shown in
headless chromium in each language, once with the gallery open and once
with the map open, and its parts numbered as the documentation's legend
numbers them (Pillow, for /usr/bin/python3), in docs/viewer/pictures/<language>/.

Run it again after a window of the guide changed, look at the pictures and
commit them with the guide: the build lays the guide out from them and
needs no display.

Usage: xvfb-run -a -s "-screen 0 1920x1080x24" python3 guide_pictures.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
With GUIDE_LANGUAGES=de,fr only the windows of these languages are taken;
with GUIDE_PICTURES=viewer only the viewer documentation's web page.
"""

import json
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
QUALITY = "48"


# The order in which the viewer documentation numbers the parts of a page:
# the toolbar's buttons from left to right, then these (the gallery's
# arrows at the page's edges by the left one).
MARKED_PARTS = ("hotspot", "gallery", "element:galleryBtnPrev", "map", "compass")
# The opened map takes the place of the gallery (the page shows one of them
# at a time), so it has a picture of its own, numbered on from the first:
# the map and the panorama's marker on it.
MAP_PARTS = ("map", "marker")


def numbered(marks, parts=None):
    """The parts of a page to number, in the order of the legend: the
    toolbar's buttons and MARKED_PARTS, or only the given parts."""
    buttons = [] if parts else sorted((m for m in marks if m["kind"].startswith("button:")), key=lambda m: m["x"])
    return buttons + [next(m for m in marks if m["kind"] == kind) for kind in parts or MARKED_PARTS
                      if any(m["kind"] == kind for m in marks)]


def label_page(shot, marks, target, parts=None, first=1):
    """Draws the numbers of the legend onto a screenshot of a page, from
    first on: a round label above each toolbar button, at the corner of the
    other parts, beside the marker. Returns the next number."""
    from PIL import Image, ImageDraw, ImageFont
    image = Image.open(shot).convert("RGB")
    draw = ImageDraw.Draw(image)
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 15)
    except OSError:
        font = ImageFont.load_default()
    radius = 12
    legend = []
    for number, mark in enumerate(numbered(marks, parts), first):
        if mark["kind"].startswith("element:") or mark["kind"] == "marker":
            cx, cy = mark["x"] + mark["w"] + radius + 2, mark["y"] + mark["h"] / 2
        elif mark["kind"] == "gallery":
            # Left of the thumbnails, which sit in the middle of the strip.
            cx, cy = mark["x"] + mark["w"] / 2 - 130, mark["y"] + mark["h"] / 2
        elif mark["kind"] in MARKED_PARTS:
            cx, cy = mark["x"] + radius + 4, mark["y"] + radius + 4
        else:
            cx, cy = mark["x"] + mark["w"] / 2, mark["y"] - radius - 4
        cx = min(max(cx, radius + 1), image.width - radius - 2)
        cy = min(max(cy, radius + 1), image.height - radius - 2)
        draw.ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=(255, 214, 0), outline=(0, 0, 0),
                     width=2)
        text = str(number)
        left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
        draw.text((cx - (right - left) / 2 - left, cy - (bottom - top) / 2 - top), text, fill=(0, 0, 0), font=font)
        legend.append("%d %s" % (number, mark["kind"]))
    image.save(target)
    print("legend of", os.path.basename(target), ":", ", ".join(legend), flush=True)
    return first + len(legend)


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

    def maximise_project(self):
        """The project window over the whole work area and the panorama at
        its own size: a picture of the main window shows the photos, not the
        empty area around a small window."""
        subs = self.app.pick(self.app.entries(), **{"class": "MDIChildWin"})
        if subs:
            # A double click on its title bar maximises a project window.
            self.app.click(subs[0], dy=10, double=True)
            self.app.wait("the project window maximised",
                          lambda es: not self.app.pick(es, **{"class": "MDIChildWin"})
                          or self.app.pick(es, **{"class": "MDIChildWin"})[0]["w"] > subs[0]["w"], 10)
        self.press("F8", lambda es: True)
        time.sleep(1.0)

    def list_row(self, dialog, list_name, row):
        """Clicks a row of a list of pages (by its place in the widget map)
        and waits until it is the selected one."""
        def entry(es):
            return next((e for e in es if e.get("top") == dialog["top"] and e.get("list") == list_name
                         and e.get("row") == row), None)
        self.app.click(self.app.wait("row %d of %s" % (row, list_name), entry, 10))
        self.app.wait("row %d of %s selected" % (row, list_name), lambda es: (entry(es) or {}).get("selected"), 10)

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
        self.maximise_project()
        self.picture("main", main, settle=1.5)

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
        # The pages by their rows: General, Import/Export, Stitching
        # parameters, Cameras, Colour management; each page shows a sheet
        # of its own, which is waited for.
        for row, name, sheet in ((0, "prefs-general", "tempSheet"), (2, "prefs-stitch", None),
                                 (4, "prefs-colour", "cmsSheet")):
            self.list_row(dialog, "catList", row)
            if sheet:
                self.app.find(name=sheet, timeout=10)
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
                # The fourth page: the controls.
                self.list_row(box, lists[0]["name"], 3)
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

        # The mask editor, as a user opens it from the editing steps.
        def mask_editor():
            self.app.focus(self.main_window())
            self.open_menu_entry(3, say("ZentrelQTClass", "Bearbeiten"), action="actionEditMask")
            self.discard_question(yes)
            box = self.app.find(name="MaskDialog", window=True, timeout=60)
            self.app.find(name="brushSizeBar", timeout=30)
            # A stroke of the brush over the foreground of the first photo,
            # so that the picture shows what a mask looks like.
            panel = self.app.find(name="leftImgPanel", top=box["top"], timeout=30)
            time.sleep(1.0)
            x0, y = panel["x"] + panel["w"] // 5, panel["y"] + panel["h"] * 3 // 4
            self.app.drag(x0, y, x0 + panel["w"] // 4, y - panel["h"] // 10, steps=20)
            self.picture("mask", box, settle=1.5)
            self.app.key("Escape")
            self.app.wait("mask editor closed", lambda es: not self.app.pick(es, name="MaskDialog"), 30)
            self.wait_idle("stitching after the mask editor", 180)

        self.optional("mask", mask_editor)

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

    def viewer_export(self):
        """The web page of the viewer documentation, made the way a user
        makes it: a hotspot set on the panorama (F7), the place of the
        panorama (Ctrl+L), and the export with the hotspots, the gallery and
        the map switched on, written by the export dialog into a folder of
        its own; the project is saved with these settings, so that the batch
        line writes a second panorama into the folder for the gallery."""
        # A copy of the sample project takes the hotspot and the place, so
        # that the next run starts from the sample as it was.
        project = os.path.join(os.path.dirname(self.project_path), "mond-web.dud")
        shutil.copyfile(self.project_path, project)
        self.set_language("de-DE")
        self.start("zentrel-viewer.log", first=False)
        self.app.click(self.app.find(name="projectButton"))
        self.file_dialog(os.path.dirname(project), os.path.basename(project), "viewer-open")
        self.wait_idle("opening the project", 120)
        main = self.main_window()
        self.maximise_project()

        # A hotspot: a red marker of the static icons, placed in the view.
        self.press("F7", lambda es: self.app.pick(es, name="newHSButton", enabled=True))
        button = self.app.find(name="newHSButton", enabled=True)
        self.app.click(button)
        icons = self.app.find(item="Statische Icons", timeout=10)
        self.app.click(icons)
        entry = self.app.find(item="Marker, rot, groß", enabled=True, timeout=10)
        self.app.click(entry)
        view = self.view()
        self.app.click(view, dx=view["w"] // 3, dy=view["h"] // 3)
        self.screen.shot("viewer-hotspot", settle=0.8)
        self.app.click(self.app.find(name="OkButton", enabled=True))
        self.wait_idle("the hotspot", 60)

        # The place of the panorama, for the map.
        self.press("ctrl+l", lambda es: self.app.pick(es, name="GeotaggingDialog", window=True))
        for name, value in (("latitudeEdit", "47.3769"), ("longitudeEdit", "8.5417"), ("directionEdit", "90")):
            self.type_into(name, value)
        self.screen.shot("viewer-location", settle=0.5)
        self.app.key("Return")
        self.app.wait("location dialog closed", lambda es: not self.app.pick(es, name="GeotaggingDialog"), 20)

        # The export, its options on their pages: Controls (the hotspots'
        # button; the hotspots themselves are shown unless the general
        # page's advanced part says otherwise), Tour gallery, Map.
        self.open_menu_entry(0, action="actionSaveAsFlash")
        dialog = self.app.find(name="MainDlg", window=True, timeout=60)
        pages = [e for e in self.app.entries() if e.get("top") == dialog["top"] and e.get("class") == "QListWidget"]
        for row, box in ((3, "hotspotsButton"), (9, "addGalleryBox"), (9, "galleryThumbsVisible"), (11, "addMapBox"),
                         (11, "mapVisibleBox")):
            self.list_row(dialog, pages[0]["name"], row)
            for attempt in range(3):
                time.sleep(0.5)
                check = self.app.find(name=box, top=dialog["top"], timeout=10)
                if check.get("checked"):
                    break
                # On the box's text, which toggles it as the box does; a
                # group that is switched on as a whole has it in its title.
                if check.get("class") == "QGroupBox":
                    self.app.click(check, dx=30, dy=8)
                else:
                    self.app.click(check, dx=min(check["w"] // 2, 40))
            self.app.wait("%s checked" % box, lambda es: any(e.get("checked") for e in self.app.pick(es, name=box)), 10)
            if box == "addMapBox":
                # The last kind of map, the one that needs no key of a map
                # service.
                kind = self.app.find(name="mapTypeBox", top=dialog["top"], enabled=True, timeout=10)
                self.app.click(kind)
                self.app.key("End")
                self.app.key("Return")
                time.sleep(0.5)
                # The export writes a map only with a map service's key; the
                # viewer draws its own stand-in map for this one, offline.
                key = self.app.find(name="gmApiKeyBox", top=dialog["top"], enabled=True, timeout=10)
                self.app.click(key, dx=40)
                self.app.key("ctrl+a")
                self.app.type("guide-example-key-0000")
                self.app.wait("the key typed", lambda es: any(
                    e.get("text") == "guide-example-key-0000" for e in self.app.pick(es, name="gmApiKeyBox")), 10)
            self.screen.shot("viewer-export-%s" % box, settle=0.3)
        web = os.path.join(self.work, "out", "viewer")
        shutil.rmtree(web, ignore_errors=True)
        os.makedirs(web)
        page = os.path.join(web, "mond.html")
        self.app.click(self.app.find(name="filenameEdit", top=dialog["top"]))
        self.file_dialog(web, os.path.basename(page), "viewer-export-file")
        self.app.wait("the page's name in the dialog",
                      lambda es: any(e.get("text") == page for e in self.app.pick(es, name="filenameEdit")), 10)
        save = [e for e in self.app.entries() if e.get("top") == dialog["top"] and e.get("text") == "Speichern"]
        self.app.click(save[0])
        # A map without a map service's key is warned of (OK); the export
        # ends with a notice of the files it wrote, which offers to show the
        # page in the browser: no.
        def box_button(es):
            return next((e for e in es if e.get("class") == "QPushButton" and e.get("text") in ("OK", "&Nein")
                         and any(w.get("top") == e.get("top") for w in self.app.pick(es, **{"class": "QMessageBox"}))),
                        None)

        for _ in range(3):
            button = self.app.wait("the export's notice", box_button, 180)
            self.screen.shot("viewer-export-box", settle=0.3)
            self.app.click(button)
            if button["text"] == "&Nein":
                break
            time.sleep(1.0)
        self.wait_idle("the web export", 180)
        self.app.wait("export dialog closed", lambda es: not self.app.pick(es, name="MainDlg"), 60)
        self.press("ctrl+s", lambda es: True)
        self.wait_idle("saving the project", 60)
        self.app.stop()
        # A second panorama in the folder, so that the gallery has two; the
        # first page is written again to count it.
        for name in ("krater.html", "mond.html"):
            result = self.batch(["-oi", os.path.join(web, name), project])
            if result.returncode != 0:
                raise RoadError("the batch line wrote no %s: %s" % (name, result.stderr.strip()))
        return page

    def outputs(self, panorama=True):
        """The finished panorama through the batch line (unless panorama is
        false), and its web page in the browser in each language."""
        if panorama:
            out = os.path.join(self.work, "out")
            jpeg = os.path.join(out, "guide-pano.jpg")
            result = self.batch(["-o", jpeg, self.project_path])
            if result.returncode != 0:
                raise RoadError("the batch line wrote no panorama: %s" % result.stderr.strip())
            info = run("identify", "-format", "%w %h", jpeg).stdout.split()
            w, h = int(info[0]), int(info[1])
            shrink(jpeg, (0, 0, w, h), os.path.join(self.source, "docs", "manual", "pictures", "panorama.jpg"))
        page = self.viewer_export()
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        node = shutil.which("node")
        if not (node and chromium):
            self.missing.append("the web page: node or chromium is missing")
            return
        here = os.path.dirname(os.path.abspath(__file__))
        for _, lang, _, browser in LANGUAGES:
            folder = os.path.join(self.source, "docs", "viewer", "pictures", lang)
            os.makedirs(folder, exist_ok=True)
            # The page turned to its hotspot with the gallery open, then
            # with the map open instead, its numbers going on.
            number = 1
            for name, opened, parts in (("page", "OPEN_GALLERY", None), ("page-map", "OPEN_MAP", MAP_PARTS)):
                shot = os.path.join(self.work, "web-%s-%s.png" % (lang, name))
                marks = os.path.join(self.work, "web-%s-%s.json" % (lang, name))
                result = run(node, os.path.join(here, "open_web.js"), page, shot, marks, check=False, timeout=120,
                             env=dict(os.environ, CHROMIUM=chromium, BROWSER_LANG=browser, LOOK_AT_HOTSPOT="1",
                                      **{opened: "1"}))
                if result.returncode != 0:
                    self.missing.append("the web page %s (%s): %s" % (name, lang, result.stderr.strip()))
                    break
                labelled = os.path.join(self.work, "web-%s-%s-labelled.png" % (lang, name))
                with open(marks, encoding="utf-8") as f:
                    found = json.load(f)
                if parts and not all(any(m["kind"] == kind for m in found) for kind in parts):
                    self.missing.append("the web page %s (%s): not all of %s shown" % (name, lang, ", ".join(parts)))
                    break
                number = label_page(shot, found, labelled, parts, number)
                info = run("identify", "-format", "%w %h", labelled).stdout.split()
                shrink(labelled, (0, 0, int(info[0]), int(info[1])), os.path.join(folder, name + ".jpg"))


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    pictures = GuidePictures(*sys.argv[1:])
    only = os.environ.get("GUIDE_LANGUAGES", "de,en,fr").split(",")
    # GUIDE_PICTURES=viewer renews only the web page of the viewer
    # documentation, when the viewer changed and the windows did not.
    viewer_only = os.environ.get("GUIDE_PICTURES", "all") == "viewer"
    try:
        if not os.path.isfile(pictures.project_path):
            pictures.make_sample_project()
        if not viewer_only:
            for locale, lang, yes, _ in LANGUAGES:
                if lang in only:
                    pictures.walk(locale, lang, yes)
        pictures.outputs(panorama=not viewer_only)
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
