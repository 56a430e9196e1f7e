#!/usr/bin/env bash
# The Debian packages as a player gets them: made by scripts/package.sh from the built tree
# (tambala, the programs; tambala-data, the program directory for every architecture;
# tambala-rankd, the server), the hardening of every program and the licence files checked,
# tambala and tambala-data unpacked into a scratch root, both editions started from there by script to the main menu
# and back out with private per-user folders (run under private_home.sh), and nothing written
# into the installed tree. Lintian must find no error and no warning.
#   debian_package.sh SOURCE_DIR BUILD_DIR SCRIPT
# Exit 77 (skipped) when dpkg-deb or cpack is missing.
set -u
source_dir=$1 build_dir=$2 script=$3
for tool in dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then echo "SKIPPED: $tool is not installed"; exit 77; fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/deb-test.XXXXXX") || exit 99
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

lintian_setting=1
command -v lintian >/dev/null && lintian_setting=0 || echo "note: lintian is not installed; not run"
if ! TAMBALA_NO_BUILD=1 TAMBALA_DEB_COMPRESSION=gzip TAMBALA_NO_LINTIAN=$lintian_setting \
    "$source_dir/scripts/package.sh" "$build_dir" "$work/out"; then
  echo "FAIL: scripts/package.sh"; exit 1
fi
deb=$(ls "$work"/out/tambala_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "FAIL: no tambala package"; exit 1; }
data_deb=$(ls "$work"/out/tambala-data_*.deb 2>/dev/null | head -n1)
[ -n "$data_deb" ] || { echo "FAIL: no tambala-data package"; exit 1; }

# The split: the programs for one architecture, asking for the data of exactly their version;
# the data for all of them, with no program in it, and the programs' package without the data.
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "tambala is not for amd64"
[ "$(dpkg-deb -f "$data_deb" Architecture)" = all ] || fail "tambala-data is not for all architectures"
[ "$(dpkg-deb -f "$data_deb" Version)" = "$version" ] || fail "tambala-data's version is not $version"
[[ "$(dpkg-deb -f "$deb" Depends)" == *"tambala-data (= $version)"* ]] ||
  fail "tambala does not ask for tambala-data (= $version): $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$data_deb" | grep -Ev ' \./usr/share/(games/tambala|doc/tambala-data)(/|$)| \./(usr/(share/((games|doc)/)?)?)?$' |
  grep . && fail "tambala-data holds more than the program directory and its documents"
dpkg-deb -c "$deb" | grep -q ' \./usr/share/games/' && fail "tambala holds files of the program directory"

# What the package asks for: the soundfont, the fonts and the shared libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for wanted in fluid-soundfont-gm fonts-dejavu-core fonts-nanum fonts-vlgothic libsdl2-2.0-0 libsdl2-ttf-2.0-0 \
    libfluidsynth3 libasound2 libsodium23 libsndfile1 libx11-6 libcurl4; do
  [[ "$depends" == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"

# The server's package holds its systemd unit where Debian's systemd reads units, starting the
# server where the package puts it.
rankd_deb=$(ls "$work"/out/tambala-rankd_*.deb 2>/dev/null | head -n1)
if [ -z "$rankd_deb" ]; then
  fail "no tambala-rankd package"
else
  unit=$(dpkg-deb --fsys-tarfile "$rankd_deb" | tar -xO ./usr/lib/systemd/system/tambala-rankd.service 2>/dev/null)
  grep -q '^ExecStart=/usr/bin/tambala-rankd ' <<<"$unit" || fail "the unit of tambala-rankd: $unit"
  dpkg-deb -c "$rankd_deb" | grep -q ' \./usr/bin/tambala-rankd$' || fail "tambala-rankd lacks /usr/bin/tambala-rankd"
fi

root=$work/root
for package in "$deb" "$data_deb"; do
  dpkg-deb -x "$package" "$root" || { echo "FAIL: dpkg-deb -x $package"; exit 1; }
done
for f in usr/games/tambala usr/games/tambala-easy usr/bin/tamc usr/bin/bmsinfo \
    usr/share/games/tambala/Common/Global.bin usr/share/games/tambala/skin/note.bmp \
    usr/share/applications/tambala.desktop usr/share/applications/tambala-easy.desktop \
    usr/share/metainfo/invalid.tambala.tambala.metainfo.xml \
    usr/share/metainfo/invalid.tambala.tambala_easy.metainfo.xml \
    usr/share/man/man6/tambala.6.gz usr/share/man/man6/tambala-easy.6.gz \
    usr/share/man/man1/tamc.1.gz usr/share/man/man1/bmsinfo.1.gz \
    usr/share/doc/tambala/copyright usr/share/doc/tambala/changelog.gz \
    usr/share/doc/tambala-data/copyright usr/share/doc/tambala-data/changelog.gz; do
  [ -e "$root/$f" ] || fail "the package lacks $f"
done
for size in 16 22 24 32 48 64 128 256; do
  for name in tambala tambala-easy; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png
    [ -s "$icon" ] || { fail "no icon $icon"; continue; }
    # The PNG header's width and height (bytes 16..23, big-endian) are the folder's size.
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "$icon is $dims"
  done
done
# The programs are hardened as Debian builds them (dpkg-buildflags): fortified functions
# (*_chk), the stack protector, a read-only relocation table bound at start (relro, now) and a
# position-independent executable.
hardened() {  # hardened PROGRAM
  local symbols dynamic
  symbols=$(readelf -W --dyn-syms "$1") dynamic=$(readelf -W -d "$1")
  grep -q '__[a-z_]*_chk@' <<<"$symbols" || fail "$1 calls no fortified function"
  grep -q '__stack_chk_fail@' <<<"$symbols" || fail "$1 has no stack protector"
  readelf -W -l "$1" | grep -q GNU_RELRO || fail "$1 has no relro segment"
  grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$1 is not bound at start (-z now)"
  grep -q 'FLAGS_1.* PIE' <<<"$dynamic" || fail "$1 is not a position-independent executable"
}
if [ "${TAMBALA_HARDENED:-1}" != 1 ]; then
  echo "note: this build is not hardened (a sanitizer's or a Debug build); the hardening is not checked"
elif command -v readelf >/dev/null; then
  for program in usr/games/tambala usr/games/tambala-easy usr/bin/tamc usr/bin/bmsinfo; do
    [ -f "$root/$program" ] && hardened "$root/$program"
  done
  if [ -n "$rankd_deb" ]; then
    dpkg-deb -x "$rankd_deb" "$work/rankd-root" && hardened "$work/rankd-root/usr/bin/tambala-rankd"
  fi
else
  echo "note: readelf is not installed; the hardening is not checked"
fi

# The licence: GPL-3.0-or-later, in each package's machine-readable copyright and the AppStream
# data.
for copyright in "$root"/usr/share/doc/tambala/copyright "$root"/usr/share/doc/tambala-data/copyright; do
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" ||
    fail "$copyright is not in the machine-readable format"
  grep -q '^License: GPL-3+$' "$copyright" || fail "$copyright names no GPL-3+ licence"
  grep -qi 'all rights reserved' "$copyright" && fail "$copyright still reserves all rights"
done

# The AppStream data: one component an edition, each with the licence, a release of the
# package's version, the binaries it provides and the content rating; together they provide
# all four programs.
provided=""
for id in invalid.tambala.tambala invalid.tambala.tambala_easy; do
  metainfo=$root/usr/share/metainfo/$id.metainfo.xml
  [ -f "$metainfo" ] || continue
  grep -q "<id>$id</id>" "$metainfo" || fail "$metainfo is not the component $id"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "$metainfo names no project licence"
  grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\">" "$metainfo" ||
    fail "$metainfo has no release $version"
  grep -q '<content_rating type="oars-1.1">' "$metainfo" || fail "$metainfo has no OARS rating"
  grep -q '<keyword>' "$metainfo" || fail "$metainfo has no keywords"
  provided+=" $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo" | tr '\n' ' ')"
  launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -f "$root/usr/share/applications/$launched" ] || fail "$metainfo launches $launched, which is not installed"
done
for program in tambala tambala-easy tamc bmsinfo; do
  [[ " $provided " == *" $program "* ]] || fail "no AppStream component provides $program (provided:$provided)"
  [ -x "$root/usr/games/$program" ] || [ -x "$root/usr/bin/$program" ] || fail "$program is provided but not installed"
done
command -v desktop-file-validate >/dev/null &&
  { desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"; }
command -v appstreamcli >/dev/null &&
  { appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.xml >/dev/null || fail "appstreamcli validate"; }

# The installed tree before and after: every path with its kind, size, mode and time, and
# the checksum of every file.
snapshot() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort &&
  find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
snapshot > "$work/before"
chmod -R a-w "$root"
mkdir "$work/cwd"
for edition in tambala tambala-easy; do
  shot=$E2E_HOME/$edition.png
  sed "s|main_menu_e2e.png|$shot|" "$script" > "$work/$edition.script"
  (cd "$work/cwd" && env -u TAMBALA_DATA "$root/usr/games/$edition" --headless --test-clock \
    --script "$work/$edition.script")
  code=$?
  [ $code -eq 0 ] || fail "$edition ended with $code, not 0"
  [ -s "$shot" ] || fail "$edition did not reach the main menu (no $shot)"
  [ -s "$XDG_CONFIG_HOME/$edition/settings" ] || fail "$edition wrote no settings into its own folder"
done
chmod -R u+w "$root"
snapshot > "$work/after"
if ! diff "$work/before" "$work/after"; then fail "the installed tree changed"; fi
[ -z "$(ls -A "$work/cwd")" ] || fail "the working folder got files: $(ls -A "$work/cwd")"
[ $status -eq 0 ] && echo "the package installs, both editions run from it and the installed tree stays as it was"
exit $status
