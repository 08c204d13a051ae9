#!/usr/bin/env python3
"""How long the drivers wait: a program that shows moving progress is waited
for past the timeout, one whose progress stands still, or that shows none,
fails after it. The program is a stand-in whose widget map is scripted."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import Program, RoadError  # noqa: E402


class ScriptedProgram(Program):
    """A Program without a process: entries() answers what the script
    says for the time since the start."""

    def __init__(self, script):
        self.script = script
        self.started = time.time()

    def alive(self):
        return True

    def entries(self):
        return self.script(time.time() - self.started)


def progress(value, status="Status: Schritt 2 von 5: Ausrichten"):
    return [{"name": "ProgressDialog", "window": True},
            {"name": "progressBar", "value": value, "maximum": 100},
            {"name": "statusLabel", "text": status}]


DONE = [{"name": "done"}]
TIMEOUT = 0.4


class Waits(unittest.TestCase):
    def wait(self, script):
        app = ScriptedProgram(script)
        return app.wait("the work", lambda es: app.pick(es, name="done"), TIMEOUT, 0.02)

    def test_moving_progress_is_waited_for_past_the_timeout(self):
        # Work of three timeouts whose bar moves every tenth of a second.
        found = self.wait(lambda t: DONE if t > 3 * TIMEOUT else progress(int(t * 10)))
        self.assertTrue(found)

    def test_a_changing_status_line_counts_as_moving(self):
        found = self.wait(lambda t: DONE if t > 3 * TIMEOUT else progress(5, "Status: %d" % int(t * 10)))
        self.assertTrue(found)

    def test_progress_that_stands_still_fails(self):
        with self.assertRaisesRegex(RoadError, "stood still"):
            self.wait(lambda t: DONE if t > 4 * TIMEOUT else progress(50))

    def test_no_progress_fails_after_the_timeout(self):
        begun = time.time()
        with self.assertRaisesRegex(RoadError, "timed out"):
            self.wait(lambda t: DONE if t > 4 * TIMEOUT else [])
        self.assertLess(time.time() - begun, 3 * TIMEOUT)

    def test_a_bar_that_never_ends_fails_at_the_limit(self):
        with self.assertRaisesRegex(RoadError, "still working"):
            self.wait(lambda t: progress(int(t * 100)))


if __name__ == "__main__":
    unittest.main()
