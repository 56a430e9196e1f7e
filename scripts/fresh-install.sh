#!/usr/bin/env bash
# Installs the game as a player does on a freshly installed Debian 12, and takes it away again:
# in a minimal Debian 12 made for this run alone (scripts/debian_root.sh, as for
# scripts/fresh-debian.sh), `apt-get install ./tambala_*.deb ./tambala-data_*.deb` pulls every
# dependency from Debian's mirror; an ordinary user starts both editions with the command of
# their desktop entries (headless, by script) and each must reach the main menu, save its
# settings in the user's own folder and end with 0; `apt-get remove --purge` must then leave no
# file of the packages (a folder may stay when another package owns it). Afterwards the system
# is unmounted and removed, also when the run fails or is interrupted.
#   sudo scripts/fresh-install.sh [PACKAGE_DIR [OUT_DIR]]
# PACKAGE_DIR holds the packages scripts/package.sh made (default build/packages); the frames
# of the two main menus go to OUT_DIR (default build/fresh-install). Prints the time taken and
# the result; ends with 0 when every check held, 1 when one failed, 2 when it could not run.
set -euo pipefail

tree="$(cd "$(dirname "$0")/.." && pwd)"
packages="$(realpath -- "${1:-$tree/build/packages}")"
out="$(realpath -m -- "${2:-$tree/build/fresh-install}")"

say() { echo "fresh-install: $*"; }
die() { echo "fresh-install: $*" >&2; exit 2; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts): sudo $0"
debs=()
for name in tambala tambala-data; do
  found=("$packages/${name}_"*.deb)
  [ -f "${found[0]}" ] || die "no ${name}_*.deb in $packages (scripts/package.sh makes it)"
  [ ${#found[@]} -eq 1 ] || die "more than one ${name}_*.deb in $packages"
  debs+=("${found[0]}")
done

debian_root_name=fresh-install
source "$tree/scripts/debian_root.sh"

# The packages where apt's own user can read them, and the run inside the new system.
mkdir -m 755 "$root/tmp/packages"
cp "${debs[@]}" "$root/tmp/packages/"
cat >"$root/tmp/fresh-install-run.sh" <<'RUN'
set -u
export DEBIAN_FRONTEND=noninteractive
status=0
fail() { echo "FAIL: $*"; status=1; }
cd /tmp/packages
apt-get update -qq || { echo "FAIL: apt-get update"; exit 1; }
apt-get install -y -q ./tambala_*.deb ./tambala-data_*.deb >/tmp/apt-install.log 2>&1 ||
  { tail -n 30 /tmp/apt-install.log; echo "FAIL: apt-get install"; exit 1; }
echo "apt-get install: $(grep -c '^Setting up ' /tmp/apt-install.log) packages set up"
dpkg-query -L tambala tambala-data | LC_ALL=C sort -u >/tmp/owned

useradd --create-home --shell /bin/bash player
for edition in tambala tambala-easy; do
  command=$(sed -n 's/^Exec=//p' "/usr/share/applications/$edition.desktop")
  home=/home/player
  printf 'wait 5\nkey Enter\nwait 60\nshot %s/main-menu.png\nkey F8\nwait 60\n' "$home" >"$home/run.script"
  rm -f "$home/main-menu.png"
  chown player: "$home/run.script"
  # A login shell, as the desktop gives: its PATH has /usr/games.
  runuser --login player -c "cd && $command --headless --test-clock --script run.script"
  code=$?
  [ $code -eq 0 ] || fail "$edition (\"$command\") ended with $code, not 0"
  if [ -s "$home/main-menu.png" ]; then
    mv "$home/main-menu.png" "/tmp/$edition-main-menu.png"
  else
    fail "$edition did not reach the main menu"
  fi
  [ -s "$home/.config/$edition/settings" ] || fail "$edition saved no settings in ~/.config/$edition"
done
changed=$(find /usr/share/games/tambala -newer /tmp/owned | head -n 5)
[ -z "$changed" ] || fail "the program directory was written: $changed"

apt-get remove --purge -y -q tambala tambala-data >/tmp/apt-remove.log 2>&1 ||
  { tail -n 30 /tmp/apt-remove.log; fail "apt-get remove --purge"; }
left=0
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fail "left after the purge: $path$([ -d "$path" ] && echo " (holding $(ls -A "$path" | head -n 3 | tr '\n' ' '))")"
  left=$((left + 1))
done </tmp/owned
echo "apt-get remove --purge: $(wc -l </tmp/owned) paths of the packages, $left left"
exit $status
RUN

say "installing ${debs[*]##*/} and starting both editions as a user"
status=0
chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash /tmp/fresh-install-run.sh </dev/null &
wait $! || status=$?
mkdir -p "$out"
for edition in tambala tambala-easy; do
  if [ -f "$root/tmp/$edition-main-menu.png" ]; then
    cp "$root/tmp/$edition-main-menu.png" "$out/$edition-main-menu.png"
    say "the main menu of $edition: $out/$edition-main-menu.png"
  fi
done

finished=yes
result="passed"
[ "$status" -eq 0 ] || result="FAILED (status $status)"
say "the installation $result after $(minutes $((SECONDS - started))) (the system $(minutes $((system_made - started))), the installation and the runs $(minutes $((SECONDS - system_made))))"
exit "$status"
