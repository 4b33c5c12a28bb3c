#!/bin/sh
# The desktop around the program, on a private session bus with the tests' notification service (which
# chooses "30min" on every notification) and recording stand-ins for systemd-run and systemctl:
#  1. headless with --desktop-notifications: a reminder for Monday 10:30 comes due while the application
#     is away and is shown with both actions; the "30min" chosen on the bus (awaited with wait-desktop,
#     the clock standing) schedules the postponement, which comes due and is shown in its turn;
#  2. --deliver-notifications, later (in real time): the due reminders are shown, the chosen action is
#     handled by the application started without a window, the postponement is handed to the service
#     manager as the next timer, and the program ends;
#  3. the hand-over: while a program runs on the data folder, a second start with the login's URL hands
#     it over and ends; the running one opens it; a malformed URL is refused.
#
#   desktop.sh PROGRAM NOTIFICATION_SERVER WORKFOLDER
set -eu
program=$1
server=$2
work=$3

for tool in dbus-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (install the Debian package dbus-daemon, see scripts/install-deps.sh)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work/data" "$work/bin"
export TREVANOLIX_DATA_DIR="$work/data"
export TZ=Europe/Berlin LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES DISPLAY WAYLAND_DISPLAY 2>/dev/null || true
sh "$(dirname "$0")/tools/recording-tools.sh" "$work" systemd-run systemctl xdg-open
export PATH="$work/bin:$PATH"

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
"$server" "$work/shown.txt" 30min > "$work/server.out" &
server_pid=$!
first_pid=""
cleanup() {
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null || true
  kill "$server_pid" 2>/dev/null || true
  kill "$bus_pid" 2>/dev/null || true
}
trap cleanup EXIT
# Until the service owns its name (a minute at most: a hang guard).
for i in $(seq 600); do
  grep -q ready "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
grep -q ready "$work/server.out" || { echo "the notification service did not start"; exit 1; }

fail() { echo "$1"; [ -f "$work/shown.txt" ] && cat "$work/shown.txt"; exit 1; }

# --- 1. Headless, out of front
cat > "$work/reminder.script" <<'SCRIPT'
tap Push-ups
tap Reminders
tap Mon
pick-time 10:30
background
wait 1800
wait-desktop
wait 1800
wait-desktop
quit
SCRIPT
(cd "$work" && "$program" --headless --desktop-notifications --now "2020-01-06 10:00" --script "$work/reminder.script") \
  || fail "the headless run failed"
shown=$(wc -l < "$work/shown.txt")
[ "$shown" -eq 2 ] || fail "the reminder and its postponement were not shown once each ($shown)"
grep -v '1hr=' "$work/shown.txt" | grep -q . && fail "a notification came without the 1hr action"
grep -v '30min=' "$work/shown.txt" | grep -q . && fail "a notification came without the 30min action"
grep -q 'Push-ups' "$work/shown.txt" || fail "the notification does not name the exercise"
echo "1. the reminder and its postponement were shown on the bus with both actions"

# --- 2. Delivered by the service manager's timer, in real time: everything stored is due by now.
before=$(wc -l < "$work/shown.txt")
"$program" --deliver-notifications || fail "--deliver-notifications failed"
after=$(wc -l < "$work/shown.txt")
[ "$after" -gt "$before" ] || fail "--deliver-notifications showed nothing"
grep -q -- '--deliver-notifications' "$work/systemd-run.log" || fail "no timer was handed to the service manager"
calendar=$(sed -n 's/^--on-calendar=//p' "$work/systemd-run.log" | tail -n 1)
due=$(date -u -d "$calendar" +%s)
now=$(date -u +%s)
# The chosen "30min" put a firing half an hour from now (the weekly one lies later, but on Mondays
# shortly before 10:30).
delta=$((due - now))
if [ "$delta" -le 0 ] || [ "$delta" -gt 1860 ]; then
  fail "the next timer ($calendar) is not the postponement by 30 minutes ($delta s from now)"
fi
echo "2. --deliver-notifications showed the due reminders and handed the postponement to the service manager"

# --- 3. The hand-over to a running program (what it says goes to its log in the data folder)
log="$work/data/Library/Logs/trevanolix.log"
mkfifo "$work/lines"
(cd "$work" && "$program" --headless --now "2020-01-06 10:00" --script "$work/lines" > "$work/first.out" 2> "$work/first.err") &
first_pid=$!
exec 4> "$work/lines"
echo "expect Push-ups" >&4
for i in $(seq 600); do
  [ -S "$work/data/trevanolix.sock" ] && break
  sleep 0.1
done
[ -S "$work/data/trevanolix.sock" ] || fail "the running program did not listen for hand-overs: $(cat "$work/first.err")"
# The hand-over is answered once the running program has it: the next line of its script opens it.
"$program" 'sn4871203://authorize#access_token=T0K3N&expires_in=86400&user_id=42' || fail "the hand-over was not taken"
if "$program" 'not a url' 2> "$work/refused.err"; then fail "a malformed URL was taken"; fi
grep -q 'refused' "$work/refused.err" || fail "the refusal was not said: $(cat "$work/refused.err")"
# A plain second headless start may not run on the same data.
if "$program" --headless --script /dev/null 2> "$work/second.err"; then fail "a second program ran on the data folder"; fi
echo "dump" >&4
echo "quit" >&4
exec 4>&-
wait "$first_pid" || fail "the running program failed: $(cat "$work/first.err")"
first_pid=""
grep -q 'SNSdk' "$log" || fail "the running program did not open the handed-over URL: $(cat "$work/first.err" "$log")"
echo "3. the login's URL was handed to the running program; a malformed one was refused"

# --- 4. The window (under a virtual X server, when there is one): a plain second start and the login's
# URL are handed to it, and it ends as the user closes it.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "4. skipped: xvfb-run is missing"
  exit 0
fi
rm -f "$work/data/trevanolix.sock"
: > "$log"
xvfb-run -a -s "-screen 0 800x1280x24" sh -c 'echo $$ > "$1/window.pid"; exec "$2" --mute' sh "$work" "$program" \
  > "$work/window.out" 2> "$work/window.err" &
xvfb_pid=$!
for i in $(seq 1200); do
  [ -S "$work/data/trevanolix.sock" ] && break
  sleep 0.1
done
[ -S "$work/data/trevanolix.sock" ] || fail "the window program did not start: $(cat "$work/window.err")"
first_pid=$(cat "$work/window.pid")
"$program" || fail "a second start was not handed to the window"
"$program" 'sn4871203://authorize#access_token=T0K3N&expires_in=86400&user_id=42' || fail "the login's URL was not handed to the window"
# The hand-over is answered as soon as the socket takes it; the URL opens once the window's run loop
# runs, which is also when the window takes SIGTERM as a close (before that it ends the process).
for i in $(seq 600); do
  grep -q 'SNSdk' "$log" && break
  sleep 0.1
done
kill -TERM "$first_pid"
wait "$xvfb_pid" || fail "the window program did not end well: $(cat "$work/window.err")"
first_pid=""
grep -q 'SNSdk' "$log" || fail "the window did not open the handed-over URL: $(cat "$work/window.err" "$log")"
[ ! -e "$work/data/trevanolix.sock" ] || fail "the socket stayed behind"
echo "4. the window took a second start and the login's URL, and ended"
