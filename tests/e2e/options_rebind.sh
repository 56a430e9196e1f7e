#!/usr/bin/env bash
# The first lane key rebound on the options screen plays that lane: run 1 goes from the main
# menu to the options, rebinds the first lane (do) to Q in the key dialog, goes back to the
# menu and quits; the settings keep Q. Runs 2 and 3 play a song in mix mode pressing a key
# over and over: the old key A no longer plays anything (no press is judged), Q is judged
# (the result screen's trace line counts the judgements).
# Under private_home.sh:
#   options_rebind.sh TAMBALA DATA_DIR SONG SECONDS OUT_DIR
set -u
tambala=$1 data=$2 song=$3 seconds=$4 out=$5
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${E2E_HOME:-}" ] || fail "run under private_home.sh"
export TAMBALA_DATA=$data
mkdir -p "$out"
settings=$XDG_CONFIG_HOME/tambala/settings

cat >"$E2E_HOME/rebind.script" <<SCRIPT
wait 5
key Enter
wait 60
key F5
wait 60
shot $out/options.png
key Down
key Down
key Down
key Enter
wait 10
key Q
wait 5
shot $out/options_key_captured.png
key Enter
wait 5
key Escape
wait 60
shot $out/main_menu_after_options.png
key F8
wait 60
SCRIPT
"$tambala" --headless --test-clock --script "$E2E_HOME/rebind.script"
code=$?
[ $code -eq 0 ] || fail "run 1 ended with $code, expected 0 (a normal end)"
grep -qx 'DO dword 81' "$settings" || fail "the settings do not hold Q (81) for DO: $(grep '^DO ' "$settings")"
grep -qx 'RE dword 83' "$settings" || fail "RE changed: $(grep '^RE ' "$settings")"

# A play of the song pressing `key` every four frames, then the result screen and out.
play() {
  local key=$1 script=$E2E_HOME/play_$1.script frames=$(((seconds + 8) * 60))
  { printf 'wait 180\nkey Enter\nwait 300\nshot %s/play_%s.png\n' "$out" "$key"
    for ((i = 300; i < frames; i += 4)); do printf 'key %s\nwait 3\n' "$key"; done
    printf 'shot %s/result_%s.png\nkey Enter\nwait 600\nquit\n' "$out" "$key"; } >"$script"
  TAMBALA_TRACE=1 "$tambala" --headless --test-clock --play "$data/$song" --part mix --script "$script" 2>&1 |
    grep '^Result: ' | tee "$E2E_HOME/result_$key.txt"
}
# The judgements of a play, from the result screen's trace line ("hit H, good G, ...").
judged() { sed -E 's/.*hit ([0-9]+), good ([0-9]+), fault ([0-9]+),.*clean hit ([0-9]+)$/\1 \2 \3 \4/' "$E2E_HOME/result_$1.txt"; }
play A
[ "$(judged A)" = "0 0 0 0" ] || fail "the old key A still plays: $(cat "$E2E_HOME/result_A.txt")"
play Q
[ -s "$E2E_HOME/result_Q.txt" ] || fail "the play with Q reached no result screen"
[ "$(judged Q)" != "0 0 0 0" ] || fail "Q, the new key of the first lane, played nothing: $(cat "$E2E_HOME/result_Q.txt")"
grep -qx 'DO dword 81' "$settings" || fail "the plays lost the rebinding: $(grep '^DO ' "$settings")"
echo "rebound to Q: $(cat "$E2E_HOME/result_Q.txt")"
