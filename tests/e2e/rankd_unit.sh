#!/usr/bin/env bash
# The ranking server's systemd unit as the package and `cmake --install` put it:
#   rankd_unit.sh BUILD_DIR
# The server's install rules run into a scratch root under the prefix /usr (as the package is
# made) and again under /opt/tambala: the unit lies in lib/systemd/system of the prefix and its
# ExecStart names the server installed there. `systemd-analyze verify` must accept the unit in
# the root without a word, and `systemd-analyze security` must rate its exposure below 3.0; both
# work offline, without a running systemd (in a container or a chroot too). Then the unit's own
# command line (on a free port, its state folder in the scratch folder) starts a server that
# answers. Exit 77 (skipped) when systemd-analyze is missing (scripts/setup.sh installs systemd).
set -u
. "$(dirname "$0")/rankd_port.sh"
build=$1
command -v systemd-analyze >/dev/null || { echo "SKIPPED: systemd-analyze is not installed (package systemd)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rankd-unit.XXXXXX") || exit 99
server=""
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The install rules of the folder that installs the server (the top-level script would also
# write its manifest into the build tree).
install_into() {
  DESTDIR=$1 cmake -DCMAKE_INSTALL_PREFIX="$2" -DCMAKE_INSTALL_COMPONENT=rankd -P "$build/dist/cmake_install.cmake" \
    >"$work/install.log" 2>&1 || fail "the install rules failed: $(cat "$work/install.log")"
}
exec_start() { sed -n 's/^ExecStart=//p' "$1"; }

root=$work/root
install_into "$root" /usr
unit=$root/usr/lib/systemd/system/tambala-rankd.service
[ -f "$unit" ] || fail "no unit in $root/usr/lib/systemd/system: $(ls -R "$root")"
command_line=$(exec_start "$unit")
[ "${command_line%% *}" = /usr/bin/tambala-rankd ] || fail "ExecStart is $command_line"
[ -x "$root/usr/bin/tambala-rankd" ] || fail "no server at /usr/bin/tambala-rankd in the root"

install_into "$work/other" /opt/tambala
other=$(exec_start "$work/other/opt/tambala/lib/systemd/system/tambala-rankd.service")
[ "${other%% *}" = /opt/tambala/bin/tambala-rankd ] || fail "under /opt/tambala ExecStart is $other"

# The targets and slices the unit's dependencies reach (sysinit.target, system.slice...), copied
# from this machine's systemd into the root, whose own unit folder the offline check reads.
for file in /usr/lib/systemd/system/*.target /usr/lib/systemd/system/*.slice; do
  [ -e "$root/usr/lib/systemd/system/$(basename "$file")" ] || cp -L "$file" "$root/usr/lib/systemd/system/"
done
# verify looks the Documentation= page up with man: the installed page.
said=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" /usr/lib/systemd/system/tambala-rankd.service 2>&1) ||
  fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify warns: $said"
rating=$(systemd-analyze security --offline=yes --root="$root" --threshold=29 tambala-rankd.service 2>&1)
code=$?
level=$(sed -n 's/.*Overall exposure level for tambala-rankd.service: \([0-9.]*\).*/\1/p' <<<"$rating")
[ -n "$level" ] || fail "no exposure level: $rating"
[ $code -eq 0 ] || fail "exposure $level, not below 3.0: $(grep '✗' <<<"$rating")"
echo "systemd-analyze security: exposure $level"

# The unit's command line, its port free and its state folder here.
mkdir -m 700 "$work/state"
read -ra args <<<"$command_line"
args[0]=$root${args[0]}
for i in "${!args[@]}"; do
  args[$i]=${args[$i]/127.0.0.1:8080/127.0.0.1:0}
  args[$i]=${args[$i]/\/var\/lib\/tambala-rankd/$work/state}
done
"${args[@]}" >"$work/out" 2>"$work/log" &
server=$!
port=$(rankd_port "$work/out")
[ -n "$port" ] || fail "the unit's command line started no server: $(cat "$work/log")"
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot reach the server"
printf 'GET /api/songs HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
answer=$(head -1 <&3)
exec 3<&-
[[ "$answer" == *" 200 "* ]] || fail "the server answered $answer"
[ -f "$work/state/rank.db" ] || fail "no database in the state folder"
echo "ok: $command_line"
