#!/usr/bin/env python3
"""The road of a document project through Zentrel, driven from outside a
real process under a bare X server as road.py drives the panorama's: start,
choose the document kind, import the four pieces of the moon_doc page
through the import action and its file dialog, stitch them with the
progress dialog, render the page in the finishing step, save it as PNG
through the save box, save the project and quit (no question when saved),
start again, open the project: it comes back at its stage and renders the
same page byte for byte. On the page every piece lies within a pixel of
where truth.json puts it (page_check.py), on the page the window saved and
on the one the opened project renders. A screenshot is taken at every step.

Usage (under xvfb-run): doc_road.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
"""

import os
import shutil
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import RoadError  # noqa: E402
from road import Road  # noqa: E402

ROW = "moon_doc"


class DocRoad(Road):
    def __init__(self, exe, source, work):
        super().__init__(exe, source, work)
        self.row = os.path.join(self.source, "tests", "data", ROW)
        self.pieces = sorted(n for n in os.listdir(self.row) if n.startswith("img") and n.endswith(".jpg"))
        self.project_path = os.path.join(self.work, "out", "seite.dud")
        self.page_path = os.path.join(self.work, "out", "seite.png")

    def copy_photos(self):
        for folder in ("out", "home", "photos", "runtime"):
            shutil.rmtree(os.path.join(self.work, folder), ignore_errors=True)
        os.makedirs(self.photos, exist_ok=True)
        os.makedirs(os.path.dirname(self.project_path), exist_ok=True)
        for name in self.pieces:
            shutil.copy(os.path.join(self.row, name), self.photos)

    def step_start(self):
        self.start("zentrel-dokument.log")
        self.app.click(self.app.find(name="documentButton"))
        self.app.wait("project type dialog closed", lambda es: not self.app.pick(es, name="ProjectTypeDialog"), 10)
        self.main_window()
        self.view()
        self.screen.shot("leeres-dokument")

    def step_import(self):
        self.app.focus(self.main_window())
        self.app.key("ctrl+i")
        self.file_dialog(self.photos, " ".join('"%s"' % n for n in self.pieces), "dokument-import-dateidialog")
        self.wait_idle("the import", 120)
        child = self.app.find(**{"class": "MDIChildWin"})
        self.app.click(child, dy=10, double=True)
        time.sleep(0.5)
        if self.image_rows() is None:
            self.app.focus(self.main_window())
            self.app.key("ctrl+m")
        count = len(self.pieces)
        self.app.wait("image list with %d pieces" % count, lambda es: (self.image_rows() or 0) >= count + 1, 20)
        self.screen.shot("dokument-importiert")
        # A document is stitched as one row in the plane: the closed-row
        # stitch is not offered, the partial one stitches the document.
        if not self.app.action_enabled("actionStitchPartial"):
            raise RoadError("the document's stitch is not offered after the import")
        if self.app.action_enabled("actionStitch360"):
            raise RoadError("a document offers the closed-row stitch")

    def step_stitch(self):
        self.press("F3", lambda es: self.app.pick(es, name="progressBar") or self.app.pick(es, **{"class": "QMessageBox"})
                   or self.app.action_enabled("actionRender"))
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.screen.shot("dokument-frage")
            raise RoadError("the document's stitch asks a question")
        shown = self.app.wait("the progress or the stitched stage",
                              lambda es: next((e for e in self.app.pick(es, name="progressBar")
                                               if e.get("maximum", 0) > 0 and e["value"] > 0), None)
                              or self.app.action_enabled("actionRender"), 120, 0.05)
        if isinstance(shown, dict):
            self.screen.shot("dokument-fortschritt", settle=0)
        self.wait_idle("the stitch", 300)
        self.screen.shot("dokument-zusammengefuegt")
        if not self.app.action_enabled("actionRender"):
            raise RoadError("the finishing step is not offered after the document's stitch")

    def step_save_page(self):
        def save_as_image():
            self.press("ctrl+j", lambda es: self.app.pick(es, name="SaveBoxDialog"))

        self.save_box(save_as_image, "PNG", self.page_path, "dokument-speichern-png")
        # A page in the plane carries no panorama metadata.
        self.check_image_file(self.page_path, "PNG", metadata=())

    def step_render(self):
        self.press("F5", lambda es: self.app.pick(es, name="pixelYEdit"))
        time.sleep(1.0)
        self.kept_height = self.text_of("pixelYEdit")
        self.screen.shot("dokument-fertigstellen")
        self.app.click(self.app.find(name="OkButton", enabled=True))
        self.wait_idle("the render", 300)
        self.app.wait("the rendered stage", lambda es: self.app.action_enabled("actionSaveAsImage"), 60)
        self.screen.shot("dokument-berechnet")

    def step_save_and_reopen(self):
        self.save_and_quit()
        first = self.batch_jpeg("seite-1.jpg")
        self.start("zentrel-dokument-2.log", first=False)
        self.app.click(self.app.find(name="projectButton"))
        self.file_dialog(os.path.dirname(self.project_path), os.path.basename(self.project_path),
                         "dokument-projekt-oeffnen")
        self.wait_idle("opening the project", 120)
        self.screen.shot("dokument-projekt-geoeffnet")
        if not self.app.action_enabled("actionSaveAsImage"):
            raise RoadError("the opened document is not at its rendered stage")
        self.press("F5", lambda es: self.app.pick(es, **{"class": "QMessageBox"}) or self.app.pick(es, name="pixelYEdit"))
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer("&Ja")
        self.app.find(name="pixelYEdit", timeout=30)
        time.sleep(1.0)
        if self.text_of("pixelYEdit") != self.kept_height:
            raise RoadError("the opened document renders %s lines (was %s)" % (self.text_of("pixelYEdit"),
                                                                               self.kept_height))
        self.app.click(self.app.find(name="OkButton", enabled=True))
        self.wait_idle("the render", 300)
        self.app.wait("the rendered stage", lambda es: self.app.action_enabled("actionSaveAsImage"), 60)
        self.screen.shot("dokument-wieder-berechnet")
        self.press("ctrl+s", lambda es: self.app.pick(es, name="ProgressDialog") or
                   os.path.getmtime(self.project_path) > self.saved_at)
        self.wait_idle("saving the project", 120)
        self.app.menu("Datei", "Beenden")
        try:
            self.app.proc.wait(20)
        except Exception:
            raise RoadError("the program did not quit after saving")
        self.reopened_page = self.batch_jpeg("seite-2.jpg")
        with open(first, "rb") as a, open(self.reopened_page, "rb") as b:
            if a.read() != b.read():
                raise RoadError("the page rendered after opening differs from the one saved (%s, %s)"
                                % (first, self.reopened_page))
        print("same page, byte for byte:", os.path.getsize(first), "bytes", flush=True)

    def step_page(self):
        check = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_check.py")
        for page in (self.page_path, self.reopened_page):
            result = subprocess.run([sys.executable, check, page, self.row], capture_output=True, text=True,
                                    timeout=300)
            print(result.stdout.strip(), flush=True)
            if result.returncode != 0:
                raise RoadError("the pieces are not where they belong on %s: %s"
                                % (os.path.basename(page), result.stderr.strip()))

    def steps(self):
        return [self.step_start, self.step_import, self.step_stitch, self.step_render, self.step_save_page,
                self.step_save_and_reopen, self.step_page]


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    for tool in ("xdotool", "import", "compare", "convert", "identify"):
        if not shutil.which(tool):
            print("road skipped: %s is not installed (scripts/deps.sh installs it)" % tool)
            return 77
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("road skipped: python3-numpy is not installed (scripts/deps.sh installs it)")
        return 77
    if not os.environ.get("DISPLAY"):
        print("road needs a display: run it under xvfb-run", file=sys.stderr)
        return 2
    return DocRoad(*sys.argv[1:]).run()


if __name__ == "__main__":
    sys.exit(main())
