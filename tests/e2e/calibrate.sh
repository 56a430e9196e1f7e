#!/usr/bin/env bash
# tambala --calibrate driven by a script on the test clock: a lane key starts the clicks (the
# first one second later, then one every half second), eight taps about 40 ms late (one of them
# far off) store 40 as the latency setting, and the next run keeps it. Then the same screen
# from the options' LATENCY item: taps 30 ms early store -30, and the game goes on to the
# options and the main menu.
# Under private_home.sh:
#   calibrate.sh PROGRAM DATA_DIR [SHOT_DIR]
set -u
program=$1
data=$2
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
home=$E2E_HOME
export TAMBALA_DATA=$data
settings=$XDG_CONFIG_HOME/tambala/settings

{
  echo "wait 3"
  echo "key-down Space"
  echo "key-up Space"
  at=0
  k=0
  for offset in 40 38 44 40 41 39 120 40; do
    tap=$((1000 + 500 * k + offset))
    echo "wait-ms $((tap - at))"
    echo "key-down S"
    echo "key-up S"
    at=$tap
    k=$((k + 1))
  done
  echo "wait-ms 8000"  # the calibration ends half a second after its 16th click and quits
} > "$home/taps.script"
out=$("$program" --headless --test-clock --calibrate --script "$home/taps.script" 2>/dev/null)
status=$?
if [ $status -ne 0 ]; then echo "the calibration run ended with $status"; exit 1; fi
if ! grep -qx 'LATENCY dword 40' "$settings"; then
  echo "the stored latency is not 40 ms:"; grep LATENCY "$settings"; echo "$out"; exit 1
fi
case $out in
  *"latency 40 ms (the median of 8 taps), stored"*) ;;
  *) echo "the run did not say what it stored: $out"; exit 1 ;;
esac

# Escape leaves the setting as it is.
printf 'wait 3\nkey Escape\nwait 30\n' > "$home/leave.script"
out=$("$program" --headless --test-clock --calibrate --script "$home/leave.script" 2>/dev/null)
case $out in
  *"the latency stays 40 ms"*) ;;
  *) echo "leaving the calibration did not keep 40 ms: $out"; exit 1 ;;
esac
grep -qx 'LATENCY dword 40' "$settings" || { echo "Escape changed the latency"; exit 1; }

# From the main menu: F5 opens the options, where LATENCY hangs at the lower left.
shots=${3:-$home}
mkdir -p "$shots"
{
  printf 'wait 5\nkey Enter\nwait 60\nkey F5\nwait 60\n'
  printf 'mouse-move 130 421\nwait 20\nshot %s/options_latency.png\n' "$shots"
  printf 'click 130 421\nwait 60\nshot %s/latency_screen.png\nkey-down Space\nkey-up Space\n' "$shots"
  at=0
  for k in 0 1 2 3 4 5 6 7 8 9; do
    tap=$((1000 + 500 * k - 30))
    printf 'wait-ms %d\nkey-down S\nkey-up S\n' $((tap - at))
    at=$tap
  done
  printf 'wait-ms 4000\nwait 2\nshot %s/latency_stored.png\n' "$shots"
  printf 'key Escape\nwait 60\nshot %s/options_after_latency.png\nkey Escape\nwait 60\n' "$shots"
  printf 'shot %s/main_menu_after_latency.png\nkey F8\nwait 60\n' "$shots"
} > "$home/options.script"
out=$("$program" --headless --test-clock --script "$home/options.script" 2>/dev/null)
status=$?
if [ $status -ne 0 ]; then echo "the run through the options ended with $status: $out"; exit 1; fi
# A dword holds -30 as its 32-bit two's complement.
grep -qx "LATENCY dword $(((1 << 32) - 30))" "$settings" || { echo "the options' calibration did not store -30:"; grep LATENCY "$settings"; exit 1; }
for shot in options_latency latency_screen latency_stored options_after_latency main_menu_after_latency; do
  [ -s "$shots/$shot.png" ] || { echo "no $shot.png: the run did not get there"; exit 1; }
done
# The clicks are heard, and DEFAULT stops them: the capture of everything the sound device
# rendered has clicks, but none in the five seconds before the end, where clicks 8 to 16 would
# sound had they gone on (the last 0.8 s, with BACK's own sound, left out).
command -v sox >/dev/null || { echo "sox is needed (scripts/setup.sh installs it)"; exit 1; }
printf 'wait 3\nkey-down Space\nkey-up Space\nwait-ms 3200\nkey Right\nkey Enter\nwait-ms 6000\nkey Escape\nwait 30\n' \
  > "$home/stop.script"
TAMBALA_AUDIO_CAPTURE="$home/stop.wav" "$program" --headless --test-clock --calibrate --script "$home/stop.script" \
  >/dev/null 2>&1 || { echo "the run that stops the clicks did not end normally"; exit 1; }
peak() { sox "$home/stop.wav" -n "$@" stats 2>&1 | awk '/^Pk lev dB/{print $4}'; }
all=$(peak) after=$(peak trim -5.8 5)
echo "clicks: peak $all dBFS in the whole run, $after dBFS in the five seconds after DEFAULT"
awk -v p="$all" 'BEGIN{exit !(p != "-inf" && p > -30)}' || { echo "no clicks were heard: peak $all dBFS"; exit 1; }
awk -v p="$after" 'BEGIN{exit !(p == "-inf" || p < -60)}' || { echo "the clicks went on after DEFAULT: peak $after dBFS"; exit 1; }
echo "calibration stored 40 ms, then -30 ms from the options"
