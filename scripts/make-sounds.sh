#!/bin/sh
# Makes the two short sounds of the workout countdown in resources/: "lift_arrive_beep.caf" (a soft
# two-note chime) and "plink_08.caf" (a short high pluck). Mono 16-bit PCM at 22050 Hz in the Core Audio
# Format, which the system-sound stand-in decodes through libsndfile.
# A one-time tool: needs sox with its format libraries (apt-get install sox libsox-fmt-all); the build
# does not run it.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/resources"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rate=22050
# Chime: C6 then E6, each with a quick attack and a gentle exponential tail.
sox -n -r $rate -c 1 -b 16 "$tmp/a.wav" synth 0.16 sine 1046.5 fade q 0.005 0.16 0.12 gain -8
sox -n -r $rate -c 1 -b 16 "$tmp/b.wav" synth 0.32 sine 1318.5 fade q 0.005 0.32 0.28 gain -8
sox "$tmp/a.wav" "$tmp/b.wav" -t caf -e signed-integer -b 16 "$out/lift_arrive_beep.caf"

# Plink: a plucked G6 that dies away within a fifth of a second.
sox -n -r $rate -c 1 -b 16 -t caf -e signed-integer "$out/plink_08.caf" \
    synth 0.2 pluck 1568 fade q 0.002 0.2 0.15 gain -6
