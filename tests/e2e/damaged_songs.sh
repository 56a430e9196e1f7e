#!/usr/bin/env bash
# A song that cannot be played never ends the program. Over a private copy of the program
# folder whose Album holds one shipped song with a damaged MIDI member (a format the header
# check of the scan cannot see) and 50 KB of random bytes named .tam, the real program: lists
# the song but not the random bytes (one trace line), refuses the song at the loading stage and
# shows why on the select screen, and goes on: the name typed afterwards is in the settings it
# writes at the normal end.
# Run under private_home.sh; WORK_DIR receives the program folder's copy and the shot.
#   damaged_songs.sh PROGRAM DATA_DIR WORK_DIR
set -u
program=$1; data=$2; work=$3
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
rm -rf "$work"
mkdir -p "$work/data/Album"
for item in "$data"/*; do
  case "$(basename "$item")" in Album|BMAlbum) ;; *) ln -s "$item" "$work/data/" ;; esac
done

song=$(find "$data/Album" -name '*.tam' | sort | head -n 1)
damaged="$work/data/Album/damaged.tam"
cp "$song" "$damaged"
chmod 600 "$damaged"
# The "mid" member's offset is the second directory entry's (bytes 24..27, little-endian);
# its header's format field (8 bytes in) becomes 7.
mid=$(od -An -tu4 -j24 -N4 "$damaged" | tr -d ' ')
printf '\000\007' | dd of="$damaged" bs=1 seek=$((mid + 8)) conv=notrunc status=none
head -c 51200 /dev/urandom > "$work/data/Album/random.tam"

cat > "$work/script" <<EOF
wait 5
key Enter          # the opening
wait 60
key Enter          # Play on the main menu
wait 60
key Down           # the damaged song, below ".."
key Enter
wait 120
shot $work/refused.png
key F7             # the player name (at most 8 letters), typed after the refusal
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
text E2E
key Enter
wait 10
quit
EOF

err="$work/stderr"
TAMBALA_DATA="$work/data" TAMBALA_TRACE=1 "$program" --headless --test-clock --script "$work/script" 2>"$err"
code=$?
status=0
fail() { echo "$1"; status=1; }
[ "$code" = 0 ] || fail "exit code $code, expected 0 (a normal run)"
grep -q "DirectMusic Error" "$err" && fail "a fatal music error"
[ "$(grep -c "Not a song file $work/data/Album/random.tam: " "$err")" = 1 ] || fail "no single trace line for the random bytes"
grep -qF "Cannot play $damaged: its music cannot be played (format 7)" "$err" || fail "the damaged song was not refused"
[ -s "$work/refused.png" ] || fail "no shot of the select screen"
grep -q 'USERID string "E2E"' "$XDG_CONFIG_HOME/tambala/settings" || fail "the settings of the run were not written"
if [ $status != 0 ]; then grep -v "^Rotate\|^Double" "$err" | tail -n 40; fi

# The same song named on the command line: no list shows it, so an alert says why; the
# program goes on to the select screen.
printf 'wait 120\nquit\n' > "$work/play_script"
TAMBALA_DATA="$work/data" "$program" --headless --test-clock --play "$damaged" --script "$work/play_script" 2>"$err"
code=$?
[ "$code" = 0 ] || fail "--play: exit code $code, expected 0 (a normal run)"
grep -qF "Alert: Cannot play $damaged: its music cannot be played (format 7)" "$err" || fail "--play: no alert"
grep -q "DirectMusic Error" "$err" && fail "--play: a fatal music error"
if [ $status != 0 ]; then tail -n 20 "$err"; fi
exit $status
