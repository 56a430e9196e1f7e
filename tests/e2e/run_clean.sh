#!/usr/bin/env bash
# Runs the program and checks how it ended and what it left behind.
#   run_clean.sh CODE [options] -- COMMAND...
# Options:
#   --write FILE TEXT      before the run, FILE holds TEXT (backslash escapes such as \n work)
#   --file FILE            FILE exists and is not empty afterwards
#   --stderr TEXT          standard error holds TEXT
#   --unchanged FILE       FILE has the same content afterwards as before
#   --no-temp-folders DIR  no private temporary folder (tambala-XXXXXX) is left in DIR (the
#                          test's own folder: emptied of such folders before the run)
#   --has FILE TEXT        FILE holds the line TEXT afterwards
#   --signal SIG FILE      run in the background, wait until FILE exists (the program wrote it
#                          when it was ready), then send SIG to it
#   --empty-tree DIR       DIR holds no files (only folders) afterwards, but the caches the
#                          program keeps in its cache folder (<program>/charts.cache, songs.cache)
#   --x-lose HOW FILE      (under X) wait until FILE exists, then take the program's window away:
#                          HOW is "kill" (the server closes the program's connection, as xkill
#                          does) or a command that is given the window's id (destroys it)
set -u
# Job control: a background run keeps SIGINT (a plain background job would ignore it).
set -m
want=$1; shift
stderr_text=""
unchanged=(); temp_dirs=(); files=(); has_files=(); has_texts=(); empty_trees=()
signal=""; ready=""; x_lose=""
while [ "$1" != "--" ]; do
  case "$1" in
    --stderr) stderr_text=$2; shift 2 ;;
    --write) mkdir -p "$(dirname "$2")"; printf '%b' "$3" > "$2"; shift 3 ;;
    --file) files+=("$2"); shift 2 ;;
    --unchanged) unchanged+=("$2"); shift 2 ;;
    --no-temp-folders) temp_dirs+=("$2"); shift 2 ;;
    --has) has_files+=("$2"); has_texts+=("$3"); shift 3 ;;
    --signal) signal=$2; ready=$3; shift 3 ;;
    --empty-tree) empty_trees+=("$2"); shift 2 ;;
    --x-lose) x_lose=$2; ready=$3; shift 3 ;;
    *) echo "run_clean: bad option $1"; exit 2 ;;
  esac
done
shift
rm -f "${files[@]}"
# The folders are the test's own: start without what earlier runs left there.
for d in "${temp_dirs[@]}"; do rm -rf "$d"/tambala-??????; done
declare -A before
for f in "${unchanged[@]}"; do before[$f]=$(sha256sum < "$f"); done
err=$(TMPDIR=/tmp mktemp)  # the run under test may have an unusable $TMPDIR
status=0
if [ -n "$signal" ] || [ -n "$x_lose" ]; then
  rm -f "$ready"
  "$@" 2>"$err" &
  pid=$!
  for _ in $(seq 1 1200); do
    [ -e "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -e "$ready" ]; then echo "the program never became ready ($ready)"; status=1; fi
  if [ -n "$signal" ]; then
    kill -s "$signal" "$pid"
  else
    window=$(xdotool search --pid "$pid" 2>/dev/null | head -n1)
    if [ -z "$window" ]; then echo "no window of the program"; status=1
    elif [ "$x_lose" = kill ]; then xdotool windowkill "$window"
    else $x_lose "$window"; fi
  fi
  # A program that goes on running would hang the test: give it a minute.
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "still running a minute after the end was asked"; kill -9 "$pid"; status=1; fi
  wait "$pid"
  code=$?
else
  "$@" 2>"$err"
  code=$?
fi
cat "$err" >&2
if [ "$code" != "$want" ]; then echo "exit code $code, expected $want"; status=1; fi
if [ -n "$stderr_text" ] && ! grep -qF -- "$stderr_text" "$err"; then
  echo "standard error lacks: $stderr_text"; status=1
fi
for f in "${files[@]}"; do
  if [ ! -s "$f" ]; then echo "missing file: $f"; status=1; fi
done
for f in "${unchanged[@]}"; do
  if [ ! -f "$f" ] || [ "$(sha256sum < "$f")" != "${before[$f]}" ]; then echo "changed or removed: $f"; status=1; fi
done
for d in "${temp_dirs[@]}"; do
  left=$(find "$d" -maxdepth 1 -name 'tambala-??????' 2>/dev/null)
  if [ -n "$left" ]; then echo "temporary folders left in $d:"; echo "$left"; status=1; fi
done
for i in "${!has_files[@]}"; do
  if ! grep -qxF -- "${has_texts[$i]}" "${has_files[$i]}" 2>/dev/null; then
    echo "${has_files[$i]} lacks the line: ${has_texts[$i]}"; status=1
  fi
done
for d in "${empty_trees[@]}"; do
  left=$(find "$d" -type f ! -path "*/tambala/charts.cache" ! -path "*/tambala-easy/charts.cache" \
    ! -path "*/tambala/songs.cache" ! -path "*/tambala-easy/songs.cache" 2>/dev/null)
  if [ -n "$left" ]; then echo "files left in $d:"; echo "$left"; status=1; fi
done
rm -f "$err"
exit $status
