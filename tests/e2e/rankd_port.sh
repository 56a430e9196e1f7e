# Sourced by end-to-end runs that start tambala-rankd with --listen 127.0.0.1:0:
#   port=$(rankd_port OUT_FILE)
# waits up to 10 s for the server's "listening on 127.0.0.1:PORT" line in OUT_FILE (its
# standard output) and prints the port the kernel gave it; prints nothing if none came.
rankd_port() {
  local out=$1 found=""
  for _ in $(seq 100); do
    found=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out" 2>/dev/null)
    [ -n "$found" ] && break
    sleep 0.1
  done
  printf '%s' "$found"
}
