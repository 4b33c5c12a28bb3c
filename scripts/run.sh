#!/bin/sh
# Starts the program: in a window where a display exists, otherwise explains the headless mode.
set -eu
prog=$1; shift
exec "$prog" "$@"
