#!/bin/sh
# The program's window on the desktop, under a virtual X server, on a private session bus with the
# tests' notification service and recording stand-ins for xdg-open, systemd-run and systemctl. The
# window runs a script fed line by line through a pipe, on a clock that only the script moves:
#  1. a reminder for Monday 10:30 comes due while the window is minimised and is shown on the bus with
#     both actions; the "30min" the service chooses schedules the postponement, which the program hands
#     to the service manager as its next timer (Monday 11:00);
#  2. the share button hands the network's authorize page to the opener; a second start with the URL the
#     login returns hands it to the window, whose share dialog opens;
#  3. --deliver-notifications, with the service clicking the notification: the process opens the window
#     and takes a later start as the running program;
#  4. --deliver-notifications with the reminder left waiting, then a start from the menu: the waiting
#     process opens the window (a frame is drawn) and takes later starts; a click on the waiting
#     reminder goes to that window, and no second program starts;
#  5. the same with a delivery started where there was no display: a start without a display is
#     declined with the reason, a start from the menu opens the window on the menu's display.
#
#   desktop-window.sh PROGRAM NOTIFICATION_SERVER FAKE_SN_SERVER WORKFOLDER WINDOW_DRAWN
set -eu
program=$1
notifications=$2
sn_server=$3
work=$4
window_drawn=$5

for tool in dbus-daemon xvfb-run; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (install the Debian packages dbus-daemon and xvfb, see scripts/install-deps.sh)"
    exit 77
  fi
done
# One virtual X server for the whole run: the script starts itself again inside it.
if [ -z "${TRX_DESKTOP_WINDOW_XVFB:-}" ]; then
  export TRX_DESKTOP_WINDOW_XVFB=1
  exec xvfb-run -a -s "-screen 0 800x1280x24" sh "$0" "$@"
fi

rm -rf "$work"
mkdir -p "$work"
export TZ=Europe/Berlin LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES WAYLAND_DISPLAY SDL_VIDEODRIVER 2>/dev/null || true
sh "$(dirname "$0")/tools/recording-tools.sh" "$work" systemd-run systemctl xdg-open
touch "$work/systemd-run.log" "$work/xdg-open.log"
export PATH="$work/bin:$PATH"

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
bus_pid=$(echo "$bus" | sed -n 2p)
service_pid=""
sn_pid=""
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  [ -n "$sn_pid" ] && kill "$sn_pid" 2>/dev/null || true
  kill "$bus_pid" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "$1"
  for f in shown.txt window.err; do [ -s "$work/$f" ] && { echo "--- $f"; tail -n 20 "$work/$f"; }; done
  exit 1
}

# The notification service, choosing button KEY of each notification ("-": the buttons written to
# descriptor 5, as the user chooses them).
start_service() {
  [ -n "$service_pid" ] && { kill "$service_pid"; wait "$service_pid" 2>/dev/null || true; }
  : > "$work/service.out"
  if [ "$1" = - ]; then
    rm -f "$work/answers"
    mkfifo "$work/answers"
    "$notifications" "$work/shown.txt" - < "$work/answers" > "$work/service.out" &
    service_pid=$!
    exec 5> "$work/answers"
  else
    "$notifications" "$work/shown.txt" "$1" > "$work/service.out" &
    service_pid=$!
  fi
  for i in $(seq 600); do
    grep -q ready "$work/service.out" && return 0
    sleep 0.1
  done
  fail "the notification service did not start"
}

# The window on data folder DATA, running the lines written to descriptor 4 from local time NOW.
start_window() {
  export TREVANOLIX_DATA_DIR="$work/$1"
  mkdir -p "$TREVANOLIX_DATA_DIR"
  rm -f "$work/lines"
  mkfifo "$work/lines"
  (cd "$work" && exec "$program" --mute --now "$2" --script "$work/lines") > "$work/window.out" 2> "$work/window.err" &
  window_pid=$!
  exec 4> "$work/lines"
}
send() { printf '%s\n' "$1" >&4; }
# Until COMMAND succeeds (two minutes of real time at most: a hang guard, not a deadline). The window's
# clock stands meanwhile: what the desktop answers, its script awaits with wait-desktop.
until_true() {
  for i in $(seq 1200); do
    sh -c "$1" && return 0
    sleep 0.1
  done
  return 1
}
end_window() {
  send quit
  exec 4>&-
  wait "$window_pid" || fail "the window's script failed: $(cat "$work/window.err")"
  window_pid=""
}

# --- 1. A reminder while minimised
start_service 30min
start_window reminders "2020-01-06 10:00"
for line in "tap Push-ups" "tap Reminders" "tap Mon" "pick-time 10:30" "background" "wait 1800" "wait-desktop"; do
  send "$line"
done
until_true "grep -q Push-ups '$work/shown.txt' 2>/dev/null" || fail "the reminder was not shown on the bus"
grep -q '30min=' "$work/shown.txt" || fail "the notification came without the 30min action"
grep -q '1hr=' "$work/shown.txt" || fail "the notification came without the 1hr action"
# Monday 11:00 in Berlin (10:00 UTC), and the seconds the script's moves took before it waited: the
# reminder of 10:30 put off by half an hour, the clock standing while the answer was awaited. Before
# the answer the next timers lay at 10:30 and a week later.
until_true "grep -q -- '^--on-calendar=2020-01-06 10:00:.. UTC\$' '$work/systemd-run.log'" \
  || fail "the postponement was not handed on as the next timer: $(grep -- --on-calendar "$work/systemd-run.log")"
end_window
echo "1. the reminder came due while the window was minimised, with both actions; \"30min\" scheduled the postponement"

# --- 2. The share button, the opener and the login's return
mkdir -p "$work/sn"
mkfifo "$work/sn/input"
"$sn_server" "$work/sn" captcha < "$work/sn/input" > "$work/sn/origin" &
sn_pid=$!
exec 3> "$work/sn/input"
for i in $(seq 1200); do
  [ -s "$work/sn/origin" ] && break
  sleep 0.1
done
[ -s "$work/sn/origin" ] || fail "the fake social-network server did not start"
origin=$(head -n 1 "$work/sn/origin")
export TREVANOLIX_SN_API_HOST="$origin" TREVANOLIX_SN_OAUTH_HOST="$origin" TREVANOLIX_TRUST_ANCHOR="$work/sn/server-cert.pem"
# The share button shows in Russian (or with the network's application installed, which would take
# the login in place of the browser). A training day of 76 push-ups ends on the congratulations.
export LANGUAGE=ru
start_window share "2014-03-03 10:00"
for line in "tap 100 отжиманий" "tap Начать" "swipe left" "swipe left" "swipe left" "swipe left" "tap Начать" \
    "type 45" "tap Готово" "tap Нет" "tap Начать"; do
  send "$line"
done
for set in 1 2 3 4; do
  for line in "tap-at 160 384" "tap Готово" "tap Стоп"; do send "$line"; done
done
for line in "tap-at 160 384" "tap Готово" "expect Молодец!"; do send "$line"; done
send "tap-at 200 369"
until_true "grep -q '/authorize?' '$work/xdg-open.log'" || fail "the share button handed nothing to the opener"
grep -q 'client_id=4871203' "$work/xdg-open.log" || fail "the opener was not given the login page: $(cat "$work/xdg-open.log")"
"$program" 'sn4871203://authorize#access_token=T0K3N&expires_in=86400&user_id=42&secret=s3cr3t' \
  || fail "the login's return was not handed to the window"
for line in "wait 1" "wait-network" "expect Новая запись" "expect Я только что сделал 76 отжиманий с Trevanolix"; do send "$line"; done
end_window
unset LANGUAGE
exec 3>&-
wait "$sn_pid" 2>/dev/null || true
sn_pid=""
echo "2. the share button opened the login page; the login handed back to the window opened the share dialog"

# The window a delivery turned into closes as by its close button (SIGTERM) and ends well.
close_delivered_window() {
  kill -TERM "$window_pid"
  wait "$window_pid" || fail "the window did not end well: $(cat "$work/window.err")"
  window_pid=""
}

# --- 3. A click on a notification that --deliver-notifications showed: the window opens
start_service default
export TREVANOLIX_DATA_DIR="$work/reminders"
: > "$work/shown.txt"
"$program" --deliver-notifications > "$work/window.out" 2> "$work/window.err" &
window_pid=$!
# Once its window is open the process catches SIGTERM (to close the window as its close button does).
catches_term() {
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && [ $((0x${mask#${mask%????}} & 0x4000)) -ne 0 ]
}
for i in $(seq 1200); do
  kill -0 "$window_pid" 2>/dev/null || break
  catches_term "$window_pid" && "$window_drawn" Trevanolix >/dev/null && break
  sleep 0.1
done
grep -q Push-ups "$work/shown.txt" || fail "--deliver-notifications showed no reminder"
kill -0 "$window_pid" 2>/dev/null || fail "the click opened no window: $(cat "$work/window.err")"
"$window_drawn" Trevanolix || fail "the click opened no window"
"$program" || fail "the window did not take a later start"
close_delivered_window
echo "3. a click on a delivered reminder opened the window"

# A reminder for Monday 10:30 set on data folder DATA, long due by now, then a delivery of it that
# waits for the user (the service leaves the buttons to descriptor 5), run as "$@" --deliver-notifications.
deliver_waiting() {
  data=$1
  shift
  start_service -
  start_window "$data" "2020-01-06 10:00"
  for line in "tap Push-ups" "tap Reminders" "tap Mon" "pick-time 10:30"; do send "$line"; done
  end_window
  export TREVANOLIX_DATA_DIR="$work/$data"
  : > "$work/shown.txt"
  "$@" --deliver-notifications > "$work/window.out" 2> "$work/window.err" &
  window_pid=$!
  until_true "grep -q Push-ups '$work/shown.txt'" || fail "--deliver-notifications showed no reminder"
}

# --- 4. A start from the menu while a delivered reminder waits for the user
deliver_waiting waiting "$program"
# The menu's start ends at once: the waiting process takes it and opens the window.
"$program" || fail "the waiting delivery did not take the menu's start"
until_true "'$window_drawn' Trevanolix >/dev/null" || fail "the menu's start opened no window: $("$window_drawn" Trevanolix)"
kill -0 "$window_pid" 2>/dev/null || fail "the waiting delivery ended: $(cat "$work/window.err")"
"$program" || fail "the window did not take a later start"
# The user clicks the reminder that still waits: the window takes it (and the notification off the
# screen), and its process stays the one program of the data folder.
echo default >&5
until_true "grep -q '^closed ' '$work/service.out'" || fail "the click on the waiting reminder was not taken"
kill -0 "$window_pid" 2>/dev/null || fail "the click ended the window: $(cat "$work/window.err")"
"$window_drawn" Trevanolix || fail "the click took the window away"
"$program" || fail "after the click, the window did not take a later start"
close_delivered_window
echo "4. a start from the menu while a reminder waited opened the window; the click went to it"

# --- 5. A delivery started without a display (nor the X server's credentials), then the menu
deliver_waiting nodisplay env -u DISPLAY -u XAUTHORITY "$program"
# Neither the waiting delivery nor this start can show a window: the start says so and fails.
if env -u DISPLAY -u XAUTHORITY "$program" > "$work/declined.out" 2> "$work/declined.err"; then
  fail "a start without a display was taken by a delivery without one"
fi
grep -q 'no display to open a window on' "$work/declined.err" || fail "the decline did not say why: $(cat "$work/declined.err")"
kill -0 "$window_pid" 2>/dev/null || fail "the declined start ended the waiting delivery: $(cat "$work/window.err")"
# The menu's start carries its display: the waiting process opens the window there.
"$program" || fail "the waiting delivery did not take the menu's start"
until_true "'$window_drawn' Trevanolix >/dev/null" || fail "the menu's start opened no window on its display: $(cat "$work/window.err")"
close_delivered_window
echo "5. a delivery without a display declined a start without one and opened the menu's window on its display"
