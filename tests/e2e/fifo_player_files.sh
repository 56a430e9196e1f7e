#!/usr/bin/env bash
# FIFOs in place of the player's files (the password key, Delay.cfg, the chart cache,
# Ranking.dat, scoredir.cfg, a score table and a song-cache entry): the real program starts
# all the same, reaches the main menu, and a SIGTERM ends it through the normal shutdown
# (exit code 0, the settings saved). The player's own files stay as they are (the chart cache,
# the program's own, may be written anew in its place).
#   fifo_player_files.sh RUN_CLEAN PROGRAM WORK_DIR      (under private_home.sh)
set -u
run_clean=$1; program=$2; work=$3
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
rm -rf "$work"; mkdir -p "$work"
config="$XDG_CONFIG_HOME/tambala"; data="$XDG_DATA_HOME/tambala"; cache="$XDG_CACHE_HOME/tambala"
mkdir -p "$config" "$data/scTables" "$cache/songs"
fifos=("$config/password.key" "$config/Delay.cfg" "$cache/charts.cache" "$data/Ranking.dat"
  "$data/scoredir.cfg" "$data/scTables/template.sco" "$cache/songs/0123456789abcdef-10-0.tam")
for f in "${fifos[@]}"; do mkfifo "$f" || exit 99; done
printf 'wait 5\nkey Enter\nwait 60\nshot %s/ready.png\nwait-ms 600000\nquit\n' "$work" > "$work/run.script"
"$run_clean" 0 --write "$config/settings" 'USERID string "FIFO"\n' --signal TERM "$work/ready.png" \
  --has "$config/settings" 'USERID string "FIFO"' --no-temp-folders "$XDG_RUNTIME_DIR" -- \
  "$program" --headless --script "$work/run.script" || exit 1
for f in "${fifos[@]}"; do
  [ "$f" = "$cache/charts.cache" ] && continue
  [ -p "$f" ] || { echo "FAIL: $f is no longer a FIFO"; exit 1; }
done
exit 0
