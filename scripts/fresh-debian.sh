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
suite=bookworm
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

# The mirror: the first Debian source of this machine that is not the security archive.
mirror="${TAMBALA_DEBIAN_MIRROR:-}"
if [ -z "$mirror" ]; then
  mirror="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i !~ /security/) { print $i; exit } }' || true)"
fi
if [ -z "$mirror" ]; then
  mirror="$(awk '$1 == "deb" && $0 !~ /security/ {
      for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null || true)"
fi
mirror="${mirror:-http://deb.debian.org/debian}"
mirror="${mirror%/}"
security="${mirror%/debian}/debian-security"

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

started=$SECONDS
finished=""
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# The folder: always a new one made here (mktemp), so that nothing else can be in it.
base="${TMPDIR:-/var/tmp}"
[[ "$base" = /* && "$base" != *[[:space:]\\]* ]] || die "TMPDIR must be an absolute path without blanks"
base="$(realpath -- "$base")"
root="$(mktemp -d "$base/tambala-fresh-debian.XXXXXXXX")"
chmod 755 "$root"  # the system's root folder: its own users (_apt, postgres, nobody) go through it
log="$root.debootstrap.log"
is_our_folder() {
  [[ "$root" == "$base"/tambala-fresh-debian.???????? && -d "$root" && ! -L "$root" ]]
}
is_our_folder || die "unexpected temporary folder '$root'"

# The mount points at and below the folder, deepest first, as the kernel lists them.
mounts_below() {
  awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Ends every process whose root directory is the folder (what the run left running: a server, a
# display, ./test.sh itself when interrupted), first asking, then by force.
end_processes() {
  local signal pid pids
  for signal in TERM KILL; do
    pids=()
    for pid in /proc/[0-9]*; do
      [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && pids+=("${pid#/proc/}")
    done
    [ ${#pids[@]} -eq 0 ] && return 0
    say "ending ${pids[*]} (SIG$signal), still running in the folder"
    kill -s "$signal" "${pids[@]}" 2>/dev/null || true
    sleep 2
  done
}

# Everything mounted at or below the folder (ours and what debootstrap left when interrupted) is
# unmounted, deepest first, before anything is removed: rm never reaches /dev or /proc.
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  [ -n "$finished" ] || say "stopped after $(minutes $((SECONDS - started))) (status $status); removing $root"
  end_processes
  local target
  for target in $(mounts_below); do
    umount "$target" 2>/dev/null || umount -l "$target" || true
  done
  local left
  left="$(mounts_below)"
  if [ -n "$left" ]; then
    echo "fresh-debian: still mounted, $root is left in place:" >&2
    echo "$left" >&2
    exit 1
  fi
  is_our_folder || { echo "fresh-debian: $root is not the folder made for the run, left alone" >&2; exit 1; }
  rm -rf --one-file-system -- "$root"
  rm -f -- "$log"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mount_in() {  # mount_in <target in the folder> <mount arguments...>
  local target="$root$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  # Nothing mounted or unmounted there reaches the machine's own tree, nor the other way.
  mount --make-private "$target"
}

# The folder is a private mount of its own: whatever is mounted below it stays there.
mount_in "" --bind "$root"

say "making a minimal Debian 12 ($suite, $mirror) in $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1 || {
  tail -n 20 "$log" >&2
  die "debootstrap failed"
}
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# As in every chroot: packages do not start their services (the tests start their own servers).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
system_made=$SECONDS

mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs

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
