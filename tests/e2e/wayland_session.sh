#!/usr/bin/env bash
# The game on a Wayland session, where X programs would run through XWayland: weston (its X11
# back end, full screen on the current X display) is the compositor, and WAYLAND_DISPLAY and
# DISPLAY are both set.
#   wayland_session.sh fullscreen|windowed|x11-chosen|no-compositor GAME TOOL OUT_DIR
# Run under with_xvfb.sh and private_home.sh. The screen shots, of the X screen weston draws
# its output on (what the compositor shows), go to OUT_DIR/<case>.png.
#   fullscreen     the game draws on Wayland itself (its trace names the wayland driver and it
#                  has no X window) and the compositor shows the main menu over the whole
#                  output: the 640 x 480 picture at the largest whole scale, centred, black around
#   windowed       --windowed: on Wayland too, the main menu in a window at scale 1
#   x11-chosen     SDL_VIDEODRIVER=x11 still wins: the game is an X window
#   no-compositor  WAYLAND_DISPLAY names no compositor: the game falls back to X11
# Exit 77 (skipped) when weston is missing.
set -u
mode=$1 game=$2 tool=$3 out=$4
command -v weston >/dev/null || { echo "SKIPPED: weston is not installed"; exit 77; }
geometry=$(xdpyinfo | awk '/dimensions:/{print $2}')
screen_w=${geometry%x*} screen_h=${geometry#*x}
mkdir -p "$out"
rm -f "$out/$mode.png"
status=0
fail() { echo "FAIL: $*"; status=1; }

socket=tambala-e2e
weston --backend=x11-backend.so --width="$screen_w" --height="$screen_h" --use-pixman --no-config --idle-time=0 --socket=$socket \
  >"$E2E_HOME/weston.log" 2>&1 &
compositor=$!
trap 'kill $compositor 2>/dev/null' EXIT
for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "FAIL: weston did not start"; cat "$E2E_HOME/weston.log"; exit 1; }
sleep 1  # weston draws its desktop

ready=$E2E_HOME/ready.png
script=$E2E_HOME/run.script
printf 'wait 5\nkey Enter\nwait 60\nshot %s\nwait-ms 600000\nquit\n' "$ready" > "$script"
args=() driver=() wayland=$socket expected=wayland
case $mode in
  windowed) args=(--windowed) ;;
  x11-chosen) driver=(SDL_VIDEODRIVER=x11) expected=x11 ;;
  no-compositor) wayland=no-such-compositor expected=x11 ;;
esac
env -u SDL_VIDEODRIVER "${driver[@]}" WAYLAND_DISPLAY=$wayland SDL_AUDIODRIVER=dummy TAMBALA_TRACE=1 \
  "$game" "${args[@]}" --script "$script" 2>"$E2E_HOME/trace" &
pid=$!
for _ in $(seq 1 1200); do [ -e "$ready" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
[ -e "$ready" ] || { echo "FAIL: the game never reached the main menu"; tail "$E2E_HOME/trace"; kill $pid; exit 1; }
sleep 1  # the compositor shows the frames that followed

grep -q "^Display: video driver $expected$" "$E2E_HOME/trace" ||
  fail "the game did not draw with $expected: $(grep '^Display: video' "$E2E_HOME/trace")"
x_windows=$(xdotool search --pid $pid 2>/dev/null)
if [ "$expected" = wayland ]; then
  [ -z "$x_windows" ] || fail "the game opened X windows ($x_windows) on a Wayland session"
  "$tool" shot "$out/$mode.png" || fail "no screen shot"
  if [ "$mode" = fullscreen ]; then
    scale=$(( screen_w / 640 < screen_h / 480 ? screen_w / 640 : screen_h / 480 ))
    x=$(( (screen_w - 640 * scale) / 2 )) y=$(( (screen_h - 480 * scale) / 2 ))
    "$tool" picture "$out/$mode.png" $x $y $((640 * scale)) $((480 * scale)) $scale || fail "the full screen picture"
  else
    scale=1
  fi
  # The main menu, as the game drew it, is what the compositor shows.
  place=$("$tool" locate "$out/$mode.png" "$ready" $scale) ||
    { fail "the compositor does not show the main menu: $place"; place=""; }
  echo "the main menu is shown at scale $scale at $place (x y, % of the pixels compared)"
  if [ "$mode" = fullscreen ] && [ -n "$place" ] && [ "${place% *}" != "$x $y" ]; then
    fail "the main menu is at ${place% *}, not centred at $x $y"
  fi
else
  [ -n "$x_windows" ] || fail "the game has no X window"
fi

kill -TERM $pid
wait $pid
code=$?
[ $code -eq 0 ] || fail "the game ended with $code after SIGTERM, not 0"
[ $status -eq 0 ] && echo "$mode: the game drew with $expected"
exit $status
