#!/usr/bin/env bash
# The game under a real window manager (openbox) on the current X display, as a player runs it:
#   window_manager.sh fullscreen|windowed|focus|switch GAME TOOL OUT_DIR [SONG]
# Run under with_xvfb.sh (XVFB_SCREEN sets the screen) and private_home.sh. Screen shots of the
# whole X screen go to OUT_DIR/<case>-<width>x<height>-*.png.
#   fullscreen  the default start fills the screen: the 640 x 480 picture at the largest whole
#               scale, centred, black around it; the window manager's close (as a panel or
#               Alt+F4 asks) brings the question "Are you sure you want to quit?": No keeps
#               the game, Yes ends it (exit 0, settings saved)
#   windowed    --windowed: a framed window with the picture scaled; resized by the window
#               manager, the picture follows at the largest whole scale of the new size, and the
#               window is never made smaller than 640 x 480; the close button of the frame,
#               clicked, asks the same question
#   focus       a song plays full screen; another window takes the focus for two seconds: the
#               song ends and the result screen is shown when the focus comes back
#   switch      the default start fills the screen; Alt+Enter makes it a framed window with the
#               picture in it, which the window manager cannot make smaller than 640 x 480, and
#               Alt+Enter again full screen, opening nothing on the main menu (Enter alone then
#               opens the menu's choice); the window manager's own switch is followed both ways;
#               the mode the game ends in is kept: the next start opens in a window, and
#               --fullscreen still opens full screen without changing what is kept
# In every case the window's title names the edition: "Tambala", or "Tambala Easy" for
# tambala-easy (whose settings are its own).
set -u
mode=$1 game=$2 tool=$3 out=$4 song=${5:-}
program=$(basename "$game")
case $program in
  tambala-easy) title="Tambala Easy" ;;
  *) title=Tambala ;;
esac
settings=$XDG_CONFIG_HOME/$program/settings
geometry=$(xdpyinfo | awk '/dimensions:/{print $2}')
screen_w=${geometry%x*} screen_h=${geometry#*x}
tag=$program-$mode-$geometry
[ "$program" = tambala ] && tag=$mode-$geometry
mkdir -p "$out"
rm -f "$out/$tag"-*.png
status=0
fail() { echo "FAIL: $*"; status=1; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
"$tool" wait-wm || { echo "FAIL: openbox did not start"; exit 1; }

ready=$E2E_HOME/ready.png
script=$E2E_HOME/run.script
args=()
case $mode in
  fullscreen|switch) printf 'wait 5\nkey Enter\nwait 60\nshot %s\nwait-ms 600000\nquit\n' "$ready" > "$script" ;;
  windowed) args=(--windowed); printf 'wait 5\nkey Enter\nwait 60\nshot %s\nwait-ms 600000\nquit\n' "$ready" > "$script" ;;
  focus)
    args=(--play "$song" --part 1)
    # The song plays for a while before the shot; the shot after it comes once the focus is back.
    printf 'wait 240\nkey Enter\nwait 240\nshot %s\nwait 400\nshot %s/%s-after.png\nwait-ms 600000\nquit\n' \
      "$ready" "$out" "$tag" > "$script" ;;
esac
trace=$E2E_HOME/trace.log
# Starts the game with ARGS and the script, and waits for its window: sets pid and window.
start_game() {
  rm -f "$ready"
  TAMBALA_TRACE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" "$@" --script "$script" 2>"$trace" &
  pid=$!
  for _ in $(seq 1 1200); do [ -e "$ready" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  [ -e "$ready" ] || { echo "FAIL: the game never became ready"; kill $pid; exit 1; }
  window=$(xdotool search --pid $pid 2>/dev/null | head -n1)
  [ -n "$window" ] || { echo "FAIL: no window of the game"; kill $pid; exit 1; }
  sleep 1  # let the window manager settle the frame
  [ "$(xdotool getwindowname "$window")" = "$title" ] || fail "the window's title is '$(xdotool getwindowname "$window")', not '$title'"
}
start_game "${args[@]}"

# The largest whole scale of 640 x 480 in W x H, and the picture's rectangle centred in it.
expect_picture() {  # W H OFFSET_X OFFSET_Y -> "X Y WIDTH HEIGHT SCALE"
  local w=$1 h=$2 s
  s=$(( w / 640 < h / 480 ? w / 640 : h / 480 ))
  echo "$(( $3 + (w - 640 * s) / 2 )) $(( $4 + (h - 480 * s) / 2 )) $(( 640 * s )) $(( 480 * s )) $s"
}

# Asks the question through the window manager, answers No and then Yes.
ask_to_close() {  # HOW: wm (_NET_CLOSE_WINDOW) or button (a click on the frame's close button)
  local round answer box
  for round in no yes; do
    if [ "$1" = button ]; then
      read -r x y w h _ <<< "$("$tool" state "$window")"
      # openbox draws its close button at the right end of the title bar above the window.
      xdotool mousemove $(( x + w - 10 )) $(( y - 10 )) click 1
    else
      "$tool" close "$window"
    fi
    box=""
    for _ in $(seq 1 100); do box=$("$tool" find "Confirm Exit") && break; sleep 0.1; done
    if [ -z "$box" ]; then fail "closing ($1) did not ask the question"; return; fi
    sleep 0.5
    "$tool" shot "$out/$tag-question-$round.png"
    xdotool windowactivate --sync "$box" 2>/dev/null
    if [ $round = no ]; then answer=Escape; else answer=Return; fi
    xdotool key $answer
    for _ in $(seq 1 50); do "$tool" find "Confirm Exit" >/dev/null || break; sleep 0.1; done
    if [ $round = no ]; then
      sleep 1
      kill -0 $pid 2>/dev/null || { fail "the game ended after No"; return; }
      "$tool" find "Confirm Exit" >/dev/null && fail "the question stayed after No"
    fi
  done
}

# Waits (10 s at most) until the window's full screen state is FULL (1 or 0) and its frame has
# settled (the same on two looks a third of a second apart).
wait_for_state() {
  local _ now last=""
  for _ in $(seq 1 30); do
    now=$("$tool" state "$window")
    [ "${now##* }" = "$1" ] && [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.33
  done
  return 1
}
# The lines the game traced so far that say which screen it entered.
stages_entered() { grep -c '^Stage: ' "$trace"; }
# Asks the window manager to close the game, answers Yes and waits for the end (exit 0).
close_game() {
  local box="" code
  "$tool" close "$window"
  for _ in $(seq 1 100); do box=$("$tool" find "Confirm Exit") && break; sleep 0.1; done
  [ -n "$box" ] || { fail "closing did not ask the question"; kill $pid; }
  xdotool windowactivate --sync "$box" 2>/dev/null
  xdotool key Return
  wait $pid
  code=$?
  [ $code -eq 0 ] || fail "the game ended with $code, not 0"
}

case $mode in
  fullscreen)
    read -r x y w h full <<< "$("$tool" state "$window")"
    [ "$x $y $w $h $full" = "0 0 $screen_w $screen_h 1" ] || fail "the window is $x $y $w $h (full screen $full), not the screen"
    "$tool" shot "$out/$tag-menu.png"
    "$tool" picture "$out/$tag-menu.png" $(expect_picture $screen_w $screen_h 0 0) || fail "the picture"
    ask_to_close wm
    ;;
  windowed)
    read -r x y w h full <<< "$("$tool" state "$window")"
    [ "$full" = 0 ] || fail "a window was asked for, full screen was given"
    "$tool" shot "$out/$tag-window.png"
    "$tool" picture "$out/$tag-window.png" $(expect_picture $w $h $x $y) $x $y $w $h || fail "the picture in the window"
    # Resized through the window manager: larger, then a little larger than the picture.
    for size in "$(( screen_w - 200 )) $(( screen_h - 100 ))" "700 500"; do
      xdotool windowsize "$window" $size
      sleep 1.5
      read -r x y w h full <<< "$("$tool" state "$window")"
      echo "asked for $size, the window is $w x $h"
      "$tool" shot "$out/$tag-resized-${w}x$h.png"
      "$tool" picture "$out/$tag-resized-${w}x$h.png" $(expect_picture $w $h $x $y) $x $y $w $h ||
        fail "the picture in the window of $w x $h"
    done
    # Never smaller than the picture.
    [ "$("$tool" min-size "$window")" = "640 480" ] || fail "the window may be made smaller: $("$tool" min-size "$window")"
    xdotool windowsize "$window" 320 200
    sleep 1.5
    read -r x y w h full <<< "$("$tool" state "$window")"
    [ "$w" -ge 640 ] && [ "$h" -ge 480 ] || fail "the window was made $w x $h"
    ask_to_close button
    ;;
  focus)
    "$tool" shot "$out/$tag-playing.png"
    "$tool" focus-thief 2
    for _ in $(seq 1 300); do [ -e "$out/$tag-after.png" ] && break; sleep 0.1; done
    [ -e "$out/$tag-after.png" ] || fail "no frame after the focus came back"
    sleep 1
    "$tool" shot "$out/$tag-back.png"
    # The song ended: the result screen wrote the song's score table.
    ls "$XDG_DATA_HOME"/tambala/scTables/ 2>/dev/null | grep -qi '^ode_to_joy.*\.sco$' ||
      fail "no score table of the song: the focus change did not end it ($(ls "$XDG_DATA_HOME"/tambala/scTables/ 2>&1))"
    ask_to_close wm
    ;;
  switch)
    wait_for_state 1 || fail "the default start is not full screen"
    xdotool mousemove 0 0  # the pointer over no button of the menu: Enter opens its first choice
    xdotool windowactivate --sync "$window" 2>/dev/null
    before=$(stages_entered)
    for round in 1 2; do
      # Alt+Enter: a window with the picture in it, never smaller than the picture ...
      xdotool key alt+Return
      wait_for_state 0 || fail "Alt+Enter (round $round) did not make a window"
      sleep 1
      read -r x y w h full <<< "$("$tool" state "$window")"
      "$tool" shot "$out/$tag-alt-enter-window-$round.png"
      "$tool" picture "$out/$tag-alt-enter-window-$round.png" $(expect_picture $w $h $x $y) $x $y $w $h ||
        fail "the picture in the window after Alt+Enter"
      [ "$("$tool" min-size "$window")" = "640 480" ] || fail "the window may be made smaller: $("$tool" min-size "$window")"
      xdotool windowsize "$window" 320 200
      sleep 1
      read -r x y w h full <<< "$("$tool" state "$window")"
      [ "$w" -ge 640 ] && [ "$h" -ge 480 ] || fail "the window was made $w x $h"
      # ... and Alt+Enter again: full screen.
      xdotool key alt+Return
      wait_for_state 1 || fail "Alt+Enter (round $round) did not go back to full screen"
      sleep 1
      "$tool" shot "$out/$tag-alt-enter-full-$round.png"
      "$tool" picture "$out/$tag-alt-enter-full-$round.png" $(expect_picture $screen_w $screen_h 0 0) ||
        fail "the picture full screen after Alt+Enter"
    done
    [ "$(stages_entered)" = "$before" ] || fail "Alt+Enter opened a screen: $(grep '^Stage: ' "$trace" | tail -n 1)"
    grep -q '^Display: in a window' "$trace" || fail "the game did not say it switched to a window"
    # The window manager's own switch (its key binding sends the same request) is followed.
    "$tool" fullscreen "$window"
    wait_for_state 0 || fail "the window manager's switch made no window"
    sleep 1
    grep -q '^Display: the window manager switched to a window' "$trace" || fail "the game did not follow the window manager"
    "$tool" shot "$out/$tag-wm-window.png"
    read -r x y w h full <<< "$("$tool" state "$window")"
    "$tool" picture "$out/$tag-wm-window.png" $(expect_picture $w $h $x $y) $x $y $w $h ||
      fail "the picture in the window the window manager made"
    "$tool" fullscreen "$window"
    wait_for_state 1 || fail "the window manager's second switch did not go full screen"
    sleep 1
    grep -q '^Display: the window manager switched to full screen' "$trace" || fail "the game did not follow back"
    xdotool key alt+Return  # from the window manager's full screen, Alt+Enter still switches
    wait_for_state 0 || fail "Alt+Enter after the window manager's switch did not make a window"
    sleep 1
    # Enter alone is Enter: the main menu opens its first choice, the song list.
    xdotool key Return
    for _ in $(seq 1 50); do grep -q '^Stage: select' "$trace" && break; sleep 0.1; done
    grep -q '^Stage: select' "$trace" || fail "Enter did not open the song list: $(grep '^Stage: ' "$trace" | tail -n 1)"
    sleep 1
    "$tool" shot "$out/$tag-enter-opens-select.png"
    close_game
    grep -qx 'WINDOWED dword 1' "$settings" ||
      fail "the window the game ended in is not kept: $(grep WINDOWED "$settings")"
    # The next start opens in a window ...
    start_game
    wait_for_state 0 || fail "the next start is not in a window"
    "$tool" shot "$out/$tag-next-start.png"
    close_game
    # ... and --fullscreen still wins, keeping the window for the start after.
    start_game --fullscreen
    wait_for_state 1 || fail "--fullscreen did not open full screen"
    close_game
    grep -qx 'WINDOWED dword 1' "$settings" ||
      fail "--fullscreen changed what is kept: $(grep WINDOWED "$settings")"
    exit $status
    ;;
esac

for _ in $(seq 1 200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then fail "the game still runs after Yes"; kill -9 $pid; fi
wait $pid
code=$?
[ $code -eq 0 ] || fail "the game ended with $code, not 0"
[ -s "$settings" ] || fail "no settings were saved"
exit $status
