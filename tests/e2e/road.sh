#!/usr/bin/env bash
# Walks the user's road through a real Zentrel under a bare X server of
# 1920 x 1080 (no window manager): road.py drives it with xdotool.
# Exit 77 (a skip) only when xvfb-run or xdotool is missing.
# Usage: road.sh ZENTREL_BINARY SOURCE_DIR WORK_DIR
set -euo pipefail
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "road skipped: $tool is not installed (bash scripts/deps.sh installs it)"
    exit 77
  fi
done
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$3"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" python3 "$here/road.py" "$@"
