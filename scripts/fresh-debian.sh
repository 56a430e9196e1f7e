#!/usr/bin/env bash
# Runs ./test.sh on a minimal Debian 12 made for this run alone, as on a freshly installed
# machine: debootstrap --variant=minbase bookworm into a new temporary folder, the working tree
# copied in (tracked files and untracked ones git does not ignore, as they are now: no commit
# needed, no build folders), /proc, /sys, /dev, /dev/pts and /dev/shm mounted, then ./test.sh as
# root inside. Afterwards, also when the run fails or is interrupted, whatever the run left
# running in it is ended, everything is unmounted and the folder is removed.
#   sudo scripts/fresh-debian.sh              the whole suite on every core
#   sudo scripts/fresh-debian.sh -j 8 -R Bms  on eight cores; other arguments go to ./test.sh (ctest)
# Prints the time taken and the result, and ends with ./test.sh's status.
# Needs root, debootstrap (installed when missing) and Debian's mirror: $TAMBALA_DEBIAN_MIRROR,
# else the first of this machine's apt sources, else http://deb.debian.org/debian (and its
# -security twin). The folder is made under $TMPDIR, else /var/tmp; it needs about 6 GB.
set -euo pipefail

tree="$(cd "$(dirname "$0")/.." && pwd)"
jobs=""
if [ "${1:-}" = "-j" ]; then
  [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [-j CORES] [ctest arguments]" >&2; exit 2; }
  jobs="$2"
  shift 2
fi

say() { echo "fresh-debian: $*"; }
die() { echo "fresh-debian: $*" >&2; exit 2; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts): sudo $0"
command -v git >/dev/null || die "needs git to list the working tree"
git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1 || die "$tree is not a git working tree"

debian_root_name=fresh-debian
source "$tree/scripts/debian_root.sh"

say "copying the working tree $tree"
mkdir -p "$root/root/tambala"
git -C "$tree" ls-files -z --cached --others --exclude-standard |
  (cd "$tree" && while IFS= read -r -d '' file; do
     if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
   done) |
  tar -C "$tree" --null --no-recursion -T - -cf - | tar -C "$root/root/tambala" -xf -

cores=()
if [ -n "$jobs" ]; then
  [ "$jobs" -le "$(nproc)" ] || jobs="$(nproc)"
  cores=(taskset -c "0-$((jobs - 1))")  # nproc inside says $jobs: test.sh builds and tests with it
fi
say "running ./test.sh${*:+ $*}${jobs:+ on $jobs cores}"
# In the background, so that a signal to this script ends the run at once (the clean-up ends it).
# A clean environment, without a locale: the minimal system configures none.
"${cores[@]}" chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c 'cd /root/tambala && exec ./test.sh "$@"' test.sh "$@" </dev/null &
status=0
wait $! || status=$?

finished=yes
result="passed"
[ "$status" -eq 0 ] || result="FAILED (status $status)"
say "./test.sh $result after $(minutes $((SECONDS - started))) (the system $(minutes $((system_made - started))), ./test.sh $(minutes $((SECONDS - system_made))))"
exit "$status"
