#!/usr/bin/env bash
# Where the real program keeps a player's files, played headless by script under
# private_home.sh (E2E_HOME holds this run's folders):
#   user_folders.sh read-only-program TAMBALA DATA_DIR SONG SECONDS
#     The program directory lies at a path holding blanks and Hangul and cannot be written (the
#     per-user folders' paths hold blanks and Hangul too): the program runs, records the score
#     of a mix play (the presses of player_presses.sh) in its own data folder, and writes nothing
#     in the program directory.
#   user_folders.sh two-editions TAMBALA TAMBALA_EASY DATA_DIR SONG SECONDS
#     Both editions play the same song at the same time from one writable program directory:
#     each records into its own score table and settings, and neither writes the program
#     directory.
# SONG is the song file's path under DATA_DIR, SECONDS its length.
set -u
mode=$1; shift
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"

# A program directory of our own: real folders, every file a link to the build's data, so that
# any file the program made or replaced in it shows in the listing.
make_program_dir() {
  local data=$1 dir=$2
  mkdir -p "$(dirname "$dir")" && cp -rs "$data" "$dir" || fail "cannot copy $data"
}
listing() { (cd "$1" && find -L . -printf '%p %s %T@\n' | LC_ALL=C sort); }

# The script of one mix play: loading, a key to start, the song played by a player's presses,
# the result's count-up (sped up by a key), then quit.
write_script() {
  local seconds=$1 file=$2
  { printf 'wait 180\nkey Enter\n'
    "$(dirname "$0")/player_presses.sh" $((seconds - 1))
    printf 'wait %d\nkey Enter\nwait 600\nquit\n' $((9 * 60)); } >"$file"
}

# The one table a play made in DATA_FOLDER/scTables: its first row must be the player's score
# (the default name), its second a row of a new table.
check_one_score() {
  local folder=$1 tables
  [ "$(cat "$folder/scoredir.cfg")" = "scTables/" ] || fail "$folder/scoredir.cfg: $(cat "$folder/scoredir.cfg")"
  tables=("$folder"/scTables/*.sco)
  local table=""
  for t in "${tables[@]}"; do [ "$(basename "$t")" = template.sco ] || table=$t; done
  [ -n "$table" ] || fail "no score table in $folder/scTables"
  [ "$(wc -l <"$table")" -eq 50 ] || fail "$table has $(wc -l <"$table") lines"
  grep -Eq '^DEFAULT [0-9a-f]+$' <(head -1 "$table") || fail "$table row 1: $(head -1 "$table")"
  [ "$(sed -n 2p "$table")" = "newPlay 0" ] || fail "$table row 2: $(sed -n 2p "$table")"
  [ "$(head -1 "$table")" != "DEFAULT 0" ] || fail "$table: the play scored nothing"
  echo "$table: $(head -1 "$table")"
}

case $mode in
  read-only-program)
    tambala=$1 data=$2 song=$3 seconds=$4
    root="$E2E_HOME/my games/탐발라 게임"
    program="$root/program files"
    make_program_dir "$data" "$program"
    export XDG_DATA_HOME="$root/사용자 data" XDG_CONFIG_HOME="$root/사용자 config"
    chmod -R a-w "$program"
    before=$(listing "$program")
    write_script "$seconds" "$E2E_HOME/play.script"
    TAMBALA_DATA="$program" "$tambala" --headless --test-clock --play "$program/$song" --part mix \
      --script "$E2E_HOME/play.script"
    code=$?
    [ $code -eq 0 ] || fail "exit code $code, expected 0 (a normal end)"
    [ "$(listing "$program")" = "$before" ] || fail "the program directory changed: $(diff <(echo "$before") <(listing "$program"))"
    check_one_score "$XDG_DATA_HOME/tambala"
    [ -f "$XDG_CONFIG_HOME/tambala/settings" ] || fail "no settings in $XDG_CONFIG_HOME/tambala"
    ;;
  two-editions)
    tambala=$1 easy=$2 data=$3 song=$4 seconds=$5
    program="$E2E_HOME/program"
    make_program_dir "$data" "$program"
    before=$(listing "$program")
    write_script "$seconds" "$E2E_HOME/play.script"
    for edition in "$tambala" "$easy"; do
      TAMBALA_DATA="$program" "$edition" --headless --test-clock --play "$program/$song" --part mix \
        --script "$E2E_HOME/play.script" &
    done
    for job in $(jobs -p); do
      wait "$job"
      code=$?
      [ $code -eq 0 ] || fail "an edition ended with $code, expected 0 (a normal end)"
    done
    [ "$(listing "$program")" = "$before" ] || fail "the program directory changed: $(diff <(echo "$before") <(listing "$program"))"
    check_one_score "$XDG_DATA_HOME/tambala"
    check_one_score "$XDG_DATA_HOME/tambala-easy"
    for edition in tambala tambala-easy; do
      [ -f "$XDG_CONFIG_HOME/$edition/settings" ] || fail "no settings in $XDG_CONFIG_HOME/$edition"
    done
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
