#!/usr/bin/env python3
"""The window's memory from the import to the saved panorama: a real Zentrel
under a bare X server imports a row's photos through the import action, stitches them,
renders the finishing step as offered and saves the panorama as a JPEG. After
every step the process's peak resident memory (VmHWM) and its resident memory
(VmRSS) are read from /proc and printed, with the step's wall time.

Usage: xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
           window_peak.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
Environment: ROW (the photos' folder, img*.jpg, img*.tif or img*.png;
default the repository's sample
tests/data/moon360; the timing row is made by bench/stitch/make_sample_rows.py),
STITCH (F3 for a partial row, F4 for a closed one; default F4),
ZENTREL_BUDGET_MB (written as the settings' memory budget before the start,
when given), STOP_AFTER (the last step walked: import, stitch, render;
default all), RENDER_PERCENT (the output size the finishing step renders, in
percent of the one it offers; the window renders at most 500 megapixels, so
rows of large photos need less than 100).
"""

import glob
import os
import shutil
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
import road  # noqa: E402
from drive import RoadError  # noqa: E402


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class PeakRoad(road.Road):
    def __init__(self, exe, source, work):
        super().__init__(exe, source, work)
        self.row = os.environ.get("ROW", os.path.join(source, "tests", "data", "moon360"))
        self.pieces = sorted(os.path.basename(p) for ext in ("jpg", "tif", "png")
                             for p in glob.glob(os.path.join(self.row, "img*." + ext)))
        self.key = os.environ.get("STITCH", "F4")
        self.jpeg = os.path.join(self.work, "out", "pano.jpg")
        self.started = time.time()
        self.rows = []

    def note(self, step):
        pid = self.app.proc.pid
        hwm, rss = status_kb(pid, "VmHWM"), status_kb(pid, "VmRSS")
        self.rows.append((step, time.time() - self.started, hwm, rss))
        print("PEAK %-10s %7.1f s  VmHWM %8d KB  VmRSS %8d KB" % (step, time.time() - self.started, hwm, rss),
              flush=True)

    def copy_photos(self):
        super().copy_photos()
        budget = os.environ.get("ZENTREL_BUDGET_MB")
        if budget:
            folder = os.path.join(self.work, "home", ".config", "Korvell", "Zentrel3")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "Zentrel.INIq"), "a") as f:
                f.write("[Images]\nMemoryBudgetMB=%s\n" % budget)

    def step_start(self):
        super().step_start()
        self.started = time.time()
        self.note("start")

    def step_import(self):
        self.import_pieces()
        self.note("import")

    def step_stitch(self):
        self.press(self.key, lambda es: self.app.pick(es, name="progressBar") or
                   self.app.pick(es, **{"class": "QMessageBox"}))
        time.sleep(0.5)
        while self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer("&Nein")
            time.sleep(0.5)
        self.wait_idle("the stitch", 600)
        if not self.app.action_enabled("actionRender"):
            raise RoadError("the finishing step is not offered after the stitch")
        self.note("stitch")

    def step_render(self):
        percent = os.environ.get("RENDER_PERCENT")
        if not percent:
            self.render_as_offered()
        else:
            self.press("F5", lambda es: self.app.pick(es, name="pixelYEdit"))
            time.sleep(1.0)
            edit = self.app.find(name="cropSizeEdit", timeout=20)
            self.app.click(edit)
            self.app.key("ctrl+a")
            self.app.type(percent)
            self.app.key("Tab")
            time.sleep(1.0)
            self.screen.shot("ausgabegroesse")
            self.render_ok("berechnet")
        self.note("render")

    def step_save(self):
        self.save_box(lambda: self.press("ctrl+j", lambda es: self.app.pick(es, name="SaveBoxDialog")),
                      "JPEG", self.jpeg, "speichern-jpg")
        self.note("save")

    def steps(self):
        steps = [self.step_start, self.step_import, self.step_stitch, self.step_render, self.step_save]
        last = os.environ.get("STOP_AFTER")
        names = [s.__name__[len("step_"):] for s in steps]
        return steps[:names.index(last) + 1] if last in names else steps


if __name__ == "__main__":
    sys.exit(road.main(PeakRoad, __doc__))
