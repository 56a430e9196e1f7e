#!/usr/bin/env bash
# The chosen mascot is the player's setting: it survives choosing a song, and a change on the
# select screen survives into the next run.
#   mascot_kept.sh PROGRAM DATA_DIR
set -u
program=$1
data=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/share XDG_RUNTIME_DIR=$home/runtime
export XDG_CACHE_HOME=$home/cache TAMBALA_DATA=$data
mkdir -p "$XDG_CONFIG_HOME/tambala" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'MASCOT dword 5\n' > "$XDG_CONFIG_HOME/tambala/settings"
settings=$XDG_CONFIG_HOME/tambala/settings

# Run 1: the select screen, a song chosen (the loading screen), back, and out.
cat > "$home/choose.script" <<'SCRIPT'
wait 5
key Enter
wait 40
key Enter
wait 60
key Down
key Enter
wait 5
key Down
key Enter
wait 90
key Escape
wait 60
quit
SCRIPT
"$program" --headless --test-clock --script "$home/choose.script" 2>/dev/null
if ! grep -qx 'MASCOT dword 5' "$settings"; then
  echo "after choosing a song the stored mascot is no longer 5:"; grep MASCOT "$settings"; exit 1
fi

# Run 2: one step to the right on the select screen (F4) is kept for the next run.
cat > "$home/step.script" <<'SCRIPT'
wait 5
key Enter
wait 40
key Enter
wait 60
key F4
wait 5
quit
SCRIPT
"$program" --headless --test-clock --script "$home/step.script" 2>/dev/null
if ! grep -qx 'MASCOT dword 6' "$settings"; then
  echo "the mascot after one step from 5 is not 6:"; grep MASCOT "$settings"; exit 1
fi
echo "mascot kept across runs"
