#!/usr/bin/env bash
# scripts/package.sh on two stand-in builds: the archives hold exactly the release's files, the
# archives and the installer are byte-identical when made again from the same builds with other
# file times and another umask, SHA256SUMS checks out, the guide page's links and pictures all
# resolve inside the archive, and builds that disagree on the version are refused.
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
for f in Tessel-9.8.7-windows-x64.zip Tessel-9.8.7-linux-x86_64.tar.gz Tessel-9.8.7-windows-x64-setup.exe SHA256SUMS; do
  cmp -s "$work/one/$f" "$work/two/$f" || fail "$f differs between two runs on the same builds"
done
(cd "$work/one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check out"
[ "$(cut -d' ' -f3 "$work/one/SHA256SUMS" | sort | tr '\n' ' ')" = \
  "Tessel-9.8.7-linux-x86_64.tar.gz Tessel-9.8.7-windows-x64-setup.exe Tessel-9.8.7-windows-x64.zip " ] ||
  fail "SHA256SUMS covers: $(cut -d' ' -f3 "$work/one/SHA256SUMS" | tr '\n' ' ')"

pictures=$(cd "$root/docs" && grep -o '](guide/[a-z-]*\.png)' guide.md | sed -E 's/^\]\((.*)\)$/Tessel-9.8.7\/\1/' | LC_ALL=C sort -u)
want="Tessel-9.8.7/
Tessel-9.8.7/CHANGELOG.md
Tessel-9.8.7/GUIDE.html
Tessel-9.8.7/QUICK-START.txt
Tessel-9.8.7/THIRD-PARTY-NOTICES.txt
Tessel-9.8.7/Tessel.clap
Tessel-9.8.7/guide/
$pictures"
got_tar=$(tar -tzf "$work/one/Tessel-9.8.7-linux-x86_64.tar.gz")
[ "$got_tar" = "$want" ] || fail "tar holds: $got_tar"
got_zip=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
  "$work/one/Tessel-9.8.7-windows-x64.zip")
[ "$got_zip" = "$want" ] || fail "zip holds: $got_zip"

# The binaries go in unchanged; the texts name the version and their own system.
mkdir -p "$work/x" && tar -xzf "$work/one/Tessel-9.8.7-linux-x86_64.tar.gz" -C "$work/x"
cmp -s "$work/x/Tessel-9.8.7/Tessel.clap" "$work/build/linux/out/Tessel.clap" || fail "the Linux binary changed"
grep -q '^Tessel 9.8.7 for Linux x86_64' "$work/x/Tessel-9.8.7/QUICK-START.txt" || fail "Linux quick start"
grep -q 'GUIDE.html' "$work/x/Tessel-9.8.7/QUICK-START.txt" || fail "the quick start does not point at GUIDE.html"
! grep -q 'docs/guide.md' "$work/x/Tessel-9.8.7/QUICK-START.txt" || fail "the quick start points into the source"
# The guide page: a whole HTML document whose every in-page link has its heading and whose every
# picture is in the archive beside it; nothing it needs lies outside the archive.
python3 - "$work/x/Tessel-9.8.7" "$root" <<'PY' || fail "the guide page"
import os, re, sys
top = sys.argv[1]
page = open(os.path.join(top, "GUIDE.html"), encoding="utf-8").read()
assert page.startswith("<!DOCTYPE html>") and '<meta charset="utf-8">' in page, page[:80]
assert "<h2 id=\"install\">Install</h2>" in page, "headings carry no ids"
ids = set(re.findall(r' id="([^"]+)"', page))
links = re.findall(r' href="([^"]*)"', page)
assert links, "no links"
for link in links:
    assert link.startswith("#") and link[1:] in ids, f"link {link} does not resolve in the page"
pictures = re.findall(r'<img [^>]*src="([^"]+)"', page)
guide = open(os.path.join(sys.argv[2], "docs", "guide.md"), encoding="utf-8").read()
assert sorted(pictures) == sorted(re.findall(r"!\[[^]]*\]\(([^)]+)\)", guide)), pictures
for p in pictures:
    assert os.path.isfile(os.path.join(top, p)), f"picture {p} is not beside the page"
assert not re.search(r'(src|href)="(https?:|//|/)', page), "the page reaches outside the archive"
PY
grep -q '^Third-party notices for Tessel 9.8.7 (Linux x86_64)' "$work/x/Tessel-9.8.7/THIRD-PARTY-NOTICES.txt" ||
  fail "Linux notices"
python3 - "$work/one/Tessel-9.8.7-windows-x64.zip" "$work/build/windows/out/Tessel.clap" <<'PY' || fail "zip contents"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.read("Tessel-9.8.7/Tessel.clap") == open(sys.argv[2], "rb").read(), "the Windows binary changed"
quick = z.read("Tessel-9.8.7/QUICK-START.txt")
assert quick.startswith(b"Tessel 9.8.7 for 64-bit Windows"), quick[:40]
assert b"\r\n" in quick and b"\n" not in quick.replace(b"\r\n", b""), "Windows line ends"
assert b"GUIDE.html" in quick, "the quick start does not point at GUIDE.html"
PY

echo '#define TESSEL_VERSION "9.8.8"' > "$work/build/windows/src/clap/generated/tessel_version.h"
if bash "$root/scripts/package.sh" "$work/build" "$work/three" > /dev/null 2>&1; then
  fail "builds of two versions were packed"
fi
[ $failures -eq 0 ] && echo "ok   package: contents, reproducible, sums, one version"
exit $((failures > 0))
