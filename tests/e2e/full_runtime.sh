#!/usr/bin/env bash
# A runtime folder on a full file system: the private temporary folder can be made there but
# takes no file, so the program passes it over for the next place (its cache folder) and
# starts as usual. The full file system is a one-page tmpfs mounted on the runtime folder in a
# mount namespace of this run's own (as root, or through a user namespace); where the system
# gives neither, the test is skipped (exit 77).
#   full_runtime.sh PROGRAM WORK_DIR      (under private_home.sh)
set -u
program=$1; work=$2
[ -n "${E2E_HOME:-}" ] || { echo "run under private_home.sh"; exit 1; }
if [ "${1:-}" != --inside ]; then
  rm -rf "$work"; mkdir -p "$work"
  if [ "$(id -u)" = 0 ]; then flags=-m; else flags=-rm; fi
  unshare $flags --propagation private true 2>/dev/null || { echo "no private mounts here"; exit 77; }
  exec unshare $flags --propagation private "$0" --inside "$program" "$work"
fi
program=$2; work=$3
mount -t tmpfs -o size=4k,mode=0700 tmpfs "$XDG_RUNTIME_DIR" || { echo "no tmpfs here"; exit 77; }
dd if=/dev/zero of="$XDG_RUNTIME_DIR/fill" bs=4k count=2 2>/dev/null
printf 'x' > "$XDG_RUNTIME_DIR/probe" 2>/dev/null && { echo "the runtime folder is not full"; exit 1; }
rm -f "$XDG_RUNTIME_DIR/probe"
printf 'wait 5\nkey Enter\nwait 60\nshot %s/menu.png\nkey F8\nwait 60\n' "$work" > "$work/menu.script"
TAMBALA_TRACE=1 "$program" --headless --test-clock --script "$work/menu.script" 2>"$work/stderr"
code=$?
fail() { echo "FAIL: $*"; grep -v "^Rotate\|^Double" "$work/stderr" | tail -n 20; exit 1; }
[ "$code" = 0 ] || fail "exit code $code, expected 0 (a normal run)"
grep -q "temporary files could not be written" "$work/stderr" && fail "the full runtime folder was fatal"
[ -s "$work/menu.png" ] || fail "no shot of the main menu"
left=$(find "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" -name 'tambala-??????' 2>/dev/null)
[ -z "$left" ] || fail "temporary folders left: $left"
exit 0
