#!/usr/bin/env bash
# Tessel.clap exports clap_entry alone; the Windows DLL imports nothing but Windows system DLLs and
# carries a version resource with the descriptor's name, vendor and version. A release build has no
# debug sections (its symbols are in Tessel.clap.debug beside it).
# Usage: check_binary.sh FILE linux|windows BUILD_TYPE VERSION   (VERSION: project() in CMakeLists.txt)
set -euo pipefail
file=$1 kind=$2 build_type=${3:-} version=${4:?the version, as project() in CMakeLists.txt declares it}
fail() { echo "FAIL: $*"; exit 1; }
if [ "$build_type" = Release ]; then
  if [ "$kind" = windows ]; then
    sections=$(x86_64-w64-mingw32-objdump -h "$file" | awk '$1 ~ /^[0-9]+$/ {print $2}')
  else
    sections=$(readelf -SW "$file" | sed -nE 's/^ *\[ *[0-9]+\] ([^ ]+).*/\1/p')
  fi
  debug=$(grep -E '^\.(debug|zdebug)' <<<"$sections" | tr '\n' ' ' || true)
  [ -z "$debug" ] || fail "debug sections in a release build: $debug"
  [ -s "$file.debug" ] || fail "no symbols beside the release build ($file.debug)"
  echo "release build: no debug sections, symbols in $(basename "$file").debug"
fi
if [ "$kind" = windows ]; then
  dump=$(x86_64-w64-mingw32-objdump -p "$file")
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^[[:space:]]*\[ *[0-9]+\]' | awk '{print $NF}')
  [ "$exports" = clap_entry ] || fail "exports: '$exports'"
  imports=$(grep -i 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u)
  allowed='^(kernel32|user32|gdi32|opengl32|advapi32|shell32|ole32|oleaut32|msvcrt|ucrtbase|ws2_32|imm32|dwmapi|winmm|comdlg32|shlwapi|uxtheme|api-ms-win-.*)\.dll$'
  while read -r dll; do
    [ -z "$dll" ] || grep -Eq "$allowed" <<<"$dll" || fail "imports $dll"
  done <<<"$imports"
  # Thread naming is looked up at run time, so the DLL still loads where the call does not exist.
  ! grep -q SetThreadDescription <<<"$dump" || fail "imports SetThreadDescription"
  echo "exports: $exports"; echo "imports:" $imports
  # The version resource, read off the file: the fixed version numbers after the VS_FIXEDFILEINFO
  # signature, and each string of the StringFileInfo table as key, padding, value (UTF-16).
  python3 - "$file" "$version" <<'PY' || fail "version resource"
import re, struct, sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]
major, minor, patch = (int(n) for n in version.split("."))
at = data.find(struct.pack("<I", 0xFEEF04BD))
assert at >= 0, "no VS_FIXEDFILEINFO"
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
fixed = (major << 16 | minor, patch << 16)
assert (file_ms, file_ls) == fixed and (product_ms, product_ls) == fixed, f"fixed version not {version}.0"
expected = {"ProductName": "Tessel", "CompanyName": "Keelhouse", "FileDescription": "Tessel",
            "FileVersion": version, "ProductVersion": version, "OriginalFilename": "Tessel.clap"}
for key, value in expected.items():
    u16 = lambda s: s.encode("utf-16-le") + b"\0\0"
    found = re.search(re.escape(u16(key)) + b"(?:\0\0)?" + re.escape(u16(value)), data)
    assert found, f"{key} is not {value}"
print(f"version resource: Tessel, Keelhouse, {version}")
PY
else
  exports=$(nm -D --defined-only "$file" | awk '{print $3}' | grep -v '^$' | sort -u)
  [ "$exports" = clap_entry ] || fail "exports: '$exports'"
  echo "exports: $exports"
fi
echo "binary interface ok"
