#!/usr/bin/env bash
# Starts the window program given, on the X display of the environment, and
# prints its window's class as xprop shows it:
#   WM_CLASS(STRING) = "instance", "class"
set -euo pipefail
"$1" >/dev/null 2>&1 &
program=$!
trap 'kill $program 2>/dev/null || true' EXIT
window=$(timeout 30 xdotool search --sync --name '^Quillmere$' | head -1)
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
xprop -id "$window" WM_CLASS
