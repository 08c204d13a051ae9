#!/usr/bin/env python3
"""The road a user walks through Zentrel, driven from outside a real process
under a bare X server (no window manager): start, import the moon photos
through the import action and its file dialog, stitch, a second stitch
cancelled half-way, corrections undone by Cancel and kept by OK, the finishing
step's render, saving the project, quitting, starting again and opening the
project. A screenshot is taken at every step.

Usage (under xvfb-run): road.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
"""

import importlib
import os
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import Program, RoadError, Screen, red_rows, region_difference, run  # noqa: E402

PHOTOS = ["img%02d.jpg" % i for i in range(1, 11)]
# What the toolkit's offscreen platform itself says on stderr in a batch run.
QT_NOISE = {"This plugin does not support propagateSizeHints()"}


class Road:
    # How a road names what it makes in its messages and screenshots; a road
    # of another project kind names its own.
    kind = "project"
    result = "panorama"
    shot_prefix = ""

    def __init__(self, exe, source, work):
        self.exe = os.path.abspath(exe)
        self.source = os.path.abspath(source)
        self.work = os.path.abspath(work)
        self.photos = os.path.join(work, "photos")
        self.row = os.path.join(self.source, "tests", "data", "moon360")
        self.pieces = PHOTOS
        self.project_path = os.path.join(self.work, "out", "mond.dud")
        self.unrendered_path = os.path.join(self.work, "out", "mond-ohne-panorama.dud")
        self.sample_only = False
        self.screen = Screen(os.path.join(work, "shots"))
        self.app = None
        self.skipped = []

    # --- helpers -------------------------------------------------------------

    def main_window(self):
        return self.app.find(window=True, **{"class": "ZentrelQT"})

    def view(self):
        """The active project window's canvas (its viewport is what is drawn)."""
        return self.app.find(**{"class": "PanoScrollCanvas"})

    def image_rows(self):
        tree = self.app.pick(self.app.entries(), name="imageTree")
        return tree[0].get("rows", 0) if tree else None

    def toolbox_button(self, name):
        return self.app.find(name=name, enabled=True)

    def answer(self, button_text, timeout=30):
        """Clicks a button of a message box (the only modal box shown)."""
        box = self.app.find(timeout=timeout, window=True, **{"class": "QMessageBox"})
        self.screen.shot("frage-" + button_text.strip("&").lower())
        buttons = [e for e in self.app.entries() if e.get("top") == box["top"] and e.get("text") == button_text]
        if not buttons:
            print("message box buttons:", [e.get("text") for e in self.app.entries()
                                           if e.get("top") == box["top"] and e.get("class") == "QPushButton"])
        if not buttons:
            raise RoadError("message box %r has no button %r" % (box.get("title"), button_text))
        self.app.click(buttons[0])
        self.app.wait("message box closed", lambda es: not self.app.pick(es, **{"class": "QMessageBox"}), 10)

    def type_into(self, name, text):
        """Types text into a line edit, again if the keys went astray."""
        for attempt in range(3):
            edit = self.app.find(name=name, timeout=20)
            self.app.focus(self.app.window_of(edit))
            self.app.click(edit)
            self.app.key("ctrl+a")
            self.app.type(text)
            try:
                return self.app.wait("%r typed" % text,
                                     lambda es: any(e.get("text") == text for e in self.app.pick(es, name=name)), 3)
            except RoadError:
                time.sleep(1.0)
        raise RoadError("the keys did not reach %s" % name)

    def file_dialog(self, folder, names, shot_name):
        """Types a folder, then the file names, into the open file dialog."""
        self.app.find(name="fileNameEdit", timeout=20)
        time.sleep(0.8)
        self.type_into("fileNameEdit", folder.rstrip("/") + "/")
        self.app.key("Return")
        self.app.wait("the dialog in %s" % folder,
                      lambda es: any(e.get("text") == folder.rstrip("/") for e in self.app.pick(es, name="lookInCombo")),
                      10)
        self.type_into("fileNameEdit", names)
        self.screen.shot(shot_name)
        self.app.key("Return")

    def press(self, key, until, what=None):
        """A shortcut on the main window, pressed again while the program was
        still busy with what came before and let it pass."""
        for attempt in range(4):
            self.app.focus(self.main_window())
            self.app.key(key)
            try:
                return self.app.wait(what or "the answer to %s" % key, until, 5)
            except RoadError:
                if attempt == 3:
                    raise

    def wait_idle(self, what, timeout=180):
        """Waits until no progress window is shown and the main window works."""
        time.sleep(0.5)
        self.app.wait(what, lambda es: not self.app.pick(es, name="ProgressDialog")
                      and self.app.action("actionImportImages") is not None, timeout)
        time.sleep(0.5)

    # --- the steps -------------------------------------------------------------

    def start(self, log_name, first=True):
        self.app = Program(self.exe, self.work, log_name)
        if first:
            splash = self.app.find(window=True, **{"class": "SplashDialog"}, timeout=30)
            self.screen.shot("start-splash", settle=0.2)
            assert splash
        dialog = self.app.find(window=True, name="ProjectTypeDialog", timeout=60)
        self.screen.shot("projekttyp")
        return dialog

    def start_new(self, log_name, button, shot_name):
        """A first start that chooses the project's kind by its button."""
        self.start(log_name)
        self.app.click(self.app.find(name=button))
        self.app.wait("project type dialog closed", lambda es: not self.app.pick(es, name="ProjectTypeDialog"), 10)
        self.main_window()
        self.view()
        self.screen.shot(shot_name)

    def import_pieces(self):
        """The road's photos through the import action and its file dialog."""
        self.app.focus(self.main_window())
        self.app.key("ctrl+i")
        self.file_dialog(self.photos, " ".join('"%s"' % n for n in self.pieces),
                         self.shot_prefix + "import-dateidialog")
        self.wait_idle("the import", 120)
        # The project window fills the work area (a double click on its
        # title bar), the image list lists every photo under its lens.
        child = self.app.find(**{"class": "MDIChildWin"})
        self.app.click(child, dy=10, double=True)
        time.sleep(0.5)
        if self.image_rows() is None:
            self.app.focus(self.main_window())
            self.app.key("ctrl+m")
        count = len(self.pieces)
        self.app.wait("image list with %d photos" % count, lambda es: (self.image_rows() or 0) >= count + 1, 20)
        self.screen.shot(self.shot_prefix + "importiert")

    def step_start(self):
        self.start_new("zentrel-1.log", "singleRowButton", "leeres-projekt")

    def step_import(self):
        self.import_pieces()
        if not self.app.action_enabled("actionStitch360"):
            raise RoadError("the 360-degree stitch is not offered after the import")

    def stitch(self, cancel_at=None):
        """F4 with its first question answered No; with cancel_at, Cancel is
        pressed once the bar has passed that fraction."""
        self.press("F4", lambda es: self.app.pick(es, name="progressBar") or self.app.pick(es, **{"class": "QMessageBox"}))
        if not self.stitched_once:
            self.answer("&Nein")
        bar = self.app.find(name="progressBar", timeout=60)
        if cancel_at is None:
            mid = self.app.wait("progress past a third",
                                lambda es: next((e for e in self.app.pick(es, name="progressBar")
                                                 if e.get("maximum", 0) > 0 and e["value"] * 3 >= e["maximum"]), None)
                                or not self.app.pick(es, name="ProgressDialog"), 180, 0.05)
            if isinstance(mid, dict):
                self.screen.shot("zusammenfuegen-fortschritt", settle=0)
        else:
            self.app.wait("progress past %d%%" % int(cancel_at * 100),
                          lambda es: next((e for e in self.app.pick(es, name="progressBar")
                                           if e.get("maximum", 0) > 0 and e["value"] >= cancel_at * e["maximum"]),
                                          None), 180, 0.05)
            cancel = self.app.find(name="cancelButton", enabled=True)
            self.screen.shot("zusammenfuegen-abbrechen", settle=0)
            self.app.click(cancel)
            self.answer("&Ja")
        del bar
        self.wait_idle("the stitch", 300)
        self.stitched_once = True

    def step_stitch(self):
        self.stitched_once = False
        self.stitch()
        self.screen.shot("zusammengefuegt")
        if not self.sample_only:
            # A copy of the stitched project without a rendered panorama,
            # for the batch line's refusal.
            self.app.focus(self.main_window())
            self.app.key("ctrl+u")
            self.file_dialog(os.path.dirname(self.unrendered_path), os.path.basename(self.unrendered_path),
                             "projekt-ohne-panorama")
            self.wait_idle("saving the project", 120)
        if not self.app.action_enabled("actionRender"):
            raise RoadError("the finishing step is not offered after the stitch")
        # A second run, cancelled a quarter of the way through the whole
        # stitch (still aligning), comes back at the loaded photos.
        self.app.focus(self.main_window())
        self.app.menu("Panorama", "Komplett zurücksetzen")
        self.answer("&Ja")
        self.wait_idle("the reset", 60)
        self.stitch(cancel_at=0.25)
        self.screen.shot("abgebrochen")
        if self.app.action_enabled("actionRender"):
            raise RoadError("after Cancel the finishing step is still offered")
        if not self.app.action_enabled("actionImportImages"):
            raise RoadError("after Cancel the project is not back at its loaded photos")
        rows = self.image_rows()
        if rows is not None and rows < 10:
            raise RoadError("after Cancel the image list holds %d rows" % rows)
        self.stitch()
        self.screen.shot("wieder-zusammengefuegt")

    def text_of(self, name):
        entry = self.app.find(name=name)
        return entry.get("text", "")

    def edit_step(self, item):
        self.app.menu("Panorama", "Bearbeiten", item)
        self.app.find(name="ToolboxDialog", window=True, timeout=60)
        time.sleep(1.0)

    def finish_step(self, button):
        """OK or Ready of the tool box; the stitch it may resume runs to its end."""
        self.app.click(self.app.find(name=button, enabled=True))
        time.sleep(1.0)
        boxes = self.app.pick(self.app.entries(), **{"class": "QMessageBox"})
        if boxes:
            self.answer("&Nein")
        self.wait_idle("the step's end", 300)
        self.app.wait("tool box closed", lambda es: not self.app.pick(es, name="ToolboxDialog", window=True), 30)

    def view_changed(self, before, after):
        """Pixels changed in the view, left of the tool box that floats over it."""
        canvas = dict(self.app.find(**{"class": "PaintCanvas"}))
        box = self.app.pick(self.app.entries(), name="ToolboxDialog", window=True)
        if box and box[0]["x"] > canvas["x"]:
            canvas["w"] = min(canvas["w"], box[0]["x"] - canvas["x"])
        return region_difference(before, after, canvas)

    def step_corrections(self):
        # The horizon: a click in the lens step's view puts it on another
        # row; Cancel leaves it where it was, OK keeps it (and stitches again).
        self.edit_step("Vorgaben/Brennweite ändern...")
        before = self.screen.shot("horizont-vorher")
        start = self.text_of("horizonEdit")
        canvas = self.app.find(**{"class": "PaintCanvas"})
        self.app.click(canvas, dx=120, dy=60)
        moved = self.app.wait("the horizon moved", lambda es: self.text_of("horizonEdit") != start, 10)
        assert moved
        marked = self.screen.shot("horizont-gedreht")
        if self.view_changed(before, marked) < 500:
            raise RoadError("the new horizon is not seen in the view")
        self.app.click(self.app.find(name="CancelButton", enabled=True))
        self.app.wait("tool box closed", lambda es: not self.app.pick(es, name="ToolboxDialog", window=True), 30)
        self.edit_step("Vorgaben/Brennweite ändern...")
        if self.text_of("horizonEdit") != start:
            raise RoadError("Cancel kept the horizon at %s%% (was %s%%)" % (self.text_of("horizonEdit"), start))
        self.screen.shot("horizont-abgebrochen")
        self.app.click(self.app.find(**{"class": "PaintCanvas"}), dx=120, dy=60)
        kept = self.app.wait("the horizon moved", lambda es: self.text_of("horizonEdit") != start and
                             self.text_of("horizonEdit"), 10)
        self.finish_step("OkButton")
        self.screen.shot("horizont-ok")
        self.edit_step("Vorgaben/Brennweite ändern...")
        if self.text_of("horizonEdit") != kept:
            raise RoadError("OK did not keep the horizon at %s%% (now %s%%)" % (kept, self.text_of("horizonEdit")))
        self.app.click(self.app.find(name="CancelButton", enabled=True))
        self.app.wait("tool box closed", lambda es: not self.app.pick(es, name="ToolboxDialog", window=True), 30)

        # One photo's exposure: seen in the view, undone by Reset, kept by Ready.
        self.edit_step("Belichtungskorrektur ändern...")
        before = self.screen.shot("belichtung-vorher")
        start = self.text_of("expMatchBrightBox")
        self.type_into_spin("expMatchBrightBox", "1")
        brighter = self.screen.shot("belichtung-bild1-heller")
        if self.view_changed(before, brighter) < 2000:
            raise RoadError("the brighter photo is not seen in the view")
        self.app.click(self.app.find(name="ResetButton", enabled=True))
        self.app.wait("the brightness reset", lambda es: self.text_of("expMatchBrightBox") == start, 10)
        reset = self.screen.shot("belichtung-zurueckgesetzt")
        if self.view_changed(before, reset) > 500:
            raise RoadError("Reset left the photo's brightness in the view")
        self.type_into_spin("expMatchBrightBox", "1")
        kept = self.text_of("expMatchBrightBox")
        self.finish_step("ReadyButton")
        self.edit_step("Belichtungskorrektur ändern...")
        if self.text_of("expMatchBrightBox") != kept:
            raise RoadError("Ready did not keep the photo's brightness (%s, now %s)"
                            % (kept, self.text_of("expMatchBrightBox")))
        self.screen.shot("belichtung-behalten")
        self.finish_step("ReadyButton")

        # The crop band: its top edge dragged down lowers the output height;
        # Cancel gives the old height back, OK keeps it and renders.
        height = self.crop_drag("zuschnitt")
        self.app.click(self.app.find(name="CancelButton", enabled=True))
        self.app.wait("tool box closed", lambda es: not self.app.pick(es, name="ToolboxDialog", window=True), 30)
        self.press("F5", lambda es: self.app.pick(es, name="pixelYEdit"))
        time.sleep(1.0)
        if self.text_of("pixelYEdit") != height:
            raise RoadError("Cancel kept the crop (height %s, was %s)" % (self.text_of("pixelYEdit"), height))
        self.app.click(self.app.find(name="CancelButton", enabled=True))
        self.app.wait("tool box closed", lambda es: not self.app.pick(es, name="ToolboxDialog", window=True), 30)
        self.kept_height = self.crop_drag("zuschnitt-ok", cancel_first=False)

    def type_into_spin(self, name, text):
        box = self.app.find(name=name, enabled=True)
        self.app.focus(self.app.window_of(box))
        self.app.click(box)
        self.app.key("ctrl+a")
        self.app.type(text)
        self.app.key("Tab")
        time.sleep(1.5)

    def crop_drag(self, shot_name, cancel_first=True):
        """Opens the finishing step and drags the crop band's top edge down;
        answers the height the step showed before."""
        self.press("F5", lambda es: self.app.pick(es, name="pixelYEdit"))
        time.sleep(1.5)
        height = self.text_of("pixelYEdit")
        canvas = self.app.find(**{"class": "PaintCanvas"})
        before = self.screen.shot(shot_name + "-vorher")
        x = canvas["x"] + canvas["w"] * 2 // 5
        rows = red_rows(before, x, canvas["y"], canvas["y"] + canvas["h"])
        if not rows:
            raise RoadError("no crop band seen in the view")
        top = rows[0]
        self.app.drag(x, top, x, top + 40)
        self.app.wait("a lower output height", lambda es: self.text_of("pixelYEdit") != height, 10)
        after = self.screen.shot(shot_name + "-kante")
        if self.view_changed(before, after) < 200:
            raise RoadError("the moved crop edge is not seen in the view")
        dragged = self.text_of("pixelYEdit")
        if not cancel_first:
            # OK renders the panorama in the finishing step.
            self.render_ok("berechnet")
            return dragged
        return height

    def choose_type(self, prefix):
        """Picks an entry of the save box's type list with the keyboard (a
        press on the name field opens the file panel instead): Tab to the
        list, then the arrow keys."""
        box = self.app.find(name="SaveBoxDialog", window=True)
        self.app.focus(box)
        for _ in range(12):
            if self.app.pick(self.app.entries(), name="typeBox", focus=True):
                break
            self.app.key("Tab")
        else:
            raise RoadError("the type box takes no focus")
        for key in ["Up"] * 12 + ["Down"] * 24:
            if self.text_of("typeBox").startswith(prefix):
                return
            self.app.key(key)
            time.sleep(0.15)
        raise RoadError("the type box offers no %s" % prefix)

    def save_box(self, open_it, prefix, path, shot_name):
        """Fills the save box that open_it opened: the type from its list,
        the name through its file panel; then saves."""
        open_it()
        self.app.find(name="SaveBoxDialog", window=True, timeout=30)
        time.sleep(0.5)
        self.choose_type(prefix)
        self.app.click(self.app.find(name="filenameEdit", enabled=True))
        self.file_dialog(os.path.dirname(path), os.path.basename(path), shot_name + "-datei")
        self.app.wait("the name in the save box",
                      lambda es: any(e.get("text") == path for e in self.app.pick(es, name="filenameEdit")), 10)
        self.screen.shot(shot_name)
        box = self.app.find(name="SaveBoxDialog", window=True)
        save = [e for e in self.app.entries() if e.get("top") == box["top"] and e.get("text") == "Speichern"]
        self.app.click(save[0])
        self.wait_idle("saving %s" % os.path.basename(path), 120)
        self.app.wait("save box closed", lambda es: not self.app.pick(es, name="SaveBoxDialog"), 30)
        if not os.path.isfile(path) or os.path.getsize(path) == 0:
            raise RoadError("nothing written to %s" % path)

    def check_image_file(self, path, format_name, layers=1, metadata=("XMP", "EXIF")):
        info = run("identify", path, timeout=60).stdout.strip().splitlines()
        if not info or format_name not in info[0]:
            raise RoadError("identify does not read %s as %s: %s" % (path, format_name, info))
        if len(info) < layers:
            raise RoadError("%s holds %d images, not the %d layers" % (path, len(info), layers))
        groups = run("exiftool", "-G0", "-s", path, timeout=60).stdout
        missing = [g for g in metadata if "[%s]" % g not in groups]
        if missing:
            raise RoadError("%s lacks %s metadata" % (path, " and ".join(missing)))
        print("%s: %s, %d images" % (os.path.basename(path), info[0].split()[2], len(info)), flush=True)

    def step_outputs(self):
        """The rendered panorama saved in every format and as layers, and
        exported as a web panorama opened in a browser."""
        out = os.path.dirname(self.project_path)

        def save_as_image():
            self.press("ctrl+j", lambda es: self.app.pick(es, name="SaveBoxDialog"))

        for prefix, ext, fmt in (("JPEG", "jpg", "JPEG"), ("TIFF", "tif", "TIFF"), ("PNG", "png", "PNG")):
            path = os.path.join(out, "mond-bild.%s" % ext)
            self.save_box(save_as_image, prefix, path, "speichern-%s" % ext)
            self.check_image_file(path, fmt)

        def save_layers():
            self.wait_idle("the window", 30)
            self.app.menu("Datei", "Import/Export", "Einzelbilder exportieren", "Im PSD-Format mit Ebenen...")

        path = os.path.join(out, "mond-ebenen.psd")
        self.save_box(save_layers, "Adobe Photoshop", path, "speichern-ebenen")
        # One layer per photo of the row beside the composite; the layered
        # file carries no metadata packets.
        self.check_image_file(path, "PSD", layers=len(self.pieces), metadata=())
        self.screen.shot("gespeichert-alle-formate")

        # The web panorama, into a folder of its own, opened in a browser
        # with the viewer script the export copied beside its page.
        web = os.path.join(out, "web")
        page = os.path.join(web, "mond.html")
        self.export_web(page)
        node = shutil.which("node")
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        modules = os.path.join(self.source, "tests", "viewer", "node_modules", "puppeteer-core")
        if not (node and chromium and os.path.isdir(modules)):
            self.skipped.append("the web panorama in the browser: node, chromium or puppeteer-core is missing "
                                "(scripts/deps.sh installs them)")
            return
        shot = os.path.join(self.screen.folder, "%02d-web-im-browser.png" % (self.screen.count + 1))
        self.screen.count += 1
        result = run(node, os.path.join(os.path.dirname(os.path.abspath(__file__)), "open_web.js"), page, shot,
                     check=False, timeout=120, env=dict(os.environ, CHROMIUM=chromium))
        if result.returncode != 0:
            raise RoadError("the web panorama failed in the browser: %s" % (result.stderr.strip() or result.stdout))
        print(result.stdout.strip(), flush=True)

    def export_web(self, page):
        """The rendered panorama exported as a web panorama to page, in a
        folder of its own, through the export dialog and its file panel."""
        web = os.path.dirname(page)
        os.makedirs(web, exist_ok=True)
        self.wait_idle("the window", 30)
        self.app.menu("Datei", "Als interaktives Panorama/Zoom Bild speichern unter...")
        dialog = self.app.find(name="MainDlg", window=True, timeout=60)
        time.sleep(0.8)
        # A press on the name field opens the file panel, as in the save box.
        self.app.click(self.app.find(name="filenameEdit", top=dialog["top"]))
        self.file_dialog(web, os.path.basename(page), "web-export-datei")
        self.app.wait("the page's name in the dialog",
                      lambda es: any(e.get("text") == page for e in self.app.pick(es, name="filenameEdit")), 10)
        self.screen.shot("web-export")
        save = [e for e in self.app.entries() if e.get("top") == dialog["top"] and e.get("text") == "Speichern"]
        self.app.click(save[0])
        # The export ends with a notice of the files it wrote.
        notice = self.app.wait("the export's notice", lambda es: self.app.pick(es, **{"class": "QMessageBox"}), 180)
        box = notice[0]
        self.screen.shot("web-export-fertig")
        buttons = [e for e in self.app.entries() if e.get("top") == box["top"] and e.get("class") == "QPushButton"]
        self.app.click(buttons[0])
        self.wait_idle("the web export", 180)
        self.app.wait("export dialog closed", lambda es: not self.app.pick(es, name="MainDlg"), 60)
        for name in (os.path.basename(page), "zentrelViewer.js"):
            if not os.path.isfile(os.path.join(web, name)):
                raise RoadError("the web export wrote no %s" % name)

    def save_and_quit(self):
        """Saves the new project under project_path, then quits: no question
        may stand in the way."""
        main = self.main_window()
        self.app.focus(main)
        self.app.key("ctrl+u")
        self.file_dialog(os.path.dirname(self.project_path), os.path.basename(self.project_path), "projekt-speichern")
        self.wait_idle("saving the project", 120)
        if not os.path.isfile(self.project_path):
            raise RoadError("the project was not written to %s" % self.project_path)
        self.screen.shot("gespeichert")
        self.app.focus(self.main_window())
        self.app.menu("Datei", "Beenden")
        try:
            code = self.app.proc.wait(20)
        except Exception:
            self.screen.shot("beenden-haengt")
            raise RoadError("the program did not quit after saving (a question asked?)")
        if code != 0:
            raise RoadError("the program quit with %d" % code)
        self.app.stop()

    def render_ok(self, shot_name):
        """OK of the open finishing step: the render runs to its end."""
        self.app.click(self.app.find(name="OkButton", enabled=True))
        self.wait_idle("the render", 300)
        self.app.wait("the rendered stage", lambda es: self.app.action_enabled("actionSaveAsImage"), 60)
        self.screen.shot(shot_name)

    def render_as_offered(self):
        """The finishing step's OK with the output size it offers."""
        self.press("F5", lambda es: self.app.pick(es, name="pixelYEdit"))
        time.sleep(1.0)
        self.render_ok("berechnet")

    def make_sample_project(self):
        """The sample row stitched, rendered and saved, the way a person does it."""
        self.copy_photos()
        self.stitched_once = False
        self.sample_only = True
        for step in (self.step_start, self.step_import, self.stitch, self.render_as_offered, self.save_and_quit):
            step()

    def reopen_and_render_again(self, log_name, jpeg_name):
        """Saves the project and quits, opens it in a new start and renders
        it again at the output height it kept: the batch line's JPEG of the
        result is the same to the byte as the one of the saved project.
        Answers the second JPEG; jpeg_name holds a %d for 1 and 2."""
        self.save_and_quit()
        first = self.batch_jpeg(jpeg_name % 1)

        self.start(log_name, first=False)
        self.app.click(self.app.find(name="projectButton"))
        self.file_dialog(os.path.dirname(self.project_path), os.path.basename(self.project_path),
                         self.shot_prefix + "projekt-oeffnen")
        self.wait_idle("opening the project", 120)
        self.screen.shot(self.shot_prefix + "projekt-geoeffnet")
        if not self.app.action_enabled("actionSaveAsImage"):
            raise RoadError("the opened %s is not at its rendered stage" % self.kind)
        self.press("F5", lambda es: self.app.pick(es, **{"class": "QMessageBox"}) or self.app.pick(es, name="pixelYEdit"))
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer("&Ja")
        self.app.find(name="pixelYEdit", timeout=30)
        time.sleep(1.0)
        if self.text_of("pixelYEdit") != self.kept_height:
            raise RoadError("the opened %s renders %s lines, not the %s it kept"
                            % (self.kind, self.text_of("pixelYEdit"), self.kept_height))
        self.render_ok(self.shot_prefix + "wieder-berechnet")
        self.press("ctrl+s", lambda es: self.app.pick(es, name="ProgressDialog") or
                   os.path.getmtime(self.project_path) > self.saved_at)
        self.wait_idle("saving the project", 120)
        self.app.menu("Datei", "Beenden")
        try:
            self.app.proc.wait(20)
        except Exception:
            raise RoadError("the program did not quit after saving")
        second = self.batch_jpeg(jpeg_name % 2)
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() != b.read():
                raise RoadError("the %s rendered after opening differs from the one saved (%s, %s)"
                                % (self.result, first, second))
        print("same %s, byte for byte:" % self.result, os.path.getsize(first), "bytes", flush=True)
        return second

    def step_save_and_reopen(self):
        # The opened project keeps the crop and renders the same panorama.
        self.reopen_and_render_again("zentrel-2.log", "pano-%d.jpg")

        # The batch line's failures: a non-zero exit, one line on stderr
        # saying why, and no file.
        out = os.path.dirname(self.project_path)
        cases = [
            ("a missing project", [os.path.join(out, "fehlt.dud")], "batch-fehlt.jpg"),
            ("a project without a rendered panorama", [self.unrendered_path], "batch-ohne.jpg"),
            ("a folder that is not there", [self.project_path], os.path.join("fehlt", "batch.jpg")),
        ]
        for what, args, target in cases:
            path = os.path.join(out, target)
            result = self.batch(["-o", path] + args)
            said = [line for line in result.stderr.splitlines() if line.strip() and line not in QT_NOISE]
            if result.returncode == 0 or len(said) != 1 or os.path.exists(path):
                raise RoadError("batch with %s: exit %d, stderr %r, file left: %s"
                                % (what, result.returncode, said, os.path.exists(path)))
            print("batch with %s: exit %d, %r" % (what, result.returncode, said[0]), flush=True)
        if any(name.startswith("batch") for name in os.listdir(out)):
            raise RoadError("a failed batch run left a file behind")

    def batch(self, args):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=os.path.join(self.work, "home"),
                   XDG_CONFIG_HOME=os.path.join(self.work, "home", ".config"),
                   XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        env.pop("ZENTREL_WIDGET_MAP", None)
        return run(self.exe, "-x", *args, check=False, timeout=120, env=env)

    def batch_jpeg(self, name):
        """The saved project's panorama through the batch line."""
        path = os.path.join(self.work, "out", name)
        result = self.batch(["-o", path, self.project_path])
        if result.returncode != 0 or not os.path.isfile(path):
            raise RoadError("the batch line wrote no panorama (%d): %s" % (result.returncode, result.stderr.strip()))
        self.saved_at = os.path.getmtime(self.project_path)
        return path

    # --- the whole road ------------------------------------------------------

    def copy_photos(self):
        # Every walk starts afresh: no settings, no files of an earlier walk.
        for folder in ("out", "home", "photos", "runtime"):
            shutil.rmtree(os.path.join(self.work, folder), ignore_errors=True)
        os.makedirs(self.photos, exist_ok=True)
        os.makedirs(os.path.dirname(self.project_path), exist_ok=True)
        for name in self.pieces:
            shutil.copy(os.path.join(self.row, name), self.photos)

    # The road's steps in their order; a road of another project kind walks
    # its own.
    def steps(self):
        return [self.step_start, self.step_import, self.step_stitch, self.step_corrections, self.step_outputs,
                self.step_save_and_reopen]

    def run(self):
        self.copy_photos()
        try:
            for step in self.steps():
                print("==", step.__name__, flush=True)
                step()
        except (RoadError, AssertionError) as error:
            try:
                self.screen.shot("fehler", settle=0.2)
            except RoadError:
                pass
            traceback.print_exc()
            print("ROAD FAILED:", error, file=sys.stderr)
            return 1
        finally:
            if self.app:
                self.app.stop()
        for what in self.skipped:
            print("skipped:", what)
        print("road walked; screenshots in", self.screen.folder)
        return 0


def main(road_class=Road, usage=__doc__, tools=("xdotool", "import", "compare"), modules=()):
    """Walks road_class's road with the command line's arguments; a skip
    (77) where a tool or a Python module it needs is missing."""
    if len(sys.argv) != 4:
        print(usage, file=sys.stderr)
        return 2
    for tool in tools:
        if not shutil.which(tool):
            print("road skipped: %s is not installed (scripts/deps.sh installs it)" % tool)
            return 77
    for module in modules:
        try:
            importlib.import_module(module)
        except ImportError:
            print("road skipped: python3-%s is not installed (scripts/deps.sh installs it)" % module)
            return 77
    if not os.environ.get("DISPLAY"):
        print("road needs a display: run it under xvfb-run", file=sys.stderr)
        return 2
    return road_class(*sys.argv[1:]).run()


if __name__ == "__main__":
    sys.exit(main())
