#!/usr/bin/env bash
# A score sent from the real game to a real ranking server on loopback, headless by script under
# private_home.sh (E2E_HOME holds this run's folders):
#   rank_send.sh RANKD TAMBALA DATA_DIR SONG SECONDS SHOT_DIR
# The server starts on a free port with an SQLite database of this run. Run 1 of the game sets
# the server in the options (RANKING SERVER) and quits; the settings then hold it as RANKHOST.
# Run 2 plays the ranking song SONG (SECONDS long) by itself (--autoplay): its result screen
# offers neither RECORD (F1) nor SEND (F3), so nothing reaches the server, no record is written
# and the song's table gets no row. Run 3 is the player's play of it in mix mode (the presses of
# player_presses.sh), and on the result screen SEND (F3) opens the dialog, where the script types
# a new ID and its password and presses Enter, from the keyboard alone: the server does not know
# the ID, so the game registers it and sends again. The server must then list Alice's score
# under the song's title (in headless Chromium too, when it is installed), its log must hold
# neither the password nor the query, and the game must have written no local ranking record.
# SHOT_DIR receives frames of the options, of both result screens and of the dialog.
set -u
. "$(dirname "$0")/rankd_port.sh"
rankd=$1 tambala=$2 data=$3 song=$4 seconds=$5 shots=$6
fail() { echo "FAIL: $*"; [ -f "$E2E_HOME/rankd.log" ] && sed 's/^/rankd: /' "$E2E_HOME/rankd.log" | tail -20; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
mkdir -p "$shots" || fail "cannot make $shots"

"$rankd" --listen 127.0.0.1:0 --db "$E2E_HOME/rank.db" >"$E2E_HOME/rankd.out" 2>"$E2E_HOME/rankd.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
port=$(rankd_port "$E2E_HOME/rankd.out")
[ -n "$port" ] || fail "the server did not start"

# One HTTP/1.0 request on loopback through bash's /dev/tcp: http METHOD PATH [FORM]; prints the
# answer (status line, headers, body).
http() {
  local method=$1 path=$2 body=${3:-}
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  if [ -n "$body" ]; then
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s' \
      "$method" "$path" "${#body}" "$body" >&3
  else
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$method" "$path" >&3
  fi
  cat <&3
  exec 3<&-
}

# Run 1: the main menu, Options (F5), the fifth item, the address typed, Enter keeps it; quit.
options="$E2E_HOME/options.script"
printf 'wait 5\nkey Enter\nwait 60\nkey F5\nwait 60\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nwait 10\ntext http://127.0.0.1:%s\nwait 5\nshot %s\nkey Enter\nwait 5\nshot %s\nkey Escape\nwait 60\nkey F8\nwait 60\n' \
  "$port" "$shots/options_server.png" "$shots/options_after.png" >"$options"
TAMBALA_DATA="$data" "$tambala" --headless --test-clock --script "$options" 2>"$E2E_HOME/options.log" ||
  fail "the options run ended with $?: $(tail -5 "$E2E_HOME/options.log")"
grep -qx "RANKHOST string \"http://127.0.0.1:$port\"" "$XDG_CONFIG_HOME/tambala/settings" ||
  fail "the settings do not hold the server: $(grep RANKHOST "$XDG_CONFIG_HOME/tambala/settings")"

# The demonstration to its result screen, F1 and F3, a click on each of the two buttons' places.
script="$E2E_HOME/demo.script"
printf 'wait 180\nkey Enter\nwait %d\nshot %s\nkey F1\nwait 10\nkey F3\nwait 10\nshot %s\nclick 583 334\nwait 10\nclick 583 373\nwait 10\nmouse-move 0 0\nwait 10\nshot %s\nquit\n' \
  $(((seconds + 9) * 60)) "$shots/demo.png" "$shots/demo_keys.png" "$shots/demo_clicks.png" >"$script"
TAMBALA_TRACE=1 TAMBALA_DATA="$data" "$tambala" --headless --test-clock --play "$data/$song" --part mix --autoplay \
  --script "$script" 2>"$E2E_HOME/demo.log"
code=$?
[ $code -eq 0 ] || fail "demonstration: exit code $code, expected 0 (a normal end): $(tail -5 "$E2E_HOME/demo.log")"
grep -q "^Result: a demonstration, not recorded$" "$E2E_HOME/demo.log" || fail "the demonstration's result screen was not reached"
cmp -s "$shots/demo.png" "$shots/demo_keys.png" || fail "F1 or F3 opened something on the demonstration's result screen"
! grep -q "/rank/ranking.asp" "$E2E_HOME/rankd.log" || fail "the demonstration reached the server: $(grep ranking.asp "$E2E_HOME/rankd.log")"
[ ! -e "$XDG_DATA_HOME/tambala/Ranking.dat" ] || fail "the demonstration wrote a ranking record"
table=$(ls "$XDG_DATA_HOME"/tambala/scTables/*.sco | grep -v template.sco)
[ "$(sort -u $table)" = "newPlay 0" ] || fail "the demonstration wrote a row into $table: $(head -1 $table)"

# The player's play and the count-up, SEND (F3), the ID (its field takes typing at once), Tab to
# the password, Enter there presses OK; then time for the answer.
script="$E2E_HOME/send.script"
{ printf 'wait 180\nkey Enter\n'
  "$(dirname "$0")/player_presses.sh" $((seconds - 1))
  printf 'wait %d\nshot %s\nkey F3\nwait 10\ntext Alice\nkey Tab\ntext secret99\nwait 5\nshot %s\nkey Enter\nwait 2\nshot %s\nwait-idle 120\nwait 600\nshot %s\nwait 60\nquit\n' \
    $((9 * 60)) "$shots/played.png" "$shots/typed.png" "$shots/sending.png" "$shots/after.png"; } >"$script"
TAMBALA_TRACE=1 TAMBALA_DATA="$data" "$tambala" --headless --test-clock --play "$data/$song" --part mix \
  --script "$script" 2>"$E2E_HOME/game.log"
code=$?
[ $code -eq 0 ] || fail "exit code $code, expected 0 (a normal end): $(tail -5 "$E2E_HOME/game.log")"
grep -q "Ranking: the server answered 404" "$E2E_HOME/game.log" ||
  fail "the new ID was not refused as unknown first: $(grep Ranking "$E2E_HOME/game.log")"
grep -q "Ranking: the server answered 201 to the registration of a new ID" "$E2E_HOME/game.log" ||
  fail "the game did not register the new ID: $(grep Ranking "$E2E_HOME/game.log")"
grep -q "Ranking: the server answered 200" "$E2E_HOME/game.log" ||
  fail "no accepted send in the game's trace: $(grep Ranking "$E2E_HOME/game.log")"
grep -q " POST /rank/register 201 id=Alice" "$E2E_HOME/rankd.log" || fail "the server registered no Alice"

songs=$(http GET /api/songs | sed '1,/^\r$/d')
code_path=$(printf '%s' "$songs" | grep -o '"code":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$code_path" ] || fail "no song listed: $songs"
song_json=$(http GET "/api/song/$code_path" | sed '1,/^\r$/d')
printf '%s' "$song_json" | grep -Eq '"player":"Alice","score":[1-9][0-9]*' || fail "Alice's score is not listed: $song_json"
printf '%s' "$song_json" | grep -q '"title":"Starfield Run","artist":"Brasswood Studio"' ||
  fail "the song is not named by its title: $song_json"
if command -v chromium >/dev/null; then
  # Chromium keeps its profile in this run's folder, never in a home.
  chromium --headless --no-sandbox --disable-gpu --user-data-dir="$E2E_HOME/chromium" \
    --dump-dom "http://127.0.0.1:$port/song/$code_path" >"$E2E_HOME/page.html" 2>"$E2E_HOME/chromium.log" ||
    fail "Chromium could not load the song page: $(tail -3 "$E2E_HOME/chromium.log")"
  grep -q '<h1>Starfield Run</h1>' "$E2E_HOME/page.html" || fail "the page does not show the title"
  grep -q '<td class="player">Alice</td>' "$E2E_HOME/page.html" || fail "the page does not list Alice"
fi

for secret in secret99 "rank=t2"; do
  ! grep -q "$secret" "$E2E_HOME/rankd.log" "$E2E_HOME/game.log" || fail "a log holds '$secret'"
done
[ ! -e "$XDG_DATA_HOME/tambala/Ranking.dat" ] || fail "a send wrote the local ranking record"
for shot in options_server options_after demo demo_clicks played typed sending after; do
  [ -s "$shots/$shot.png" ] || fail "no frame $shot"
done
echo "ok: $song_json"
