#!/usr/bin/env bash
# Runs a command with per-user folders of its own, so that no run reads or writes the real
# home, the build tree's data or another run's files: XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME, XDG_RUNTIME_DIR and HOME lie in a fresh temporary folder (E2E_HOME), removed
# afterwards. The command's exit code is the result.
#   private_home.sh COMMAND...
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/e2e-home.XXXXXX") || exit 99
trap 'chmod -R u+w "$home" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -m 700 "$home/config" "$home/data" "$home/cache" "$home/runtime" "$home/home" || exit 99
export E2E_HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/runtime HOME=$home/home
"$@"
