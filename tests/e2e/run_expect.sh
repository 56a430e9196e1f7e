#!/usr/bin/env bash
# Runs a command and checks its exit code, and optionally that its standard error holds a text
# and that files exist afterwards.
#   run_expect.sh CODE [--stderr TEXT] [--file PATH]... -- COMMAND...
set -u
want=$1; shift
stderr_text=""
files=()
while [ "$1" != "--" ]; do
  case "$1" in
    --stderr) stderr_text=$2; shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    *) echo "run_expect: bad option $1"; exit 2 ;;
  esac
done
shift
rm -f "${files[@]}"
err=$(mktemp)
"$@" 2>"$err"
code=$?
cat "$err" >&2
status=0
if [ "$code" != "$want" ]; then echo "exit code $code, expected $want"; status=1; fi
if [ -n "$stderr_text" ] && ! grep -qF -- "$stderr_text" "$err"; then
  echo "standard error lacks: $stderr_text"; status=1
fi
for f in "${files[@]}"; do
  if [ ! -s "$f" ]; then echo "missing file: $f"; status=1; fi
done
rm -f "$err"
exit $status
