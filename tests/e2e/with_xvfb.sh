#!/usr/bin/env bash
# Runs COMMAND with DISPLAY on a private virtual X server (Xvfb) that ends with it.
#   with_xvfb.sh COMMAND...
# XVFB_SCREEN sets the screen (default 1024x768x24). The server never resets (-noreset), as a
# desktop's does not: by default Xvfb regenerates whenever its last client leaves, and refuses
# the connections that arrive meanwhile (a message box opened just after the game closed its
# window, a game started just after a probe ended), which a loaded machine makes likely.
set -u
fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fd_file" 2>/dev/null &
server=$!
for _ in $(seq 1 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
number=$(head -n1 "$fd_file")
rm -f "$fd_file"
if [ -z "$number" ]; then echo "with_xvfb: Xvfb did not start"; kill "$server" 2>/dev/null; exit 1; fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
