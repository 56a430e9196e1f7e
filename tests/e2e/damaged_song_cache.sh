#!/usr/bin/env bash
# A damaged entry of the song cache never keeps a good MIDI file from being played: the real
# program plays a MIDI file from the command line once (its song goes into the cache), then
# again after its cache entry was cut short, given a huge member count, or overwritten with
# noise; each time the song is compiled again, the entry is whole again, and the song is played
# to its end (the presses of player_presses.sh: a demonstration would record nothing), its score
# placed in the song's table.
#   damaged_song_cache.sh PROGRAM DATA_DIR WORK_DIR      (under private_home.sh)
set -u
program=$1; data=$2; work=$3
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && grep -v "^Rotate\|^Double" "$work/stderr" | tail -n 30; exit 1; }
rm -rf "$work"; mkdir -p "$work"
midi="$work/tune.mid"
cp "$data/Common/Tut_bgm.mid" "$midi" || exit 99
# The loading screen, the song (51 seconds, played for 45 of them), the result screen.
{ printf 'wait 180\nkey Enter\n'; "$(dirname "$0")/player_presses.sh" 45
  printf 'wait-ms 11700\nkey Enter\nwait 200\nquit\n'; } > "$work/play.script"
play() {
  TAMBALA_TRACE=1 "$program" --headless --test-clock --play "$midi" --script "$work/play.script" 2>"$work/stderr"
}
play
code=$?
[ "$code" = 0 ] || fail "first run: exit code $code, expected 0 (a normal run)"
cached=("$XDG_CACHE_HOME"/tambala/songs/*.tam)
[ ${#cached[@]} = 1 ] && [ -f "${cached[0]}" ] || fail "no song in the cache folder"
entry=${cached[0]}
cp "$entry" "$work/good.tam"
runs=1
size=$(stat -c %s "$entry")
for damage in truncated count noise; do
  case $damage in
    truncated) head -c $((size / 2)) "$work/good.tam" > "$entry" ;;
    count) { printf '\xec\xda\x1b\x60'; tail -c +5 "$work/good.tam"; } > "$entry" ;;
    noise) head -c "$size" /dev/urandom > "$entry" ;;
  esac
  cmp -s "$entry" "$work/good.tam" && fail "$damage: the entry was not damaged"
  play
  code=$?
  [ "$code" = 0 ] || fail "$damage: exit code $code, expected 0 (a normal run)"
  grep -q "^MIDI song cache: $entry .*; it is made again from $midi\$" "$work/stderr" || fail "$damage: no trace line"
  cmp -s "$entry" "$work/good.tam" || fail "$damage: the entry is not whole again"
  runs=$((runs + 1))
  scored=$(cat "$XDG_DATA_HOME"/tambala/scTables/tune*.sco 2>/dev/null | grep -c '^DEFAULT [1-9a-f]')
  [ "$scored" = "$runs" ] || fail "$damage: $scored scores in the table after $runs plays"
done
exit 0
