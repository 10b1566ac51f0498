#!/usr/bin/env bash
# Packs the two built Tessel.clap files into the release in out/release/:
#   Tessel-VERSION-windows-x64.zip and Tessel-VERSION-linux-x86_64.tar.gz, each holding
#   Tessel.clap, QUICK-START.txt, GUIDE.html with its pictures in guide/, THIRD-PARTY-NOTICES.txt
#   and CHANGELOG.md; Tessel-VERSION-windows-x64-setup.exe (NSIS, release/installer.nsi), which
#   installs the Windows Tessel.clap; and SHA256SUMS over the three.
# The version is the one the builds configured into the descriptor (project() in CMakeLists.txt).
# The same builds give byte-identical files: fixed times, order, owners and modes, and an
# installer that records no file times.
# Run after the main job's builds (scripts/main.sh runs it at its end).
#   scripts/package.sh [BUILD_ROOT [OUT]]   (defaults: build, out/release)
set -euo pipefail
cd "$(dirname "$0")/.."
builds=${1:-build}
out=${2:-out/release}

version_of() {
  local header="$builds/$1/src/clap/generated/tessel_version.h"
  [ -f "$header" ] || { echo "package: $header missing; build the $1 preset first" >&2; exit 1; }
  sed -n 's/^#define TESSEL_VERSION "\(.*\)"$/\1/p' "$header"
}
version=$(version_of linux)
[ "$(version_of windows)" = "$version" ] || { echo "package: the two builds carry different versions" >&2; exit 1; }
for t in windows linux; do
  [ -f "$builds/$t/out/Tessel.clap" ] || { echo "package: $builds/$t/out/Tessel.clap missing" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
rm -rf "$out"
mkdir -p "$out"

# stage TARGET: the archive's files in $stage/TARGET/Tessel-VERSION/.
stage_files() {
  local target=$1 dir="$stage/$1/Tessel-$version"
  mkdir -p "$dir"
  cp "$builds/$target/out/Tessel.clap" "$dir/Tessel.clap"
  sed "s/@VERSION@/$version/g" "release/quick-start-$target.txt" > "$dir/QUICK-START.txt"
  python3 release/make_notices.py "$target" "$version" "$dir/THIRD-PARTY-NOTICES.txt"
  cp CHANGELOG.md "$dir/CHANGELOG.md"
  # The producer's guide as a page with its pictures beside it (Debian's Python-Markdown).
  /usr/bin/python3 release/make_guide.py docs/guide.md "$version" "$dir"
  if [ "$target" = windows ]; then
    # Plain text with Windows line ends, for Notepad and the like.
    for f in QUICK-START.txt THIRD-PARTY-NOTICES.txt; do sed -i 's/$/\r/' "$dir/$f"; done
  fi
  find "$dir" -type f -exec chmod 0644 {} +
  find "$dir" -type d -exec chmod 0755 {} +
}

stage_files linux
tar --format=gnu --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$stage/linux" \
  -cf - "Tessel-$version" | gzip -n -9 > "$out/Tessel-$version-linux-x86_64.tar.gz"

stage_files windows
python3 - "$stage/windows" "Tessel-$version" "$out/Tessel-$version-windows-x64.zip" <<'PY'
import os, sys, zipfile
root, top, dest = sys.argv[1:4]
names = []
for d, dirs, files in os.walk(os.path.join(root, top)):
    rel = os.path.relpath(d, root).replace(os.sep, "/")
    names += [rel + "/"] + [f"{rel}/{f}" for f in files]
with zipfile.ZipFile(dest, "w") as z:
    for name in sorted(names):
        info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
        info.create_system = 3  # Unix, so the modes below are read
        if name.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            z.writestr(info, b"")
        else:
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(root, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
PY

# The installer: the Windows archive's files, the notices once more with a byte-order mark so the
# licence page reads them as UTF-8.
win="$stage/windows/Tessel-$version"
printf '\357\273\277' | cat - "$win/THIRD-PARTY-NOTICES.txt" > "$stage/notices-utf8bom.txt"
size_kb=$(find "$win" -type f -printf '%s\n' | awk '{ s += $1 } END { print int((s + 1023) / 1024) }')
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$win" -DSIZE_KB="$size_kb" \
  -DNOTICES="$stage/notices-utf8bom.txt" \
  -DOUTFILE="$(realpath "$out")/Tessel-$version-windows-x64-setup.exe" release/installer.nsi > "$stage/makensis.log" ||
  { cat "$stage/makensis.log" >&2; echo "package: makensis failed" >&2; exit 1; }

(cd "$out" && sha256sum "Tessel-$version-windows-x64.zip" "Tessel-$version-linux-x86_64.tar.gz" \
  "Tessel-$version-windows-x64-setup.exe" > SHA256SUMS)
echo "Release $version in $out:"
(cd "$out" && cat SHA256SUMS)
echo
echo "Tessel-$version-linux-x86_64.tar.gz:"
tar -tvzf "$out/Tessel-$version-linux-x86_64.tar.gz" | sed 's/^/  /'
echo "Tessel-$version-windows-x64.zip:"
python3 - "$out/Tessel-$version-windows-x64.zip" <<'PY'
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(f"  {i.file_size:>9}  {i.compress_size:>9}  {i.filename}")
PY
echo "Tessel-$version-windows-x64-setup.exe: $(stat -c %s "$out/Tessel-$version-windows-x64-setup.exe") bytes"
