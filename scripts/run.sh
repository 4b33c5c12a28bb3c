#!/bin/sh
# Starts the program: in a window where a display exists; without one it explains the headless mode
# instead of failing on the missing display.
#   run.sh PROGRAM [OPTIONS...]      (make run ARGS="...")
set -eu
prog=$1
shift

headless=no
for arg in "$@"; do
  case "$arg" in
    --headless|--help|-h) headless=yes ;;
  esac
done

if [ "$headless" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  cat >&2 <<MSG
There is no display here (DISPLAY is not set), so the window cannot open.
Run the application headless instead, driven by a script of commands (see README.md, "Headless, with a
script"). Use a scratch data folder, so that your own data stays as it is and the script starts afresh;
"shot NAME.png" writes its picture into the current folder:

  TREVANOLIX_DATA_DIR=\$(mktemp -d) make run ARGS="--headless --script tests/e2e/first-launch.script"
  TREVANOLIX_DATA_DIR=\$(mktemp -d) $prog --headless --now "2014-03-03 10:00" --script FILE
  printf 'dump\nshot screen.png\n' | TREVANOLIX_DATA_DIR=\$(mktemp -d) $prog --headless

Or start a virtual display:  xvfb-run -a make run
MSG
  exit 1
fi

exec "$prog" "$@"
