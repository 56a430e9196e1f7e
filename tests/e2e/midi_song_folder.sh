# Sourced by end-to-end runs that play a MIDI file from the player's song folder (under
# private_home.sh):
#   program_folder_without_songs DATA_DIR WORK_DIR
# makes WORK_DIR/data, the build's program folder linked item by item but with an empty Album,
# so the player's songs are the only ones listed;
#   write_midi_song FILE NAME EVENTS KEY...
# writes a format 0 file of 96 ticks a quarter named NAME: EVENTS (printf escapes, each event
# with its delta time) after the name, then a quarter note of velocity 100 for each KEY;
#   select_first_of_mine
# prints the script lines that go from the opening to the first song of the folder Mine on the
# select screen (time enough for the screen to compile the MIDI files).
program_folder_without_songs() {
  local data=$1 work=$2 item
  mkdir -p "$work/data/Album"
  for item in "$data"/*; do
    case "$(basename "$item")" in Album) ;; *) ln -s "$item" "$work/data/" ;; esac
  done
}

write_midi_song() {
  local file=$1 name=$2 events=$3 key body length
  shift 3
  body="\x00\xFF\x03\x$(printf %02x ${#name})$name$events"
  for key in "$@"; do
    body+="\x00\x90\x$(printf %02x "$key")\x64\x60\x80\x$(printf %02x "$key")\x00"
  done
  body+="\x00\xFF\x2F\x00"
  length=$(printf "$body" | wc -c)
  printf "MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x$(printf %02x $((length / 256)))\x$(printf %02x $((length % 256)))$body" \
    >"$file"
}

select_first_of_mine() {
  cat <<LINES
wait 5
key Enter          # the opening
wait 60
key Enter          # Play on the main menu
wait 120           # the select screen compiles the MIDI file meanwhile
key Down           # the folder Mine, below ".."
key Enter
wait 30
key Down           # the song
wait 10
LINES
}
