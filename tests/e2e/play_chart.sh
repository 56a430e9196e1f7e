#!/usr/bin/env bash
# A Be-Music Script chart started from the command line and played by the demonstration player,
# headless on the test clock under private_home.sh (E2E_HOME holds this run's folders):
#   play_chart.sh TAMBALA DATA_DIR CHART SECONDS TABLE SHOT
# The loading screen takes a key, the chart plays by itself to the result screen, whose
# count-up records the score in the chart's own table TABLE ("<base name><level>.sco") of the
# player's data folder; SHOT is a frame of the play written midway. The demonstration player is
# flawless: the result (from the trace) has every note a clean Hit, no Good, Fault or Miss.
set -u
tambala=$1 data=$2 chart=$3 seconds=$4 table=$5 shot=$6
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
script="$E2E_HOME/chart.script"
half=$((seconds * 30))
# Enter is tried ten times a second apart: the loading screen takes it only once the key sounds
# are loaded, which takes real time on a busy machine; the play screen ignores it.
{ for _ in 1 2 3 4 5 6 7 8 9 10; do printf 'wait 60\nkey Enter\n'; done
  printf 'wait %d\nshot %s\nwait %d\nkey Enter\nwait 600\nquit\n' "$half" "$shot" $(((seconds + 8) * 60 - half)); } >"$script"
rm -f "$shot"
trace="$E2E_HOME/chart.trace"
TAMBALA_TRACE=1 TAMBALA_DATA="$data" "$tambala" --headless --test-clock --play "$chart" --autoplay --script "$script" 2>"$trace"
code=$?
[ $code -eq 0 ] || fail "exit code $code, expected 0 (a normal end)"
[ -s "$shot" ] || fail "no frame written to $shot"
file="$XDG_DATA_HOME/tambala/scTables/$table"
[ -f "$file" ] || fail "no score table $file: $(ls "$XDG_DATA_HOME/tambala/scTables" 2>&1)"
grep -Eq '^DEFAULT [0-9a-f]+$' <(head -1 "$file") || fail "$file row 1: $(head -1 "$file")"
[ "$(head -1 "$file")" != "DEFAULT 0" ] || fail "$file: the play scored nothing"
result=$(grep -a '^Result: ' "$trace" | tail -1)
[ -n "$result" ] || fail "no result in the trace"
read -r hit good fault miss clean < <(sed -E 's/.*hit ([0-9]+), good ([0-9]+), fault ([0-9]+), miss ([0-9]+), clean hit ([0-9]+).*/\1 \2 \3 \4 \5/' <<<"$result")
[ "$hit" -gt 0 ] && [ "$good" -eq 0 ] && [ "$fault" -eq 0 ] && [ "$miss" -eq 0 ] && [ "$clean" -eq "$hit" ] ||
  fail "the demonstration was not flawless: $result"
echo "$file: $(head -1 "$file"); $result"
