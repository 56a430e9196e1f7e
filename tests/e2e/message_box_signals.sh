#!/usr/bin/env bash
# A termination signal while a message box is up ends the real program as the box's button
# would, and takes the box away. Under with_xvfb.sh and private_home.sh (E2E_HOME):
#   message_box_signals.sh BOX SIGNAL GAME TOOL DATA_DIR
#   fatal     no sound device: the "Fatal Error" box; the signal ends the program with 1, its
#             temporary folder removed
#   alert     --play of a song whose music is damaged: the "Alert" box that says why; the signal
#             closes it as OK does and the program ends through its normal shutdown: 0, the
#             settings saved
#   question  the window manager's close: the "Confirm Exit" box; the signal ends the program
#             through its normal shutdown: 0, the settings saved
#   late      the settings cannot be saved and a signal ends the run: the alert that says so goes
#             to standard error only (nobody may be there to press OK), the program ends with 0
# Every case waits at most 10 s for the program to end after the signal.
set -u
# Job control: the game runs in the background and keeps SIGINT.
set -m
box=$1 signal=$2 game=$3 tool=$4 data=$5
status=0
fail() { echo "FAIL: $*"; status=1; }
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }

settings=$XDG_CONFIG_HOME/tambala/settings
mkdir -p "$(dirname "$settings")"
printf 'USERID string "BOX"\nVOLUME dword 50\n' > "$settings"
ready=$E2E_HOME/ready.png
script=$E2E_HOME/run.script
printf 'wait 5\nkey Enter\nwait 60\nshot %s\nwait-ms 600000\nquit\n' "$ready" > "$script"
audio=dummy title="" want=0
args=(--windowed --script "$script")
case $box in
  fatal) audio=no_such_driver title="Fatal Error" want=1 ;;
  alert)
    # The song's "mid" member (offset in the second directory entry, bytes 24..27) gets header
    # format 7: the song is listed, but its music cannot be played.
    song=$(find "$data/Album" -name '*.tam' | sort | head -n 1)
    damaged=$E2E_HOME/damaged.tam
    cp "$song" "$damaged" && chmod 600 "$damaged"
    mid=$(od -An -tu4 -j24 -N4 "$damaged" | tr -d ' ')
    printf '\000\007' | dd of="$damaged" bs=1 seek=$((mid + 8)) conv=notrunc status=none
    args+=(--play "$damaged")
    title="Alert" ;;
  question)
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    trap 'kill $wm 2>/dev/null' EXIT
    "$tool" wait-wm || { echo "FAIL: openbox did not start"; exit 1; }
    title="Confirm Exit" ;;
  late)
    export XDG_CONFIG_HOME=/proc/tambala-no-such-folder ;;
  *) echo "unknown box $box"; exit 2 ;;
esac

TAMBALA_DATA=$data SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=$audio "$game" "${args[@]}" 2>"$E2E_HOME/stderr" &
pid=$!
if [ "$box" = question ] || [ "$box" = late ]; then
  for _ in $(seq 1 1200); do [ -e "$ready" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  [ -e "$ready" ] || { echo "FAIL: the game never became ready"; kill -9 $pid; exit 1; }
fi
if [ "$box" = question ]; then
  window=$(xdotool search --pid $pid 2>/dev/null | head -n1)
  [ -n "$window" ] || { echo "FAIL: no window of the game"; kill -9 $pid; exit 1; }
  "$tool" close "$window"
fi
if [ -n "$title" ]; then
  shown=""
  for _ in $(seq 1 600); do shown=$("$tool" find "$title") && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  [ -n "$shown" ] || { echo "FAIL: no \"$title\" box came up"; cat "$E2E_HOME/stderr"; kill -9 $pid; exit 1; }
  sleep 0.5
  "$tool" shot "$E2E_HOME/box.png"
fi

kill -s "$signal" $pid
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  fail "the game still runs 10 s after SIG$signal"
  "$tool" shot "$E2E_HOME/stuck.png"
  kill -9 $pid
fi
wait $pid
code=$?
[ $code -eq $want ] || fail "exit code $code, expected $want"
if [ -n "$title" ] && "$tool" find "$title" >/dev/null; then fail "the \"$title\" box is still up"; fi
left=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'tambala-??????')
[ -z "$left" ] || fail "temporary folders left: $left"
case $box in
  alert|question)
    grep -qx 'USERID string "BOX"' "$settings" || fail "the settings lost the player's name"
    grep -q '^SPEED dword' "$settings" || fail "the settings of the run were not written" ;;
  late)
    grep -q "^Alert: Your settings could not be saved" "$E2E_HOME/stderr" || fail "no alert on standard error" ;;
esac
if [ $status != 0 ]; then grep -v "^Rotate\|^Double" "$E2E_HOME/stderr" | tail -n 20; fi
exit $status
