#!/usr/bin/env bash
# A gamepad's button bound in the note-key dialog plays its lane after a restart. Run 1, on a
# virtual gamepad alone (SDL's, attached by the script): its A leaves the opening, its d-pad and A
# reach the options and open the key dialog, its right shoulder is captured for the first lane
# (do), Start keeps it, Back goes back to the main menu and Back again quits; the settings keep
# the gamepad's lanes by its name. Runs 2 and 3 start the program again and play a song in mix
# mode pressing one button over and over: the old button of the first lane (the d-pad's left)
# plays nothing any more (no press is judged), the right shoulder is judged (the result screen's
# trace line counts the judgements). Frames are written inside the run's private folder; set
# E2E_FRAMES to a folder to keep them for looking.
# Under private_home.sh:
#   controller_rebind.sh TAMBALA DATA_DIR SONG SECONDS
set -u
tambala=$1 data=$2 song=$3 seconds=$4
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
export TAMBALA_DATA=$data
frames=$E2E_HOME/frames
mkdir -p "$frames"
settings=$XDG_CONFIG_HOME/tambala/settings
keep_frames() { [ -n "${E2E_FRAMES:-}" ] && mkdir -p "$E2E_FRAMES" && cp "$frames"/*.png "$E2E_FRAMES"/; return 0; }

# A press of a gamepad button, held one frame, and a frame before the next.
tap() { printf 'controller-down 1 %s\nwait 1\ncontroller-up 1 %s\nwait 1\n' "$1" "$1"; }
{ echo "controller-attach gamepad Test Pad"
  echo "wait 5"
  tap a                        # the opening
  echo "wait 60"
  tap dpdown; tap dpdown; tap a  # Play, Tutorial, Options
  echo "wait 60"
  echo "shot $frames/options_from_gamepad.png"
  tap dpdown; tap dpdown; tap dpdown; tap a  # Note Keys
  echo "wait 10"
  tap rightshoulder            # captured for do
  echo "wait 5"
  echo "shot $frames/key_dialog_gamepad_bound.png"
  tap start                    # keeps it
  echo "wait 5"
  tap back                     # the main menu
  echo "wait 60"
  echo "shot $frames/main_menu_after_options.png"
  tap back                     # quits
  echo "wait 60"
  echo "shot $frames/after_quit.png"; } >"$E2E_HOME/rebind.script"
TAMBALA_TRACE=1 "$tambala" --headless --test-clock --script "$E2E_HOME/rebind.script" >"$E2E_HOME/rebind.log" 2>&1
code=$?
keep_frames
[ $code -eq 0 ] || fail "run 1 ended with $code, expected 0 (a normal end): $(tail -5 "$E2E_HOME/rebind.log")"
grep -q '^Controllers: "Test Pad" connected (gamepad' "$E2E_HOME/rebind.log" || fail "the gamepad was not opened: $(grep Controllers "$E2E_HOME/rebind.log")"
[ -f "$frames/key_dialog_gamepad_bound.png" ] || fail "run 1 ended before the key dialog"
[ ! -f "$frames/after_quit.png" ] || fail "the gamepad's Back did not quit from the main menu"
grep -qx 'CONTROLLER1 string "Test Pad=rightshoulder dpup dpright leftshoulder x y b"' "$settings" ||
  fail "the settings do not hold the gamepad's new first lane: $(grep '^CONTROLLER' "$settings")"
grep -qx 'DO dword 65' "$settings" || fail "the keyboard's key of the first lane changed: $(grep '^DO ' "$settings")"

# A play of the song on the gamepad, pressing `button` every four frames: A leaves the loading
# screen, the result screen follows the song, its Enter leads on and the run ends.
play() {
  local button=$1 script=$E2E_HOME/play_$1.script frames_total=$(((seconds + 8) * 60))
  { printf 'controller-attach gamepad Test Pad\nwait 180\n'
    tap a
    printf 'wait 300\nshot %s/play_%s.png\n' "$frames" "$button"
    for ((i = 484; i < frames_total; i += 4)); do tap "$button"; echo "wait 2"; done
    printf 'shot %s/result_%s.png\n' "$frames" "$button"
    tap a
    printf 'wait 600\nquit\n'; } >"$script"
  TAMBALA_TRACE=1 "$tambala" --headless --test-clock --play "$data/$song" --part mix --script "$script" 2>&1 |
    grep '^Result: ' | tee "$E2E_HOME/result_$button.txt"
}
# The judgements of a play, from the result screen's trace line ("hit H, good G, ...").
judged() { sed -E 's/.*hit ([0-9]+), good ([0-9]+), fault ([0-9]+),.*clean hit ([0-9]+)$/\1 \2 \3 \4/' "$E2E_HOME/result_$1.txt"; }
play dpleft
[ -s "$E2E_HOME/result_dpleft.txt" ] || fail "the play with the d-pad reached no result screen"
[ "$(judged dpleft)" = "0 0 0 0" ] || fail "the old button of the first lane still plays: $(cat "$E2E_HOME/result_dpleft.txt")"
play rightshoulder
keep_frames
[ -s "$E2E_HOME/result_rightshoulder.txt" ] || fail "the play with the right shoulder reached no result screen"
[ "$(judged rightshoulder)" != "0 0 0 0" ] ||
  fail "the right shoulder, the new button of the first lane, played nothing: $(cat "$E2E_HOME/result_rightshoulder.txt")"
grep -q '^CONTROLLER1 string "Test Pad=rightshoulder ' "$settings" || fail "the plays lost the binding: $(grep '^CONTROLLER' "$settings")"
echo "bound to the right shoulder: $(cat "$E2E_HOME/result_rightshoulder.txt")"
