#!/usr/bin/env bash
# The presses of a player for a scripted run (--script), printed as script lines:
#   player_presses.sh SECONDS
# From where they stand in the script, the seven lane keys (A S C Space M L ;) are pressed
# together, held 40 ms, at irregular moments 0.45 to 1.1 s apart, for SECONDS: a player who
# does not read the notes, some presses on time, many early or late, many notes missed. The game
# judges them as it judges any player, so a run with them is a play of the player's own that is
# scored, recorded and may be sent, where --autoplay is a demonstration that never is. The
# moments come from a fixed sequence, so every run presses at the same times (on the test
# clock, the same play). End them before the song ends: on the result screen S and C are keys.
set -u
seconds=${1:?usage: player_presses.sh SECONDS}
state=20240501 elapsed=0 end=$((seconds * 1000))
keys="A S C Space M L Semicolon"
while [ $elapsed -lt $end ]; do
  state=$(((state * 1103515245 + 12345) % 2147483648))
  gap=$((450 + state / 65536 % 650))
  echo "wait-ms $gap"
  for key in $keys; do echo "key-down $key"; done
  echo "wait-ms 40"
  for key in $keys; do echo "key-up $key"; done
  elapsed=$((elapsed + gap + 40))
done
