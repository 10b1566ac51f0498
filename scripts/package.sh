#!/usr/bin/env bash
# Packs the two built Tessel.clap files into the release archives in out/release/:
#   Tessel-VERSION-windows-x64.zip and Tessel-VERSION-linux-x86_64.tar.gz, each holding
#   Tessel.clap, QUICK-START.txt, THIRD-PARTY-NOTICES.txt and CHANGELOG.md, and SHA256SUMS.
# The version is the one the builds configured into the descriptor (project() in CMakeLists.txt).
# The same builds give byte-identical archives: fixed times, order, owners and modes.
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
  if [ "$target" = windows ]; then
    # Plain text with Windows line ends, for Notepad and the like.
    for f in QUICK-START.txt THIRD-PARTY-NOTICES.txt; do sed -i 's/$/\r/' "$dir/$f"; done
  fi
  chmod 0644 "$dir"/*
  chmod 0755 "$dir"
}

stage_files linux
tar --format=gnu --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$stage/linux" \
  -cf - "Tessel-$version" | gzip -n -9 > "$out/Tessel-$version-linux-x86_64.tar.gz"

stage_files windows
python3 - "$stage/windows" "Tessel-$version" "$out/Tessel-$version-windows-x64.zip" <<'PY'
import os, sys, zipfile
root, top, dest = sys.argv[1:4]
with zipfile.ZipFile(dest, "w") as z:
    names = [top + "/"] + [f"{top}/{n}" for n in sorted(os.listdir(os.path.join(root, top)))]
    for name in names:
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

(cd "$out" && sha256sum "Tessel-$version-windows-x64.zip" "Tessel-$version-linux-x86_64.tar.gz" > SHA256SUMS)
echo "Release $version in $out:"
(cd "$out" && cat SHA256SUMS)
