#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install (/S) puts the zip's
# Tessel.clap, byte for byte, into C:\Program Files\Common Files\CLAP\, the guide and the notices
# beside the uninstaller, and registers the uninstaller for Apps & features; the silent uninstall
# removes all of it and its registration, and leaves another plug-in in the CLAP folder alone.
#   installer_test.sh [RELEASE_DIR]   the release scripts/package.sh wrote (default: one packed here
#                                     from two stand-in builds)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
prefix="$work/prefix"
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
wine_run() { TESSEL_WINEPREFIX="$prefix" bash "$root/scripts/wine-run.sh" "$@"; }
# Waits for every program of the prefix, the uninstaller's copy of itself included.
wine_wait() { WINEPREFIX="$prefix" wineserver -w; }

release=${1:-}
if [ -z "$release" ]; then
  for t in linux windows; do
    mkdir -p "$work/build/$t/out" "$work/build/$t/src/clap/generated"
    head -c 300000 /dev/urandom > "$work/build/$t/out/Tessel.clap"
    echo '#define TESSEL_VERSION "9.8.7"' > "$work/build/$t/src/clap/generated/tessel_version.h"
  done
  bash "$root/scripts/package.sh" "$work/build" "$work/release" > /dev/null || { echo "FAIL package.sh"; exit 1; }
  release="$work/release"
fi
setup=$(ls "$release"/Tessel-*-windows-x64-setup.exe 2>/dev/null | head -n 1)
[ -f "$setup" ] || { echo "FAIL no installer in $release"; exit 1; }
version=$(basename "$setup" | sed -E 's/^Tessel-(.*)-windows-x64-setup\.exe$/\1/')
zip="$release/Tessel-$version-windows-x64.zip"
mkdir -p "$work/zip" && python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/zip" ||
  { echo "FAIL cannot unpack $zip"; exit 1; }
packed="$work/zip/Tessel-$version"

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Keelhouse Tessel'
# reg_value NAME: the value's data as reg.exe prints it, nothing when the key or value is missing.
reg_value() {
  wine_run reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\\1/p"
}

# The fresh prefix (a copy of wine-run.sh's booted template) knows no Tessel yet.
wine_run reg query "$key" > /dev/null 2>&1 && fail "a fresh prefix already has the registration"
drive="$prefix/drive_c"
clap_dir="$drive/Program Files/Common Files/CLAP"
program="$drive/Program Files/Keelhouse/Tessel"
mkdir -p "$clap_dir" && echo "another plug-in" > "$clap_dir/Other.clap"

wine_run "$setup" /S
status=$?
wine_wait
[ $status -eq 0 ] || fail "the silent install exited with $status"
cmp -s "$clap_dir/Tessel.clap" "$packed/Tessel.clap" || fail "the installed Tessel.clap is not the zip's"
for f in THIRD-PARTY-NOTICES.txt CHANGELOG.md GUIDE.html $(cd "$packed" && ls guide/*.png); do
  cmp -s "$program/$f" "$packed/$f" || fail "$f is not installed as the zip holds it"
done
[ -f "$program/Uninstall Tessel.exe" ] || fail "no uninstaller"
echo "installed: $(cd "$drive" && find "Program Files/Common Files/CLAP" "Program Files/Keelhouse" -type f | sort | tr '\n' ' ')"
[ "$(reg_value DisplayName)" = "Tessel (CLAP plug-in)" ] || fail "DisplayName: '$(reg_value DisplayName)'"
[ "$(reg_value DisplayVersion)" = "$version" ] || fail "DisplayVersion: '$(reg_value DisplayVersion)'"
[ "$(reg_value Publisher)" = "Keelhouse" ] || fail "Publisher"
quiet=$(reg_value QuietUninstallString)
[ "$quiet" = '"C:\Program Files\Keelhouse\Tessel\Uninstall Tessel.exe" /S' ] || fail "QuietUninstallString: '$quiet'"
echo "registered: DisplayName '$(reg_value DisplayName)', DisplayVersion '$(reg_value DisplayVersion)', QuietUninstallString '$quiet'"

# What Apps & features runs for a silent removal.
wine_run 'C:\Program Files\Keelhouse\Tessel\Uninstall Tessel.exe' /S
status=$?
wine_wait
[ $status -eq 0 ] || fail "the silent uninstall exited with $status"
[ ! -e "$clap_dir/Tessel.clap" ] || fail "Tessel.clap is still installed"
[ -f "$clap_dir/Other.clap" ] || fail "the uninstaller removed another plug-in"
[ ! -e "$program" ] || fail "left behind: $(cd "$drive" && find "Program Files/Keelhouse" | tr '\n' ' ')"
[ ! -e "$drive/Program Files/Keelhouse" ] || fail "the empty Keelhouse folder is left behind"
wine_run reg query "$key" > /dev/null 2>&1 && fail "the uninstaller's registration is left behind"
echo "uninstalled: the CLAP folder holds $(cd "$clap_dir" && ls | tr "\n" " ")"

[ $failures -eq 0 ] && echo "ok   installer $version: silent install and uninstall under Wine"
exit $((failures > 0))
