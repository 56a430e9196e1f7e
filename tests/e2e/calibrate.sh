#!/usr/bin/env bash
# tambala --calibrate driven by a script on the test clock: a lane key starts the clicks (the
# first one second later, then one every half second), eight taps about 40 ms late (one of them
# far off) store 40 as the latency setting, and the next run keeps it.
# Under private_home.sh:
#   calibrate.sh PROGRAM DATA_DIR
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
echo "calibration stored 40 ms"
