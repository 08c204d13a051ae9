#!/usr/bin/env bash
# Walks the user's road through a real Zentrel under a bare X server of
# 1920 x 1080 (no window manager): road.py (or the driver named fourth, as
# doc_road.py) drives it with xdotool.
# Exit 77 (a skip) only when xvfb-run, xdotool or a driver's tool is missing.
# Usage: road.sh ZENTREL_BINARY SOURCE_DIR WORK_DIR [DRIVER]
set -euo pipefail
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "road skipped: $tool is not installed (bash scripts/deps.sh installs it)"
    exit 77
  fi
done
here="$(cd "$(dirname "$0")" && pwd)"
driver="${4:-road.py}"
# The document road measures the page with numpy: the system's python3 has
# it from Debian where a python3 of another installation comes first.
python=python3
if ! python3 -c 'import numpy' 2>/dev/null && [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
mkdir -p "$3"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$python" "$here/$driver" "$1" "$2" "$3"
