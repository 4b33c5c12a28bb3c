#!/bin/sh
# The program's exit status and messages: a failing script command names its line and ends with 1;
# wrong options end with 2 and the usage; without a display the window mode says how to run headless.
# A start with nothing wrong says nothing on the terminal: what the components say goes to the log in
# the data folder, and to standard error as well with --verbose. So does what the desktop's tools say
# (here a service manager that is not there, as in a session without one).
#
#   exit-status.sh PROGRAM WORKFOLDER
set -u
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/data"
export TREVANOLIX_DATA_DIR="$work/data"
failed=0

check() {   # check NAME EXPECTED-STATUS PATTERN STATUS OUTPUT
  if [ "$4" -ne "$2" ]; then echo "$1: exit status $4, not $2"; failed=1; fi
  if ! printf '%s' "$5" | grep -q -- "$3"; then echo "$1: no \"$3\" in:"; printf '%s\n' "$5"; failed=1; fi
}

out=$(printf '# a comment\ndump\nexpect Nowhere to be seen\nquit\n' | "$program" --headless 2>&1)
check "failing command" 1 'line 3: expect Nowhere to be seen: no visible view shows "Nowhere to be seen"' $? "$out"

out=$(printf 'dump\nquit\nexpect Nowhere\n' | "$program" --headless 2>&1)
check "quit" 0 'UIWindow' $? "$out"

out=$("$program" --headless --script "$work/missing.script" 2>&1)
check "missing script" 2 'cannot read the script' $? "$out"

out=$("$program" --headless --now tomorrow 2>&1)
check "wrong option" 2 'Usage:' $? "$out"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" 2>&1)
check "no display" 2 'trevanolix --headless --script FILE' $? "$out"

# (The leak checker's table of suppressed leaks is no word of the program's.)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
log="$work/data/Library/Logs/trevanolix.log"
rm -f "$log"
err=$(printf 'dump\nquit\n' | "$program" --headless 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 0 ] || [ -n "$err" ]; then echo "quiet start: status $status, the terminal was told:"; printf '%s\n' "$err"; failed=1; fi
if ! grep -q 'Pulse: Starting session' "$log"; then echo "quiet start: the log holds no word of the agents:"; cat "$log"; failed=1; fi
err=$(printf 'dump\nquit\n' | "$program" --headless --verbose 2>&1 >/dev/null)
check "verbose start" 0 'trevanolix\[[0-9]*\] Pulse: Starting session' $? "$err"

# A reminder set, then a delivery whose hand-over of the next timer fails loudly.
printf 'tap Push-ups\ntap Reminders\ntap Mon\npick-time 10:30\nquit\n' | "$program" --headless >/dev/null 2>&1
mkdir -p "$work/bin"
cat > "$work/bin/systemd-run" <<'TOOL'
#!/bin/sh
echo "Running timer as unit: nothing"
echo "Failed to start transient timer unit: Process org.freedesktop.systemd1 exited with status 1" >&2
exit 1
TOOL
chmod +x "$work/bin/systemd-run"
rm -f "$log"
err=$(env -u DBUS_SESSION_BUS_ADDRESS PATH="$work/bin:$PATH" "$program" --deliver-notifications 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$err" ]; then echo "failing service manager: status $status, the terminal was told:"; printf '%s\n' "$err"; failed=1; fi
for line in 'Desktop: no user service manager takes the reminders' 'Desktop: systemd-run said: Running timer as unit: nothing' \
    'Desktop: systemd-run said: Failed to start transient timer unit'; do
  grep -q "$line" "$log" || { echo "failing service manager: no \"$line\" in the log:"; cat "$log"; failed=1; }
done
err=$(env -u DBUS_SESSION_BUS_ADDRESS PATH="$work/bin:$PATH" "$program" --deliver-notifications --verbose 2>&1)
check "failing service manager, verbose" 0 'Desktop: systemd-run said: Failed to start transient timer unit' $? "$err"

exit $failed
