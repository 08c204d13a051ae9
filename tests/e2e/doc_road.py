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
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import RoadError  # noqa: E402
from road import Road, main as walk  # noqa: E402

ROW = "moon_doc"


class DocRoad(Road):
    kind = "document"
    result = "page"
    shot_prefix = "dokument-"

    def __init__(self, exe, source, work):
        super().__init__(exe, source, work)
        self.row = os.path.join(self.source, "tests", "data", ROW)
        self.pieces = sorted(n for n in os.listdir(self.row) if n.startswith("img") and n.endswith(".jpg"))
        self.project_path = os.path.join(self.work, "out", "seite.dud")
        self.page_path = os.path.join(self.work, "out", "seite.png")

    def step_start(self):
        self.start_new("zentrel-dokument.log", "documentButton", "leeres-dokument")

    def step_import(self):
        self.import_pieces()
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
        self.render_ok("dokument-berechnet")

    def step_save_and_reopen(self):
        self.reopened_page = self.reopen_and_render_again("zentrel-dokument-2.log", "seite-%d.jpg")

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
    return walk(DocRoad, __doc__, ("xdotool", "import", "compare", "convert", "identify"), ("numpy",))


if __name__ == "__main__":
    sys.exit(main())
