#!/usr/bin/env bash
# Every desktop entry offers "Play in a Window": an action that runs the entry's own program
# with --windowed, which the built program accepts.
#   desktop_actions.sh BUILD_DIR ENTRY.desktop...
set -u
build=$1
shift
status=0
fail() { echo "FAIL: $*"; status=1; }
for entry in "$@"; do
  name=$(basename "$entry")
  main_exec=$(awk -F= '/^\[/{group=$0} group=="[Desktop Entry]" && $1=="Exec"{print $2}' "$entry")
  actions=$(awk -F= '/^\[/{group=$0} group=="[Desktop Entry]" && $1=="Actions"{print $2}' "$entry")
  case ";$actions" in *";windowed;"*) ;; *) fail "$name lists no action 'windowed' (Actions=$actions)"; continue ;; esac
  group="[Desktop Action windowed]"
  action_name=$(awk -F= -v g="$group" '/^\[/{group=$0} group==g && $1=="Name"{print $2}' "$entry")
  action_exec=$(awk -F= -v g="$group" '/^\[/{group=$0} group==g && $1=="Exec"{print $2}' "$entry")
  [ "$action_name" = "Play in a Window" ] || fail "$name: the action is named '$action_name'"
  [ "$action_exec" = "$main_exec --windowed" ] || fail "$name: the action runs '$action_exec', not '$main_exec --windowed'"
  read -r program arguments <<< "$action_exec"
  [ -x "$build/$program" ] || { fail "$name: no program $program in the build"; continue; }
  # --version ends the program once every option before it has been read: a refused one ends
  # it with 2 first.
  # shellcheck disable=SC2086
  out=$("$build/$program" $arguments --version 2>&1) || fail "$name: '$program $arguments' is refused: $out"
done
[ $status -eq 0 ] && echo "every entry offers Play in a Window"
exit $status
