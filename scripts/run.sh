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
Run the application headless instead, driven by a script of commands (see README.md, "Headless mode"):

  make run ARGS="--headless --script tests/e2e/first-launch.script"
  $prog --headless --now "2014-03-03 10:00" --script FILE
  printf 'dump\nshot screen.png\n' | $prog --headless

Or start a virtual display:  xvfb-run -a make run
MSG
  exit 1
fi

exec "$prog" "$@"
