#!/usr/bin/env bash
# A part of a ranking song played alone is a practice, and so is a play chosen as a practice
# (--practice, of any part), headless by script under private_home.sh (E2E_HOME holds this run's
# folders):
#   practice_result.sh RANKD TAMBALA DATA_DIR SONG SECONDS [PLAY OPTIONS...]
# A real ranking server runs on loopback, the player "Alice" is registered and the settings name
# the server as RANKHOST. The player plays the ranking song SONG (SECONDS long) as the PLAY
# OPTIONS say (part 1 without them; "--part mix --practice" for a practice of the mix part, whose
# play would otherwise be scored) with the presses of player_presses.sh, which miss many notes; the song plays to its end and ends on the
# result screen, which shows the counts with the Misses counted and PRACTICE, offers neither
# RECORD (F1) nor SEND (F3, or a click where their buttons would be), and retries with R: the
# loading screen, the same part played again with no press at all (every count a Miss), its result
# screen, and S goes back to the song list. Nothing reaches the server, no ranking record is
# written and the song's table gets no row. The frames are in E2E_HOME/shots (copied to the folder
# TAMBALA_KEEP_SHOTS names, when it is set).
set -u
. "$(dirname "$0")/rankd_port.sh"
rankd=$1 tambala=$2 data=$3 song=$4 seconds=$5
shift 5
play=("$@")
[ ${#play[@]} -gt 0 ] || play=(--part 1)
fail() { echo "FAIL: $*"; [ -f "$E2E_HOME/game.log" ] && grep "^Result\|^Set Human\|^Mix Mode" "$E2E_HOME/game.log"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
shots="$E2E_HOME/shots"
mkdir -p "$shots" || fail "cannot make $shots"
keep() { [ -n "${TAMBALA_KEEP_SHOTS:-}" ] && mkdir -p "$TAMBALA_KEEP_SHOTS" && cp "$shots"/*.png "$TAMBALA_KEEP_SHOTS/"; }

"$rankd" --listen 127.0.0.1:0 --db "$E2E_HOME/rank.db" >"$E2E_HOME/rankd.out" 2>"$E2E_HOME/rankd.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; keep' EXIT
port=$(rankd_port "$E2E_HOME/rankd.out")
[ -n "$port" ] || fail "the server did not start"
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot reach the server"
body="id=Alice&password=secret99"
printf 'POST /rank/register HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s' \
  "${#body}" "$body" >&3
head -1 <&3 | grep -q ' 201 ' || fail "registration refused"
exec 3<&-

config="$XDG_CONFIG_HOME/tambala"
mkdir -p -m 700 "$config"
printf 'RANKHOST string "http://127.0.0.1:%s"\n' "$port" >"$config/settings"
chmod 600 "$config/settings"

# The song's end is three seconds after its length, after the lead-in; then the count-up.
end_frames=$(((seconds + 12) * 60))
script="$E2E_HOME/practice.script"
{ printf 'wait 180\nkey Enter\n'
  "$(dirname "$0")/player_presses.sh" $((seconds - 5))
  printf 'wait %d\nshot %s\n' $((17 * 60)) "$shots/practice.png"
  printf 'key F1\nwait 10\nkey F3\nwait 10\nshot %s\n' "$shots/practice_keys.png"
  printf 'click 583 334\nwait 10\nclick 583 373\nwait 10\nshot %s\n' "$shots/practice_clicks.png"
  printf 'key R\nwait 120\nshot %s\nkey Enter\nwait %d\nshot %s\n' "$shots/retry_loading.png" $end_frames "$shots/retry.png"
  printf 'key S\nwait 120\nshot %s\nquit\n' "$shots/select.png"; } >"$script"
TAMBALA_TRACE=1 TAMBALA_DATA="$data" "$tambala" --headless --test-clock --play "$data/$song" "${play[@]}" \
  --script "$script" 2>"$E2E_HOME/game.log"
code=$?
[ $code -eq 0 ] || fail "exit code $code, expected 0 (a normal end): $(tail -5 "$E2E_HOME/game.log")"

[ "$(grep -c '^Set Human Player 0$\|^Mix Mode$' "$E2E_HOME/game.log")" = 2 ] || fail "the part was not loaded twice (the play and its retry)"
results=$(grep '^Result: score ' "$E2E_HOME/game.log")
[ "$(printf '%s\n' "$results" | wc -l)" = 2 ] || fail "two result screens expected: $results"
first=$(printf '%s\n' "$results" | head -1) again=$(printf '%s\n' "$results" | tail -1)
# "Result: score S, hit H, good G, fault F, miss M, clean hit C"
field() { printf '%s' "$1" | sed -n "s/.*[ ,]$2 \([0-9]*\).*/\1/p"; }
[ "$(field "$first" score)" -gt 0 ] && [ "$(field "$first" hit)" -gt 0 ] || fail "the player's presses scored nothing: $first"
[ "$(field "$first" miss)" -gt 0 ] || fail "the notes let pass were not counted as Misses: $first"
grep -q "^Result: a practice, not recorded$" "$E2E_HOME/game.log" || fail "the practice's result screen was not reached"
[ "$(field "$again" score)$(field "$again" hit)$(field "$again" good)$(field "$again" fault)" = 0000 ] ||
  fail "the retry without presses judged something: $again"
[ "$(field "$again" miss)" -gt "$(field "$first" miss)" ] || fail "the retry did not count every note it let pass: $again"

cmp -s "$shots/practice.png" "$shots/practice_keys.png" || fail "F1 or F3 opened something on the practice's result screen"
! grep -q "/rank/ranking.asp" "$E2E_HOME/rankd.log" || fail "the practice reached the server: $(grep ranking.asp "$E2E_HOME/rankd.log")"
[ ! -e "$XDG_DATA_HOME/tambala/Ranking.dat" ] || fail "the practice wrote a ranking record"
for table in "$XDG_DATA_HOME"/tambala/scTables/*.sco; do
  [ "$(basename "$table")" = template.sco ] && continue
  [ "$(sort -u "$table")" = "newPlay 0" ] || fail "the practice wrote a row into $table: $(head -1 "$table")"
done
for shot in practice practice_clicks retry_loading retry select; do [ -s "$shots/$shot.png" ] || fail "no frame $shot"; done
echo "ok: $first / $again"
