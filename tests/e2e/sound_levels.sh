#!/usr/bin/env bash
# The sound levels of what the game ships and plays, read by sox stats from the real program's
# output: each run goes headless on the test clock under private_home.sh (E2E_HOME holds its
# folders) with TAMBALA_AUDIO_CAPTURE set, so the capture is every sample the sound device
# rendered, mixed and clipped as a player hears it.
#   sound_levels.sh files DATA_DIR
#     Every sound file of the program directory (interface sounds, menu music, key sounds)
#     peaks at or below -1 dBFS, and the menu music is all at one RMS level.
#   sound_levels.sh song TAMBALA DATA_DIR SONG START SECONDS
#     SONG (below DATA_DIR/Album) played by the demonstration player, its first part and its
#     mix part, measured over SECONDS from START (seconds into the run, where the first part
#     plays): with the soft band (the default) it sits within 2 dB RMS of the main menu; with
#     the full band it peaks at or below -1 dBFS; the player's notes heard alone stand at
#     least 6 dB above the soft band heard alone.
#   sound_levels.sh chart TAMBALA DATA_DIR CHART START SECONDS
#     The same for a Be-Music Script chart (below DATA_DIR/BMAlbum) with its full key sounds
#     (its default), and the player's key sounds above the softened background.
#   sound_levels.sh tutorial TAMBALA DATA_DIR
#     The tutorial's tune, played by the synthesizer, sits within 2 dB RMS of the main menu.
#   sound_levels.sh loud-midi TAMBALA DATA_DIR MIDIGEN TUNE
#     A MIDI file a player brings, mixed far louder than ours (TUNE with every channel at volume
#     127, written by MIDIGEN), played with the full band: louder than the menus, it still peaks
#     at or below -1 dBFS (the synthesizer's output is held there instead of clipping).
#   sound_levels.sh fanfare TAMBALA DATA_DIR SONG SONG_SECONDS
#     A mix play of SONG to the result screen: the count-up's end and the first-place fanfare,
#     played together, peak at or below -1 dBFS (and so does everything before them).
#
# Why 6 dB is "clearly above": the player's part then carries four times the sound power of the
# whole softened band, the way a solo line sits over its accompaniment, and six times the
# smallest difference of level the ear can tell (about 1 dB).
set -u
mode=$1; shift
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
command -v sox >/dev/null || fail "sox is needed (scripts/setup.sh installs it)"

kCeiling=-1      # no sample of the game's output above this, dBFS
kSameLevel=2     # songs in play sit this close to the menus, dB RMS
kClearly=6       # the player's notes alone above the soft band alone, dB

# "RMS PEAK" in dBFS of FILE over LENGTH seconds from START (the whole file without them).
levels() {
  local file=$1 range=()
  [ $# -ge 3 ] && range=(trim "$2" "$3")
  sox "$file" -n "${range[@]}" stats 2>&1 | awk '/^RMS lev dB/{r=$4} /^Pk lev dB/{p=$4} END{print r, p}'
}
# True when A - B <= LIMIT (decibels, decimals allowed; -inf is very low).
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN{if(a=="-inf")a=-999; if(b=="-inf")b=-999; exit !(a-b<=d)}'; }

# capture NAME SCRIPT_TEXT ARGS...: runs the program with the script and the arguments,
# capturing its output into $E2E_HOME/NAME.wav; the run must end normally (its script's quit).
capture() {
  local name=$1 text=$2; shift 2
  printf '%b' "$text" >"$E2E_HOME/$name.script"
  TAMBALA_AUDIO_CAPTURE="$E2E_HOME/$name.wav" "$tambala" --headless --test-clock \
    --script "$E2E_HOME/$name.script" "$@" >"$E2E_HOME/$name.log" 2>&1
  local code=$?
  [ $code -eq 0 ] || fail "$name: exit code $code, not a normal end: $(tail -3 "$E2E_HOME/$name.log")"
  [ -s "$E2E_HOME/$name.wav" ] || fail "$name: nothing captured"
}

# The main menu's music as played: the opening, a key, then 20 seconds of the menu.
menu_level() {
  capture menu 'wait 290\nkey Enter\nwait 1500\nquit\n'
  read -r menu_rms menu_peak < <(levels "$E2E_HOME/menu.wav" 8 20)
  within -60 "$menu_rms" 0 || fail "the main menu is silent"
  echo "main menu: $menu_rms dB RMS, peak $menu_peak dBFS"
}

# The frames a window of SECONDS from START needs before the script quits.
frames_to() { echo $((($1 + $2) * 60 + 30)); }

case $mode in
  files)
    data=$1
    main=$(levels "$data/Common/wav/Main_bgm.wav" | cut -d' ' -f1)
    count=0
    while IFS= read -r -d '' file; do
      read -r rms peak < <(levels "$file")
      within "$peak" "$kCeiling" 0 || fail "$file peaks at $peak dBFS"
      case $(basename "$file") in
        *_bgm*.wav) within "$rms" "$main" 0.5 && within "$main" "$rms" 0.5 ||
                      fail "$file: $rms dB RMS, the main menu's music $main dB" ;;
      esac
      count=$((count + 1))
    done < <(find "$data/Common/wav" "$data/BMAlbum" -type f \( -iname '*.wav' -o -iname '*.ogg' -o -iname '*.flac' \) -print0)
    [ $count -gt 100 ] || fail "only $count sound files found below $data"
    echo "$count sound files peak at or below $kCeiling dBFS; the menu music sits at $main dB RMS"
    ;;

  song | chart)
    tambala=$1 data=$2 item=$3 start=$4 seconds=$5
    export TAMBALA_DATA=$data
    menu_level
    end=$(frames_to "$start" "$seconds")
    if [ "$mode" = song ]; then
      # The loading screen takes the key; F2 from the soft band: full, then silent.
      begin='wait 180\nkey Enter\nwait 30\n'
      play=(--play "$data/Album/$item")
      parts=(1 mix)
    else
      # Key sounds load in real time: Enter is offered until the chart takes it. F2 from the
      # full key sounds: softened background, then none.
      begin='' && for _ in 1 2 3 4 5; do begin+='wait 60\nkey Enter\n'; done
      play=(--play "$data/BMAlbum/$item")
      parts=(chart)
    fi
    for part in "${parts[@]}"; do
      with=("${play[@]}")
      [ "$part" = chart ] || with+=(--part "$part")
      if [ "$mode" = song ]; then
        capture "$part-soft" "${begin}wait $end\nquit\n" "${with[@]}" --autoplay
        capture "$part-full" "${begin}key F2\nwait $end\nquit\n" "${with[@]}" --autoplay
        capture "$part-player" "${begin}key F2\nkey F2\nwait $end\nquit\n" "${with[@]}" --autoplay
        capture "$part-band" "${begin}wait $end\nquit\n" "${with[@]}"
        heard=$part-soft
      else
        capture "$part-full" "${begin}wait $end\nquit\n" "${with[@]}" --autoplay
        capture "$part-player" "${begin}key F2\nkey F2\nwait $end\nquit\n" "${with[@]}" --autoplay
        capture "$part-band" "${begin}key F2\nwait $end\nquit\n" "${with[@]}"
        heard=$part-full
      fi
      read -r play_rms play_peak < <(levels "$E2E_HOME/$heard.wav" "$start" "$seconds")
      read -r _ full_peak < <(levels "$E2E_HOME/$part-full.wav" "$start" "$seconds")
      read -r player_rms _ < <(levels "$E2E_HOME/$part-player.wav" "$start" "$seconds")
      read -r band_rms _ < <(levels "$E2E_HOME/$part-band.wav" "$start" "$seconds")
      echo "$item, part $part: in play $play_rms dB RMS (peak $play_peak dBFS), with the full band" \
        "peak $full_peak dBFS; the player's notes alone $player_rms dB, the soft band alone $band_rms dB"
      within "$play_rms" "$menu_rms" "$kSameLevel" && within "$menu_rms" "$play_rms" "$kSameLevel" ||
        fail "$item part $part in play: $play_rms dB RMS, the main menu $menu_rms dB"
      within "$full_peak" "$kCeiling" 0 || fail "$item part $part with the full band peaks at $full_peak dBFS"
      within "$play_peak" "$kCeiling" 0 || fail "$item part $part in play peaks at $play_peak dBFS"
      within -60 "$player_rms" 0 || fail "$item part $part: the player's notes are silent ($player_rms dB)"
      within "$band_rms" "$player_rms" -"$kClearly" ||
        fail "$item part $part: the player's notes alone $player_rms dB, the soft band alone $band_rms dB"
    done
    ;;

  tutorial)
    tambala=$1 data=$2
    export TAMBALA_DATA=$data
    menu_level
    capture tutorial 'wait 290\nkey Enter\nwait 60\nkey F3\nwait 2400\nquit\n'
    read -r rms peak < <(levels "$E2E_HOME/tutorial.wav" 10 30)
    echo "tutorial: $rms dB RMS, peak $peak dBFS"
    within "$rms" "$menu_rms" "$kSameLevel" && within "$menu_rms" "$rms" "$kSameLevel" ||
      fail "the tutorial's tune: $rms dB RMS, the main menu $menu_rms dB"
    within "$peak" "$kCeiling" 0 || fail "the tutorial peaks at $peak dBFS"
    ;;

  loud-midi)
    tambala=$1 data=$2 midigen=$3 tune=$4
    export TAMBALA_DATA=$data
    menu_level
    sed -E 's/volume=[0-9]+/volume=127/' "$tune" >"$E2E_HOME/loud.tune"
    "$midigen" --out "$E2E_HOME/loud.mid" "$E2E_HOME/loud.tune" >/dev/null || fail "midigen could not write the file"
    capture loud 'wait 180\nkey Enter\nwait 30\nkey F2\nwait 2400\nquit\n' --play "$E2E_HOME/loud.mid" --part 1 --autoplay
    read -r rms peak < <(levels "$E2E_HOME/loud.wav" 5 40)
    echo "a MIDI file at volume 127 with the full band: $rms dB RMS, peak $peak dBFS"
    within "$menu_rms" "$rms" -3 || fail "the loud file is not loud ($rms dB RMS, the menus $menu_rms dB)"
    within "$peak" "$kCeiling" 0 || fail "the loud file peaks at $peak dBFS"
    ;;

  fanfare)
    tambala=$1 data=$2 song=$3 song_seconds=$4
    export TAMBALA_DATA=$data
    # The song played to its end by a player's presses (a demonstration places nowhere and has
    # no fanfare), the count-up to its end by itself, a while on the result screen.
    capture fanfare "wait 180\nkey Enter\n$("$(dirname "$0")/player_presses.sh" $((song_seconds - 1)))\nwait $((21 * 60))\nquit\n" \
      --play "$data/Album/$song" --part mix
    table=$(ls "$XDG_DATA_HOME"/tambala/scTables/*.sco 2>/dev/null | grep -v template.sco | head -1)
    [ -n "$table" ] && head -1 "$table" | grep -Eq '^DEFAULT [0-9a-f]+$' ||
      fail "the play reached no result screen that placed it first: $(ls "$XDG_DATA_HOME/tambala/scTables" 2>&1)"
    read -r _ peak < <(levels "$E2E_HOME/fanfare.wav")
    read -r _ result_peak < <(levels "$E2E_HOME/fanfare.wav" $((song_seconds + 4)) 16)
    echo "result screen: peak $result_peak dBFS; the whole run: peak $peak dBFS"
    within -12 "$result_peak" 0 || fail "no fanfare on the result screen (peak $result_peak dBFS)"
    within "$peak" "$kCeiling" 0 || fail "the run peaks at $peak dBFS"
    ;;

  *) fail "unknown mode $mode" ;;
esac
