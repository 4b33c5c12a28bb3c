#!/bin/sh
# Runs one end-to-end script through the built program, headless, on a fresh data folder.
#
#   run-script.sh PROGRAM SCRIPT WORKFOLDER
#
# The program runs in WORKFOLDER (shots land there) with its data in WORKFOLDER/data, in the Berlin
# time zone and the en_US locale. Header lines of the script may say:
#   # now: YYYY-MM-DD HH:MM   where the clock starts (default 2014-03-03 10:00, a Monday)
#   # language: LL            the user's language (LANGUAGE) instead of the locale's English
#   # needs: social-server    run the fake social-network API ($TREVANOLIX_FAKE_SN_SERVER) on 127.0.0.1,
#                             point the program at it (trusting its certificate, with the network's
#                             application counted as installed), and afterwards check that it accepted
#                             exactly one signed wall.post, carrying the user's id and the texts of the
#                             "# posted:" header lines (a line break in them written as "\n"), after
#                             the challenge of its first wall.post was met
#   # challenge: captcha      that challenge (the default): the accepted post carries the captcha answer
#   # challenge: validation   the first wall.post asks for a validation instead (API error 17)
set -eu
program=$1
script=$2
work=$3

rm -rf "$work"
mkdir -p "$work/data"
export TREVANOLIX_DATA_DIR="$work/data"
export TZ=Europe/Berlin LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES 2>/dev/null || true

language=$(sed -n 's/^# language: *//p' "$script" | head -n 1)
[ -z "$language" ] || export LANGUAGE="$language"
now=$(sed -n 's/^# now: *//p' "$script" | head -n 1)
[ -n "$now" ] || now="2014-03-03 10:00"

# The journey fails with the program: what the program said (a command it could not carry out, what
# the screen showed then) stands above this line, which names the run that ended so.
run_program() {
  status=0
  (cd "$work" && "$program" --headless --now "$now" --script "$script") || status=$?
  if [ "$status" -gt 128 ]; then
    echo "run-script: $program ended by signal $((status - 128)) running $script"
  elif [ "$status" -ne 0 ]; then
    echo "run-script: $program ended with status $status running $script"
  fi
  return "$status"
}

if ! grep -q '^# needs: social-server' "$script"; then
  run_program
  exit
fi

server=${TREVANOLIX_FAKE_SN_SERVER:?the fake social-network server program is not named}
mkdir -p "$work/server"
mkfifo "$work/server/input"
challenge=$(sed -n 's/^# challenge: *//p' "$script" | head -n 1)
[ -n "$challenge" ] || challenge=captcha
"$server" "$work/server" "$challenge" <"$work/server/input" >"$work/server/origin" &
server_pid=$!
exec 3>"$work/server/input"          # the server runs until this closes
stop_server() { exec 3>&-; wait "$server_pid" 2>/dev/null || true; }
trap stop_server EXIT
tries=0
until [ -s "$work/server/origin" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ]; then echo "the fake social-network server did not start"; exit 1; fi
  sleep 0.1
done
origin=$(head -n 1 "$work/server/origin")
export TREVANOLIX_SN_API_HOST="$origin" TREVANOLIX_SN_OAUTH_HOST="$origin"
export TREVANOLIX_TRUST_ANCHOR="$work/server/server-cert.pem" TREVANOLIX_SN_APP_INSTALLED=1

status=0
run_program || status=$?
stop_server
trap - EXIT
[ "$status" -eq 0 ] || exit "$status"

calls="$work/server/calls.txt"
posts=$(grep -c '^wall.post accepted=1 ' "$calls" || true)
if [ "$posts" -ne 1 ]; then echo "the server accepted $posts wall.post calls, not 1:"; cat "$calls"; exit 1; fi
post=$(grep '^wall.post accepted=1 ' "$calls")
answer=' captcha_key='
if [ "$challenge" = validation ]; then
  grep -q '^wall.post accepted=0 error=17 ' "$calls" || { echo "no wall.post was asked for a validation:"; cat "$calls"; exit 1; }
  answer=' owner_id='
fi
for wanted in "$answer" ' owner_id=42 ' ' sig='; do
  case "$post" in *"$wanted"*) ;; *) echo "the accepted wall.post lacks \"$wanted\": $post"; exit 1 ;; esac
done
sed -n 's/^# posted: *//p' "$script" | while IFS= read -r text; do
  case "$post" in *"$text"*) ;; *) echo "the accepted wall.post lacks \"$text\": $post"; exit 1 ;; esac
done
