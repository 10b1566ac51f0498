#!/usr/bin/env bash
# Tessel.clap exports clap_entry alone; the Windows DLL imports nothing but Windows system DLLs.
set -euo pipefail
file=$1 kind=$2
fail() { echo "FAIL: $*"; exit 1; }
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
else
  exports=$(nm -D --defined-only "$file" | awk '{print $3}' | grep -v '^$' | sort -u)
  [ "$exports" = clap_entry ] || fail "exports: '$exports'"
  echo "exports: $exports"
fi
echo "binary interface ok"
