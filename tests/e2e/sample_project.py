#!/usr/bin/env python3
"""The sample project of scripts/run.sh on a machine without a display: a
real Zentrel on a virtual display (run under xvfb-run) imports the ten moon
photos, stitches them as a closed row, renders the panorama and saves the
project as WORK_DIR/out/mond.dud, driven from outside as the road drives it.

Usage: sample_project.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import RoadError  # noqa: E402
from road import Road  # noqa: E402


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    road = Road(*sys.argv[1:])
    try:
        road.make_sample_project()
    except (RoadError, AssertionError) as error:
        print("sample project failed: %s (screenshots in %s)" % (error, road.screen.folder), file=sys.stderr)
        return 1
    finally:
        if road.app:
            road.app.stop()
    print("project saved:", road.project_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
