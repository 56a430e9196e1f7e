#!/usr/bin/env bash
# A Be-Music Script chart started from the command line and played by the demonstration player,
# headless on the test clock under private_home.sh (E2E_HOME holds this run's folders):
#   play_chart.sh TAMBALA DATA_DIR CHART SECONDS TABLE SHOT
# The loading screen takes a key, the chart plays by itself to the result screen, which counts
# the demonstration's score up and records nothing: the chart's own table TABLE ("<base
# name><level>.sco") of the player's data folder stays a new table. SHOT is a frame of the play
# written midway; the result screen goes beside it (SHOT with "_result" before ".png"). The
# demonstration player is flawless: the result (from the trace) has every note a clean Hit, no
# Good, Fault or Miss.
set -u
tambala=$1 data=$2 chart=$3 seconds=$4 table=$5 shot=$6
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
script="$E2E_HOME/chart.script"
half=$((seconds * 30))
# Enter is tried ten times a second apart: the loading screen takes it only once the key sounds
# are loaded, which takes real time on a busy machine; the play screen ignores it.
{ for _ in 1 2 3 4 5 6 7 8 9 10; do printf 'wait 60\nkey Enter\n'; done
  printf 'wait %d\nshot %s\nwait %d\nshot %s\nkey Enter\nwait 600\nquit\n' "$half" "$shot" \
    $(((seconds + 8) * 60 - half)) "${shot%.png}_result.png"; } >"$script"
rm -f "$shot" "${shot%.png}_result.png"
TAMBALA_TRACE=1 TAMBALA_DATA="$data" "$tambala" --headless --test-clock --play "$chart" --autoplay --script "$script" \
  2>"$E2E_HOME/trace"
code=$?
[ $code -eq 0 ] || fail "exit code $code, expected 0 (a normal end)"
[ -s "$shot" ] && [ -s "${shot%.png}_result.png" ] || fail "no frames written to $shot and beside it"
result=$(grep '^Result: score' "$E2E_HOME/trace")
grep -Eq '^Result: score [1-9][0-9]*,' <<<"$result" || fail "the demonstration scored nothing: $result"
grep -q '^Result: a demonstration, not recorded$' "$E2E_HOME/trace" || fail "no demonstration on the result screen"
file="$XDG_DATA_HOME/tambala/scTables/$table"
[ -f "$file" ] || fail "no score table $file: $(ls "$XDG_DATA_HOME/tambala/scTables" 2>&1)"
[ "$(sort -u "$file")" = "newPlay 0" ] || fail "$file holds a row: $(grep -v '^newPlay 0$' "$file" | head -3)"
read -r hit good fault miss clean < <(sed -E 's/.*hit ([0-9]+), good ([0-9]+), fault ([0-9]+), miss ([0-9]+), clean hit ([0-9]+).*/\1 \2 \3 \4 \5/' <<<"$result")
[ "$hit" -gt 0 ] && [ "$good" -eq 0 ] && [ "$fault" -eq 0 ] && [ "$miss" -eq 0 ] && [ "$clean" -eq "$hit" ] ||
  fail "the demonstration was not flawless: $result"
echo "$result; $file: new"
