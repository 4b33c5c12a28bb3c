#!/bin/sh
# A headless start maps none of the libraries that only the window (SDL2), the sound output
# (libsndfile), URL loading (libcurl), the digests and ciphers (libcrypto) and the crash reports'
# messages (protobuf-c) need: they are loaded when first used. The dynamic loader lists every library
# it maps (LD_DEBUG=files), those the program needs at its start ("needed by", before it transfers
# control to the program) and those loaded later ("dynamically loaded by"). A headless run that shows
# no window, plays no sound and has no crash to report loads neither SDL2, libsndfile nor protobuf-c
# at all; libcrypto and libcurl come later, on the thread the front end loads them on for the launch's
# first digests and requests (or with the first of those).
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
atStart=$(cat "$work"/loader.* | grep 'needed by' | grep -oE 'file=lib(SDL2|sndfile|curl)[^ ]*' | sort -u || true)
if [ -n "$atStart" ]; then
  echo "a headless start mapped at once:"
  echo "$atStart"
  exit 1
fi
# Everything mapped before the program runs, whoever needs it.
atLoad=$(awk '/transferring control/ { nextfile } { print }' "$work"/loader.* | grep 'needed by' |
  grep -oE 'file=lib(crypto|protobuf-c)[^ ]*' | sort -u || true)
if [ -n "$atLoad" ]; then
  echo "the program's start mapped before it ran:"
  echo "$atLoad"
  exit 1
fi
ever=$(cat "$work"/loader.* | grep -oE 'file=lib(SDL2|sndfile|protobuf-c)[^ ]*' | sort -u || true)
if [ -n "$ever" ]; then
  echo "a headless run without sound or crash report mapped:"
  echo "$ever"
  exit 1
fi
# The listing is the dynamic loader's: it has to name the libraries the program does need at its start.
if ! cat "$work"/loader.* | grep 'needed by' | grep -q 'file=libcairo'; then
  echo "the dynamic loader listed no libraries (LD_DEBUG=files unsupported?)"
  exit 1
fi
echo "no window, sound, URL, digest or message library was mapped at the start"
