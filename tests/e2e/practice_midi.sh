#!/usr/bin/env bash
# A practice play of a MIDI file of the player's song folder, chosen on the select screen with F9
# and driven by script, headless on the test clock under private_home.sh: a loop of bars 3 and 4
# marked while playing (F9, F10) jumps back, then wait mode (F4) stands the music at each note of
# the part until its lane is pressed, a wrong lane being a fault that moves nothing. The program
# folder is a copy of the build's whose Album is empty, so the MIDI song is the only one listed.
# WORK_DIR receives the copy and the shots: the practice board with the loop's marks, and the
# music waiting with the lanes it waits for, and the practice's result (Esc ends the song): its
# counts with PRACTICE, never scored.
#   practice_midi.sh PROGRAM DATA_DIR WORK_DIR
set -u
program=$1; data=$2; work=$3
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && grep -a "^Practice\|^Pause\|^Result" "$work/stderr" | tail -n 30; exit 1; }
. "$(dirname "$0")/midi_song_folder.sh"
rm -rf "$work"
program_folder_without_songs "$data" "$work"

# The MIDI file: format 0, 96 ticks a quarter, 120 beats a minute in 4/4 (a bar is 2 seconds),
# named "Practice Tune", eight bars of quarter notes. Bars 3 and 4 (E E F G, G F E D) play on
# lanes 2, 3, 4 and 5 (the keys C, Space, M and S), never on lane 6 (L).
songs="$XDG_DATA_HOME/tambala/Album/Mine"
mkdir -p "$songs"
write_midi_song "$songs/practice tune.mid" 'Practice Tune' "\x00\xFF\x58\x04\x04\x02\x18\x08\x00\xFF\x51\x03\x07\xA1\x20\x00\xC0\x00" \
  60 62 64 65  67 69 71 72  64 64 65 67  67 65 64 62  60 60 62 64  64 62 62 60  67 65 64 62  60 62 64 60

# Frames from the play screen's start: the song's zero comes after its lead-in (4000 ticks, 2.6 s)
# and the next beat, about 170 frames in; bar 3 is then 4 to 6 seconds in, bar 4 6 to 8.
cat > "$work/script" <<SCRIPT
$(select_first_of_mine)
key F9             # practise it
wait 240
shot $work/loading.png
key Enter          # start
wait 480           # in bar 3
key F9             # the loop begins with it
wait 120           # in bar 4
key F10            # and ends with it
wait 40
shot $work/loop.png
wait 90            # past the end of bar 4: back in bar 3
key F4             # wait mode
wait 120
shot $work/waiting.png
key L              # a lane bars 3 and 4 never play: a fault, the music still waits
wait 30
shot $work/wrong.png
key S
key C
key Space
key M              # one of them is the lane waited for: the music goes on
wait 30
key S
key C
key Space
key M
wait 30
key Escape         # ends the song: the practice's result
wait 240
shot $work/result.png
quit
SCRIPT

TAMBALA_DATA="$work/data" TAMBALA_TRACE=1 "$program" --headless --test-clock --script "$work/script" \
  2>"$work/stderr"
code=$?
[ "$code" = 0 ] || fail "exit code $code, expected 0 (a normal run)"
for shot in loading loop waiting wrong result; do [ -s "$work/$shot.png" ] || fail "no $shot.png"; done
trace=$(grep -a "^Practice\|^Pause\|^Result" "$work/stderr")
grep -q "^Practice: the loop is bars 3 to 4$" <<<"$trace" || fail "the loop was not marked as bars 3 to 4"
grep -q "^Practice: back from the end of bar 4 to bar 3; pass 1 hit 0 of " <<<"$trace" || fail "the loop never jumped back"
# The first wait, then the wrong lane's fault while it waits, then the chord played.
first_wait=$(grep -n "^Practice: the music waits at tick" <<<"$trace" | head -1 | cut -d: -f1)
fault=$(grep -n "^Practice: lane 6 is not waited for: a fault$" <<<"$trace" | head -1 | cut -d: -f1)
goes_on=$(grep -n "^Practice: the chord at tick .* is played, the music goes on$" <<<"$trace" | head -1 | cut -d: -f1)
[ -n "$first_wait" ] || fail "the music never waited"
[ -n "$fault" ] && [ "$fault" -gt "$first_wait" ] || fail "no fault for the wrong lane while the music waited"
[ -n "$goes_on" ] && [ "$goes_on" -gt "$fault" ] || fail "the music did not go on after the lane was pressed"
[ "$(grep -c "^Practice: the chord at tick .* is played" <<<"$trace")" -ge 2 ] || fail "the second chord was not played"
grep -q "^Practice: the music waits at tick .* for lane [2-5]$" <<<"$trace" || fail "a wait for a lane bars 3 and 4 do not play"
grep -q "^Result: a practice, not recorded$" <<<"$trace" || fail "the practice did not end on a practice's result"
[ ! -e "$XDG_DATA_HOME/tambala/Ranking.dat" ] || fail "the practice wrote a ranking record"
for table in "$XDG_DATA_HOME"/tambala/scTables/*.sco; do
  [ -e "$table" ] || continue
  [ "$(basename "$table")" = template.sco ] && continue
  [ "$(sort -u "$table")" = "newPlay 0" ] || fail "the practice wrote a row into $table: $(head -1 "$table")"
done
echo "$trace"
