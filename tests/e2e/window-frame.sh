#!/bin/sh
# Starts the program's window under a virtual X server (xvfb-run, Debian package xvfb) until it has
# shown three frames (the screen stands still after the first: every frame presented counts), and
# checks that the last one was written as a phone-sized PNG picture.
#
#   window-frame.sh PROGRAM WORKFOLDER
set -eu
program=$1
work=$2

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is missing (install the Debian package xvfb, see scripts/install-deps.sh)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/data"
export TREVANOLIX_DATA_DIR="$work/data"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY 2>/dev/null || true
# The desktop's tools are recording stand-ins and the session bus is one nobody listens on, whatever
# this machine has installed or runs: the window hands its timers to the service manager as it starts.
sh "$(dirname "$0")/tools/recording-tools.sh" "$work" systemd-run systemctl xdg-open xdg-email
export PATH="$work/bin:$PATH" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

xvfb-run -a -s "-screen 0 800x1280x24" "$program" --mute --frames 3 --screenshot "$work/frame.png"

if [ ! -s "$work/frame.png" ]; then
  echo "no frame was written"
  exit 1
fi
# The PNG signature, then the IHDR chunk's width and height: 640 x 1136 (320 x 568 points at 2x).
header=$(od -An -tx1 -N24 "$work/frame.png" | tr -d ' \n')
case "$header" in
  89504e470d0a1a0a0000000d494844520000028000000470) echo "a 640 x 1136 frame was shown" ;;
  *) echo "the frame is not a 640 x 1136 PNG picture: $header"; exit 1 ;;
esac
