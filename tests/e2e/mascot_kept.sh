#!/usr/bin/env bash
# The chosen mascot is the player's setting: it survives choosing a song, and a change on the
# select screen survives into the next run.
# Under private_home.sh:
#   mascot_kept.sh PROGRAM DATA_DIR
set -u
program=$1
data=$2
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
home=$E2E_HOME
export TAMBALA_DATA=$data
mkdir -p "$XDG_CONFIG_HOME/tambala"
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
