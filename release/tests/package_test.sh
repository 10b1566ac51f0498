#!/usr/bin/env bash
# scripts/package.sh on two stand-in builds: the archives hold exactly the release's files, are
# byte-identical when made again from the same builds with other file times and another umask,
# SHA256SUMS checks out, and builds that disagree on the version are refused.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for t in linux windows; do
  mkdir -p "$work/build/$t/out" "$work/build/$t/src/clap/generated"
  head -c 100000 /dev/urandom > "$work/build/$t/out/Tessel.clap"
  echo '#define TESSEL_VERSION "9.8.7"' > "$work/build/$t/src/clap/generated/tessel_version.h"
done

bash "$root/scripts/package.sh" "$work/build" "$work/one" > /dev/null || fail "package.sh failed"
touch -d '2001-02-03 04:05:06' "$work/build/linux/out/Tessel.clap" "$work/build/windows/out/Tessel.clap"
(umask 077 && bash "$root/scripts/package.sh" "$work/build" "$work/two" > /dev/null) || fail "package.sh failed again"
for f in Tessel-9.8.7-windows-x64.zip Tessel-9.8.7-linux-x86_64.tar.gz SHA256SUMS; do
  cmp -s "$work/one/$f" "$work/two/$f" || fail "$f differs between two runs on the same builds"
done
(cd "$work/one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check out"

want="Tessel-9.8.7/
Tessel-9.8.7/CHANGELOG.md
Tessel-9.8.7/QUICK-START.txt
Tessel-9.8.7/THIRD-PARTY-NOTICES.txt
Tessel-9.8.7/Tessel.clap"
got_tar=$(tar -tzf "$work/one/Tessel-9.8.7-linux-x86_64.tar.gz")
[ "$got_tar" = "$want" ] || fail "tar holds: $got_tar"
got_zip=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
  "$work/one/Tessel-9.8.7-windows-x64.zip")
[ "$got_zip" = "$want" ] || fail "zip holds: $got_zip"

# The binaries go in unchanged; the texts name the version and their own system.
mkdir -p "$work/x" && tar -xzf "$work/one/Tessel-9.8.7-linux-x86_64.tar.gz" -C "$work/x"
cmp -s "$work/x/Tessel-9.8.7/Tessel.clap" "$work/build/linux/out/Tessel.clap" || fail "the Linux binary changed"
grep -q '^Tessel 9.8.7 for Linux x86_64' "$work/x/Tessel-9.8.7/QUICK-START.txt" || fail "Linux quick start"
grep -q '^Third-party notices for Tessel 9.8.7 (Linux x86_64)' "$work/x/Tessel-9.8.7/THIRD-PARTY-NOTICES.txt" ||
  fail "Linux notices"
python3 - "$work/one/Tessel-9.8.7-windows-x64.zip" "$work/build/windows/out/Tessel.clap" <<'PY' || fail "zip contents"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.read("Tessel-9.8.7/Tessel.clap") == open(sys.argv[2], "rb").read(), "the Windows binary changed"
quick = z.read("Tessel-9.8.7/QUICK-START.txt")
assert quick.startswith(b"Tessel 9.8.7 for 64-bit Windows"), quick[:40]
assert b"\r\n" in quick and b"\n" not in quick.replace(b"\r\n", b""), "Windows line ends"
PY

echo '#define TESSEL_VERSION "9.8.8"' > "$work/build/windows/src/clap/generated/tessel_version.h"
if bash "$root/scripts/package.sh" "$work/build" "$work/three" > /dev/null 2>&1; then
  fail "builds of two versions were packed"
fi
[ $failures -eq 0 ] && echo "ok   package: contents, reproducible, sums, one version"
exit $((failures > 0))
