#!/usr/bin/env bash
# What a killed run leaves behind is removed by the next start, and nothing of a copy that is
# still running (here the other edition) is touched.
#   leftovers_run.sh PROGRAM OTHER_EDITION OUT_DIR
# Uses $XDG_RUNTIME_DIR (where the temporary folders go), $XDG_CONFIG_HOME and $XDG_DATA_HOME
# of the test.
set -u
program=$1; other=$2; out=$3
mkdir -p "$out"
runtime=$XDG_RUNTIME_DIR
settings_dir=$XDG_CONFIG_HOME/tambala
tables_dir=$XDG_DATA_HOME/tambala/scTables
status=0
fail() { echo "$*"; status=1; }
folders() { find "$runtime" -maxdepth 1 -name 'tambala-??????' | sort; }
# Starts a real-time headless run that reports ready with a shot and then waits; its pid goes
# to $started.
start() {
  local binary=$1 ready=$2
  rm -f "$ready"
  printf 'wait 5\nshot %s\nwait-ms 600000\nquit\n' "$ready" > "$ready.script"
  "$binary" --headless --script "$ready.script" >/dev/null 2>>"$out/stderr.txt" &
  local pid=$!
  started=$pid
  for _ in $(seq 1 1200); do
    [ -e "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -e "$ready" ] || fail "$binary never became ready"
}
stop() {
  kill -TERM "$1"
  wait "$1"
  local code=$?
  [ "$code" = 0 ] || fail "a run ended by SIGTERM exited with $code"
}

rm -rf "${runtime:?}"/tambala-?????? "$out/stderr.txt"
start "$program" "$out/killed.png"; killed=$started
kill -9 "$killed"
wait "$killed" 2>/dev/null
dead=$(folders)
[ "$(echo "$dead" | grep -c .)" = 1 ] || fail "expected the killed run's folder, found: $dead"

start "$other" "$out/other.png"; other_pid=$started
live=$(comm -13 <(echo "$dead") <(folders))
[ -n "$live" ] || fail "the other edition has no temporary folder"

# Unfinished writes of the settings: one from long ago, one that could still be in flight.
mkdir -p "$settings_dir"
echo old > "$settings_dir/settings.tmp-Dead01"
touch -d '2 hours ago' "$settings_dir/settings.tmp-Dead01"
echo new > "$settings_dir/settings.tmp-Live01"
echo mine > "$settings_dir/settings.tmp-notours"
touch -d '2 hours ago' "$settings_dir/settings.tmp-notours"

# And of the score tables.
mkdir -p "$tables_dir"
echo old > "$tables_dir/ode_to_joy.sco.tmp-Dead02"
touch -d '2 hours ago' "$tables_dir/ode_to_joy.sco.tmp-Dead02"
echo new > "$tables_dir/ode_to_joy.sco.tmp-Live02"

start "$program" "$out/next.png"; next=$started
[ -e "$dead" ] && fail "the killed run's folder is still there: $dead"
[ -d "$live" ] || fail "the running copy's folder was removed: $live"
[ -e "$settings_dir/settings.tmp-Dead01" ] && fail "the stale settings write is still there"
[ -e "$settings_dir/settings.tmp-Live01" ] || fail "a write that could be in flight was removed"
[ -e "$settings_dir/settings.tmp-notours" ] || fail "a file not named as ours was removed"
[ -e "$tables_dir/ode_to_joy.sco.tmp-Dead02" ] && fail "the stale table write is still there"
[ -e "$tables_dir/ode_to_joy.sco.tmp-Live02" ] || fail "a table write that could be in flight was removed"
stop "$next"
stop "$other_pid"
left=$(folders)
[ -z "$left" ] || fail "temporary folders left after the runs ended: $left"
[ "$status" = 0 ] || cat "$out/stderr.txt"
exit $status
