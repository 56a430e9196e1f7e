#!/usr/bin/env bash
# The simulated music keyboard on the parallel port drives the real program with no computer
# key pressed. Run 1: the keyboard's Enter leaves the opening, its shifted key 4 (F5) opens the
# options, its Escape goes back to the main menu and its shifted key 7 (F8) quits, before the
# script's last shot. Runs 2 and 3 play a song in mix mode: the keyboard's Enter leaves the
# loading screen, its Escape ends the game on the result screen. Run 2 presses no lane: nothing
# is judged. Run 3 presses keys across all seven lanes (direct mode): presses are judged (the
# result screen's trace line counts them).
# Under private_home.sh:
#   music_keyboard.sh TAMBALA DATA_DIR SONG OUT_DIR
set -u
tambala=$1 data=$2 song=$3 out=$4
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
export TAMBALA_DATA=$data
mkdir -p "$out"
rm -f "$out/after_quit.png"

cat >"$E2E_HOME/menu.pad" <<PAD
at 1000 fn enter
at 2500 shift
at 2550 down 4 9
at 2600 unshift
at 4500 fn escape
at 6000 shift
at 6050 down 7 9
PAD
cat >"$E2E_HOME/menu.script" <<SCRIPT
wait 200
shot $out/options_from_pad.png
wait 800
shot $out/after_quit.png
SCRIPT
TAMBALA_TRACE=1 "$tambala" --headless --test-clock --script "$E2E_HOME/menu.script" --simulate-pad "$E2E_HOME/menu.pad" \
  >"$E2E_HOME/menu.log" 2>&1
code=$?
[ $code -eq 0 ] || fail "the menu run ended with $code, expected 0: $(tail -5 "$E2E_HOME/menu.log")"
[ -f "$out/options_from_pad.png" ] || fail "the menu run ended before the options screen"
[ ! -f "$out/after_quit.png" ] || fail "the keyboard's F8 did not quit from the main menu"
grep -q '^Music keyboard: port 0x378' "$E2E_HOME/menu.log" || fail "the simulated keyboard was not found: $(cat "$E2E_HOME/menu.log")"

# A play of the song in mix mode: the keyboard starts it at 4 s and ends it at 25 s; `presses`
# adds lane presses from 6 s on, each key held 50 ms, the next 70 ms later.
play() {
  local name=$1 presses=$2 pad=$E2E_HOME/play_$1.pad
  { echo "at 4000 fn enter"
    if [ "$presses" = yes ]; then
      local t=6000 i=0 keys=(0 2 4 5 7 9 11)
      while [ $t -lt 24000 ]; do
        local k=${keys[$((i % 7))]}
        echo "at $t down $k $((i % 15 + 1))"
        echo "at $((t + 50)) up $k"
        t=$((t + 70)) i=$((i + 1))
      done
    fi
    echo "at 25000 fn escape"; } >"$pad"
  printf 'wait 1800\nshot %s/result_%s.png\nquit\n' "$out" "$name" >"$E2E_HOME/play_$name.script"
  TAMBALA_TRACE=1 "$tambala" --headless --test-clock --play "$data/$song" --part mix \
    --script "$E2E_HOME/play_$name.script" --simulate-pad "$pad" 2>&1 | grep '^Result: ' | tee "$E2E_HOME/result_$name.txt"
}
# The judgements of a play, from the result screen's trace line ("hit H, good G, ...").
judged() { sed -E 's/.*hit ([0-9]+), good ([0-9]+), fault ([0-9]+),.*clean hit ([0-9]+)$/\1 \2 \3 \4/' "$E2E_HOME/result_$1.txt"; }
play idle no
[ -s "$E2E_HOME/result_idle.txt" ] || fail "the keyboard's Enter and Escape did not lead to the result screen"
[ "$(judged idle)" = "0 0 0 0" ] || fail "a play without presses judged something: $(cat "$E2E_HOME/result_idle.txt")"
play keys yes
[ -s "$E2E_HOME/result_keys.txt" ] || fail "the play on the keyboard reached no result screen"
read -r hit good fault clean <<<"$(judged keys)"
[ $((hit + good)) -gt 0 ] || fail "the keyboard's presses were not judged: $(cat "$E2E_HOME/result_keys.txt")"
echo "played on the simulated keyboard: $(cat "$E2E_HOME/result_keys.txt")"
