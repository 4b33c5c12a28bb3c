#!/bin/sh
# A headless start maps none of the libraries that only the window (SDL2), the sound output
# (libsndfile) and URL loading (libcurl) need: they are loaded when first used. The dynamic loader
# lists every library it maps, at the start and later (LD_DEBUG=files).
#
#   lazy-libraries.sh PROGRAM WORKFOLDER
set -eu
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/data"
export TREVANOLIX_DATA_DIR="$work/data"
export TZ=Europe/Berlin LANG=en_US.UTF-8

printf 'dump\nshot start.png\nquit\n' | (cd "$work" && LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" \
  "$program" --headless --now "2014-03-03 10:00" >/dev/null)
mapped=$(cat "$work"/loader.* | grep -oE 'file=lib(SDL2|sndfile|curl)[^ ]*' | sort -u || true)
if [ -n "$mapped" ]; then
  echo "a headless start mapped:"
  echo "$mapped"
  exit 1
fi
# The listing is the dynamic loader's: it has to name the libraries the program does use.
if ! cat "$work"/loader.* | grep -q 'file=libcairo'; then
  echo "the dynamic loader listed no libraries (LD_DEBUG=files unsupported?)"
  exit 1
fi
echo "no window, sound or URL library was mapped"
