#!/usr/bin/env bash
# A Standard MIDI File dropped into the player's own song folder plays like any song: the real
# program, headless by script under private_home.sh, lists it on the select screen (compiled
# into the cache folder while the screen shows), plays it from the select screen to the result
# screen (the presses of player_presses.sh), and records the score in the song's own table in the
# player's data folder.
# The program folder is a copy of the build's whose Album is empty, so the MIDI song is the
# only one listed. Then --play of the file with --part 1 plays the cached song. WORK_DIR
# receives the copy and the shots.
#   midi_songs.sh PROGRAM DATA_DIR WORK_DIR
set -u
program=$1; data=$2; work=$3
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && grep -v "^Rotate\|^Double" "$work/stderr" | tail -n 30; exit 1; }
. "$(dirname "$0")/midi_song_folder.sh"
rm -rf "$work"
program_folder_without_songs "$data" "$work"

# A MIDI file made here: format 0, 96 ticks a quarter, 120 beats a minute, named "E2E Tune",
# a piano climbing and falling over 24 quarter notes (12 seconds).
songs="$XDG_DATA_HOME/tambala/Album/Mine"
mkdir -p "$songs"
midi="$songs/e2e tune.MID"
write_midi_song "$midi" 'E2E Tune' "\x00\xC0\x00" 60 62 64 65 67 69 71 72 71 69 67 65 64 62 60 62 64 65 67 65 64 62 60 60

cat > "$work/script" <<SCRIPT
$(select_first_of_mine)
shot $work/select.png
key Enter
wait 240
key Enter          # start
$("$(dirname "$0")/player_presses.sh" 11)
wait 420
shot $work/result.png
key Enter
wait 600
quit
SCRIPT

TAMBALA_DATA="$work/data" TAMBALA_TRACE=1 "$program" --headless --test-clock --script "$work/script" \
  2>"$work/stderr"
code=$?
[ "$code" = 0 ] || fail "exit code $code, expected 0 (a normal run)"
grep -q "Not a MIDI song" "$work/stderr" && fail "the MIDI file was refused"
grep -q "Songs prepared from MIDI files: 1" "$work/stderr" || fail "the select screen did not prepare the MIDI song"
cached=("$XDG_CACHE_HOME"/tambala/songs/*.tam)
[ -f "${cached[0]}" ] || fail "no song in the cache folder $XDG_CACHE_HOME/tambala/songs"
[ ${#cached[@]} = 1 ] || fail "${#cached[@]} songs in the cache folder"
[ -s "$work/select.png" ] && [ -s "$work/result.png" ] || fail "no shots"
folder="$XDG_DATA_HOME/tambala"
tables=("$folder"/scTables/e2etune*.sco "$folder"/scTables/e2e\ tune*.sco)
table=""
for t in "${tables[@]}"; do [ -f "$t" ] && table=$t; done
[ -n "$table" ] || fail "no score table for the MIDI song in $folder/scTables: $(ls "$folder/scTables")"
grep -Eq '^DEFAULT [0-9a-f]+$' <(head -1 "$table") || fail "$table row 1: $(head -1 "$table")"
[ "$(head -1 "$table")" != "DEFAULT 0" ] || fail "$table: the play scored nothing"
echo "$table: $(head -1 "$table")"

# The same file from the command line, its first part: the cached song plays to its end (a
# single part is not scored: the table keeps its one score) and the cache holds one song still.
printf 'wait 180\nkey Enter\nwait 1200\nquit\n' >"$work/play_script"
TAMBALA_DATA="$work/data" TAMBALA_TRACE=1 "$program" --headless --test-clock --play "$midi" --part 1 --autoplay \
  --script "$work/play_script" 2>"$work/stderr"
code=$?
[ "$code" = 0 ] || fail "--play: exit code $code, expected 0 (a normal run)"
grep -q "Set Human Player 0" "$work/stderr" || fail "--play: part 1 was not played"
grep -q "PlayTempo 120" "$work/stderr" || fail "--play: the song did not start"
[ "$(grep -c '^DEFAULT [1-9a-f]' "$table")" = 1 ] || fail "--play: $table: $(head -3 "$table")"
cached=("$XDG_CACHE_HOME"/tambala/songs/*.tam)
[ ${#cached[@]} = 1 ] || fail "--play: ${#cached[@]} songs in the cache folder"
[ -z "$(find -L "$work/data" -newer "$midi" -not -type d 2>/dev/null | grep -v '^$')" ] || fail "the program folder was written"
exit 0
