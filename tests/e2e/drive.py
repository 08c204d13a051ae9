"""Driving a running Zentrel from outside, as a person would: the pointer
and the keyboard go through the X server (xdotool), the screen is read back
with ImageMagick's import, and where to aim comes from the program's widget
map (ZENTREL_WIDGET_MAP: one JSON object per visible widget, menu entry and
main-window action, rewritten a few times a second)."""

import json
import os
import signal
import subprocess
import time


class RoadError(Exception):
    pass


def run(*args, check=True, timeout=60, **kw):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, **kw)
    if check and result.returncode != 0:
        raise RoadError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.strip()))
    return result


class Program:
    """One Zentrel process with its own home, settings and widget map."""

    def __init__(self, exe, work, log_name, args=()):
        self.exe = exe
        self.work = work
        self.map_path = os.path.join(work, "widgets.map")
        self.log = open(os.path.join(work, log_name), "w")
        env = dict(os.environ)
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), ZENTREL_WIDGET_MAP=self.map_path,
                   LANG="de_DE.UTF-8", LC_ALL="de_DE.UTF-8", QT_QPA_PLATFORM="xcb")
        if os.path.exists(self.map_path):
            os.remove(self.map_path)
        self.proc = subprocess.Popen([exe, *args], stdout=self.log, stderr=subprocess.STDOUT, env=env, cwd=work)

    # --- the map -----------------------------------------------------------

    def entries(self):
        try:
            with open(self.map_path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except (OSError, ValueError):
            return []

    def alive(self):
        return self.proc.poll() is None

    # However much the program moves, a wait gives up after this many times
    # its timeout: a bar that runs round and round is a fault as well.
    WORK_LIMIT = 20

    @staticmethod
    def progress_shown(entries):
        """What the program's progress window shows (its bar and status
        line), None while it shows none."""
        shown = [(e.get("name"), e.get("value"), e.get("maximum"), e.get("text"))
                 for e in entries if e.get("name") in ("ProgressDialog", "progressBar", "statusLabel")]
        return tuple(sorted(shown, key=repr)) or None

    def wait(self, what, predicate, timeout=60.0, interval=0.2):
        """Polls the map until predicate(entries) answers something true.
        timeout is how long nothing may move: while the program shows its
        progress and the bar or the status line changes, the wait goes on,
        so a slow machine is no failure; a program whose progress stands
        still (or shows none) for timeout seconds is."""
        start = last_move = time.time()
        shown = None
        while True:
            if not self.alive():
                raise RoadError("the program ended (%s) while waiting for %s" % (self.proc.returncode, what))
            entries = self.entries()
            found = predicate(entries)
            if found:
                return found
            now = time.time()
            progress = self.progress_shown(entries)
            if progress != shown:
                shown = progress
                last_move = now
            if now - last_move > timeout:
                if shown:
                    raise RoadError("the progress stood still for %.0f s waiting for %s" % (timeout, what))
                raise RoadError("timed out after %.0f s waiting for %s" % (timeout, what))
            if now - start > timeout * self.WORK_LIMIT:
                raise RoadError("still working after %.0f s waiting for %s" % (now - start, what))
            time.sleep(interval)

    @staticmethod
    def pick(entries, **want):
        def matches(e):
            for key, value in want.items():
                if key == "text_has":
                    if value not in e.get("text", ""):
                        return False
                elif e.get(key) != value:
                    return False
            return True
        return [e for e in entries if matches(e)]

    def find(self, timeout=30.0, **want):
        what = ", ".join("%s=%r" % kv for kv in want.items())
        return self.wait(what, lambda es: (self.pick(es, **want) or [None])[0], timeout)

    def window_of(self, entry):
        for e in self.entries():
            if e.get("window") and e.get("top") == entry.get("top"):
                return e
        return None

    def action(self, name):
        for e in self.entries():
            if e.get("action") == name and "item" not in e:
                return e
        return None

    def action_enabled(self, name):
        a = self.action(name)
        return bool(a and a.get("enabled"))

    # --- input ---------------------------------------------------------------

    def focus(self, window):
        run("xdotool", "windowfocus", window["wid"])
        time.sleep(0.2)

    def click(self, entry, dx=None, dy=None, button=1, double=False):
        x = entry["x"] + (entry["w"] // 2 if dx is None else dx)
        y = entry["y"] + (entry["h"] // 2 if dy is None else dy)
        run("xdotool", "mousemove", "--sync", str(x), str(y))
        time.sleep(0.1)
        run("xdotool", "click", *(["--repeat", "2"] if double else []), str(button))
        time.sleep(0.3)

    def drag(self, x0, y0, x1, y1, steps=12):
        run("xdotool", "mousemove", "--sync", str(x0), str(y0))
        run("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            run("xdotool", "mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps))
            time.sleep(0.04)
        run("xdotool", "mouseup", "1")
        time.sleep(0.4)

    def key(self, *keys):
        run("xdotool", "key", "--clearmodifiers", *keys)
        time.sleep(0.3)

    def type(self, text):
        run("xdotool", "type", "--delay", "8", text)
        time.sleep(0.2)

    def menu(self, bar_text, *item_texts):
        """Opens a menu of the main window's bar and clicks one entry, going
        through submenus on the way."""
        bar = self.find(item=bar_text, enabled=True)
        self.click(bar)
        seen = [bar]
        for item_text in item_texts:
            entry = self.wait("menu entry %r" % item_text,
                              lambda es: next((e for e in es if e.get("item") == item_text
                                               and all(e.get("y") != s["y"] or e.get("x") != s["x"] for s in seen)),
                                              None), 10)
            if not entry.get("enabled"):
                raise RoadError("menu entry %r is disabled" % item_text)
            self.click(entry)
            seen.append(entry)

    # --- the end ---------------------------------------------------------

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class Screen:
    """Numbered screenshots of the whole screen."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name.endswith(".png"):
                os.remove(os.path.join(folder, name))

    def shot(self, name, settle=0.6):
        time.sleep(settle)
        self.count += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.count, name))
        run("import", "-window", "root", path)
        print("screenshot", path, flush=True)
        return path


def region_difference(a, b, entry):
    """Pixels that differ between two screenshots inside a widget's rectangle."""
    crop = "%dx%d+%d+%d" % (entry["w"], entry["h"], entry["x"], entry["y"])
    result = run("compare", "-metric", "AE", "-fuzz", "3%", "%s[%s]" % (a, crop), "%s[%s]" % (b, crop), "null:",
                 check=False)
    try:
        return int(float(result.stderr.split()[0]))
    except (ValueError, IndexError):
        raise RoadError("compare failed: %s" % result.stderr.strip())


def red_rows(shot, x, y0, y1):
    """Screen rows between y0 and y1 where column x of a screenshot is the
    bright red of the crop band's edges."""
    result = run("convert", shot, "-crop", "1x%d+%d+%d" % (y1 - y0, x, y0), "+repage", "-depth", "8", "txt:-")
    rows = []
    for line in result.stdout.splitlines()[1:]:
        # "0,12: (255,0,0) ..."
        try:
            where, rest = line.split(":", 1)
            r, g, b = [int(float(v)) for v in rest.split("(")[1].split(")")[0].split(",")[:3]]
        except (ValueError, IndexError):
            continue
        if r > 180 and g < 80 and b < 80:
            rows.append(y0 + int(where.split(",")[1]))
    return rows
