# Sourced by scripts/fresh-debian.sh and scripts/fresh-install.sh: makes a minimal Debian 12 in
# a new temporary folder for one run, with debootstrap --variant=minbase bookworm, and takes it
# away again afterwards, also when the run fails or is interrupted: whatever the run left
# running in it is ended, everything is unmounted and the folder is removed.
# The sourcing script sets debian_root_name (its own name, for messages and the folder's name)
# and defines say and die, runs as root, then sources this file; afterwards $root is the new
# system with /proc, /sys, /dev, /dev/pts and /dev/shm mounted, $started the time it began
# ($SECONDS), $system_made the time the system was ready, and minutes formats a duration. The
# sourcing script sets finished=yes once its run has ended (else the clean-up says where it
# stopped).
# The mirror: $TAMBALA_DEBIAN_MIRROR, else the first of this machine's apt sources, else
# http://deb.debian.org/debian (and its -security twin). The folder is made under $TMPDIR, else
# /var/tmp.
suite=bookworm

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
root="$(mktemp -d "$base/tambala-$debian_root_name.XXXXXXXX")"
chmod 755 "$root"  # the system's root folder: its own users (_apt, postgres, nobody) go through it
log="$root.debootstrap.log"
is_our_folder() {
  [[ "$root" == "$base"/tambala-$debian_root_name.???????? && -d "$root" && ! -L "$root" ]]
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
    echo "$debian_root_name: still mounted, $root is left in place:" >&2
    echo "$left" >&2
    exit 1
  fi
  is_our_folder || { echo "$debian_root_name: $root is not the folder made for the run, left alone" >&2; exit 1; }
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
